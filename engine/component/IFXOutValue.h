#pragma once
// The common shapes of a getter: refuse a null out argument, else copy the
// value; and pass on, as a typed out argument, an interface that an operation
// answers through a void* slot.

#include "IFXResult.h"

template <class T, class U>
IFXRESULT IFXCopyOut(const T& value, U* out) {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  *out = value;
  return IFX_SUCCESS;
}

// Calls answer(void** slot), which stores a T* as void* (QueryInterface and
// its kin for T's identifier), and writes that into *out exactly as if
// `answer` had been given `out` itself: a null slot for a null `out`, `*out`
// left as it was when the slot is left alone. Keeps every pointer in an object
// of its own type.
template <class T, class Answer>
IFXRESULT IFXReceiveAs(T** out, Answer&& answer) {
  if (out == nullptr) return answer(nullptr);
  void* slot = &slot;  // no answer is the address of this local
  const IFXRESULT result = answer(&slot);
  if (slot != static_cast<void*>(&slot)) *out = static_cast<T*>(slot);
  return result;
}
