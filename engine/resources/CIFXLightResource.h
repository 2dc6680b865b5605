#pragma once
// The light resource component: type, colour, attenuation and spot angle of
// a light, and its range, recomputed whenever colour or attenuation change.

#include "CIFXMarker.h"
#include "IFXComponent.h"
#include "IFXLightResource.h"

class CIFXLightResource final : public IFXComponent<CIFXLightResource, CIFXMarker<IFXLightResource>> {
 public:
  using Answered = IFXInterfaceList<IFXLightResource, IFXMarker>;

  U32 GetType() override { return m_type; }
  IFXRESULT SetType(U32 type) override;
  U8 GetAttributes() override { return m_attributes; }
  IFXRESULT SetAttributes(U8 attributes) override;
  IFXRESULT GetColor(Vector4* out) override;
  IFXRESULT SetColor(Vector4 color) override;
  F32 GetSpotAngle() override { return m_spotAngle; }
  IFXRESULT SetSpotAngle(F32 angle) override;
  IFXRESULT GetAttenuation(F32* out) override;
  IFXRESULT SetAttenuation(const F32* factors) override;
  U32 GetLightValue() override { return m_lightValue; }
  IFXRESULT SetLightValue(U32 value) override;
  F32 GetRange() override { return m_range; }
  IFXRESULT DrawColor(IFXRenderLayer* layer) override;
  IFXRESULT DrawRange(IFXRenderLayer* layer) override;

 private:
  void UpdateRange();

  U32 m_type = kLightPoint;
  U8 m_attributes = kLightEnabled | kLightSpecular;
  Vector4 m_color{0.75f, 0.75f, 0.75f, 1.0f};
  F32 m_attenuation[3] = {1.0f, 0.0f, 0.0f};  // constant, linear, quadratic
  F32 m_spotAngle = 90.0f;
  U32 m_lightValue = 1;
  // Stays at its first value until colour or attenuation are set, although
  // the defaults would give less.
  F32 m_range = 1.0e9f;
};
