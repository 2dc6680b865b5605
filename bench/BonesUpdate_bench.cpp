// Time of one frame of the bones manager's motion update while a cross-fade
// runs: two motions sampled for 100 bones and mixed, root offsets, the
// global transforms and the deformation of a 100,000-vertex mesh with four
// weights a vertex. The skin's deformation alone is timed on the same mesh
// for comparison.
//
//   BonesUpdate_bench [frames] [update|deform]
//
// With a mode only that loop runs, so that two whole runs, one per mode,
// compare the update with the deformation under the same set-up.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BoneNode.h"
#include "BonesManager.h"
#include "Character.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "IFXMotion.h"
#include "MotionMixer.h"
#include "SkinnedRing.h"

namespace {

constexpr U32 kVertices = 100000;
constexpr I32 kChains = 10;
constexpr I32 kChainLength = 10;
constexpr I32 kBones = kChains * kChainLength;
constexpr U32 kKeys = 30;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

using skinned_ring::BoneName;
using skinned_ring::BuildMesh;
using skinned_ring::FillWeights;

// A motion with one track per bone: a swing about z of `amplitude` over
// 30 keys a second apart.
std::unique_ptr<IFXMotion> BuildMotion(const char* name, F32 amplitude) {
  auto motion = std::make_unique<IFXMotion>();
  if (IFXFAILURE(motion->Initialize())) std::abort();
  motion->SetName(SharedString(name));
  for (I32 b = 0; b < kBones; ++b) {
    U32 track = 0;
    if (IFXFAILURE(motion->AddTrack(SharedString(BoneName(b).c_str()), &track))) std::abort();
    for (U32 k = 0; k < kKeys; ++k) {
      MotionKeyFrame key;
      key.time = static_cast<F32>(k);
      key.rotation.FromAxisAngle(amplitude * std::sin(0.3f * static_cast<F32>(k + static_cast<U32>(b))), 2);
      key.position = {};
      key.scale = {1.0f, 1.0f, 1.0f};
      if (IFXFAILURE(motion->GetTrack(track)->InsertKeyFrame(key.time, key))) std::abort();
    }
  }
  return motion;
}

struct ManagerDeleter {
  void operator()(BonesManager* manager) const { delete manager; }
};

}  // namespace

int main(int argc, char** argv) {
  const int frames = std::max(argc > 1 ? std::atoi(argv[1]) : 200, 1);
  const std::string mode = argc > 2 ? argv[2] : "";
  const bool timeUpdate = mode != "deform";
  const bool timeDeform = mode != "update";
  std::unique_ptr<BonesManager, ManagerDeleter> manager(CreateBonesManager());
  Character* character = nullptr;
  if (manager == nullptr || IFXFAILURE(manager->GetCharacter(&character))) return 1;
  skinned_ring::BuildSkeleton(*character, kChains, kChainLength, 0.628f);
  auto group = BuildMesh(kVertices);
  if (IFXFAILURE(manager->SetMeshGroup(group.get(), nullptr))) return 1;
  Skin& skin = character->GetSkin();
  FillWeights(skin, kVertices, kBones);
  skin.CacheVertices(*character);
  if (IFXFAILURE(skin.PackWeights())) return 1;

  auto walk = BuildMotion("walk", 0.3f);
  auto run = BuildMotion("run", 0.6f);
  IFXMotion* motions[2] = {walk.get(), run.get()};
  MotionMixer outgoing, incoming;
  for (MotionMixer* mixer : {&outgoing, &incoming}) {
    if (IFXFAILURE(mixer->SetTrackTable(2, motions)) || IFXFAILURE(mixer->SetCharacter(manager.get()))) return 1;
  }
  if (IFXFAILURE(outgoing.MapMotion(0)) || IFXFAILURE(incoming.MapMotion(1))) return 1;

  // A fade long enough to run through every frame, sampling both motions.
  manager->SetFloat(bones::kCurrentTime, 0.0f);
  manager->SetMotion(&outgoing);
  const BlendRecord blend{0, 0, 0.0f, 0.0f, 1.0e6f, 1.0f};
  manager->BlendToMotion(&incoming, &blend);

  IFXMeshGroup* out = nullptr;
  std::vector<double> times;
  for (int frame = 0; timeUpdate && frame < frames; ++frame) {
    manager->SetFloat(bones::kCurrentTime, 0.01f * static_cast<F32>(frame + 1));
    const auto start = std::chrono::steady_clock::now();
    manager->UpdateMotion(group.get(), &out);
    times.push_back(Seconds(std::chrono::steady_clock::now() - start));
  }
  MotionMixer* still = nullptr;
  manager->GetMotionMixer(true, &still);
  if (timeUpdate && still != &outgoing) return 1;

  std::vector<double> deforms;
  for (int frame = 0; timeDeform && frame < frames; ++frame) {
    const auto start = std::chrono::steady_clock::now();
    skin.Deform(*character, false, true);
    deforms.push_back(Seconds(std::chrono::steady_clock::now() - start));
  }
  std::sort(times.begin(), times.end());
  std::sort(deforms.begin(), deforms.end());
  std::printf("vertices %u, weights %u per vertex, bones %d, frames %d\n", kVertices, skinned_ring::kWeightsPerVertex, kBones,
              frames);
  if (timeUpdate) {
    std::printf("UpdateMotion with a running fade: median %.2f ms (min %.2f)\n", times[times.size() / 2] * 1e3,
                times.front() * 1e3);
  }
  if (timeDeform) {
    std::printf("Deform alone on the same mesh: median %.2f ms (min %.2f)\n", deforms[deforms.size() / 2] * 1e3,
                deforms.front() * 1e3);
  }
  return 0;
}
