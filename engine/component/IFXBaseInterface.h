#pragma once
// The first three operations of every interface.

#include "IFXGuid.h"
#include "IFXResult.h"

inline constexpr IFXIID IID_IFXBaseInterface{"dec1b7a0-3dc7-11d3-81f4-0004ac2edbcd"};

class IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXBaseInterface;

  // Returns the new reference count.
  virtual U32 AddRef() = 0;
  // Returns the new reference count; at 0 the object is destroyed.
  virtual U32 Release() = 0;
  // IFX_E_NULL_ARGUMENT when out is null (*out untouched); IFX_E_NOT_SUPPORTED
  // with *out null for an interface the object does not answer.
  virtual IFXRESULT QueryInterface(const IFXIID& iid, void** out) = 0;

 protected:
  // Objects go away through Release only.
  virtual ~IFXBaseInterface() = default;
};
