/*
 * Keeps a surface's four colours, three factors and two flag words, and answers for them through
 * the material interface. Each colour accessor goes through one pair of static helpers, so the
 * conversion between three stored and four passed components sits in one place. Setters change
 * their own field only, and nothing is derived from another value.
 */
#pragma once
// The material component: colours and factors of a surface, as the
// material palette holds them.

#include "CIFXMarker.h"
#include "IFXComponent.h"
#include "IFXMaterialResource.h"
#include "Vector3.h"

class CIFXMaterialResource final : public IFXComponent<CIFXMaterialResource, CIFXMarker<IFXMaterialResource>> {
 public:
  using Answered = IFXInterfaceList<IFXMaterialResource, IFXMarker>;

  U32 GetAttributes() override { return m_attributes; }
  // Answers with the value just stored, not with a result code as the other setters do.
  U32 SetAttributes(U32 attributes) override { return m_attributes = attributes; }
  IFXRESULT GetAmbient(Vector4* out) override { return GetColor(m_ambient, out); }
  IFXRESULT SetAmbient(Vector4 color) override { return SetColor(m_ambient, color); }
  IFXRESULT GetDiffuse(Vector4* out) override { return GetColor(m_diffuse, out); }
  IFXRESULT SetDiffuse(Vector4 color) override { return SetColor(m_diffuse, color); }
  IFXRESULT GetSpecular(Vector4* out) override { return GetColor(m_specular, out); }
  IFXRESULT SetSpecular(Vector4 color) override { return SetColor(m_specular, color); }
  IFXRESULT GetEmission(Vector4* out) override { return GetColor(m_emission, out); }
  IFXRESULT SetEmission(Vector4 color) override { return SetColor(m_emission, color); }
  IFXRESULT GetOpacity(F32* out) override;
  IFXRESULT SetOpacity(F32 opacity) override { return SetFactor(m_opacity, opacity); }
  IFXRESULT GetTransparent(U32* out) override;
  IFXRESULT SetTransparent(U32 transparent) override;
  IFXRESULT GetReflectivity(F32* out) override;
  IFXRESULT SetReflectivity(F32 reflectivity) override { return SetFactor(m_reflectivity, reflectivity); }
  IFXRESULT GetExtraFactor(F32* out) override;
  IFXRESULT SetExtraFactor(F32 factor) override;

 private:
  // Red, green and blue; the caller's fourth component is left alone.
  static IFXRESULT GetColor(const Vector3& color, Vector4* out);
  // The fourth component is dropped: after setting (0.2, 0.4, 0.6, 0.5), the 0.5 cannot be read
  // back.
  static IFXRESULT SetColor(Vector3& color, const Vector4& value);
  // A value within [0, 1]; anything else, NaN included, is refused.
  static IFXRESULT SetFactor(F32& factor, F32 value);

  U32 m_attributes = 0x3F;
  Vector3 m_ambient{0.25f, 0.25f, 0.25f};
  Vector3 m_diffuse{0.5f, 0.5f, 0.5f};
  Vector3 m_specular{1.0f, 1.0f, 1.0f};
  Vector3 m_emission{0.0f, 0.0f, 0.0f};
  F32 m_opacity = 1.0f;
  F32 m_reflectivity = 0.3f;
  // Not held to [0, 1] when set, unlike the two factors above.
  F32 m_extraFactor = 0.5f;
  // Independent of m_opacity: changing one does not update the other.
  U32 m_transparent = 1;
};
