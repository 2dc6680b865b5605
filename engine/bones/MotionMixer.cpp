/*
 * Turns motion tracks into bone poses through m_channels, a table indexed by bone. MapMotion,
 * MapSubtree and MapTrack fill it, and need a character and a source or table of motions set
 * first. ApplyPoses and SampleBone then pass a channel that has a track to Sample, which takes the
 * mixer's time offset off the clock, maps the rest onto the track and interpolates there. Binding
 * resets a channel, so its flags and time settings have to be made afterwards.
 */
#include "MotionMixer.h"

#include <cmath>
#include <cstring>

#include "BoneNode.h"
#include "BonesManager.h"
#include "Character.h"
#include "IFXMotion.h"
#include "MotionSource.h"
#include "TreeWalk.h"

namespace {

// A motion whose name begins with these 13 characters (letter case kept)
// drives every bone with its reference pose.
bool IsDefaultMotion(const IFXMotion& motion) {
  SharedString name = motion.GetName();
  return std::strncmp(name.GetNarrow(), "DefaultMotion", 13) == 0;
}

// Channel indices follow bone indices, which never reach this.
bool ChannelIndexOk(I32 bone) { return bone >= 0 && bone < Character::kMaxBones; }

}  // namespace

// A channel bound to a default motion has no motion pointer and so yields null here, which is how
// the sampling code tells it from a channel with a track.
KeyTrack* MotionChannel::GetTrack() const {
  if (motion == nullptr || trackIndex < 0) return nullptr;
  return motion->GetTrack(static_cast<U32>(trackIndex));
}

// The pass n counts whole range lengths from the range start, times before
// the start counting as the previous pass; it is taken only when the
// quotient is a finite number in the range of a 32-bit integer, else the
// time stays as it is.
F32 MotionChannel::Wrap(F32 t) const {
  if (!loop && !pingPong) return t;
  F32 quotient = (t - rangeStart) / rangeLength;
  // The cast below truncates toward zero, so a time before the start is first moved down by almost
  // a whole pass. With start 0 and length 2, t = -0.5 gives -0.25 - 0.9999 = -1.2499, so n = -1
  // and the time wraps to 1.5.
  if (t < rangeStart) quotient -= 0.9999f;
  // A range length of 0 makes the quotient infinite or NaN. NaN fails both comparisons, so the
  // negated test catches it too and the cast never sees a value it cannot hold.
  if (!(quotient >= -2147483648.0f && quotient < 2147483648.0f)) return t;
  const I32 n = static_cast<I32>(quotient);
  F32 wrapped = t - rangeLength * static_cast<F32>(n);
  // Mirrors the time within the range: with start 0 and length 2, t = 2.5 is in pass 1, wraps to
  // 0.5 and becomes 1.5, while t = 4.5 is in pass 2 and stays at 0.5.
  if (pingPong && (n % 2) != (n < 0 ? 1 : 0)) wrapped = rangeStart + rangeLength - (wrapped - rangeStart);
  return wrapped;
}

// Scaling comes before the shift: x = 3 with timeScale 2 and offset 1 gives 7, which is then
// wrapped.
F32 MotionChannel::MapTime(F32 x) const { return Wrap(x * timeScale + offset); }

// The setters refuse to replace a source or character, so this is the one way to change either.
void MotionMixer::Reset() {
  m_source = nullptr;
  m_timeOffset = 0.0f;
  m_hasOwnMotions = false;
  m_ownMotions.Free();
  m_character = nullptr;
  m_channels.Free();
}

IFXRESULT MotionMixer::SetMotionSource(MotionSource* source) {
  if (source == nullptr) return IFX_E_NULL_ARGUMENT;
  // Setting the same source again succeeds.
  if (m_hasOwnMotions || (m_source != nullptr && m_source != source)) return IFX_E_ALREADY_SET_UP;
  m_source = source;
  return IFX_SUCCESS;
}

IFXRESULT MotionMixer::SetCharacter(BonesManager* manager) {
  if (manager == nullptr) return IFX_E_NULL_ARGUMENT;
  Character* character = nullptr;
  const IFXRESULT result = manager->GetCharacter(&character);
  if (IFXFAILURE(result)) return result;
  // The channels are numbered by this character's bones, so another character is refused while one
  // is set.
  if (m_character != nullptr && m_character != character) return IFX_E_ALREADY_SET_UP;
  m_character = character;
  return IFX_SUCCESS;
}

IFXRESULT MotionMixer::SetTrackTable(U32 count, IFXMotion* const* motions) {
  if (motions == nullptr) return IFX_E_NULL_ARGUMENT;
  if (m_source != nullptr) return IFX_E_ALREADY_SET_UP;
  // A second table replaces the first, but channels hold motion pointers rather than indices, so
  // those already bound keep their old motions until bound again.
  const IFXRESULT result = m_ownMotions.Assign(motions, count);
  if (IFXFAILURE(result)) return result;
  m_hasOwnMotions = true;
  return IFX_SUCCESS;
}

IFXMotion* MotionMixer::FindMotion(I32 index) const {
  if (m_source != nullptr) return m_source->GetMotion(index);
  if (index < 0 || static_cast<U64>(index) >= m_ownMotions.size()) return nullptr;
  return m_ownMotions[static_cast<U64>(index)];
}

// The table never shrinks, so a smaller count leaves the bindings beyond it alone.
IFXRESULT MotionMixer::GrowChannels(U64 count) {
  return count > m_channels.size() ? m_channels.Resize(count) : IFX_SUCCESS;
}

IFXRESULT MotionMixer::MapMotion(I32 index) {
  if (m_character == nullptr) return IFX_E_NOT_SET_UP;
  if (index < 0) return IFX_E_OUT_OF_RANGE;
  IFXMotion* motion = FindMotion(index);
  if (motion == nullptr) return IFX_E_NOT_SET_UP;
  if (IsDefaultMotion(*motion)) {
    const IFXRESULT result = GrowChannels(static_cast<U64>(m_character->GetBoneCount()));
    if (IFXFAILURE(result)) return result;
    // Resets channels bound earlier as well, so their tracks, time settings and position-only
    // flags are lost.
    for (MotionChannel& channel : m_channels) {
      channel.Reset();
      channel.defaultPose = 1;
    }
    return IFX_SUCCESS;
  }
  // A track that names no bone is left out; one that cannot be looked at for
  // want of memory fails the mapping.
  for (U32 t = 0; t < motion->GetTrackCount(); ++t) {
    const KitString name(motion->GetTrack(t)->GetName());
    if (!name.HasBuffer()) return IFX_E_NO_MEMORY;
    CoreNode* node = m_character->FindNode(name);
    // A track may name a node that is not a bone; it is skipped like a name that matches nothing.
    BoneNode* bone = node != nullptr ? node->AsBone() : nullptr;
    const IFXRESULT mapped = bone != nullptr ? MapTrack(index, name, bone->GetIndex()) : IFX_SUCCESS;
    // Other failures leave that bone unbound and the loop goes on. Bindings made before a stop
    // stay in place.
    if (mapped == IFX_E_NO_MEMORY) return mapped;
  }
  return IFX_SUCCESS;
}

IFXRESULT MotionMixer::MapSubtree(I32 index, I32 bone) {
  if (m_character == nullptr) return IFX_E_NOT_SET_UP;
  CoreNode* root = m_character;
  if (bone != -1) {
    root = m_character->GetBone(bone);
    if (root == nullptr) return IFX_E_BAD_INDEX;
  }
  std::vector<BoneNode*> bones = BonesInPreOrder(*root);
  // The starting bone is put in front so that it is bound too. The cast holds because root came
  // from GetBone in this case.
  if (root != m_character) bones.insert(bones.begin(), static_cast<BoneNode*>(root));
  IFXRESULT first = IFX_SUCCESS;
  for (BoneNode* node : bones) {
    const IFXRESULT result = MapTrack(index, node->Definition().name, node->GetIndex());
    // Keeps going after a failure, so one bone without a matching track does not stop the bones
    // after it from being bound.
    if (IFXFAILURE(result) && IFXSUCCESS(first)) first = result;
  }
  return first;
}

IFXRESULT MotionMixer::MapTrack(I32 index, const KitString& name, I32 bone) {
  if (m_character == nullptr) return IFX_E_NOT_SET_UP;
  if (index < 0) return IFX_E_OUT_OF_RANGE;
  if (!ChannelIndexOk(bone)) return IFX_E_BAD_INDEX;
  IFXMotion* motion = FindMotion(index);
  if (motion == nullptr) return IFX_E_NOT_SET_UP;
  const IFXRESULT result = GrowChannels(static_cast<U64>(bone) + 1);
  if (IFXFAILURE(result)) return result;
  MotionChannel& channel = m_channels[static_cast<U64>(bone)];
  // Happens before the track is looked up, so a name that is not found still drops the old
  // binding. The position-only flag goes as well and must be set again after binding.
  channel.Reset();
  if (IsDefaultMotion(*motion)) {
    channel.defaultPose = 1;
    return IFX_SUCCESS;
  }
  I32 track = -1;
  if (name.View().empty()) {
    if (motion->GetTrackCount() > 0) track = 0;
  } else {
    SharedString wanted;
    const IFXRESULT copied = wanted.Assign(name.CStr());
    if (IFXFAILURE(copied)) return copied;
    track = motion->FindTrack(wanted);
  }
  if (track < 0) return IFX_E_NOT_FOUND;
  channel.motion = motion;
  channel.trackIndex = track;
  return IFX_SUCCESS;
}

IFXRESULT MotionMixer::SetBonePose(I32 bone, const Vector3* displacement, const Quaternion* rotation,
                                   const Vector3* scale) {
  if (m_character == nullptr) return IFX_E_NOT_SET_UP;
  BoneNode* node = m_character->GetBone(bone);
  if (node == nullptr) return IFX_E_BAD_INDEX;
  bool positionOnly = false;
  if (static_cast<U64>(bone) < m_channels.size()) {
    MotionChannel& channel = m_channels[static_cast<U64>(bone)];
    positionOnly = channel.positionOnly != 0;
    // Without a track or the default-pose mark, the next ApplyPoses leaves the bone's pose alone,
    // so the values written below survive it.
    channel.Reset();
    channel.positionOnly = positionOnly ? 1 : 0;
  }
  // Only the displacement is redirected for a position-only channel; rotation and scale go into
  // the pose either way.
  if (displacement != nullptr) (positionOnly ? node->IKTargetPosition() : node->Displacement()) = *displacement;
  if (rotation != nullptr) node->Rotation() = *rotation;
  if (scale != nullptr) node->Scale() = *scale;
  return IFX_SUCCESS;
}

// Tracks without keys have no span and add nothing.
IFXRESULT MotionMixer::GetTimeRange(F32* first, F32* last) {
  if (first == nullptr || last == nullptr) return IFX_E_NULL_ARGUMENT;
  // The extremes start the wrong way round so that the first real key time replaces both; when
  // there is none, the flag swaps them for zeros.
  F32 start = 1.0e30f;
  F32 end = -1.0e30f;
  bool any = false;
  for (const MotionChannel& channel : m_channels) {
    const KeyTrack* track = channel.GetTrack();
    if (track == nullptr || track->GetKeyCount() == 0) continue;
    // The mixer's own time offset plays no part here; Sample applies that to the clock.
    const F32 a = channel.Wrap(track->GetKey(0)->time * channel.timeScale + channel.offset);
    const F32 b = channel.Wrap(track->GetKey(track->GetKeyCount() - 1)->time * channel.timeScale + channel.offset);
    start = std::fmin(start, a);
    end = std::fmax(end, b);
    any = true;
  }
  *first = any ? start : 0.0f;
  *last = any ? end : 0.0f;
  return IFX_SUCCESS;
}

IFXRESULT MotionMixer::SetPositionOnly(I32 bone, bool positionOnly) {
  if (!ChannelIndexOk(bone)) return IFX_E_BAD_INDEX;
  // Growing the table lets a bone be marked before it has a track. The bone itself sees the flag
  // at the next ApplyPoses.
  const IFXRESULT result = GrowChannels(static_cast<U64>(bone) + 1);
  if (IFXFAILURE(result)) return result;
  m_channels[static_cast<U64>(bone)].positionOnly = positionOnly ? 1 : 0;
  return IFX_SUCCESS;
}

IFXRESULT MotionMixer::GetTimeOffset(F32* out) const {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  *out = m_timeOffset;
  return IFX_SUCCESS;
}

IFXRESULT MotionMixer::GetBonePose(I32 bone, Vector3* displacement, Quaternion* rotation, Vector3* scale) {
  if (m_character == nullptr) return IFX_E_NOT_SET_UP;
  // The cast gives both branches the same pointer type, since GetBone returns a BoneNode.
  CoreNode* node = bone == -1 ? static_cast<CoreNode*>(m_character) : m_character->GetBone(bone);
  if (node == nullptr) return IFX_E_BAD_INDEX;
  if (displacement != nullptr) *displacement = node->Displacement();
  if (rotation != nullptr) *rotation = node->Rotation();
  if (scale != nullptr) *scale = node->Scale();
  return IFX_SUCCESS;
}

IFXRESULT MotionMixer::GetBoneMatrix(I32 bone, F32* out) {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  if (m_character == nullptr) return IFX_E_NOT_SET_UP;
  CoreNode* node = bone == -1 ? static_cast<CoreNode*>(m_character) : m_character->GetBone(bone);
  if (node == nullptr) return IFX_E_BAD_INDEX;
  TransformRecord& transform = node->GlobalTransform();
  transform.EnsureMatrix();
  // The caller's buffer must have room for all 16 floats.
  std::memcpy(out, transform.GetMatrix().m, 16 * sizeof(F32));
  return IFX_SUCCESS;
}

// With clock 5 and time offset 2 the channel maps x = 3. The channel is not const because
// interpolation is handed its cursor, which stays with the channel between calls.
MotionKeyFrame MotionMixer::Sample(MotionChannel& channel, F32 time) {
  MotionKeyFrame key;
  if (KeyTrack* track = channel.GetTrack()) track->Interpolate(channel.MapTime(time - m_timeOffset), &key, &channel.cursor);
  return key;
}

IFXRESULT MotionMixer::SampleBone(I32 bone, F32 time, Vector3* displacement, Quaternion* rotation, Vector3* scale) {
  if (m_character == nullptr) return IFX_E_NOT_SET_UP;
  BoneNode* node = m_character->GetBone(bone);
  if (node == nullptr) return IFX_E_OUT_OF_RANGE;
  // The table can be shorter than the skeleton, so a bone may have no channel; it then gets its
  // reference pose, as does one without a track.
  MotionChannel* channel = static_cast<U64>(bone) < m_channels.size() ? &m_channels[static_cast<U64>(bone)] : nullptr;
  MotionKeyFrame key;
  if (channel != nullptr && channel->GetTrack() != nullptr) {
    key = Sample(*channel, time);
  } else {
    key.position = node->Definition().referenceDisplacement;
    key.rotation = node->Definition().referenceRotation;
  }
  if (displacement != nullptr) *displacement = key.position;
  if (rotation != nullptr) *rotation = key.rotation;
  if (scale != nullptr) *scale = key.scale;
  return IFX_SUCCESS;
}

IFXRESULT MotionMixer::ApplyPoses(F32 time, bool intoBlend) {
  if (m_character == nullptr) return IFX_E_NOT_SET_UP;
  const I32 bones = m_character->GetBoneCount();
  // Runs over all bones, not just those with channels, so that a bone without one has its IK flag
  // cleared.
  for (I32 b = 0; b < bones; ++b) {
    if (BoneNode* bone = m_character->GetBone(b)) {
      bone->IKTarget() = static_cast<U64>(b) < m_channels.size() ? m_channels[static_cast<U64>(b)].positionOnly : 0;
    }
  }
  // Both limits are needed: the table may be shorter than the skeleton, or longer, since binding
  // and SetPositionOnly accept indices up to the bone limit.
  for (U64 i = 0; i < m_channels.size() && i < static_cast<U64>(bones); ++i) {
    BoneNode* bone = m_character->GetBone(static_cast<I32>(i));
    if (bone == nullptr) continue;
    MotionChannel& channel = m_channels[i];
    auto write = [&](const Vector3& displacement, const Quaternion& rotation, const Vector3& scale) {
      (intoBlend ? bone->BlendDisplacement() : bone->Displacement()) = displacement;
      (intoBlend ? bone->BlendRotation() : bone->Rotation()) = rotation;
      (intoBlend ? bone->BlendScale() : bone->Scale()) = scale;
    };
    if (channel.defaultPose) {
      write(bone->Definition().referenceDisplacement, bone->Definition().referenceRotation, {1.0f, 1.0f, 1.0f});
    }
    // An unbound bone keeps the pose it has, which is what preserves a pose set by SetBonePose.
    if (channel.GetTrack() == nullptr) continue;
    const MotionKeyFrame key = Sample(channel, time);
    if (channel.positionOnly) {
      // The target is written even when blending, and the key's rotation and scale are dropped.
      bone->IKTargetPosition() = key.position;
    } else {
      write(key.position, key.rotation, key.scale);
    }
  }
  return IFX_SUCCESS;
}

// ApplyPoses stores IK flags and targets without solving, so this call belongs after it.
IFXRESULT MotionMixer::RefreshCharacter() {
  if (m_character != nullptr) m_character->SolveIK();
  return IFX_SUCCESS;
}

IFXRESULT MotionMixer::GetChannel(I32 bone, MotionChannel** out) {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  if (bone < 0 || static_cast<U64>(bone) >= m_channels.size()) return IFX_E_BAD_INDEX;
  *out = &m_channels[static_cast<U64>(bone)];
  // The pointer leads into the channel table, so do not keep it across calls that grow or free the
  // table. Time settings written through it last until the bone is bound again.
  return IFX_SUCCESS;
}
