#pragma once
// A growable array of interface pointers that holds one reference on each.

#include "IFXBaseInterface.h"

inline constexpr IFXIID IID_IFXSimpleList{"139c63da-109c-11d4-a120-00a0c9a0f93b"};

class IFXSimpleList : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXSimpleList;

  // `capacity` empty slots. IFX_E_OUT_OF_RANGE for 0, IFX_E_ALREADY_SET_UP,
  // IFX_E_NO_MEMORY.
  virtual IFXRESULT Initialize(U32 capacity) = 0;
  // Stores the element (one reference) in slot `count`, or in the first empty
  // slot after it (else before it) when that one is taken; grows to count +
  // count/2 + 1 slots when every slot is taken. *index = the slot.
  // IFX_E_NOT_SET_UP, IFX_E_NULL_ARGUMENT, IFX_E_NO_MEMORY.
  virtual IFXRESULT Add(IFXBaseInterface* element, U32* index) = 0;
  // Releases the slot's element and moves the following ones down to the next
  // empty slot. IFX_E_OUT_OF_RANGE above the last slot, IFX_E_NOT_SET_UP.
  virtual IFXRESULT Delete(U32 index) = 0;
  // The slot's element with one reference (null for an empty slot).
  // IFX_E_OUT_OF_RANGE, IFX_E_NOT_SET_UP, IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT Get(U32 index, IFXBaseInterface** out) = 0;
  // Stores the element in the slot, releasing what was there.
  // IFX_E_OUT_OF_RANGE, IFX_E_NOT_SET_UP, IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT Set(U32 index, IFXBaseInterface* element) = 0;
  // The number of elements held. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetCount(U32* out) = 0;
  // Adds every element, in slot order, to the destination; stops at the first
  // failure and returns it. IFX_E_NOT_SET_UP, IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT CopyTo(IFXSimpleList* destination) = 0;
};
