/*
 * Turns each state-setting or drawing call on a render layer into a text line in `calls`, and
 * copies arguments a test may want to compare into plain fields. Setters overwrite `world`,
 * `winding`, `entry` and `ambient`, and DrawMesh copies them, so a drawn mesh shows the state left
 * by the calls before it. Where a method here tests its pointer argument for null, it does so
 * before recording, so a refused call leaves no line. Failures set by the test are returned after
 * recording, so those calls still show.
 */
#include "RecordingRenderLayer.h"

#include <cstdio>
#include <cstring>

#include "IFXOutValue.h"

namespace fakes {

// %g keeps six significant digits, so an F32 0.1 widened to F64 still prints as "0.1", while
// 1000000 prints as "1e+06" and 1234567 as "1.23457e+06"; expected lines must use that form.
std::string Number(F64 value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

namespace {

// Callers cast integers to F64 because U32 to F64 inside braces is a narrowing conversion; F32
// widens without a cast. {0.5, 100} for "SetDepthRange" gives "SetDepthRange(0.5,100)".
std::string Call(const char* name, std::initializer_list<F64> values) {
  std::string line = std::string(name) + "(";
  bool first = true;
  for (F64 value : values) {
    if (!first) line += ",";
    line += Number(value);
    first = false;
  }
  return line + ")";
}

}  // namespace

void* RecordingRenderLayer::QueryOther(const IFXIID& iid) {
  // Tested before the `pixelCentred` exit, so that `openGL` works alone. The cast to
  // IFXRenderLayer* comes before the conversion to void*, so the caller gets the address of that
  // base.
  if (openGL && iid == IID_IFXRenderLayerOpenGL) return static_cast<IFXRenderLayer*>(this);
  if (!pixelCentred) return nullptr;
  if (iid == IID_IFXRenderLayerPixelCentred || iid == IID_IFXRenderLayerPixelCentredToo) {
    return static_cast<IFXRenderLayer*>(this);
  }
  return nullptr;
}

IFXRESULT RecordingRenderLayer::GetDeviceValue(U32 query, U32* value) {
  Record(Call("GetDeviceValue", {static_cast<F64>(query)}));
  const U32 answer = query == kRenderMaxTextureWidth ? maxTextureWidth : query == kRenderMaxTextureHeight ? maxTextureHeight : 0;
  return IFXCopyOut(answer, value);
}

IFXRESULT RecordingRenderLayer::Notify(U32 event, U32 value) {
  Record(Call("Notify", {static_cast<F64>(event), static_cast<F64>(value)}));
  return notifyResult;
}

IFXRESULT RecordingRenderLayer::Enable(U32 feature, U32 index) {
  Record(Call("Enable", {static_cast<F64>(feature), static_cast<F64>(index)}));
  if (feature == kRenderLight) lightsOn[index] = true;
  return IFX_SUCCESS;
}

IFXRESULT RecordingRenderLayer::Disable(U32 feature, U32 index) {
  Record(Call("Disable", {static_cast<F64>(feature), static_cast<F64>(index)}));
  // Stores false instead of erasing, so a light that was switched off can be told from one never
  // touched.
  if (feature == kRenderLight) lightsOn[index] = false;
  return IFX_SUCCESS;
}

IFXRESULT RecordingRenderLayer::SetViewport(F32 x, F32 y, F32 width, F32 height) {
  Record(Call("SetViewport", {x, y, width, height}));
  return IFX_SUCCESS;
}

IFXRESULT RecordingRenderLayer::SetClearValue(U32 selector, const F32* values) {
  if (!values) return IFX_E_NULL_ARGUMENT;
  // Selector 0x4000 (16384 in the line) reads three values and other selectors read one, so
  // `values` must hold at least that many.
  if (selector == 0x4000) {
    Record(Call("SetClearValue", {static_cast<F64>(selector), values[0], values[1], values[2]}));
  } else {
    Record(Call("SetClearValue", {static_cast<F64>(selector), values[0]}));
  }
  return IFX_SUCCESS;
}

IFXRESULT RecordingRenderLayer::Clear(U32 flags) {
  Record(Call("Clear", {static_cast<F64>(flags)}));
  return IFX_SUCCESS;
}

IFXRESULT RecordingRenderLayer::SetPerspective(F32 fieldOfViewDegrees) {
  Record(Call("SetPerspective", {fieldOfViewDegrees}));
  return IFX_SUCCESS;
}

IFXRESULT RecordingRenderLayer::SetOrthographic(F32 height) {
  Record(Call("SetOrthographic", {height}));
  return IFX_SUCCESS;
}

IFXRESULT RecordingRenderLayer::SetViewTransform(const Matrix4x4* transform) {
  if (!transform) return IFX_E_NULL_ARGUMENT;
  Record("SetViewTransform");
  viewTransforms.push_back(*transform);
  return IFX_SUCCESS;
}

IFXRESULT RecordingRenderLayer::SetDepthRange(F32 nearDistance, F32 farDistance) {
  Record(Call("SetDepthRange", {nearDistance, farDistance}));
  return IFX_SUCCESS;
}

IFXRESULT RecordingRenderLayer::SetFog(const RenderFog* settings) {
  if (!settings) return IFX_E_NULL_ARGUMENT;
  Record(Call("SetFog", {static_cast<F64>(settings->mode)}));
  fog = *settings;
  return IFX_SUCCESS;
}

// Saves the world transform alone; winding, lights and ambient are not put back by RestoreState.
// When `saveResult` is a failure nothing is pushed, so a RestoreState after it would take the save
// before.
IFXRESULT RecordingRenderLayer::SaveState() {
  Record("SaveState()");
  if (IFXFAILURE(saveResult)) return saveResult;
  savedWorlds.push_back(world);
  return IFX_SUCCESS;
}

IFXRESULT RecordingRenderLayer::RestoreState() {
  Record("RestoreState()");
  if (savedWorlds.empty()) return IFX_E_NOT_SET_UP;
  // Restoring does not add to `worlds`: after setting A, saving, setting B and restoring, `world`
  // is A and `worlds` is {A, B}.
  world = savedWorlds.back();
  savedWorlds.pop_back();
  return IFX_SUCCESS;
}

IFXRESULT RecordingRenderLayer::SetWorldTransform(const Matrix4x4* transform) {
  if (!transform) return IFX_E_NULL_ARGUMENT;
  Record("SetWorldTransform");
  world = *transform;
  worlds.push_back(world);
  return IFX_SUCCESS;
}

IFXRESULT RecordingRenderLayer::SetFrontFace(U32 value) {
  Record(Call("SetFrontFace", {static_cast<F64>(value)}));
  winding = value;
  return IFX_SUCCESS;
}

IFXRESULT RecordingRenderLayer::SetDrawMode(U32 mode) {
  Record(Call("SetDrawMode", {static_cast<F64>(mode)}));
  return IFX_SUCCESS;
}

IFXRESULT RecordingRenderLayer::GetMaxLights(U32* count) { return IFXCopyOut(maxLights, count); }

IFXRESULT RecordingRenderLayer::GetGlobalAmbient(Vector4* color) { return IFXCopyOut(ambient, color); }

IFXRESULT RecordingRenderLayer::SetGlobalAmbient(const Vector4* color) {
  if (!color) return IFX_E_NULL_ARGUMENT;
  Record(Call("SetGlobalAmbient", {color->x, color->y, color->z, color->w}));
  ambient = *color;
  return IFX_SUCCESS;
}

IFXRESULT RecordingRenderLayer::SetLight(U32 number, const RenderLight* light) {
  if (!light) return IFX_E_NULL_ARGUMENT;
  Record(Call("SetLight", {static_cast<F64>(number)}));
  lights[number] = *light;
  return IFX_SUCCESS;
}

IFXRESULT RecordingRenderLayer::SetMaterial(const RenderMaterial* material) {
  if (!material) return IFX_E_NULL_ARGUMENT;
  Record("SetMaterial");
  materials.push_back(*material);
  return IFX_SUCCESS;
}

IFXRESULT RecordingRenderLayer::BindTexture(U32 unit, IFXBaseInterface* texture, IFXTextureMap* map) {
  Record(Call("BindTexture", {static_cast<F64>(unit)}));
  // `bound` lists successful binds only, while `calls` also shows the refused ones.
  if (IFXSUCCESS(bindResult)) bound.push_back({unit, texture, map});
  return bindResult;
}

IFXRESULT RecordingRenderLayer::ReleaseTexture(IFXBaseInterface* texture) {
  Record("ReleaseTexture");
  released.push_back(texture);
  return IFX_SUCCESS;
}

IFXRESULT RecordingRenderLayer::SetTextureUnit(U32 unit, const RenderTextureUnit* settings) {
  if (!settings) return IFX_E_NULL_ARGUMENT;
  Record(Call("SetTextureUnit", {static_cast<F64>(unit)}));
  units[unit] = *settings;
  return IFX_SUCCESS;
}

IFXRESULT RecordingRenderLayer::SetLineColor(const Vector4* color) {
  if (!color) return IFX_E_NULL_ARGUMENT;
  Record(Call("SetLineColor", {color->x, color->y, color->z, color->w}));
  lineColor = *color;
  return IFX_SUCCESS;
}

IFXRESULT RecordingRenderLayer::SetDrawEntry(std::uintptr_t value) {
  Record("SetDrawEntry");
  entry = value;
  return IFX_SUCCESS;
}

IFXRESULT RecordingRenderLayer::DrawMesh(IFXMesh* mesh) {
  Record("DrawMesh");
  meshes.push_back({mesh, world, winding, entry, lightsOn, ambient});
  return IFX_SUCCESS;
}

IFXRESULT RecordingRenderLayer::DrawLines(const Vector3* drawn, U32 pointCount) {
  // A null pointer is accepted with a count of 0 and adds an empty line list.
  if (!drawn && pointCount != 0) return IFX_E_NULL_ARGUMENT;
  Record(Call("DrawLines", {static_cast<F64>(pointCount)}));
  lines.emplace_back(drawn, drawn + pointCount);
  return IFX_SUCCESS;
}

IFXRESULT RecordingRenderLayer::DrawPoints(const RenderPoints* drawn) {
  if (!drawn) return IFX_E_NULL_ARGUMENT;
  Record(Call("DrawPoints", {static_cast<F64>(drawn->count)}));
  points.push_back(*drawn);
  // One row is opened per draw in each of the three lists, even for a count of 0, so row n belongs
  // to points[n].
  pointSizes.emplace_back();
  pointColors.emplace_back();
  pointPositions.emplace_back();
  for (U32 i = 0; i < drawn->count; ++i) {
    // A missing array falls back to the shared value: count 3, no sizes and size 2 give {2, 2, 2}.
    pointSizes.back().push_back(drawn->sizes ? drawn->sizes[i] : drawn->size);
    pointColors.back().push_back(drawn->colors ? drawn->colors[i] : drawn->color);
    F32 xyz[3] = {0.0f, 0.0f, 0.0f};
    // memcpy reads the three floats without needing alignment, and the offset is computed in 64
    // bits so that a large index times the stride does not wrap. Without positions the point is
    // (0, 0, 0).
    if (drawn->positions) std::memcpy(xyz, drawn->positions + static_cast<U64>(i) * drawn->positionStride, sizeof xyz);
    pointPositions.back().push_back({xyz[0], xyz[1], xyz[2]});
  }
  return IFX_SUCCESS;
}

std::vector<std::string> RecordingRenderLayer::CallsStartingWith(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& call : calls) {
    // A plain text match: "Enable(5" also finds "Enable(50,0)", and an empty prefix finds every
    // line.
    if (call.compare(0, prefix.size(), prefix) == 0) found.push_back(call);
  }
  return found;
}

long RecordingRenderLayer::Find(const std::string& call, std::size_t from) const {
  for (std::size_t i = from; i < calls.size(); ++i) {
    if (calls[i] == call) return static_cast<long>(i);
  }
  return -1;
}

}  // namespace fakes
