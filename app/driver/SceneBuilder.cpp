#include "SceneBuilder.h"

#include <algorithm>
#include <cmath>

#include "ComponentRegistry.h"
#include "IFXCoreServices.h"
#include "IFXLanguageTools.h"
#include "IFXLight.h"
#include "IFXLocalImageTools.h"
#include "IFXModelResource.h"
#include "IFXPalette.h"
#include "IFXSceneGraph.h"
#include "IFXShaderLitTexture.h"
#include "IFXSkeletonModifier.h"
#include "IFXStdio.h"
#include "IFXView.h"
#include "IFXWriteBuffer.h"
#include "IFXWriteManager.h"
#include "KmzWriter.h"
#include "PlatformFiles.h"
#include "PlatformMessages.h"
#include "SceneDebugDump.h"

namespace {
// Geometry and motions are always written at full quality.
constexpr U32 kFullQuality = 1000;

// A failed write leaves no file behind. Only a regular file is removed: an
// output that names a device or a link is left as it is.
// "cannot write <path>: <reason>" when the file failed the system; a failure
// of the writers themselves is left to the caller's line.
void TellWriteFailure(IFXStdio& file, const std::string& outputPath) {
  I32 error = 0;
  if (IFXSUCCESS(file.GetSystemError(&error)) && error != 0) {
    platform::ReportProblem(platform::CannotWrite(outputPath, error));
  }
}

void RemoveFailedOutput(const std::string& outputPath) { platform::RemoveRegularFile(outputPath); }

// The entries past the default one of a palette that answer `iid` and
// `keep`.
template <typename Interface, typename Keep>
U32 CountEntries(IFXPalette* palette, const IFXIID& iid, Keep keep) {
  U32 entries = 0;
  if (!palette || IFXFAILURE(palette->GetEntryCount(&entries))) return 0;
  U32 count = 0;
  for (U32 index = 1; index < entries; ++index) {
    IFXPtr<Interface> entry;
    palette->GetResourceInterface(index, iid, entry.Receive());
    if (entry && keep(*entry)) ++count;
  }
  return count;
}

// A texture in a layer other than the base one (a package writes the base
// texture only).
bool HasOtherTextures(IFXShaderLitTexture& shader) {
  const U32 channels = shader.GetChannels();
  for (U32 layer = 1; layer < kShaderLayerCount; ++layer) {
    U32 texture = 0;
    if ((channels & (1u << (kShaderLayerShift + layer))) != 0 &&
        IFXSUCCESS(shader.GetLayerTextureID(layer, &texture)) && texture != 0) {
      return true;
    }
  }
  return false;
}

bool HasBones(IFXModelResource& resource) {
  for (auto modifier = IFXPtr<IFXModifier>::Adopt(resource.GetNextModifier()); modifier;
       modifier = IFXPtr<IFXModifier>::Adopt(modifier->GetNextModifier())) {
    IFXPtr<IFXSkeletonModifier> skeleton;
    if (IFXSUCCESS(modifier.Query(skeleton)) && skeleton->GetBoneCount() > 0) return true;
  }
  return false;
}
}  // namespace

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
    // The texture codec is wanted only when textures are added; its own
    // failure does not stop the conversion here.
    IFXPtr<IFXLocalImageTools> imageTools;
    if (IFXSUCCESS(coreServices->GetImageTools(IID_IFXLocalImageTools, imageTools.Receive()))) {
      imageTools->Initialize(0, coreServices.Get());
    }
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

// A package holds meshes and their places only: the scene's motions, the
// textures of shader layers other than the base one, skeletons, and the
// lights and cameras its nodes carry (they stay as empty nodes), are told.
void SceneBuilder::TellLeftOutOfKmz(const std::string& outputPath) const {
  const std::string where = platform::Printable(outputPath);
  U32 entries = 0;
  if (motionPalette && IFXSUCCESS(motionPalette->GetEntryCount(&entries)) && entries > 1) {
    const U32 motions = entries - 1;  // beside the default entry
    platform::ReportProblem("a KMZ package holds no motions: the scene's " +
                            platform::Counted(motions, "motion is", "motions are") + " left out of " + where);
  }
  U32 lights = 0;
  U32 views = 0;
  U32 nodes = 0;
  if (nodePalette && IFXFAILURE(nodePalette->GetEntryCount(&nodes))) nodes = 0;
  for (U32 index = 1; index < nodes; ++index) {
    IFXPtr<IFXLight> light;
    IFXPtr<IFXView> view;
    if (IFXSUCCESS(nodePalette->GetResourceInterface(index, IID_IFXLight, light.Receive()))) ++lights;
    if (IFXSUCCESS(nodePalette->GetResourceInterface(index, IID_IFXView, view.Receive()))) ++views;
  }
  const U32 layered = CountEntries<IFXShaderLitTexture>(shaderPalette.Get(), IID_IFXShaderLitTexture, HasOtherTextures);
  if (layered > 0) {
    platform::ReportProblem("a KMZ package holds a shader's base texture only: the other textures of " +
                            platform::Counted(layered, "shader are", "shaders are") + " left out of " + where);
  }
  const U32 skinned = CountEntries<IFXModelResource>(modelPalette.Get(), IID_IFXModelResource, HasBones);
  if (skinned > 0) {
    platform::ReportProblem("a KMZ package holds no skeletons: the bones of " +
                            platform::Counted(skinned, "model resource are", "model resources are") +
                            " left out of " + where + " (the meshes stay as they were compiled)");
  }
  lights -= std::min(lights, addedLights);
  if (lights + views == 0) return;
  std::string what = lights ? platform::Counted(lights, "light", "lights") : "";
  if (views) what += (lights ? " and " : "") + platform::Counted(views, "camera", "cameras");
  const bool one = lights + views == 1;
  platform::ReportProblem("a KMZ package holds no lights or cameras: the scene's " + what + (one ? " is" : " are") +
                          " left out of " + where + (one ? " (its node stays, empty)" : " (their nodes stay, empty)"));
}

IFXRESULT SceneBuilder::WriteKmz(const std::string& outputPath) {
  TellLeftOutOfKmz(outputPath);
  KmzWriter writer;
  writer.SetOptions(yUp, unitScale, latitude, longitude);
  IFXRESULT result = writer.Begin(outputPath);
  if (IFXSUCCESS(result)) result = writer.WriteImages(texturePalette.Get());
  if (IFXSUCCESS(result)) result = writer.SetMaterialPalette(materialPalette.Get());
  if (IFXSUCCESS(result)) result = writer.WriteMaterials(shaderPalette.Get());
  if (IFXSUCCESS(result)) result = writer.WriteGeometries(modelPalette.Get());
  if (IFXSUCCESS(result)) result = writer.WriteVisualScene(nodePalette.Get());
  if (IFXSUCCESS(result)) result = writer.Finish(outputPath);
  return result;
}

IFXRESULT SceneBuilder::WriteW3d(const std::string& outputPath) {
  // Released in reverse: the file interface, the manager, the buffer.
  IFXPtr<IFXWriteBuffer> buffer;
  IFXPtr<IFXWriteManager> manager;
  IFXPtr<IFXStdio> file;
  IFXRESULT result = IFXCreateComponent(CID_CIFXWriteManager, manager);
  if (IFXSUCCESS(result)) result = manager->Initialize(coreServices.Get());
  if (IFXSUCCESS(result)) result = manager->SetQuality(kFullQuality, kModelQuality);
  if (IFXSUCCESS(result)) result = manager->SetQuality(kFullQuality, kMotionQuality);
  if (IFXSUCCESS(result)) {
    // No writer answers the texture mask: textures take their quality when
    // they are added.
    result = manager->SetQuality(ClampedQuality(quality), kTextureQuality);
    if (result == IFX_E_NOT_SUPPORTED) result = IFX_SUCCESS;
  }
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXStdioWriteBuffer, buffer);
  if (IFXSUCCESS(result)) result = buffer.Query(file);
  if (IFXSUCCESS(result)) {
    result = file->Open(outputPath.c_str());
    if (IFXFAILURE(result)) TellWriteFailure(*file, outputPath);
  }
  if (IFXFAILURE(result)) return result;
  result = sceneGraph->Mark();
  try {
    if (IFXSUCCESS(result)) result = manager->Write(buffer.Get(), kWriteEverything);
  } catch (...) {
    // Whatever ends the run here leaves no half-written file behind.
    file->Close();
    RemoveFailedOutput(outputPath);
    throw;
  }
  // Closing flushes: a full disk may show only here.
  const IFXRESULT closed = file->Close();
  if (IFXSUCCESS(result)) result = closed;
  if (IFXFAILURE(result)) {
    TellWriteFailure(*file, outputPath);
    RemoveFailedOutput(outputPath);
  }
  return result;
}

// A dump file that cannot be made only silences the dump: the conversion
// goes on.
IFXRESULT SceneBuilder::WriteDebugDump(const std::string& outputPath) {
  if (!debugDump) return IFX_SUCCESS;
  SceneDebugDump dump;
  const IFXRESULT result = dump.Open(outputPath);
  dump.DumpNodePalette(nodePalette.Get());
  dump.DumpLightPalette(lightPalette.Get());
  dump.DumpModelPalette(modelPalette.Get());
  dump.DumpShaderPalette(shaderPalette.Get());
  dump.DumpMaterialPalette(materialPalette.Get());
  dump.DumpTexturePalette(texturePalette.Get());
  dump.DumpMotionPalette(motionPalette.Get());
  dump.Close();
  return result;
}
