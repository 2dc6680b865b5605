/*
 * Does the scene-graph side of a modifier's work: walks the shaders that a data source's styles
 * name, to mark them or pass on a priority, and draws the meshes through a render layer. Each
 * entry point queries the data source for its model data; the walk and the drawing then fetch
 * shaders by index from the scene graph's shader palette. Drawing sets up the layer and the
 * shader-data words once, then runs the mesh loop for each visible side, with the caller's scratch
 * carrying the current mesh to the shaders.
 */
#include "CIFXModifier.h"

#include "IFXMeshGroup.h"
#include "IFXModel.h"
#include "IFXModelData.h"
#include "MeshLayerRecord.h"
#include "IFXPalette.h"
#include "IFXRenderLayer.h"
#include "IFXShader.h"
#include "IFXStyle.h"

namespace {

// A style that names a shader the palette does not hold.
bool IsMissingShader(IFXRESULT result) { return result == IFX_E_PALETTE_NO_RESOURCE || result == IFX_E_OUT_OF_RANGE; }

// Calls `visit` on every shader (as IFXMarker) that a style of the data
// source names for one of its meshes. A failure inside one style ends that
// style only; the result is that of the walk over the styles.
template <class Visit>
IFXRESULT VisitStyleShaders(IFXBaseInterface* dataSource, IFXSceneGraph* sceneGraph, Visit visit) {
  // The scene graph is used unchecked further down, so callers must have one; CIFXModifier tests
  // its link before it calls.
  if (!dataSource) return IFX_E_NOT_SET_UP;
  IFXPtr<IFXModelData> modelData;
  IFXRESULT result = IFXQuery(dataSource, modelData);
  IFXMeshGroup* meshGroup = nullptr;
  if (IFXSUCCESS(result)) result = modelData->GetMeshGroup(&meshGroup);
  if (IFXFAILURE(result) || !meshGroup) return result;
  const U32 meshCount = meshGroup->GetNumMeshes();

  IFXPtr<IFXPalette> shaders;
  IFXPtr<IFXPalette> styles;
  result = sceneGraph->GetPalette(kShaderPalette, shaders.ReceiveTyped());
  if (IFXSUCCESS(result)) result = modelData->GetStylePalette(styles.ReceiveTyped());
  if (IFXFAILURE(result)) return result;

  U32 entry = 0;
  result = styles->First(&entry);
  while (IFXSUCCESS(result)) {
    IFXPtr<IFXStyle> style;
    IFXRESULT inner = styles->GetResourceInterface(entry, IID_IFXStyle, style.Receive());
    // The first real failure ends this loop and is then dropped, because Next overwrites the outer
    // result.
    for (U32 mesh = 0; mesh < meshCount && IFXSUCCESS(inner); ++mesh) {
      U32 shaderIndex = 0;
      IFXPtr<IFXMarker> shader;
      inner = style->GetShaderIndex(mesh, &shaderIndex);
      if (IFXSUCCESS(inner)) inner = shaders->GetResourceInterface(shaderIndex, IID_IFXMarker, shader.Receive());
      if (IFXSUCCESS(inner)) inner = visit(*shader);
      // This also covers the codes that `visit` itself returns, so either of the two moves on to
      // the next mesh.
      if (IsMissingShader(inner)) inner = IFX_SUCCESS;
    }
    result = styles->Next(&entry);
  }
  // Running off the palette is how the loop normally ends, so that code becomes success.
  return result == IFX_E_PALETTE_END ? IFX_SUCCESS : result;
}

// The windings of the passes a visibility asks for (0 to 3); empty for
// none.
U32 Passes(U32 visibility, bool mirrored, U32 (&windings)[2]) {
  // Mirroring reverses the winding of every triangle, so the two sides swap: visibility 3 gives
  // counter-clockwise then clockwise normally, and clockwise then counter-clockwise when mirrored.
  const U32 front = mirrored ? kRenderClockwise : kRenderCounterClockwise;
  const U32 back = mirrored ? kRenderCounterClockwise : kRenderClockwise;
  switch (visibility) {
    case 1:
      windings[0] = front;
      return 1;
    case 2:
      windings[0] = back;
      return 1;
    case 3:
      windings[0] = front;
      windings[1] = back;
      return 2;
    default:
      return 0;
  }
}

// Every mesh once, each with its style's shader.
IFXRESULT DrawMeshes(IFXMeshGroup& group, MeshLayerRecord* records, const Matrix4x4& world, IFXStyle& style,
                     IFXPalette& shaders, IFXShaderData& shaderData, modifier_base::DrawScratch& scratch,
                     IFXRenderLayer& layer, U32 lightCount, IFXLight** lights, IFXView* view) {
  IFXRESULT result = IFX_SUCCESS;
  for (U32 mesh = 0; mesh < group.GetNumMeshes() && IFXSUCCESS(result); ++mesh) {
    // Shader-data words 3 and 6 already point at these two fields, so they must be filled before
    // the shader renders.
    scratch.entry = {&group, mesh, &world};
    scratch.layerRecord = records ? records + mesh : nullptr;
    U32 shaderIndex = 0;
    IFXPtr<IFXShader> shader;
    result = style.GetShaderIndex(mesh, &shaderIndex);
    if (IFXSUCCESS(result)) result = shaders.GetResourceInterface(shaderIndex, IID_IFXShader, shader.Receive());
    if (IsMissingShader(result)) {
      // Without the reset the loop condition would stop here: with three meshes and no shader for
      // mesh 1, meshes 0 and 2 are still drawn.
      result = IFX_SUCCESS;
      continue;
    }
    if (IFXSUCCESS(result)) result = shader->SetShaderData(&shaderData);
    if (IFXSUCCESS(result)) result = shader->Render(&layer, view, lights, lightCount);
  }
  return result;
}

}  // namespace

namespace modifier_base {

IFXRESULT MarkStyleShaders(IFXBaseInterface* dataSource, IFXSceneGraph* sceneGraph) {
  return VisitStyleShaders(dataSource, sceneGraph, [](IFXMarker& shader) { return shader.Mark(); });
}

void SetStyleShaderPriority(IFXBaseInterface* dataSource, IFXSceneGraph* sceneGraph, U32 priority,
                            U32 promotionOnly) {
  // The walk's result is dropped, as the priority setter has none to give. The visitor returns
  // success so that the walk goes on to the style's next mesh.
  VisitStyleShaders(dataSource, sceneGraph, [&](IFXMarker& shader) {
    shader.SetPriority(priority, 1, promotionOnly);
    return IFX_SUCCESS;
  });
}

IFXRESULT DrawDataSource(IFXBaseInterface* dataSource, IFXSceneGraph* sceneGraph, IFXShaderData* shaderData,
                         DrawScratch& scratch, IFXRenderLayer* layer, IFXModel* model, U32 lightCount,
                         IFXLight** lights, IFXView* view) {
  if (!layer || !model) return IFX_E_NULL_ARGUMENT;
  if (!dataSource || !sceneGraph || !shaderData) return IFX_E_NOT_SET_UP;
  IFXPtr<IFXModelData> modelData;
  IFXMeshGroup* group = nullptr;
  IFXRESULT result = IFXQuery(dataSource, modelData);
  if (IFXSUCCESS(result)) result = modelData->GetMeshGroup(&group);
  if (IFXFAILURE(result) || !group) return result;
  MeshLayerRecord* records = nullptr;
  // The result is ignored: if the pointer stays null, each mesh is drawn with a null layer record.
  modelData->GetMeshLayerRecords(&records);
  IFXPtr<IFXPalette> shaders;
  result = sceneGraph->GetPalette(kShaderPalette, shaders.ReceiveTyped());
  if (IFXFAILURE(result)) return result;
  U32 styleIndex = 0;
  IFXPtr<IFXStyle> style;
  model->GetStyleIndex(&styleIndex);
  // Returns before any layer state has been changed, so nothing needs restoring.
  if (IFXFAILURE(modelData->GetStyle(styleIndex, style.ReceiveTyped()))) return IFX_SUCCESS;  // nothing to draw with

  Matrix4x4 world;
  result = model->GetWorldMatrix(&world);
  U32 visibility = model->GetVisibility();
  // Visibility 5 becomes 2 with lighting off, so back faces alone are drawn unlit; 3 stays lit and
  // shows both sides. A value of 7 becomes 4, which gives no pass.
  const bool unlit = visibility > 3;
  if (unlit) visibility -= 3;
  U32 windings[2] = {0, 0};
  // A negative determinant means the matrix mirrors: a scale of (-1, 1, 1) gives -1.
  const U32 passes = Passes(visibility, world.CalcDeterminant3x3() < 0.0f, windings);
  if (IFXSUCCESS(result) && unlit) result = layer->Disable(kRenderLighting, 0);
  if (IFXSUCCESS(result)) result = layer->SetWorldTransform(&world);
  if (IFXSUCCESS(result)) result = shaderData->SetWord1(1);
  if (IFXSUCCESS(result)) result = shaderData->SetWord2(reinterpret_cast<std::uintptr_t>(layer));
  if (IFXSUCCESS(result)) result = shaderData->SetWord3(reinterpret_cast<std::uintptr_t>(&scratch.entry));
  if (IFXSUCCESS(result)) result = shaderData->SetWord4(0);
  if (IFXSUCCESS(result)) result = shaderData->SetWord6(reinterpret_cast<std::uintptr_t>(&scratch.layerRecord));
  for (U32 pass = 0; pass < passes && IFXSUCCESS(result); ++pass) {
    result = layer->SetFrontFace(windings[pass]);
    if (IFXSUCCESS(result)) {
      result =
          DrawMeshes(*group, records, world, *style, *shaders, *shaderData, scratch, *layer, lightCount, lights, view);
    }
  }
  // Runs after a failed pass too, so lighting does not stay off for later drawing. An earlier
  // failure takes precedence over the result of this call.
  if (unlit) {
    const IFXRESULT restored = layer->Enable(kRenderLighting, 0);
    if (IFXSUCCESS(result)) result = restored;
  }
  return result;
}

IFXRESULT InvalidateDataSource(IFXBaseInterface* dataSource) {
  if (!dataSource) return IFX_E_NOT_SET_UP;
  IFXPtr<IFXModelData> modelData;
  IFXRESULT result = IFXQuery(dataSource, modelData);
  if (IFXSUCCESS(result)) result = modelData->SetChangeFlags(0);
  return result;
}

}  // namespace modifier_base
