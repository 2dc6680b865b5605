/*
 * Provides default overrides that keep no state, so a fake built on them reports an operation as
 * unsupported until it overrides it. The pairs of getters and setters are independent: overriding
 * a setter does not make its getter return the value.
 */
#pragma once
// Every IFXMaterialResource operation beyond the marker's answering
// IFX_E_NOT_SUPPORTED (or 0), for fakes that override only what their test
// needs:
//
//   class FakeMaterial final : public IFXComponent<FakeMaterial, CIFXMarker<MaterialResourceStub>> {
//    public:
//     using Answered = IFXInterfaceList<IFXMaterialResource, IFXMarker>;
//     ...
//   };

#include "IFXMaterialResource.h"

class MaterialResourceStub : public IFXMaterialResource {
 public:
  // Both attribute calls return a plain U32 and so cannot report an error; a caller sees 0
  // whatever was passed to SetAttributes.
  U32 GetAttributes() override { return 0; }
  U32 SetAttributes(U32) override { return 0; }
  // The output pointer is ignored, here and in the getters below, so the caller's variable keeps
  // its earlier value and a null pointer does no harm.
  IFXRESULT GetAmbient(Vector4*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetAmbient(Vector4) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetDiffuse(Vector4*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetDiffuse(Vector4) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetSpecular(Vector4*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetSpecular(Vector4) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetEmission(Vector4*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetEmission(Vector4) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetOpacity(F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetOpacity(F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetTransparent(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetTransparent(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetReflectivity(F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetReflectivity(F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetExtraFactor(F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetExtraFactor(F32) override { return IFX_E_NOT_SUPPORTED; }
};
