// A whole conversion: the generated million-triangle BRX scene (GridScene.h,
// with a material and a model over it) converted to a W3D file by the built
// w3dconv, in a child process, against the yardstick: Assimp importing the
// same mesh as OBJ and exporting it as COLLADA, in a child of its own. Prints
// both times, the conversion's peak memory (the child's maximum resident set)
// and that per face.
//
//   BrxConversion_bench            both, in a temporary folder
//   BrxConversion_bench <folder>   both, on files kept in the folder

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "ChildRun.h"
#include "GridScene.h"

namespace fs = std::filesystem;

namespace {

void WriteScene(const fs::path& folder) {
  grid_scene::WriteBrx(folder / "grid.brx");
  grid_scene::AppendGridModel(folder / "grid.brx");
  grid_scene::WriteObj(folder / "grid.obj");
}

int ConvertWithW3dconv(const fs::path& folder) {
  const std::string input = (folder / "grid.brx").string();
  const std::string output = (folder / "grid.w3d").string();
  // The reader's console lines would only slow the run down.
  std::freopen("/dev/null", "w", stdout);
  execl(W3D_W3DCONV_PATH, "w3dconv", input.c_str(), output.c_str(), static_cast<char*>(nullptr));
  return 127;
}

int ConvertWithAssimp(const fs::path& folder) {
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile((folder / "grid.obj").string(), 0);
  if (scene == nullptr) return 1;
  Assimp::Exporter exporter;
  return exporter.Export(scene, "collada", (folder / "grid.dae").string()) == aiReturn_SUCCESS ? 0 : 1;
}

int Measure(const fs::path& folder) {
  WriteScene(folder);
  const child_run::ChildRun ours = child_run::InChild([&] { return ConvertWithW3dconv(folder); });
  const child_run::ChildRun yardstick = child_run::InChild([&] { return ConvertWithAssimp(folder); });
  const double perFace = static_cast<double>(ours.peakKilobytes) / grid_scene::kFaces;
  std::printf("faces                      %d\n", grid_scene::kFaces);
  std::printf("w3dconv BRX -> W3D         %.3f s (exit %d), peak %ld KB, %.3f KB per face\n", ours.seconds,
              ours.status, ours.peakKilobytes, perFace);
  std::printf("Assimp OBJ -> COLLADA      %.3f s (exit %d), peak %ld KB\n", yardstick.seconds, yardstick.status,
              yardstick.peakKilobytes);
  std::printf("faster than the yardstick  %s\n", ours.seconds < yardstick.seconds ? "yes" : "no");
  std::printf("at most 0.6 KB per face    %s\n", perFace <= 0.6 ? "yes" : "no");
  return ours.status == 0 && yardstick.status == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) { return child_run::InScratchFolder(argc, argv, Measure); }
