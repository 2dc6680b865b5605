// The motion writer on motion-capture sizes: 100 tracks of n keys each (a
// bone turning and moving on a smooth curve at 30 keys a second), encoded
// into one motion block, the motion's keys then replaced by the rebuilt
// ones. The time per key should stay flat as n grows.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ComponentRegistry.h"
#include "IFXCoreServices.h"
#include "IFXDataBlock.h"
#include "IFXMotionResource.h"
#include "IFXSceneGraph.h"
#include "IFXWriter.h"
#include "IFXWriterQuality.h"
#include "KitString.h"

namespace {

constexpr U32 kTracks = 100;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Times rise strictly from 0, with key 30 at one second. The track number only shifts the phase of
// the x position and the rotation, by 0.1 a track; y, z and scale are alike in all tracks.
std::vector<MotionKeyFrame> Keys(U32 track, U32 count) {
  std::vector<MotionKeyFrame> keys(count);
  const F32 phase = 0.1f * static_cast<F32>(track);
  for (U32 i = 0; i < count; ++i) {
    const F32 t = static_cast<F32>(i) / 30.0f;
    MotionKeyFrame& key = keys[i];
    key.time = t;
    key.position = {std::sin(t + phase), 0.5f * std::cos(0.7f * t), 0.01f * t};
    // Half the turning angle goes into the quaternion; as the squares of cosine and sine sum to 1,
    // it has unit length without normalizing.
    const F32 half = 0.5f * std::sin(0.3f * t + phase);
    key.rotation.Set(std::cos(half), 0.0f, std::sin(half), 0.0f);
    key.scale = {1.0f, 1.0f + 0.1f * std::sin(t), 1.0f};
  }
  return keys;
}

// AddTrack hands back the index that InsertKeyFrames needs, so it comes first. A track's keys go
// in with one call, already in time order.
IFXPtr<IFXMotionResource> NewMotion(IFXSceneGraph* scene, U32 count) {
  IFXPtr<IFXMotionResource> motion;
  IFXCreateComponent(CID_CIFXMotionResource, motion);
  motion->SetSceneGraph(scene);
  for (U32 t = 0; t < kTracks; ++t) {
    const std::string name = "Bone" + std::to_string(t);
    const KitString text(name.c_str());
    U32 track = 0;
    motion->AddTrack(&text, &track);
    const std::vector<MotionKeyFrame> keys = Keys(t, count);
    motion->InsertKeyFrames(track, count, keys.data());
  }
  return motion;
}

}  // namespace

int main() {
  IFXPtr<IFXCoreServices> services;
  IFXCreateComponent(CID_CIFXCoreServices, services);
  // Initialize comes before the scene graph is fetched; the motions and the writer then work with
  // the same services.
  services->Initialize();
  IFXPtr<IFXSceneGraph> scene;
  services->GetSceneGraph(IID_IFXSceneGraph, scene.Receive());

  std::printf("%8s %10s %10s %12s %10s\n", "keys", "tracks", "seconds", "ns per key", "bytes");
  for (U32 count : {2500u, 5000u, 10000u, 20000u}) {
    // The writer replaces the motion's keys, so each size starts from a fresh motion, built
    // outside the timed span.
    IFXPtr<IFXMotionResource> motion = NewMotion(scene.Get(), count);
    IFXPtr<IFXWriter> writer;
    IFXCreateComponent(CID_CIFXWriterMotion, writer);
    writer->Initialize(services.Get());
    IFXPtr<IFXWriterQuality> quality;
    // The quality interface belongs to the same writer object and is set before AddEntry, so that
    // it applies to the encoding.
    writer.Query(quality);
    quality->SetQuality(1000);

    const KitString name("Walk");
    // The span covers both AddEntry and GetNextBlock, so the work counts whichever of them does
    // it.
    const auto start = std::chrono::steady_clock::now();
    const IFXRESULT result = writer->AddEntry(motion.Get(), &name);
    IFXPtr<IFXDataBlock> block;
    writer->GetNextBlock(block.ReceiveTyped());
    const double seconds = Seconds(start);

    // Without a block the size stays 0, and the row is still printed.
    U32 size = 0;
    if (block) block->GetSize(&size);
    // For 2500 keys a track this is 250000, so 0.05 s would print as 200 ns per key.
    const double keys = static_cast<double>(count) * kTracks;
    std::printf("%8u %10u %10.3f %12.1f %10u%s\n", count, kTracks, seconds, seconds * 1e9 / keys, size,
                IFXSUCCESS(result) ? "" : "  (failed)");
  }
  return 0;
}
