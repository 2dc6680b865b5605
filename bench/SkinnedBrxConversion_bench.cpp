// A whole animated conversion: the generated million-triangle BRX grid
// (GridScene.h) with a chain of 64 bones, four weights per vertex and a
// 1,000-key motion played by its model, converted to a W3D file by the built
// w3dconv in a child process, against the same grid without bones, weights
// or motion converted the same way. Prints both times, their ratio and the
// skinned conversion's peak memory (the child's maximum resident set) per
// face.
//
//   SkinnedBrxConversion_bench            both, in a temporary folder
//   SkinnedBrxConversion_bench <folder>   both, on files kept in the folder

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "ChildRun.h"
#include "GridScene.h"

namespace fs = std::filesystem;

namespace {

constexpr grid_scene::Skinning kSkinning{64, 1000};

void WriteScenes(const fs::path& folder) {
  grid_scene::WriteBrx(folder / "skinned.brx", kSkinning);
  grid_scene::AppendGridModel(folder / "skinned.brx", "Wave");
  grid_scene::WriteBrx(folder / "plain.brx");
  grid_scene::AppendGridModel(folder / "plain.brx");
}

int Convert(const fs::path& folder, const char* scene) {
  const std::string input = (folder / (std::string(scene) + ".brx")).string();
  const std::string output = (folder / (std::string(scene) + ".w3d")).string();
  // The reader's console lines would only slow the run down.
  std::freopen("/dev/null", "w", stdout);
  execl(W3D_W3DCONV_PATH, "w3dconv", input.c_str(), output.c_str(), static_cast<char*>(nullptr));
  return 127;
}

int Measure(const fs::path& folder) {
  WriteScenes(folder);
  const child_run::ChildRun skinned = child_run::InChild([&] { return Convert(folder, "skinned"); });
  const child_run::ChildRun plain = child_run::InChild([&] { return Convert(folder, "plain"); });
  const double perFace = static_cast<double>(skinned.peakKilobytes) / grid_scene::kFaces;
  std::printf("faces, bones, keys         %d, %d, %d\n", grid_scene::kFaces, kSkinning.bones, kSkinning.keys);
  std::printf("skinned BRX -> W3D         %.3f s (exit %d), peak %ld KB, %.3f KB per face\n", skinned.seconds,
              skinned.status, skinned.peakKilobytes, perFace);
  std::printf("same grid without bones    %.3f s (exit %d), peak %ld KB\n", plain.seconds, plain.status,
              plain.peakKilobytes);
  std::printf("skinned / plain time       %.2f\n", plain.seconds > 0.0 ? skinned.seconds / plain.seconds : 0.0);
  std::printf("at most 0.6 KB per face    %s\n", perFace <= 0.6 ? "yes" : "no");
  return skinned.status == 0 && plain.status == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) { return child_run::InScratchFolder(argc, argv, Measure); }
