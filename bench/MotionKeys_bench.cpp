// Key tracks at motion-capture sizes: inserting keys in time order (and in
// reverse), sampling them at rising times as a motion mixer does, and
// filtering them as the readers do. Every step should grow linearly with the
// key count.

#include <chrono>
#include <cstdio>
#include <vector>

#include "ComponentRegistry.h"
#include "IFXMotionResource.h"
#include "IFXSceneGraph.h"
#include "KitString.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Keys 0.02 s apart on a gentle curve: filtering keeps some and drops many.
std::vector<MotionKeyFrame> Keys(U32 count) {
  std::vector<MotionKeyFrame> keys(count);
  for (U32 i = 0; i < count; ++i) {
    const F32 t = 0.02f * static_cast<F32>(i);
    keys[i].time = t;
    keys[i].position = {t, (i % 64) < 32 ? t : -t, 0.0f};
  }
  return keys;
}

IFXPtr<IFXMotionResource> NewMotion(IFXSceneGraph* scene, U32* track) {
  IFXPtr<IFXMotionResource> motion;
  IFXCreateComponent(CID_CIFXMotionResource, motion);
  motion->SetSceneGraph(scene);
  const KitString name("Hips");
  motion->AddTrack(&name, track);
  return motion;
}

}  // namespace

int main() {
  IFXPtr<IFXSceneGraph> scene;
  IFXCreateComponent(CID_CIFXSceneGraph, scene);
  for (U32 count : {250000u, 500000u, 1000000u, 2000000u}) {
    const std::vector<MotionKeyFrame> keys = Keys(count);
    U32 track = 0;
    IFXPtr<IFXMotionResource> motion = NewMotion(scene.Get(), &track);

    const auto insert = std::chrono::steady_clock::now();
    for (const MotionKeyFrame& key : keys) motion->InsertKeyFrames(track, 1, &key);
    const double inserted = Seconds(insert);

    const auto sample = std::chrono::steady_clock::now();
    MotionKeyFrame out;
    F32 sum = 0.0f;
    const F32 end = keys.back().time;
    for (U32 i = 0; i < 2 * count; ++i) {
      motion->GetInterpolatedKeyFrame(track, end * static_cast<F32>(i) / static_cast<F32>(2 * count), &out);
      sum += out.position.x;
    }
    const double sampled = Seconds(sample);

    const auto filter = std::chrono::steady_clock::now();
    motion->FilterKeyFrames(0.03f, 0.001f, 0.001f);
    const double filtered = Seconds(filter);
    U32 left = 0;
    motion->GetKeyFrameCount(track, &left);

    U32 reverseTrack = 0;
    IFXPtr<IFXMotionResource> reverse = NewMotion(scene.Get(), &reverseTrack);
    const auto backwards = std::chrono::steady_clock::now();
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) reverse->InsertKeyFrames(reverseTrack, 1, &*key);
    const double reversed = Seconds(backwards);

    std::printf("%8u keys: insert %.4f s, reverse insert %.4f s, sample x2 %.4f s, filter %.4f s (%u left, %g)\n",
                count, inserted, reversed, sampled, filtered, left, static_cast<double>(sum));
  }
  return 0;
}
