#pragma once
// One entry of a model node's motion queue: the queued motion's name, its
// timing (start time, local start, clip end, time scale, loop, sync), its
// state in the queue, and the motion mixer that binds the motion's tracks to
// the bones.

#include "IFXMarker.h"

class IFXNode;
class IFXSkeletonModifierParam;
class KitString;
class MotionMixer;

inline constexpr IFXIID IID_IFXSkeletonMixer{"a1a6f423-2be7-11d4-be4c-00a0c9d6ab25"};

// Entry states.
enum SkeletonMixerState : U32 {
  kMixerIdle = 0,
  kMixerStarted = 1,     // started; its motion-started event not yet posted
  kMixerSuperseded = 2,  // superseded or removed
};

class IFXSkeletonMixer : public IFXMarker {
 public:
  static constexpr const IFXIID& kIID = IID_IFXSkeletonMixer;

  // The motion mixer's binding operations and their codes.
  virtual IFXRESULT MapMotion(I32 motion) = 0;
  virtual IFXRESULT MapSubtree(I32 motion, I32 bone) = 0;
  virtual IFXRESULT MapTrack(I32 motion, const KitString& track, I32 bone) = 0;

  // Non-zero: no start time was given; the entry starts when it becomes
  // current.
  virtual U32& GetStartAtNextUpdate() = 0;
  // Seconds on the parameter's clock.
  virtual F32& GetStartTime() = 0;
  // Motion time at which playing begins.
  virtual F32& GetLocalStart() = 0;
  // Motion time at which playing ends; negative: the motion's last key.
  virtual F32& GetClipEnd() = 0;
  virtual U32& GetState() = 0;
  // Rate of the motion relative to the clock.
  virtual F32& GetTimeScale() = 0;
  // Non-zero: the motion repeats.
  virtual U32& GetLoop() = 0;
  // Non-zero: the entry starts at the phase of the motion it replaces.
  virtual U32& GetSync() = 0;
  // Non-zero: the motion mixer's time offset has been set.
  virtual U32& GetStarted() = 0;
  // Non-zero: the motion is to be resolved by name before use.
  virtual U32& GetNeedsResolution() = 0;
  // Non-zero: a motion-started event went out and a motion-ended one is due.
  virtual U32& GetStartEventPosted() = 0;
  // The motion's span. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetTimeRange(F32* first, F32* last) = 0;
  // The bone's pose as 16 floats (rotation and displacement).
  // IFX_E_NULL_ARGUMENT; the motion mixer's failure.
  virtual IFXRESULT GetBoneMatrix(I32 bone, F32* out) = 0;
  // Writes the matrix's rotation and translation into the bone's pose.
  virtual IFXRESULT SetBoneMatrix(I32 bone, const F32* matrix) = 0;
  // The owner model's matrix times the bone's global matrix.
  // IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP (no owner model).
  virtual IFXRESULT GetBoneModelMatrix(I32 bone, F32* out) = 0;
  // A copy of the motion's name. IFX_E_NULL_ARGUMENT, IFX_E_NO_MEMORY.
  virtual IFXRESULT GetName(KitString* name) = 0;
  // IFX_E_NO_MEMORY.
  virtual IFXRESULT SetName(const KitString& name) = 0;
  virtual void SetOwnerModel(IFXNode* model) = 0;
  virtual void SetOwnerParam(IFXSkeletonModifierParam* param) = 0;
  virtual MotionMixer* GetMotionMixer() = 0;
  // The scene-graph link, no reference. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetSceneGraph(IFXSceneGraph** out) = 0;
};
