// Time of the skin's two per-model hot paths on a 200,000-vertex mesh with
// four weights a vertex over 64 bones: packing the weight records into the
// per-mesh blocks, and one frame's deformation (skinning palette, blending,
// optionally the table renormalisation of the normals).
//
//   BonesDeform_bench [pack-runs] [deform-runs]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "BoneNode.h"
#include "Character.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "SkinnedRing.h"

namespace {

constexpr U32 kVertices = 200000;
constexpr I32 kBones = 64;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  const int packRuns = std::max(argc > 1 ? std::atoi(argv[1]) : 20, 1);
  const int deformRuns = std::max(argc > 2 ? std::atoi(argv[2]) : 100, 1);
  std::unique_ptr<Character> character(Character::Create());
  skinned_ring::BuildSkeleton(*character, 8, 8, 0.785f);
  auto group = skinned_ring::BuildMesh(kVertices);
  character->SetMesh(group.get(), nullptr);
  Skin& skin = character->GetSkin();
  skinned_ring::FillWeights(skin, kVertices, kBones);
  skin.CacheVertices(*character);

  auto start = std::chrono::steady_clock::now();
  for (int run = 0; run < packRuns; ++run) skin.PackWeights();
  const double pack = Seconds(std::chrono::steady_clock::now() - start) / packRuns;

  // A pose away from the reference so that every palette entry differs.
  for (I32 b = 0; b < kBones; ++b) character->GetBone(b)->Rotation().RotateAboutAxis(0.1f, static_cast<U32>(b % 3));
  character->UpdateTransforms(Character::kStoreGlobal);
  start = std::chrono::steady_clock::now();
  for (int run = 0; run < deformRuns; ++run) skin.Deform(*character, false, true);
  const double deform = Seconds(std::chrono::steady_clock::now() - start) / deformRuns;
  start = std::chrono::steady_clock::now();
  for (int run = 0; run < deformRuns; ++run) skin.Deform(*character, true, true);
  const double renormalised = Seconds(std::chrono::steady_clock::now() - start) / deformRuns;

  std::printf("vertices %u, weights %u per vertex, bones %d\n", kVertices, skinned_ring::kWeightsPerVertex, kBones);
  std::printf("PackWeights: %.2f ms (%d runs)\n", pack * 1e3, packRuns);
  std::printf("Deform: %.2f ms; with renormalised normals: %.2f ms (%d runs each)\n", deform * 1e3,
              renormalised * 1e3, deformRuns);
  return 0;
}
