/*
 * Provides two layers of do-nothing shader bodies: a template with the operations common to
 * shaders, and a class on top of it with those of the lit texture shader. Nothing is stored, so a
 * setter never changes what a getter answers. Marker operations are left to CIFXMarker, which
 * wraps the stub from outside.
 */
#pragma once
// Every shader operation but the marker's answering IFX_E_NOT_SUPPORTED (or
// 0), for fakes that override only what their test needs:
//
//   class FakeShader final : public IFXComponent<FakeShader, CIFXMarker<ShaderStub>> {...};

#include "IFXShader.h"
#include "IFXShaderLitTexture.h"

// The interface is a parameter so that the same bodies can sit under both IFXShader and
// IFXShaderLitTexture. Each stub then has a single inheritance line, and the overrides apply to
// the very base the fake is used through. Interface must declare each of these methods as virtual
// with the same signature, or the override keyword stops the build.
template <class Interface>
class ShaderStubOf : public Interface {
 public:
  // Methods that return a plain U32 have no way to report an error, so they answer 0.
  U32 GetEnabled() override { return 0; }
  // The value is dropped without a sign: SetEnabled(1) followed by GetEnabled() still gives 0.
  void SetEnabled(U32) override {}
  U32 GetRenderFlag() override { return 0; }
  U32 IsTransparent() override { return 0; }
  U32 GetRenderMode() override { return 0; }
  void SetRenderMode(U32) override {}
  // Fails without writing the pointer, so there is no reference for the caller to release.
  IFXRESULT GetNextShader(IFXShader**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetNextShader(IFXShader*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetShaderData(IFXShaderData**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetShaderData(IFXShaderData*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetIndex(I32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetIndex(I32) override { return IFX_E_NOT_SUPPORTED; }
  // No argument is looked at, so null layers, views and lights give the same answer as real ones.
  IFXRESULT Render(IFXRenderLayer*, IFXView*, IFXLight**, U32) override { return IFX_E_NOT_SUPPORTED; }
  U32 GetShaderWord() override { return 0; }
};

using ShaderStub = ShaderStubOf<IFXShader>;

// Inherits the common shader bodies and adds the texture ones. A concrete fake still needs the
// marker and component wrappers, for example CIFXMarker<ShaderLitTextureStub> inside IFXComponent.
class ShaderLitTextureStub : public ShaderStubOf<IFXShaderLitTexture> {
 public:
  U32 GetChannels() override { return 0; }
  // Unlike SetEnabled, this setter returns a result, so a caller can tell that the value was not
  // kept.
  IFXRESULT SetChannels(U32) override { return IFX_E_NOT_SUPPORTED; }
  U32 GetAlphaTextureLayers() override { return 0; }
  IFXRESULT SetAlphaTextureLayers(U32) override { return IFX_E_NOT_SUPPORTED; }
  U32 GetMaterialID() override { return 0; }
  IFXRESULT SetMaterialID(U32) override { return IFX_E_NOT_SUPPORTED; }
  // The first argument is not range checked: 0 and 1000 both give IFX_E_NOT_SUPPORTED, so a test
  // of index limits needs its own override.
  IFXRESULT GetTextureID(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerTextureID(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetTextureID(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerTextureID(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetIntensity(U32, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerIntensity(U32, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetIntensity(U32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerIntensity(U32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetBlendFunction(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerBlendFunction(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetBlendFunction(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerBlendFunction(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetBlendSource(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerBlendSource(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetBlendSource(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerBlendSource(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetBlendConstant(U32, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerBlendConstant(U32, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetBlendConstant(U32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerBlendConstant(U32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetTextureMode(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerTextureMode(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetTextureMode(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerTextureMode(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  // The caller's matrix pointer keeps its old value and must not be followed after this failure.
  IFXRESULT GetTextureTransform(U32, Matrix4x4**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerTextureTransform(U32, Matrix4x4**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetTextureTransform(U32, const Matrix4x4*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerTextureTransform(U32, const Matrix4x4*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetWrapTransform(U32, Matrix4x4**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerWrapTransform(U32, Matrix4x4**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetWrapTransform(U32, const Matrix4x4*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerWrapTransform(U32, const Matrix4x4*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetRepeat(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerRepeat(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetRepeat(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerRepeat(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  U32 GetDiffuseTint() override { return 0; }
  void SetDiffuseTint(U32) override {}
  // A fake whose user needs the scene graph has to override this.
  IFXRESULT GetSceneGraph(IFXSceneGraph**) override { return IFX_E_NOT_SUPPORTED; }
};
