#pragma once
// The object's own IFXBaseInterface pointer: the one identity under which
// palettes and the node reference registry know an object, whichever of its
// interface pointers the caller holds. The caller must hold a reference on
// the object (the query adds one and drops it again).

#include "IFXBaseInterface.h"

// Null for null, or for an object that does not answer IFXBaseInterface.
inline IFXBaseInterface* IFXIdentityOf(IFXBaseInterface* object) {
  if (!object) return nullptr;
  void* identity = nullptr;
  if (IFXFAILURE(object->QueryInterface(IID_IFXBaseInterface, &identity)) || !identity) return nullptr;
  IFXBaseInterface* base = static_cast<IFXBaseInterface*>(identity);
  base->Release();
  return base;
}

// Whether two interface pointers are one object (both null counts as one).
inline bool IFXSameObject(IFXBaseInterface* a, IFXBaseInterface* b) {
  return a == b || (a && b && IFXIdentityOf(a) == IFXIdentityOf(b) && IFXIdentityOf(a));
}
