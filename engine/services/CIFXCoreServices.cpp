/*
 * Creates the services of a conversion, hands them out through QueryInterface and tears them down
 * again. Initialize first makes a forwarder that points back at this object, then the services in
 * a fixed order; the scheduler and the scene graph are given the forwarder instead of this object,
 * so that keeping it adds no count here. The service getters share GetService, which refuses until
 * set-up has begun. Teardown clears the forwarder's pointer, so a holder that outlives this object
 * gets an error and not a dangling pointer.
 */
#include "CIFXCoreServices.h"

#include "ComponentRegistry.h"
#include "IFXCoreServicesRef.h"
#include "IFXOutValue.h"

// Services go mostly in creation order here, not in reverse as after a failed set-up. The
// forwarder is cut only once the first six are let go, so calls set off by their release can still
// reach this object; the texture-id manager goes after the cut.
void CIFXCoreServices::OnFinalRelease() {
  m_scheduler.Reset();
  m_sceneGraph.Reset();
  m_textureManager.Reset();
  m_dataBlockQueue.Reset();
  m_imageTools.Reset();
  m_languageTools.Reset();
  if (m_initialised) DetachWeakReference();
  m_textureIdManager.Reset();
}

IFXRESULT CIFXCoreServices::Initialize() {
  if (m_initialised) return IFX_E_ALREADY_SET_UP;
  IFXRESULT result = MakeWeakReference();
  if (IFXFAILURE(result)) return result;
  // Set before the services exist, because GetService refuses while it is false and a service may
  // call back through the weak reference during its own Initialize. A service not made yet still
  // answers IFX_E_NOT_SET_UP, since its pointer is null.
  m_initialised = true;
  result = MakeServices();
  if (IFXFAILURE(result)) {
    ReleaseServicesInReverse();
    m_initialised = false;
    DetachWeakReference();
  }
  return result;
}

IFXRESULT CIFXCoreServices::MakeWeakReference() {
  m_weakReference.Reset();
  IFXPtr<IFXCoreServicesRef> reference;
  const IFXRESULT result = IFXCreateComponent(CID_CIFXCoreServicesRef, reference);
  if (IFXFAILURE(result)) return result;
  IFXPtr<IFXCoreServices> weak;
  // SetReference takes no count on this object, so DetachWeakReference has to clear the pointer
  // before this object goes. m_weakReference is assigned only when both steps succeed.
  if (IFXFAILURE(reference.Query(weak)) || IFXFAILURE(reference->SetReference(this))) return IFX_E_GENERAL;
  m_weakReference = weak;
  return IFX_SUCCESS;
}

// In order, up to the first failure.
IFXRESULT CIFXCoreServices::MakeServices() {
  IFXCoreServices* weak = m_weakReference.Get();
  IFXRESULT result = IFXCreateComponent(CID_CIFXScheduler, m_scheduler);
  // Want of memory is told as such; any other failure to create it is general.
  if (IFXFAILURE(result)) return result == IFX_E_NO_MEMORY ? result : IFX_E_GENERAL;
  result = m_scheduler->Initialize(weak);
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXSceneGraph, m_sceneGraph);
  if (IFXSUCCESS(result)) result = m_sceneGraph->Initialize(weak);
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXTextureManager, m_textureManager);
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXDataBlockQueue, m_dataBlockQueue);
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXMoaImageTools, m_imageTools);
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXMoaLanguageTools, m_languageTools);
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXTextureIdManager, m_textureIdManager);
  return result;
}

void CIFXCoreServices::ReleaseServicesInReverse() {
  m_textureIdManager.Reset();
  m_languageTools.Reset();
  m_imageTools.Reset();
  m_dataBlockQueue.Reset();
  m_textureManager.Reset();
  m_sceneGraph.Reset();
  m_scheduler.Reset();
}

// Components still holding the weak reference get IFX_E_NOT_SET_UP from now on.
void CIFXCoreServices::DetachWeakReference() {
  if (!m_weakReference) return;
  IFXPtr<IFXCoreServicesRef> reference;
  // Others may hold the forwarder beyond the Reset below, so its pointer is cleared first.
  if (IFXSUCCESS(m_weakReference.Query(reference))) reference->SetReference(nullptr);
  m_weakReference.Reset();
}

IFXRESULT CIFXCoreServices::GetService(IFXBaseInterface* service, const IFXIID& iid, void** out) {
  if (!m_initialised || !service) return IFX_E_NOT_SET_UP;
  if (!out) return IFX_E_NULL_ARGUMENT;
  return service->QueryInterface(iid, out);
}

IFXRESULT CIFXCoreServices::GetScheduler(const IFXIID& iid, void** out) {
  return GetService(m_scheduler.Get(), iid, out);
}

IFXRESULT CIFXCoreServices::GetSceneGraph(const IFXIID& iid, void** out) {
  return GetService(m_sceneGraph.Get(), iid, out);
}

IFXRESULT CIFXCoreServices::GetDataBlockQueue(const IFXIID& iid, void** out) {
  return GetService(m_dataBlockQueue.Get(), iid, out);
}

IFXRESULT CIFXCoreServices::GetImageTools(const IFXIID& iid, void** out) {
  return GetService(m_imageTools.Get(), iid, out);
}

IFXRESULT CIFXCoreServices::GetLanguageTools(const IFXIID& iid, void** out) {
  return GetService(m_languageTools.Get(), iid, out);
}

// The caller gets a counted reference to the forwarder, which does not keep this object alive.
IFXRESULT CIFXCoreServices::GetWeakReference(IFXCoreServices** out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  if (!m_initialised || !m_weakReference) return IFX_E_NOT_SET_UP;
  *out = m_weakReference.Get();
  (*out)->AddRef();
  return IFX_SUCCESS;
}

IFXRESULT CIFXCoreServices::GetModeValue(I32* out) {
  if (!m_initialised) return IFX_E_NOT_SET_UP;
  return IFXCopyOut(m_modeValue, out);
}

IFXRESULT CIFXCoreServices::SetModeValue(I32 value) {
  if (!m_initialised) return IFX_E_NOT_SET_UP;
  m_modeValue = value;
  return IFX_SUCCESS;
}

IFXRESULT CIFXCoreServices_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXCoreServices>(iid, out);
}
