/*
 * Joins a light node to the light resource it names by palette index and turns the two into
 * renderer state. The node stores just the index and looks the resource up in the scene graph's
 * palette at each use, so a new index takes effect with the next call. ApplyLight takes the
 * placement from the node's world matrix and the colour, type and attenuation from the resource;
 * Draw builds its debug shapes from the same sources.
 */
#include "CIFXLight.h"

#include "IFXLightResource.h"
#include "IFXOutValue.h"
#include "IFXRenderLayer.h"

IFXRESULT CIFXLight::Mark() {
  IFXRESULT result = CIFXNode<IFXLight>::Mark();
  if (IFXFAILURE(result)) return result;
  IFXPtr<IFXMarker> resource;
  result = node_base::GetPaletteResource(m_sceneGraph, kLightPalette, m_lightIndex, IID_IFXMarker, resource.Receive());
  if (IFXSUCCESS(result)) result = resource->Mark();
  // A palette slot without a resource is no error for marking; other failures are passed on.
  return node_base::IsMissingEntry(result) ? IFX_SUCCESS : result;
}

void CIFXLight::SetPriority(U32 priority, U32 recursive, U32 promotionOnly) {
  CIFXNode<IFXLight>::SetPriority(priority, recursive, promotionOnly);
  // Only a recursive value of exactly 1 carries the priority on to the resource.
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
  // Index 0 is refused and the previous index stays in force.
  if (index == 0) return IFX_E_GENERAL;
  m_lightIndex = index;
  return IFX_SUCCESS;
}

IFXRESULT CIFXLight::DisableLight(IFXRenderLayer* layer, U32 number) {
  if (!layer) return IFX_E_NULL_ARGUMENT;
  return layer->Disable(kRenderLight, number);
}

// The resource has no intensity of its own: every light shines at 1.
void CIFXLight::ApplyLight(IFXRenderLayer* layer, U32 number) {
  IFXPtr<IFXLightResource> resource;
  if (!layer || IFXFAILURE(GetLightResource(resource.ReceiveTyped()))) return;
  // m_world must be current before it is handed to the layer below.
  RefreshWorldMatrix(1);
  Vector4 color;
  resource->GetColor(&color);
  const U32 type = resource->GetType();
  if (type == kLightAmbient) {
    Vector4 ambient;
    layer->GetGlobalAmbient(&ambient);
    // An ambient light takes no numbered slot; it adds to the layer's global ambient, so 0.2 plus
    // a colour of 0.3 gives 0.5. The sum is not clamped here, and applying the light twice adds it
    // twice.
    ambient.Set(ambient.x + color.x, ambient.y + color.y, ambient.z + color.z, ambient.w + color.w);
    layer->SetGlobalAmbient(&ambient);
    return;
  }
  const U8 attributes = resource->GetAttributes();
  const Vector4 black{0.0f, 0.0f, 0.0f, 1.0f};
  RenderLight light;
  light.ambient = black;
  light.diffuse = color;
  light.specular = (attributes & kLightSpecular) ? color : black;
  light.intensity = 1.0f;
  if (type == kLightDirectional) {
    // A w of 0 makes this a direction towards the light, which therefore shines along its own -z
    // axis; the w of 1 below makes a point at the light's origin.
    light.position.Set(0.0f, 0.0f, 1.0f, 0.0f);
  } else {
    light.position.Set(0.0f, 0.0f, 0.0f, 1.0f);
    resource->GetAttenuation(light.attenuation);
  }
  if (type == kLightSpot) {
    light.spotDirection.Set(0.0f, 0.0f, -1.0f);
    light.spotCutoff = resource->GetSpotAngle();
    light.spotExponent = static_cast<F32>(attributes & kLightSpotDecay);
  }
  // Position and spot direction are given in the light's own space, so this transform has to be
  // set before SetLight.
  layer->SetWorldTransform(&m_world);
  layer->SetLight(number, &light);
  layer->Enable(kRenderLight, number);
}

IFXRESULT CIFXLight::Draw(IFXRenderLayer* layer, U32, IFXLight**, IFXView*) {
  const U32 flags = DebugFlags();
  const U32 asked = kDebugNodeSphere | kDebugLightAxes | kDebugLightColor | kDebugLightRange;
  // With none of these flags set, the call succeeds even for a null layer.
  if ((flags & asked) == 0) return IFX_SUCCESS;
  if (!layer) return IFX_E_NULL_ARGUMENT;
  RefreshWorldMatrix(1);
  IFXRESULT result = IFX_SUCCESS;
  // The sphere is drawn with the identity matrix, so m_sphere has to be in world space already,
  // while the axes need m_world.
  if (flags & kDebugNodeSphere) result = render_drawing::DrawBoundingSphere(*layer, m_sphere, Matrix4x4::Identity());
  if (IFXSUCCESS(result) && (flags & kDebugLightAxes)) result = render_drawing::DrawAxes(*layer, m_world);
  if (IFXSUCCESS(result) && (flags & (kDebugLightColor | kDebugLightRange))) {
    IFXPtr<IFXLightResource> resource;
    result = GetLightResource(resource.ReceiveTyped());
    if (IFXSUCCESS(result)) result = layer->SetWorldTransform(&m_world);
    if (IFXSUCCESS(result) && (flags & kDebugLightColor)) result = resource->DrawColor(layer);
    if (IFXSUCCESS(result) && (flags & kDebugLightRange)) result = resource->DrawRange(layer);
  }
  return result;
}

IFXRESULT CIFXLight_Factory(const IFXIID& iid, void** out) { return IFXMakeComponent<CIFXLight>(iid, out); }
