#pragma once
// The common shape of a getter: refuse a null out argument, else copy the value.

#include "IFXResult.h"

template <class T, class U>
IFXRESULT IFXCopyOut(const T& value, U* out) {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  *out = value;
  return IFX_SUCCESS;
}
