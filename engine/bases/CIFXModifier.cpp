#include "CIFXModifier.h"

#include "IFXMeshGroup.h"
#include "IFXModelData.h"
#include "IFXPalette.h"
#include "IFXStyle.h"

namespace {

// A style that names a shader the palette does not hold.
bool IsMissingShader(IFXRESULT result) { return result == IFX_E_PALETTE_NO_RESOURCE || result == IFX_E_OUT_OF_RANGE; }

// Calls `visit` on every shader (as IFXMarker) that a style of the data
// source names for one of its meshes. A failure inside one style ends that
// style only; the result is that of the walk over the styles.
template <class Visit>
IFXRESULT VisitStyleShaders(IFXBaseInterface* dataSource, IFXSceneGraph* sceneGraph, Visit visit) {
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
    for (U32 mesh = 0; mesh < meshCount && IFXSUCCESS(inner); ++mesh) {
      U32 shaderIndex = 0;
      IFXPtr<IFXMarker> shader;
      inner = style->GetShaderIndex(mesh, &shaderIndex);
      if (IFXSUCCESS(inner)) inner = shaders->GetResourceInterface(shaderIndex, IID_IFXMarker, shader.Receive());
      if (IFXSUCCESS(inner)) inner = visit(*shader);
      if (IsMissingShader(inner)) inner = IFX_SUCCESS;
    }
    result = styles->Next(&entry);
  }
  return result == IFX_E_PALETTE_END ? IFX_SUCCESS : result;
}

}  // namespace

namespace modifier_base {

IFXRESULT MarkStyleShaders(IFXBaseInterface* dataSource, IFXSceneGraph* sceneGraph) {
  return VisitStyleShaders(dataSource, sceneGraph, [](IFXMarker& shader) { return shader.Mark(); });
}

void SetStyleShaderPriority(IFXBaseInterface* dataSource, IFXSceneGraph* sceneGraph, U32 priority,
                            U32 promotionOnly) {
  VisitStyleShaders(dataSource, sceneGraph, [&](IFXMarker& shader) {
    shader.SetPriority(priority, 1, promotionOnly);
    return IFX_SUCCESS;
  });
}

IFXRESULT InvalidateDataSource(IFXBaseInterface* dataSource) {
  if (!dataSource) return IFX_E_NOT_SET_UP;
  IFXPtr<IFXModelData> modelData;
  IFXRESULT result = IFXQuery(dataSource, modelData);
  if (IFXSUCCESS(result)) result = modelData->SetChangeFlags(0);
  return result;
}

}  // namespace modifier_base
