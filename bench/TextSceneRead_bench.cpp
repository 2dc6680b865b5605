// Reading a generated million-triangle BRX scene (a 1000 x 500 grid with
// texture coordinates, like the OBJ benchmark's) into author meshes: the
// share of a BRX conversion that the reader takes. The scene goes to a target
// that keeps the author meshes and builds nothing else, so the figure holds
// while the rest of the conversion is not built in.
//
//   TextSceneRead_bench write <folder>   writes grid.brx and the same mesh as
//                                        grid.obj (for Assimp's yardstick)
//   TextSceneRead_bench read <grid.brx>  reads it, prints the faces read
//   TextSceneRead_bench                  both, in a temporary folder, timed

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "BRXConverter.h"
#include "GridScene.h"
#include "ComponentRegistry.h"
#include "IFXAuthorMesh.h"
#include "IFXAuthorMeshGroup.h"
#include "PlatformFiles.h"
#include "SceneTarget.h"

namespace fs = std::filesystem;

namespace {

using grid_scene::kFaces;
using grid_scene::WriteBrx;
using grid_scene::WriteObj;

// Author meshes made, everything else accepted and dropped.
class ReadOnlyTarget final : public SceneTarget {
 public:
  // Running total over all compiled mesh groups; Read compares it with the grid's known face
  // count.
  U32 faces = 0;

  IFXRESULT Initialize() override { return IFX_SUCCESS; }
  IFXRESULT ClearDefaultReflectivity() override { return IFX_SUCCESS; }
  IFXRESULT WriteDebugDump(const std::string&) override { return IFX_SUCCESS; }
  IFXRESULT Write(const std::string&) override { return IFX_SUCCESS; }
  IFXRESULT AddModel(const NodeDesc&, U32) override { return IFX_SUCCESS; }
  // Reports success but leaves the caller's pointer untouched, as AddShader and CompileMeshGroup
  // do with their outputs.
  IFXRESULT AddLight(const NodeDesc&, IFXPtr<IFXLightResource>*) override { return IFX_SUCCESS; }
  IFXRESULT AddGroup(const NodeDesc&) override { return IFX_SUCCESS; }
  // Refused rather than accepted, as AddMotion is: no view or motion object is made here, and the
  // error tells the reader so.
  IFXRESULT AddView(const NodeDesc&, IFXPtr<IFXView>*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT AddShader(const std::string&, U32*, IFXPtr<IFXShaderLitTexture>*, IFXPtr<IFXMaterialResource>*) override {
    return IFX_SUCCESS;
  }
  IFXRESULT BindShaderTexture(U32, IFXShaderLitTexture*, U32, U32, std::optional<F32>) override {
    return IFX_SUCCESS;
  }
  // The one call that builds something real: the reader needs actual author meshes to fill. The
  // first failure stops the loop and is returned, in which case the group may hold only some of
  // its meshes.
  IFXRESULT CreateAuthorMeshGroup(U32 count, IFXPtr<IFXAuthorMeshGroup>* group) override {
    IFXRESULT result = IFXCreateComponent(CID_CIFXAuthorMeshGroup, *group);
    if (IFXSUCCESS(result)) result = (*group)->Allocate(count);
    for (U32 i = 0; i < count && IFXSUCCESS(result); ++i) {
      IFXPtr<IFXAuthorMesh> mesh;
      result = IFXCreateComponent(CID_CIFXAuthorMesh, mesh);
      if (IFXSUCCESS(result)) (*group)->SetMesh(i, mesh.Get());
    }
    return result;
  }
  // Called with a filled group, which is counted and then left alone. Adopt takes over the
  // reference that GetMesh hands out, so each mesh is released at the end of its turn.
  IFXRESULT CompileMeshGroup(const std::string&, IFXAuthorMeshGroup* group, IFXAuthorBones*, U32*,
                             IFXPtr<IFXModelResource>*) override {
    for (U32 i = 0; i < group->GetMeshCount(); ++i) {
      const auto mesh = IFXPtr<IFXAuthorMesh>::Adopt(group->GetMesh(i));
      faces += mesh->GetFaceCount();
    }
    return IFX_SUCCESS;
  }
  IFXRESULT AddTexture(const std::string&, U32, U32, U32, std::span<const U8>, U32*) override { return IFX_SUCCESS; }
  // The three Find calls report every name as unknown, since this target keeps no palette to look
  // in.
  IFXRESULT FindModelResource(const std::string&, U32*) override { return IFX_E_NOT_FOUND; }
  IFXRESULT FindShader(const std::string&, U32*) override { return IFX_E_NOT_FOUND; }
  IFXRESULT FindTexture(const std::string&, U32*) override { return IFX_E_NOT_FOUND; }
  IFXRESULT SetModelShaders(U32, const std::string&, std::span<const U32>) override { return IFX_SUCCESS; }
  IFXRESULT SetModelShadersOf(IFXModelResource*, const std::string&, std::span<const U32>) override {
    return IFX_SUCCESS;
  }
  IFXRESULT AddMotion(const std::string&, U32*, IFXPtr<IFXMotionResource>*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT AddKeyFrameModifierByName(const std::string&) override { return IFX_SUCCESS; }
  IFXRESULT AddKeyFrameModifier(IFXModelResource*) override { return IFX_SUCCESS; }
  IFXRESULT AttachSkeletonMotionByName(const std::string&, const std::string&) override { return IFX_SUCCESS; }
  IFXRESULT AttachSkeletonMotion(const std::string&, IFXMotionResource*) override { return IFX_SUCCESS; }
  IFXRESULT AttachKeyFrameMotionByName(const std::string&, const std::string&) override { return IFX_SUCCESS; }
  IFXRESULT AttachKeyFrameMotion(const std::string&, IFXMotionResource*) override { return IFX_SUCCESS; }
};

// Runs the converter on one file against the counting target. Returns 0 only if the reader
// succeeded and also delivered exactly kFaces faces, so a scene cut short fails even when no error
// was raised.
int Read(const fs::path& input) {
  ReadOnlyTarget target;
  IFXRESULT result = IFX_SUCCESS;
  {
    // The reader lives in its own scope so that it is destroyed before the registry shuts down;
    // the target outlives it, as the reader works on it by reference.
    BRXConverter reader;
    reader.UseTarget(target);
    reader.UseConsole(stderr);
    // Run wants an output path, but the target's Write does nothing with it, so the target creates
    // no file under this name.
    result = reader.Run(input.string(), (input.parent_path() / "unused.w3d").string());
  }
  ComponentRegistry::Shutdown();
  std::printf("read %u faces (result 0x%08X)\n", target.faces, static_cast<unsigned>(result));
  return IFXSUCCESS(result) && target.faces == kFaces ? 0 : 1;
}

}  // namespace

// With write or read and a path, one half runs alone, so that reading can be timed from outside
// without the cost of generating the scene. Any other arguments select the self-contained run
// below.
int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "write") == 0) {
    WriteBrx(fs::path(argv[2]) / "grid.brx");
    WriteObj(fs::path(argv[2]) / "grid.obj");
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "read") == 0) return Read(argv[2]);
  const auto temp = platform::TempFolder();
  // Without a temporary folder there is nowhere to put the scene, and both failures end in the
  // same empty value.
  const auto folder = temp ? platform::CreateUniqueFolder(*temp, "w3dconv-bench-") : std::nullopt;
  if (!folder) return 1;
  WriteBrx(*folder / "grid.brx");
  // Started after the scene is written, so the time covers Read as a whole, with its registry
  // shutdown and printed line.
  const auto start = std::chrono::steady_clock::now();
  const int status = Read(*folder / "grid.brx");
  std::printf("%.3f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  // A failed clean-up is ignored on purpose: it must not change the status of the read.
  std::error_code ignored;
  fs::remove_all(*folder, ignored);
  return status;
}
