#pragma once
// The weak reference to the core services: it forwards IFXCoreServices calls
// to the referenced object while it lives and answers IFX_E_NOT_SET_UP once
// it is detached.

#include "IFXBaseInterface.h"

class IFXCoreServices;

inline constexpr IFXIID IID_IFXCoreServicesRef{"b47cc271-ad04-11d3-98a9-00a0c9902d25"};

class IFXCoreServicesRef : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXCoreServicesRef;

  // Stores the pointer without a reference; null detaches.
  virtual IFXRESULT SetReference(IFXCoreServices* coreServices) = 0;
};
