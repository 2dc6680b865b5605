#pragma once
// The animation parameter on a model node's modifier-parameter chain: the
// node's motion queue and its animation options. One object answers either
// IFXSkeletonModifierParam (bones animated by motions) or
// IFXKeyFrameModifierParam (the whole node animated as one bone), whichever
// is asked for first. A queued name that begins "pragma " is a bones command,
// not a motion.

#include "IFXModifierParam.h"

class BonesManager;
class IFXSkeletonMixer;
class IFXSkeletonModifier;
class KitString;
class TransformRecord;
class Matrix4x4;
struct Vector3;

inline constexpr IFXIID IID_IFXSkeletonModifierParam{"9e241df3-1faf-11d4-94dc-00a0c9a0fbae"};
inline constexpr IFXIID IID_IFXKeyFrameModifierParam{"9e241df5-1faf-11d4-94dc-00a0c9a0fbae"};

// Update states of a parameter.
enum SkeletonParamState : U32 {
  kParamNotInitialised = 0,
  kParamReinitialise = 1,
  kParamInitialised = 2,
  kParamInitialising = 3,
};

class IFXSkeletonModifierParam : public IFXModifierParam {
 public:
  static constexpr const IFXIID& kIID = IID_IFXSkeletonModifierParam;

  virtual void Pause() = 0;
  virtual void Play() = 0;
  // Queues the motion named `name` (or runs it as a bones command). Null
  // pointers leave the entry's defaults. The modifier's resolution failure
  // (IFX_E_NOT_FOUND) with the queue as it was; IFX_E_NO_MEMORY.
  virtual IFXRESULT QueueMotion(const KitString& name, const F32* start, const F32* clipStart, const F32* clipEnd,
                                const F32* timeScale, const U32* loop, const U32* sync, U32 defer,
                                U32 atOldestEnd) = 0;
  // QueueMotion at the oldest end.
  virtual IFXRESULT QueueMotionBlended(const KitString& name, const F32* start, const F32* clipStart,
                                       const F32* clipEnd, const F32* timeScale, const U32* loop, const U32* sync,
                                       U32 defer) = 0;
  // Moves the newest (or oldest) entry into the history.
  // IFX_E_OUT_OF_RANGE for an empty queue.
  virtual IFXRESULT RemoveMotion(U32 fromOldest) = 0;
  virtual IFXRESULT RemoveOldestMotion() = 0;
  // The current entry's start time on the parameter's clock.
  // IFX_E_NOT_SET_UP (no modifier), IFX_E_OUT_OF_RANGE, IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetMotionStartTime(U32 index, F32* out) = 0;
  virtual IFXRESULT SetMotionStartTime(U32 index, F32 start) = 0;

  // Non-zero: the update does not move the node by the motion's root
  // displacement.
  virtual U32& GetDiscardDisplacement() = 0;
  virtual F32& GetPlayRate() = 0;
  virtual U32& GetSetting35Flag() = 0;
  // Seconds of cross-fade into a newly current motion.
  virtual F32& GetBlendTime() = 0;
  virtual F32& GetSetting9Value() = 0;
  // 0 while paused.
  virtual U32& GetPlaying() = 0;
  virtual U32& GetOptionBits() = 0;
  virtual U32& GetOptionMask() = 0;
  virtual Vector3& GetDisplacementOffset() = 0;
  // Entries in the motion queue and in the history.
  virtual U32 GetMotionCount() = 0;
  virtual U32 GetHistoryCount() = 0;
  // True when the object answers as IFXKeyFrameModifierParam.
  virtual bool IsKeyFrameMode() = 0;
  // GetMotionEntry with a reference added; null without a modifier.
  virtual IFXSkeletonMixer* GetMotionEntryRef(U32 index) = 0;
  // Queue entry `index` counted from the newest, resolving a deferred
  // motion first; no reference; null past the count.
  virtual IFXSkeletonMixer* GetMotionEntry(U32 index) = 0;
  // Queue entry `index` counted from the newest, no reference; null past
  // the count.
  virtual IFXSkeletonMixer* GetQueueEntry(U32 index) = 0;
  // Null before the parameter is attached.
  virtual BonesManager* GetBonesManager() = 0;
  // History entry `index` counted from the earliest removal still kept.
  virtual IFXSkeletonMixer* GetHistoryEntry(U32 index) = 0;
  // The bone's current pose. IFX_E_NULL_ARGUMENT, IFX_E_BAD_INDEX.
  virtual IFXRESULT GetBoneMatrix(I32 bone, Matrix4x4* out) = 0;
  // Writes the pose (through the current entry while motions are queued).
  // IFX_E_NULL_ARGUMENT, IFX_E_BAD_INDEX.
  virtual IFXRESULT SetBoneMatrix(I32 bone, const Matrix4x4* matrix) = 0;
  // The bone's global matrix combined with the model node's matrix.
  // IFX_E_NULL_ARGUMENT, IFX_E_BAD_INDEX.
  virtual IFXRESULT GetBoneModelMatrix(I32 bone, F32* out) = 0;
  // One step of the queue on the clock; 1 when the current non-looping
  // motion reached its end.
  virtual U32 Update() = 0;
  virtual U32& GetUpdateState() = 0;
  virtual TransformRecord& GetNodeTransform() = 0;
  virtual TransformRecord& GetBaseTransform() = 0;
  // The attached modifier by the parameter's personality; with `borrow` no
  // reference is kept for the caller. Null without a modifier.
  virtual IFXSkeletonModifier* GetSkeletonModifier(bool borrow) = 0;
};

// The same operations under the key-frame identifier.
class IFXKeyFrameModifierParam : public IFXSkeletonModifierParam {
 public:
  static constexpr const IFXIID& kIID = IID_IFXKeyFrameModifierParam;
};
