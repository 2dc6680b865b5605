#pragma once
// The play-time scheduler. Only the operations the core services need so far
// are declared here.

#include "IFXBaseInterface.h"

class IFXCoreServices;

inline constexpr IFXIID IID_IFXScheduler{"62a0a340-556c-11d3-a924-00a0c977eb2f"};

class IFXScheduler : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXScheduler;

  // Keeps the core services with a reference. IFX_E_NULL_ARGUMENT for null.
  virtual IFXRESULT Initialize(IFXCoreServices* coreServices) = 0;
};
