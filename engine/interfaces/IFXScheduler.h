#pragma once
// The play-time scheduler. Only the operations the core services and the
// scene nodes call are declared here; the rest come with the component.

#include "IFXBaseInterface.h"

class IFXCoreServices;

inline constexpr IFXIID IID_IFXScheduler{"62a0a340-556c-11d3-a924-00a0c977eb2f"};

class IFXScheduler : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXScheduler;

  // Keeps the core services with a reference. IFX_E_NULL_ARGUMENT for null.
  virtual IFXRESULT Initialize(IFXCoreServices* coreServices) = 0;
  // Removes the registration with this handle from every task manager.
  // IFX_SUCCESS.
  virtual IFXRESULT Unregister(U32 handle) = 0;
};
