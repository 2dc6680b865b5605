/*
 * Answers nearly every render call inline with IFX_SUCCESS, without reading its arguments, so
 * callers go through their normal success path and no inline call depends on an earlier one. The
 * operations declared without an inline body are the ones that hand back a value or take a
 * transform, a light or the ambient colour. The ambient colour is the one piece of state an
 * instance holds.
 */
#pragma once
// A render layer that draws nothing: every operation succeeds, eight lights,
// textures up to 4096 x 4096. Play-time code runs through it where nothing is
// to be seen (benchmarks, hosts without a display).

#include "IFXComponent.h"
#include "IFXRenderLayer.h"

class NullRenderLayer final : public IFXComponent<NullRenderLayer, IFXRenderLayer> {
 public:
  static constexpr U32 kMaxLights = 8;
  static constexpr U32 kMaxTextureSize = 4096;

  IFXRESULT GetDeviceValue(U32 query, U32* value) override;
  IFXRESULT Notify(U32, U32) override { return IFX_SUCCESS; }
  IFXRESULT Enable(U32, U32) override { return IFX_SUCCESS; }
  IFXRESULT Disable(U32, U32) override { return IFX_SUCCESS; }
  IFXRESULT SetViewport(F32, F32, F32, F32) override { return IFX_SUCCESS; }
  IFXRESULT SetClearValue(U32, const F32*) override { return IFX_SUCCESS; }
  IFXRESULT Clear(U32) override { return IFX_SUCCESS; }
  IFXRESULT SetPerspective(F32) override { return IFX_SUCCESS; }
  IFXRESULT SetOrthographic(F32) override { return IFX_SUCCESS; }
  IFXRESULT SetViewTransform(const Matrix4x4* transform) override;
  IFXRESULT SetDepthRange(F32, F32) override { return IFX_SUCCESS; }
  IFXRESULT SetFog(const RenderFog*) override { return IFX_SUCCESS; }
  // Nothing is pushed here and nothing popped in RestoreState, so unbalanced pairs succeed too,
  // and an ambient colour set in between stays set after the restore.
  IFXRESULT SaveState() override { return IFX_SUCCESS; }
  IFXRESULT RestoreState() override { return IFX_SUCCESS; }
  IFXRESULT SetWorldTransform(const Matrix4x4* transform) override;
  IFXRESULT SetFrontFace(U32) override { return IFX_SUCCESS; }
  IFXRESULT SetDrawMode(U32) override { return IFX_SUCCESS; }
  IFXRESULT GetMaxLights(U32* count) override;
  IFXRESULT GetGlobalAmbient(Vector4* color) override;
  IFXRESULT SetGlobalAmbient(const Vector4* color) override;
  IFXRESULT SetLight(U32, const RenderLight* light) override;
  IFXRESULT SetMaterial(const RenderMaterial*) override { return IFX_SUCCESS; }
  // Neither pointer is touched, so no reference is taken and ReleaseTexture has nothing to give
  // back.
  IFXRESULT BindTexture(U32, IFXBaseInterface*, IFXTextureMap*) override { return IFX_SUCCESS; }
  IFXRESULT ReleaseTexture(IFXBaseInterface*) override { return IFX_SUCCESS; }
  IFXRESULT SetTextureUnit(U32, const RenderTextureUnit*) override { return IFX_SUCCESS; }
  IFXRESULT SetLineColor(const Vector4*) override { return IFX_SUCCESS; }
  IFXRESULT SetDrawEntry(std::uintptr_t) override { return IFX_SUCCESS; }
  IFXRESULT DrawMesh(IFXMesh*) override { return IFX_SUCCESS; }
  IFXRESULT DrawLines(const Vector3*, U32) override { return IFX_SUCCESS; }
  IFXRESULT DrawPoints(const RenderPoints*) override { return IFX_SUCCESS; }

 private:
  // Starts at zero in all four components, alpha included.
  Vector4 m_ambient{0.0f, 0.0f, 0.0f, 0.0f};
};
