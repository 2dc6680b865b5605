/*
 * Stores a light's settings and derives from them how far it reaches. Setting the colour or the
 * attenuation runs UpdateRange, which solves for the distance where the attenuated intensity falls
 * to a tenth and scales it by the largest colour component. DrawRange uses that result as the
 * radius of its sphere.
 */
#include "CIFXLightResource.h"

#include <algorithm>
#include <cmath>

#include "IFXOutValue.h"
#include "IFXRenderLayer.h"
#include "RenderDrawing.h"

namespace {

constexpr F32 kDirectionLength = 100.0f;

// The formula's constants are single-precision values; the arithmetic is
// carried out in double.
constexpr double kTenth = 0.1f;
constexpr double kFourTenths = 0.4f;
constexpr double kTwoTenths = 0.2f;
constexpr double kFarthest = 1.0e9f;

// Where 1 / (c + l r + q r^2) falls to a tenth; kFarthest when it never does.
double TenthDistance(double c, double l, double q) {
  // Positive root of 0.1q r^2 + 0.1l r + (0.1c - 1) = 0. With c = 1, l = 0, q = 1 it is sqrt(0.36)
  // / 0.2, about 3, and 1 / (1 + 9) is a tenth.
  if (q > 0.0) {
    return (-kTenth * l + std::sqrt(0.01 * l * l - kFourTenths * q * (kTenth * c - 1.0))) / (kTwoTenths * q);
  }
  // Without a quadratic term the equation is linear: c = 1, l = 1 gives 0.9 / 0.1, about 9.
  if (l > 0.0) return (1.0 - kTenth * c) / (kTenth * l);
  return kFarthest;
}

}  // namespace

IFXRESULT CIFXLightResource::SetType(U32 type) {
  m_type = type;
  return IFX_SUCCESS;
}

IFXRESULT CIFXLightResource::SetAttributes(U8 attributes) {
  m_attributes = attributes;
  return IFX_SUCCESS;
}

IFXRESULT CIFXLightResource::GetColor(Vector4* out) { return IFXCopyOut(m_color, out); }

IFXRESULT CIFXLightResource::SetColor(Vector4 color) {
  m_color.Set(color.x, color.y, color.z, 1.0f);
  UpdateRange();
  return IFX_SUCCESS;
}

IFXRESULT CIFXLightResource::SetSpotAngle(F32 angle) {
  m_spotAngle = angle;
  return IFX_SUCCESS;
}

IFXRESULT CIFXLightResource::GetAttenuation(F32* out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  std::copy_n(m_attenuation, 3, out);
  return IFX_SUCCESS;
}

IFXRESULT CIFXLightResource::SetAttenuation(const F32* factors) {
  if (!factors) return IFX_E_NULL_ARGUMENT;
  for (int i = 0; i < 3; ++i) {
    // Written as a negated comparison so that NaN is refused along with negative factors. Nothing
    // is stored until all the checks have passed.
    if (!(factors[i] >= 0.0f)) return IFX_E_OUT_OF_RANGE;
  }
  if (!(factors[0] + factors[1] + factors[2] > 0.0f)) return IFX_E_OUT_OF_RANGE;
  std::copy_n(factors, 3, m_attenuation);
  UpdateRange();
  return IFX_SUCCESS;
}

IFXRESULT CIFXLightResource::SetLightValue(U32 value) {
  m_lightValue = value;
  return IFX_SUCCESS;
}

IFXRESULT CIFXLightResource::DrawColor(IFXRenderLayer* layer) {
  if (!layer) return IFX_E_NULL_ARGUMENT;
  IFXRESULT result = layer->SetLineColor(&m_color);
  if (IFXSUCCESS(result) && m_type == kLightDirectional) {
    const Vector3 direction[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -kDirectionLength}};
    result = layer->DrawLines(direction, 2);
  }
  return result;
}

IFXRESULT CIFXLightResource::DrawRange(IFXRenderLayer* layer) {
  if (!layer) return IFX_E_NULL_ARGUMENT;
  // Other light types have no sphere to draw, which counts as success.
  if (m_type != kLightPoint && m_type != kLightSpot) return IFX_SUCCESS;
  const BoundingSphere reach{{0.0f, 0.0f, 0.0f}, m_range};
  return render_drawing::DrawSphereLines(*layer, reach);
}

// A constant factor above 10 means the intensity never falls to a tenth: the
// formula then gives a negative distance or NaN, and the range is 0.
void CIFXLightResource::UpdateRange() {
  double range = TenthDistance(m_attenuation[0], m_attenuation[1], m_attenuation[2]);
  // The cap comes before the colour scaling: constant attenuation with a largest component of 0.75
  // gives 7.5e8, and a component above 1 can exceed the cap.
  if (range > kFarthest) range = kFarthest;
  range *= std::max({m_color.x, m_color.y, m_color.z});
  m_range = range >= 0.0 ? static_cast<F32>(range) : 0.0f;
}

IFXRESULT CIFXLightResource_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXLightResource>(iid, out);
}
