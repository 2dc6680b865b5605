/*
 * Answers render-layer calls without drawing: the transform and light setters check their pointer
 * and drop the value, and queries give fixed numbers. The global ambient colour is stored, so a
 * caller reads back what it set.
 */
#include "NullRenderLayer.h"

#include "IFXOutValue.h"

IFXRESULT NullRenderLayer::GetDeviceValue(U32 query, U32* value) {
  // Both texture dimensions share one limit; other queries report 0.
  const bool size = query == kRenderMaxTextureWidth || query == kRenderMaxTextureHeight;
  return IFXCopyOut(size ? kMaxTextureSize : 0u, value);
}

IFXRESULT NullRenderLayer::SetViewTransform(const Matrix4x4* transform) {
  return transform ? IFX_SUCCESS : IFX_E_NULL_ARGUMENT;
}

IFXRESULT NullRenderLayer::SetWorldTransform(const Matrix4x4* transform) {
  return transform ? IFX_SUCCESS : IFX_E_NULL_ARGUMENT;
}

IFXRESULT NullRenderLayer::GetMaxLights(U32* count) { return IFXCopyOut(kMaxLights, count); }

IFXRESULT NullRenderLayer::GetGlobalAmbient(Vector4* color) { return IFXCopyOut(m_ambient, color); }

IFXRESULT NullRenderLayer::SetGlobalAmbient(const Vector4* color) {
  if (!color) return IFX_E_NULL_ARGUMENT;
  m_ambient = *color;
  return IFX_SUCCESS;
}

IFXRESULT NullRenderLayer::SetLight(U32, const RenderLight* light) {
  return light ? IFX_SUCCESS : IFX_E_NULL_ARGUMENT;
}
