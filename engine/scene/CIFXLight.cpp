#include "CIFXLight.h"

#include "IFXLightResource.h"
#include "IFXOutValue.h"

IFXRESULT CIFXLight::Mark() {
  IFXRESULT result = CIFXNode<IFXLight>::Mark();
  if (IFXFAILURE(result)) return result;
  IFXPtr<IFXMarker> resource;
  result = node_base::GetPaletteResource(m_sceneGraph, kLightPalette, m_lightIndex, IID_IFXMarker, resource.Receive());
  if (IFXSUCCESS(result)) result = resource->Mark();
  return node_base::IsMissingEntry(result) ? IFX_SUCCESS : result;
}

void CIFXLight::SetPriority(U32 priority, U32 recursive, U32 promotionOnly) {
  CIFXNode<IFXLight>::SetPriority(priority, recursive, promotionOnly);
  if (recursive != 1 || !m_sceneGraph) return;
  IFXPtr<IFXMarker> resource;
  if (IFXSUCCESS(node_base::GetPaletteResource(m_sceneGraph, kLightPalette, m_lightIndex, IID_IFXMarker,
                                               resource.Receive()))) {
    resource->SetPriority(priority, 1, promotionOnly);
  }
}

IFXRESULT CIFXLight::GetLightResource(IFXLightResource** out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  *out = nullptr;
  if (!m_sceneGraph) return IFX_E_NOT_SET_UP;
  void* resource = nullptr;
  const IFXRESULT result =
      node_base::GetPaletteResource(m_sceneGraph, kLightPalette, m_lightIndex, IID_IFXLightResource, &resource);
  if (IFXSUCCESS(result)) *out = static_cast<IFXLightResource*>(resource);
  return result;
}

IFXRESULT CIFXLight::GetLightResourceIndex(U32* index) {
  return IFXCopyOut(m_lightIndex, index);
}

IFXRESULT CIFXLight::SetLightResourceIndex(U32 index) {
  if (index == 0) return IFX_E_GENERAL;
  m_lightIndex = index;
  return IFX_SUCCESS;
}

IFXRESULT CIFXLight::DisableLight(IFXRenderLayer*, U32) { return IFX_E_NOT_SUPPORTED; }

void CIFXLight::ApplyLight(IFXRenderLayer*, U32) {}

IFXRESULT CIFXLight_Factory(const IFXIID& iid, void** out) { return IFXMakeComponent<CIFXLight>(iid, out); }
