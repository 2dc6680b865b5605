/*
 * Copies colour and factor values in and out of the material component. Colours are cut down to
 * the three stored components, opacity and reflectivity pass one shared range check, and the other
 * values are stored as given.
 */
#include "CIFXMaterialResource.h"

#include "IFXOutValue.h"

IFXRESULT CIFXMaterialResource::GetColor(const Vector3& color, Vector4* out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  out->x = color.x;
  out->y = color.y;
  out->z = color.z;
  return IFX_SUCCESS;
}

IFXRESULT CIFXMaterialResource::SetColor(Vector3& color, const Vector4& value) {
  color.Set(value.x, value.y, value.z);
  return IFX_SUCCESS;
}

IFXRESULT CIFXMaterialResource::SetFactor(F32& factor, F32 value) {
  // The test is a negated range so that NaN, which fails each comparison, is refused as well; a
  // refused value leaves the factor unchanged.
  if (!(value >= 0.0f && value <= 1.0f)) return IFX_E_OUT_OF_RANGE;
  factor = value;
  return IFX_SUCCESS;
}

IFXRESULT CIFXMaterialResource::GetOpacity(F32* out) { return IFXCopyOut(m_opacity, out); }

IFXRESULT CIFXMaterialResource::GetTransparent(U32* out) { return IFXCopyOut(m_transparent, out); }

IFXRESULT CIFXMaterialResource::SetTransparent(U32 transparent) {
  m_transparent = transparent;
  return IFX_SUCCESS;
}

IFXRESULT CIFXMaterialResource::GetReflectivity(F32* out) { return IFXCopyOut(m_reflectivity, out); }

IFXRESULT CIFXMaterialResource::GetExtraFactor(F32* out) { return IFXCopyOut(m_extraFactor, out); }

IFXRESULT CIFXMaterialResource::SetExtraFactor(F32 factor) {
  // No range check here: 1.5 is kept as 1.5, where SetOpacity would refuse it.
  m_extraFactor = factor;
  return IFX_SUCCESS;
}

IFXRESULT CIFXMaterialResource_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXMaterialResource>(iid, out);
}
