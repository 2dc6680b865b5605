// FBXConverter: a node's own animation and its skin's bones sampled into
// motions.

#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "FBXConverter.h"
#include "FBXMeshData.h"
#include "IFXMotionResource.h"
#include "KFbxNode.h"
#include "KitString.h"
#include "MotionKeyFrame.h"

namespace {

// Splits the matrix into position, scale and rotation, each narrowed to F32. The rotation's Set
// takes w first.
MotionKeyFrame KeyOf(const KFbxXMatrix& local, double time) {
  MotionKeyFrame key;
  const KFbxVector4 at = local.Translation();
  const KFbxVector4 size = local.Scaling();
  const KFbxQuaternion turn = local.RotationQuaternion();
  key.position = Vector3{static_cast<F32>(at.x), static_cast<F32>(at.y), static_cast<F32>(at.z)};
  key.scale = Vector3{static_cast<F32>(size.x), static_cast<F32>(size.y), static_cast<F32>(size.z)};
  key.rotation.Set(static_cast<F32>(turn.w), static_cast<F32>(turn.x), static_cast<F32>(turn.y),
                   static_cast<F32>(turn.z));
  key.time = static_cast<F32>(time);
  return key;
}

}  // namespace

// A rate of 12 over 2.5 s gives 30 steps and 31 keys, as both ends get one; 2.45 s gives 29.4,
// rounded up to the same 30 steps. A span of 0 gives one key.
bool FBXConverter::KeyCountOf(double rate, double span, std::uint64_t& count) {
  if (!(rate > 0.0) || !std::isfinite(rate)) return false;
  // An interval that runs backwards or is no number has nothing to sample
  // but its start.
  if (!(span > 0.0) || !std::isfinite(span)) span = 0.0;
  const double steps = std::ceil(rate * span);
  // Tested before the cast, because a double too large for the integer type has no defined
  // conversion. Steps below 2^20 keep the count, one higher, within the limit.
  if (!(steps < static_cast<double>(kMaxFbxTrackKeys))) return false;
  count = static_cast<std::uint64_t>(steps) + 1;
  return true;
}

IFXRESULT FBXConverter::AddMotion(const std::string& name, IFXPtr<IFXMotionResource>& motion) {
  std::printf("Motion %s\n", name.c_str());
  U32 index = 0;
  return builder.AddMotion(name, &index, &motion);
}

IFXRESULT FBXConverter::ConvertAnimation(const KFbxNode& node, IFXPtr<IFXMotionResource>& motion) {
  // Null on return means there is nothing to play, which ConvertMotions tests; both early returns
  // are successes.
  motion = IFXPtr<IFXMotionResource>();
  if (node.CurrentTakeNode() == node.DefaultTakeNode()) return IFX_SUCCESS;
  const KTimeSpan interval = node.AnimationInterval();
  if (interval.start == interval.stop) return IFX_SUCCESS;
  IFXRESULT result = AddMotion(CutName(node.ObjectName() + "-Key"), motion);
  if (IFXSUCCESS(result)) result = SampleNodeKeys(node, *motion);
  return result;
}

IFXRESULT FBXConverter::PlayMotion(const std::string& nodeName, IFXMotionResource* motion, bool keyFrame) {
  if (!keyFrame) return builder.AttachSkeletonMotion(nodeName, motion);
  // The modifier comes first, as the motion is then attached to it.
  IFXRESULT result = builder.AddKeyFrameModifierByName(nodeName);
  if (IFXSUCCESS(result)) result = builder.AttachKeyFrameMotion(nodeName, motion);
  return result;
}

// The node's own motion, then its skin's.
IFXRESULT FBXConverter::ConvertMotions(const KFbxNode& node, const std::string& name, const FBXMeshData& data) {
  IFXPtr<IFXMotionResource> motion;
  IFXRESULT result = ConvertAnimation(node, motion);
  if (IFXSUCCESS(result) && motion) result = PlayMotion(name, motion.Get(), true);
  if (IFXSUCCESS(result) && !data.Bones().empty()) {
    // The first bone serves as the root. The variable is free for the new motion, since the node's
    // own was attached above.
    result = ConvertBones(*data.Bones().front(), motion);
    if (IFXSUCCESS(result)) result = PlayMotion(name, motion.Get(), false);
  }
  return result;
}

IFXRESULT FBXConverter::ConvertBones(const KFbxNode& root, IFXPtr<IFXMotionResource>& motion) {
  IFXRESULT result = AddMotion(CutName(root.ObjectName() + "-Bones"), motion);
  // Depth first in child order, without recursion: skeletons can be deep.
  std::vector<const KFbxNode*> pending{&root};
  while (IFXSUCCESS(result) && !pending.empty()) {
    const KFbxNode* node = pending.back();
    pending.pop_back();
    result = SampleNodeKeys(*node, *motion);
    // Pushed last to first, so the first child is popped next: a root with children A and B, where
    // A has the child C, is sampled as root, A, C, B.
    for (int k = node->ChildCount(); k-- > 0;) pending.push_back(node->ChildAt(k));
  }
  return result;
}

IFXRESULT FBXConverter::SampleNodeKeys(const KFbxNode& node, IFXMotionResource& motion) {
  // Noted before anything can fail, so the node counts as taken even when its sampling breaks off.
  m_sampled.insert(&node);
  const std::string name = CutName(node.ObjectName());
  KitString trackName;
  U32 track = 0;
  IFXRESULT result = trackName.Assign(name.c_str());
  if (IFXSUCCESS(result)) result = motion.AddTrack(&trackName, &track);
  const KTimeSpan interval = node.AnimationInterval();
  const double start = interval.start.TimeToSeconds();
  std::uint64_t count = 0;
  if (IFXSUCCESS(result) && !KeyCountOf(sampleRate, interval.stop.TimeToSeconds() - start, count)) {
    TellProblem("the animation of \"" + name + "\" needs more than " + std::to_string(kMaxFbxTrackKeys) +
                " keys at this sample rate (-M)");
    result = IFX_E_OUT_OF_RANGE;
  }
  std::vector<MotionKeyFrame> keys;
  if (IFXSUCCESS(result)) {
    try {
      keys.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
      result = IFX_E_NO_MEMORY;
    }
  }
  if (IFXFAILURE(result)) return result;

  const KFbxNode* parent = node.ParentNode();
  // The node's global matrix under its parent's at the same moment, which takes the parent's own
  // movement out.
  auto relativeAt = [&](KTime time) {
    const KFbxXMatrix global = node.GlobalMatrixAtTime(time);
    return parent ? parent->GlobalMatrixAtTime(time).Inverse() * global : global;
  };
  // A bone keeps its pose under its parent; any other node moves from where
  // it stands at the start.
  const bool bone = node.SkeletonAttribute() != nullptr;
  // For a node that has a parent and is no bone, key 0 becomes this inverse times the same matrix,
  // so the identity up to rounding, and later keys hold the change since the start.
  const KFbxXMatrix fromStart = parent ? relativeAt(interval.start).Inverse() : KFbxXMatrix();
  for (std::uint64_t i = 0; i < count; ++i) {
    // Computed from the index, not added up, so rounding errors do not build up along the track.
    const double step = static_cast<double>(i) / sampleRate;
    KTime time = KTime::SecondsToTime(start + step);
    if (i == 0) time = interval.start;
    // The last step may overshoot the interval. At rate 12 and a span of 2.45 s, key 30 takes the
    // pose at 2.45 s but is stored at 30 / 12 = 2.5 s.
    if (i + 1 == count) time = interval.stop;
    const KFbxXMatrix local = bone ? relativeAt(time) : fromStart * relativeAt(time);
    keys[static_cast<std::size_t>(i)] = KeyOf(local, step);
  }
  // Appended, not inserted: keys less than 0.01 s apart (rates from 100 per
  // second on) would merge into one.
  return motion.AppendKeyFrames(track, static_cast<U32>(count), keys.data());
}
