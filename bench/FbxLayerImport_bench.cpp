// Reading a generated million-triangle OBJ (a 1000 x 500 grid with normals
// and texture coordinates) into the scene layer. With --library-only the
// file is only read by the file library, the share of the time the layer
// cannot save.

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "KFbxImporter.h"
#include "ObjGrid.h"
#include "KFbxScene.h"
#include "KFbxSdkManager.h"
#include "PlatformFiles.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  const bool libraryOnly = argc > 1 && std::strcmp(argv[1], "--library-only") == 0;
  const auto temp = platform::TempFolder();
  // The folder is created only if a temp folder was found; otherwise the result is empty and the
  // program ends before anything is written.
  const auto folder = temp ? platform::CreateUniqueFolder(*temp, "w3dconv-bench-") : std::nullopt;
  if (!folder) return 1;
  const auto path = *folder / "grid.obj";
  auto start = std::chrono::steady_clock::now();
  obj_grid::WriteGrid(path.string());
  const double generated = Seconds(start);

  start = std::chrono::steady_clock::now();
  int polygons = 0;
  if (libraryOnly) {
    Assimp::Importer importer;
    // Validation is the only step requested, so the time is that of parsing, without triangulating
    // or joining vertices.
    const aiScene* scene = importer.ReadFile(path.string(), aiProcess_ValidateDataStructure);
    // A failed read gives -1, which can never match the expected count at the end.
    polygons = scene ? static_cast<int>(scene->mMeshes[0]->mNumFaces) : -1;
  } else {
    auto manager = KFbxSdkManager::CreateManager();
    KFbxScene* scene = manager->CreateScene("");
    auto importer = manager->CreateImporter("");
    importer->SelectFormat(manager->PluginRegistry().ReaderIndexForFileName(path.string()));
    // If either call fails, polygons stays 0 and the exit code reports it. Only meshes on direct
    // children of the root are counted.
    if (importer->Initialize(path.string()) && importer->ReadScene(scene)) {
      for (int i = 0; i < scene->RootNode()->ChildCount(); ++i)
        if (const KFbxMesh* mesh = scene->RootNode()->ChildAt(i)->MeshAttribute()) polygons += mesh->PolygonCount();
    }
  }
  const double read = Seconds(start);
  // Removed after the clock is read, so the clean-up is not part of the time.
  platform::RemoveFolderTree(*folder);
  std::printf("%s: %d triangles; file written in %.2f s, read in %.2f s\n",
              libraryOnly ? "library only" : "scene layer", polygons, generated, read);
  // Each grid cell gives two triangles, 1000000 for 1000 x 500, so an incomplete import fails the
  // run however fast it was.
  return polygons == 2 * obj_grid::kColumns * obj_grid::kRows ? 0 : 1;
}
