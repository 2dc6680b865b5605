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
#include "KFbxScene.h"
#include "KFbxSdkManager.h"
#include "PlatformFiles.h"

namespace {

constexpr int kColumns = 1000;
constexpr int kRows = 500;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void WriteGrid(const std::filesystem::path& path) {
  std::ofstream out(path);
  char line[256];
  for (int row = 0; row <= kRows; ++row) {
    for (int column = 0; column <= kColumns; ++column) {
      const double x = column * 0.01, y = row * 0.01, z = 0.05 * ((column * 7 + row * 3) % 11);
      std::snprintf(line, sizeof line, "v %.4f %.4f %.4f\nvt %.5f %.5f\nvn 0 0 1\n", x, y, z,
                    column / double(kColumns), row / double(kRows));
      out << line;
    }
  }
  auto index = [](int row, int column) { return row * (kColumns + 1) + column + 1; };
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const int a = index(row, column), b = index(row, column + 1), c = index(row + 1, column + 1),
                d = index(row + 1, column);
      std::snprintf(line, sizeof line, "f %d/%d/%d %d/%d/%d %d/%d/%d\nf %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b,
                    b, c, c, c, a, a, a, c, c, c, d, d, d);
      out << line;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool libraryOnly = argc > 1 && std::strcmp(argv[1], "--library-only") == 0;
  const auto temp = platform::TempFolder();
  const auto folder = temp ? platform::CreateUniqueFolder(*temp, "w3dconv-bench-") : std::nullopt;
  if (!folder) return 1;
  const auto path = *folder / "grid.obj";
  auto start = std::chrono::steady_clock::now();
  WriteGrid(path);
  const double generated = Seconds(start);

  start = std::chrono::steady_clock::now();
  int polygons = 0;
  if (libraryOnly) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path.string(), aiProcess_ValidateDataStructure);
    polygons = scene ? static_cast<int>(scene->mMeshes[0]->mNumFaces) : -1;
  } else {
    auto manager = KFbxSdkManager::CreateManager();
    KFbxScene* scene = manager->CreateScene("");
    auto importer = manager->CreateImporter("");
    importer->SelectFormat(manager->PluginRegistry().ReaderIndexForFileName(path.string()));
    if (importer->Initialize(path.string()) && importer->ReadScene(scene)) {
      for (int i = 0; i < scene->RootNode()->ChildCount(); ++i)
        if (const KFbxMesh* mesh = scene->RootNode()->ChildAt(i)->MeshAttribute()) polygons += mesh->PolygonCount();
    }
  }
  const double read = Seconds(start);
  platform::RemoveFolderTree(*folder);
  std::printf("%s: %d triangles; file written in %.2f s, read in %.2f s\n",
              libraryOnly ? "library only" : "scene layer", polygons, generated, read);
  return polygons == 2 * kColumns * kRows ? 0 : 1;
}
