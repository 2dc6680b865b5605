/*
 * Forwards each core-services call to the object set by SetReference, or answers IFX_E_NOT_SET_UP
 * when there is none. The pointer is tested anew on each call, so clearing it takes effect at once
 * for everyone holding this forwarder.
 */
#include "CIFXCoreServicesRef.h"

// No count is taken or given back, so the owner must pass null here before it is destroyed.
IFXRESULT CIFXCoreServicesRef::SetReference(IFXCoreServices* coreServices) {
  m_coreServices = coreServices;
  return IFX_SUCCESS;
}

IFXRESULT CIFXCoreServicesRef::Initialize() { return IFX_E_GENERAL; }

IFXRESULT CIFXCoreServicesRef::GetScheduler(const IFXIID& iid, void** out) {
  return m_coreServices ? m_coreServices->GetScheduler(iid, out) : IFX_E_NOT_SET_UP;
}

IFXRESULT CIFXCoreServicesRef::GetSceneGraph(const IFXIID& iid, void** out) {
  return m_coreServices ? m_coreServices->GetSceneGraph(iid, out) : IFX_E_NOT_SET_UP;
}

IFXRESULT CIFXCoreServicesRef::GetDataBlockQueue(const IFXIID& iid, void** out) {
  return m_coreServices ? m_coreServices->GetDataBlockQueue(iid, out) : IFX_E_NOT_SET_UP;
}

IFXRESULT CIFXCoreServicesRef::GetImageTools(const IFXIID& iid, void** out) {
  return m_coreServices ? m_coreServices->GetImageTools(iid, out) : IFX_E_NOT_SET_UP;
}

// The core services answer with their own m_weakReference, counted for the caller; when they made
// this forwarder, that is this very object.
IFXRESULT CIFXCoreServicesRef::GetWeakReference(IFXCoreServices** out) {
  return m_coreServices ? m_coreServices->GetWeakReference(out) : IFX_E_NOT_SET_UP;
}

IFXRESULT CIFXCoreServicesRef::GetLanguageTools(const IFXIID& iid, void** out) {
  return m_coreServices ? m_coreServices->GetLanguageTools(iid, out) : IFX_E_NOT_SET_UP;
}

IFXRESULT CIFXCoreServicesRef::GetModeValue(I32* out) {
  return m_coreServices ? m_coreServices->GetModeValue(out) : IFX_E_NOT_SET_UP;
}

IFXRESULT CIFXCoreServicesRef::SetModeValue(I32 value) {
  return m_coreServices ? m_coreServices->SetModeValue(value) : IFX_E_NOT_SET_UP;
}

IFXRESULT CIFXCoreServicesRef_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXCoreServicesRef>(iid, out);
}
