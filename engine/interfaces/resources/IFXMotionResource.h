#pragma once
// A motion resource: the entry of the motion palette that animations play,
// owning one motion of named key tracks. The motion is made by
// SetSceneGraph; before that, the track and key operations answer
// IFX_E_NOT_SET_UP. Track indices past the count and key ranges outside a
// track give IFX_E_BAD_INDEX and touch nothing.

#include "IFXMarker.h"
#include "MotionKeyFrame.h"

class IFXMotion;
class KitString;

inline constexpr IFXIID IID_IFXMotionResource{"5cc4ff83-1794-11d4-8ed6-009027a6d7b4"};

class IFXMotionResource : public IFXMarker {
 public:
  static constexpr const IFXIID& kIID = IID_IFXMotionResource;

  // IFXMarker::SetSceneGraph also replaces the motion by a new empty one
  // named "motion" (IFX_E_NO_MEMORY: none is left).

  // IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP.
  virtual IFXRESULT GetTrackCount(U32* count) = 0;
  // The first track named exactly `name` (its first 254 bytes, cut at a
  // character boundary). IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP;
  // IFX_E_BAD_INDEX with *index = 0 when no track has that name.
  virtual IFXRESULT FindTrack(const KitString* name, U32* index) = 0;
  // Appends a track named `name` (cut as for FindTrack); *index = its index.
  // IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP, IFX_E_NO_MEMORY.
  virtual IFXRESULT AddTrack(const KitString* name, U32* index) = 0;
  // IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP, IFX_E_BAD_INDEX, IFX_E_NO_MEMORY.
  virtual IFXRESULT GetTrackName(U32 track, KitString* name) = 0;
  // Removes every key of the track. IFX_E_NOT_SET_UP, IFX_E_BAD_INDEX.
  virtual IFXRESULT ClearTrack(U32 track) = 0;
  // In every track, drops keys closer than `minimumGap` to the key kept
  // before them, then keys that interpolation predicts within the position
  // and rotation tolerances (scale tolerance 0.01). IFX_E_NOT_SET_UP.
  virtual IFXRESULT FilterKeyFrames(F32 minimumGap, F32 positionTolerance, F32 rotationTolerance) = 0;
  // Inserts the keys one by one at their times (a key within 0.01 s of an
  // existing one replaces it). IFX_E_NULL_ARGUMENT for null keys with a
  // nonzero count, IFX_E_NOT_SET_UP, IFX_E_BAD_INDEX; IFX_E_NO_MEMORY when
  // a key cannot be added (the keys before it stay).
  virtual IFXRESULT InsertKeyFrames(U32 track, U32 count, const MotionKeyFrame* keys) = 0;
  // IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP, IFX_E_BAD_INDEX.
  virtual IFXRESULT GetKeyFrameCount(U32 track, U32* count) = 0;
  // Copies `count` keys from the `first`-th on (time order) into keys[].
  // IFX_E_NULL_ARGUMENT for null keys with a nonzero count,
  // IFX_E_NOT_SET_UP, IFX_E_BAD_INDEX (also for a range outside the track).
  virtual IFXRESULT GetKeyFrames(U32 track, U32 first, U32 count, MotionKeyFrame* keys) = 0;
  // The track's pose at `time`, interpolated from its own cursor; out->time =
  // time. IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP, IFX_E_BAD_INDEX.
  virtual IFXRESULT GetInterpolatedKeyFrame(U32 track, F32 time, MotionKeyFrame* key) = 0;
  // *duration = the length of the motion's time range (`unused` is ignored);
  // leaves it unwritten without an out or a motion. Always IFX_SUCCESS.
  virtual IFXRESULT GetDuration(U32 unused, F32* duration) = 0;
  // Last minus first key time of track 0; 0 without tracks or keys.
  // IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP.
  virtual IFXRESULT GetFirstTrackDuration(F32* duration) = 0;
  // The scene graph given to SetSceneGraph, no reference. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetSceneGraphPointer(IFXSceneGraph** sceneGraph) = 0;
  // The resource's motion (owned by the resource); null before SetSceneGraph.
  virtual IFXMotion* GetMotion() = 0;
  // Adds the keys after the track's last key in the order given, each kept
  // however close it lies to the one before (InsertKeyFrames merges keys
  // within 0.01 s): for keys sampled at a fixed rate. IFX_E_NULL_ARGUMENT for
  // null keys with a nonzero count, IFX_E_NOT_SET_UP, IFX_E_BAD_INDEX;
  // IFX_E_OUT_OF_RANGE for a key whose time is no number or lies before the
  // one before it, IFX_E_NO_MEMORY (the keys before that key stay).
  virtual IFXRESULT AppendKeyFrames(U32 track, U32 count, const MotionKeyFrame* keys) = 0;
};
