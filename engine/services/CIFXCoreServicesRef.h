#pragma once
// The weak reference to the core services that components keep: it forwards
// every call while the core services live and answers IFX_E_NOT_SET_UP once
// they are gone, so no reference cycle keeps them alive.

#include "IFXComponent.h"
#include "IFXCoreServices.h"
#include "IFXCoreServicesRef.h"

class CIFXCoreServicesRef final : public IFXComponent<CIFXCoreServicesRef, IFXCoreServicesRef, IFXCoreServices> {
 public:
  // IFXBaseInterface is the IFXCoreServicesRef table.
  using Answered = IFXInterfaceList<IFXCoreServicesRef, IFXCoreServices>;

  // IFXCoreServicesRef
  IFXRESULT SetReference(IFXCoreServices* coreServices) override;

  // IFXCoreServices, forwarded. Initialize is refused with IFX_E_GENERAL.
  IFXRESULT Initialize() override;
  IFXRESULT GetScheduler(const IFXIID& iid, void** out) override;
  IFXRESULT GetSceneGraph(const IFXIID& iid, void** out) override;
  IFXRESULT GetDataBlockQueue(const IFXIID& iid, void** out) override;
  IFXRESULT GetImageTools(const IFXIID& iid, void** out) override;
  IFXRESULT GetWeakReference(IFXCoreServices** out) override;
  IFXRESULT GetLanguageTools(const IFXIID& iid, void** out) override;
  IFXRESULT GetModeValue(I32* out) override;
  IFXRESULT SetModeValue(I32 value) override;

 private:
  IFXCoreServices* m_coreServices = nullptr;  // not referenced
};
