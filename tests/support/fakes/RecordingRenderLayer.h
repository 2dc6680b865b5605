#pragma once
// A render layer that draws nothing and records every call: one line per
// call in `calls` ("Enable(5,0)", "SetViewport(0,0,640,480)", numbers as
// %g), and what the drawing depends on in plain fields. What it answers is
// set by the test.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "IFXComponent.h"
#include "IFXRenderLayer.h"

class IFXMesh;

namespace fakes {

class RecordingRenderLayer final : public IFXComponent<RecordingRenderLayer, IFXRenderLayer> {
 public:
  using Answered = IFXInterfaceList<IFXRenderLayer>;

  // One DrawMesh, with the state it was drawn in.
  struct DrawnMesh {
    IFXMesh* mesh = nullptr;
    Matrix4x4 world;
    U32 winding = 0;
    std::uintptr_t entry = 0;
    std::map<U32, bool> lights;  // light number: on
    Vector4 ambient;
  };
  struct BoundTexture {
    U32 unit = 0;
    IFXBaseInterface* texture = nullptr;
    IFXTextureMap* map = nullptr;
  };

  // Answers the two pixel-centred interfaces while `pixelCentred` is set,
  // the OpenGL one while `openGL` is.
  void* QueryOther(const IFXIID& iid);

  IFXRESULT GetDeviceValue(U32 query, U32* value) override;
  IFXRESULT Notify(U32 event, U32 value) override;
  IFXRESULT Enable(U32 feature, U32 index) override;
  IFXRESULT Disable(U32 feature, U32 index) override;
  IFXRESULT SetViewport(F32 x, F32 y, F32 width, F32 height) override;
  IFXRESULT SetClearValue(U32 selector, const F32* values) override;
  IFXRESULT Clear(U32 flags) override;
  IFXRESULT SetPerspective(F32 fieldOfViewDegrees) override;
  IFXRESULT SetOrthographic(F32 height) override;
  IFXRESULT SetViewTransform(const Matrix4x4* transform) override;
  IFXRESULT SetDepthRange(F32 nearDistance, F32 farDistance) override;
  IFXRESULT SetFog(const RenderFog* fog) override;
  IFXRESULT SaveState() override;
  // Puts back the saved world transform; IFX_E_NOT_SET_UP when nothing was
  // saved.
  IFXRESULT RestoreState() override;
  IFXRESULT SetWorldTransform(const Matrix4x4* transform) override;
  IFXRESULT SetFrontFace(U32 winding) override;
  IFXRESULT SetDrawMode(U32 mode) override;
  IFXRESULT GetMaxLights(U32* count) override;
  IFXRESULT GetGlobalAmbient(Vector4* color) override;
  IFXRESULT SetGlobalAmbient(const Vector4* color) override;
  IFXRESULT SetLight(U32 number, const RenderLight* light) override;
  IFXRESULT SetMaterial(const RenderMaterial* material) override;
  IFXRESULT BindTexture(U32 unit, IFXBaseInterface* texture, IFXTextureMap* map) override;
  IFXRESULT ReleaseTexture(IFXBaseInterface* texture) override;
  IFXRESULT SetTextureUnit(U32 unit, const RenderTextureUnit* settings) override;
  IFXRESULT SetLineColor(const Vector4* color) override;
  IFXRESULT SetDrawEntry(std::uintptr_t entry) override;
  IFXRESULT DrawMesh(IFXMesh* mesh) override;
  IFXRESULT DrawLines(const Vector3* points, U32 pointCount) override;
  IFXRESULT DrawPoints(const RenderPoints* points) override;

  // The calls whose line begins with `prefix`.
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
  // Index of the first call line equal to `call` at or after `from`; -1 when
  // there is none.
  long Find(const std::string& call, std::size_t from = 0) const;

  // Answers.
  U32 maxLights = 8;
  U32 maxTextureWidth = 4096;
  U32 maxTextureHeight = 4096;
  bool pixelCentred = false;
  bool openGL = false;
  IFXRESULT notifyResult = IFX_SUCCESS;
  IFXRESULT bindResult = IFX_SUCCESS;
  IFXRESULT saveResult = IFX_SUCCESS;  // SaveState saves only when it answers success

  // What was asked.
  std::vector<std::string> calls;
  std::vector<DrawnMesh> meshes;
  std::vector<BoundTexture> bound;
  std::vector<IFXBaseInterface*> released;
  std::map<U32, RenderLight> lights;
  std::map<U32, bool> lightsOn;
  std::vector<RenderMaterial> materials;
  std::map<U32, RenderTextureUnit> units;
  std::vector<Matrix4x4> viewTransforms;
  std::vector<RenderPoints> points;  // the arrays copied below
  std::vector<std::vector<F32>> pointSizes;
  std::vector<std::vector<Vector4>> pointColors;
  std::vector<std::vector<Vector3>> pointPositions;
  std::vector<std::vector<Vector3>> lines;
  RenderFog fog;
  Vector4 ambient{0.0f, 0.0f, 0.0f, 0.0f};
  Vector4 lineColor;
  Matrix4x4 world;
  std::vector<Matrix4x4> worlds;  // every world transform set, in order
  U32 winding = 0;
  std::uintptr_t entry = 0;
  std::vector<Matrix4x4> savedWorlds;

 private:
  void Record(const std::string& call) { calls.push_back(call); }
};

// "%g" of a number.
std::string Number(F64 value);

}  // namespace fakes
