#pragma once
// Binds motions to one character: per bone a channel saying which key track
// of which motion drives the bone and how the clock maps onto the track's
// time. It samples a bone's pose at a time, writes sampled poses into the
// bones and reports the time span of everything bound. Motions come by index
// from a motion source or from a table of the mixer's own; the two exclude
// each other. A channel marked position-only drives the bone's IK target
// (its target position and IK-target flag) instead of its pose.

#include "HooksVector.h"
#include "KitString.h"
#include "MotionChannel.h"
#include "Quaternion.h"
#include "Vector3.h"

class BonesManager;
class Character;
class IFXMotion;
class MotionSource;

class MotionMixer {
 public:
  MotionMixer() = default;
  virtual ~MotionMixer() = default;
  MotionMixer(const MotionMixer&) = delete;
  MotionMixer& operator=(const MotionMixer&) = delete;

  // Drops the motion source, the time offset, the own motions, the
  // character and every channel.
  virtual void Reset();
  // IFX_E_NULL_ARGUMENT; IFX_E_ALREADY_SET_UP when own motions or another
  // source are set.
  virtual IFXRESULT SetMotionSource(MotionSource* source);
  // Takes the manager's character. IFX_E_NULL_ARGUMENT, the manager's
  // failure, IFX_E_ALREADY_SET_UP when another character is set.
  virtual IFXRESULT SetCharacter(BonesManager* manager);

  // Binds every track of motion `index` whose name is a bone's (letter case
  // aside) to that bone; a "DefaultMotion" puts every bone in its reference
  // pose. IFX_E_NOT_SET_UP (no character or no such motion),
  // IFX_E_OUT_OF_RANGE (index < 0), IFX_E_NO_MEMORY.
  virtual IFXRESULT MapMotion(I32 index);
  // Binds bone `bone` and the bones below it (every bone for -1) to the
  // tracks named like them. IFX_E_NOT_SET_UP, IFX_E_BAD_INDEX; otherwise the
  // first failure of a bone's binding.
  virtual IFXRESULT MapSubtree(I32 index, I32 bone);
  // Binds bone `bone` to the track named `name` exactly (an empty name: the
  // first track). IFX_E_NOT_SET_UP, IFX_E_OUT_OF_RANGE (index < 0),
  // IFX_E_BAD_INDEX (bone < 0 or past the bone limit), IFX_E_NOT_FOUND (the
  // channel is left unbound), IFX_E_NO_MEMORY.
  virtual IFXRESULT MapTrack(I32 index, const KitString& name, I32 bone);

  // Unbinds the bone (its position-only flag kept) and writes the given
  // parts (null: not written) into its current pose, the displacement into
  // its IK target position when the channel is position-only.
  // IFX_E_NOT_SET_UP, IFX_E_BAD_INDEX.
  virtual IFXRESULT SetBonePose(I32 bone, const Vector3* displacement, const Quaternion* rotation,
                                const Vector3* scale);
  // The earliest and latest key times of the bound tracks as the channels
  // map them; 0 and 0 when no bound track has keys. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetTimeRange(F32* first, F32* last);
  // IFX_E_BAD_INDEX (bone < 0 or past the bone limit), IFX_E_NO_MEMORY.
  virtual IFXRESULT SetPositionOnly(I32 bone, bool positionOnly);
  virtual void AddTimeOffset(F32 offset) { m_timeOffset += offset; }
  virtual void SetTimeOffset(F32 offset) { m_timeOffset = offset; }
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetTimeOffset(F32* out) const;
  // The current pose of bone `bone` (-1: the character's own). Null outs are
  // not written. IFX_E_NOT_SET_UP, IFX_E_BAD_INDEX.
  virtual IFXRESULT GetBonePose(I32 bone, Vector3* displacement, Quaternion* rotation, Vector3* scale);
  // The bone's global matrix (-1: the character's), 16 floats column by
  // column, rebuilt first when stale. IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP,
  // IFX_E_BAD_INDEX.
  virtual IFXRESULT GetBoneMatrix(I32 bone, F32* out);
  // The bone's pose at clock `time`: its track's key there, else its
  // reference pose with scale 1. IFX_E_NOT_SET_UP, IFX_E_OUT_OF_RANGE.
  virtual IFXRESULT SampleBone(I32 bone, F32 time, Vector3* displacement, Quaternion* rotation, Vector3* scale);
  // Writes every channel's pose at clock `time` into its bone (the blend
  // pose when `intoBlend`). IFX_E_NOT_SET_UP.
  virtual IFXRESULT ApplyPoses(F32 time, bool intoBlend);
  // The character's IK update. Always IFX_SUCCESS.
  virtual IFXRESULT RefreshCharacter();
  // The channel of bone `bone`. IFX_E_NULL_ARGUMENT, IFX_E_BAD_INDEX.
  virtual IFXRESULT GetChannel(I32 bone, MotionChannel** out);
  // Motions of the mixer's own, by index, instead of a source (the
  // pointers are copied). IFX_E_NULL_ARGUMENT, IFX_E_ALREADY_SET_UP,
  // IFX_E_NO_MEMORY.
  virtual IFXRESULT SetTrackTable(U32 count, IFXMotion* const* motions);

  Character* GetCharacter() const { return m_character; }
  U64 GetChannelCount() const { return m_channels.size(); }

 private:
  IFXMotion* FindMotion(I32 index) const;
  // Channels up to `count`, new ones reset. IFX_E_NO_MEMORY.
  IFXRESULT GrowChannels(U64 count);
  // The key at clock `time` on the channel's track (an identity key when it
  // has none).
  MotionKeyFrame Sample(MotionChannel& channel, F32 time);

  MotionSource* m_source = nullptr;
  F32 m_timeOffset = 0.0f;
  bool m_hasOwnMotions = false;
  HooksVector<IFXMotion*> m_ownMotions;
  Character* m_character = nullptr;
  HooksVector<MotionChannel> m_channels;
};
