#include "SceneBuilder.h"

#include <cmath>

#include "ComponentRegistry.h"
#include "IFXCoreServices.h"
#include "IFXLanguageTools.h"
#include "IFXLocalImageTools.h"
#include "IFXPalette.h"
#include "IFXSceneGraph.h"
#include "KmzPackageWriter.h"

SceneBuilder::SceneBuilder() = default;

SceneBuilder::~SceneBuilder() {
  nodePalette.Reset();
  modelPalette.Reset();
  lightPalette.Reset();
  shaderPalette.Reset();
  materialPalette.Reset();
  texturePalette.Reset();
  motionPalette.Reset();
  sceneGraph.Reset();
  coreServices.Reset();
}

U32 SceneBuilder::ClampedQuality(double quality) {
  if (!(quality > 0.0)) return 0;  // NaN too
  if (quality >= 100.0) return 100;
  return static_cast<U32>(quality);
}

bool SceneBuilder::IsKmzOutput(const std::string& outputPath) {
  const auto slash = outputPath.rfind('/');
  const auto nameStart = slash == std::string::npos ? 0 : slash + 1;
  const auto dot = outputPath.rfind('.');
  if (dot == std::string::npos || dot < nameStart || dot + 1 >= outputPath.size()) return false;
  return outputPath[dot + 1] == 'K' || outputPath[dot + 1] == 'k';
}

// ---------------------------------------------------------------------------
// Set-up

IFXRESULT SceneBuilder::Initialize() {
  IFXRESULT result = IFXCreateComponent(CID_CIFXCoreServices, coreServices);
  if (IFXSUCCESS(result)) result = coreServices->Initialize();
  if (IFXSUCCESS(result)) {
    IFXPtr<IFXLocalImageTools> imageTools;
    // The image tools' own Initialize (0, the core services) joins here with
    // the texture codec; until then the tools are only asked for.
    coreServices->GetImageTools(IID_IFXLocalImageTools, imageTools.Receive());
    IFXPtr<IFXLanguageTools> languageTools;
    result = coreServices->GetLanguageTools(IID_IFXLanguageTools, languageTools.Receive());
    if (IFXSUCCESS(result)) result = languageTools->Initialize(coreServices.Get());
  }
  if (IFXSUCCESS(result)) result = coreServices->GetSceneGraph(IID_IFXSceneGraph, sceneGraph.Receive());
  const struct {
    ScenePalette palette;
    IFXPtr<IFXPalette>& field;
  } kept[] = {
      {kNodePalette, nodePalette},       {kModelPalette, modelPalette},     {kLightPalette, lightPalette},
      {kShaderPalette, shaderPalette},   {kMaterialPalette, materialPalette}, {kTexturePalette, texturePalette},
      {kMotionPalette, motionPalette},
  };
  for (const auto& [palette, field] : kept) {
    if (IFXSUCCESS(result)) result = sceneGraph->GetPalette(palette, field.ReceiveTyped());
  }
  return result;
}

// ---------------------------------------------------------------------------
// Writing

IFXRESULT SceneBuilder::Write(const std::string& outputPath) {
  return IsKmzOutput(outputPath) ? WriteKmz(outputPath) : WriteW3d(outputPath);
}

IFXRESULT SceneBuilder::WriteKmz(const std::string& outputPath) {
  const KmzPackageWriterMaker maker = GetKmzPackageWriterMaker();
  std::unique_ptr<KmzPackageWriter> writer = maker ? maker() : nullptr;
  if (!writer) return IFX_E_NOT_SUPPORTED;
  writer->SetOptions(yUp, unitScale, latitude, longitude);
  IFXRESULT result = writer->Begin(outputPath);
  if (IFXSUCCESS(result)) result = writer->WriteImages(texturePalette.Get());
  if (IFXSUCCESS(result)) result = writer->SetMaterialPalette(materialPalette.Get());
  if (IFXSUCCESS(result)) result = writer->WriteMaterials(shaderPalette.Get());
  if (IFXSUCCESS(result)) result = writer->WriteGeometries(modelPalette.Get());
  if (IFXSUCCESS(result)) result = writer->WriteVisualScene(nodePalette.Get());
  if (IFXSUCCESS(result)) result = writer->Finish(outputPath);
  return result;
}

IFXRESULT SceneBuilder::WriteW3d(const std::string& /*outputPath*/) {
  // Waits for the write manager and the stdio write buffer: set up with the
  // core services, qualities 1000 (model resources, mask 0x02; motions, 0x01)
  // and ClampedQuality(quality) under 0x40, the file opened, the scene graph
  // marked, every palette written, the file closed; removed on failure.
  return IFX_E_NOT_SUPPORTED;
}

IFXRESULT SceneBuilder::WriteDebugDump(const std::string& /*outputPath*/) {
  if (!debugDump) return IFX_SUCCESS;
  // Waits for the scene dump writer.
  return IFX_E_NOT_SUPPORTED;
}
