#pragma once
// The animation parameter on a model node's modifier-parameter chain: the
// node's motion queue and its animation options. One object answers either
// IFXSkeletonModifierParam (bones animated by motions) or
// IFXKeyFrameModifierParam (the whole node animated as one bone), whichever
// is asked for first. Only what the W3D writer reads is declared here; the
// rest comes with the skeleton modifier parameter.

#include "IFXModifierParam.h"

class IFXSkeletonMixer;

inline constexpr IFXIID IID_IFXSkeletonModifierParam{"9e241df3-1faf-11d4-94dc-00a0c9a0fbae"};
inline constexpr IFXIID IID_IFXKeyFrameModifierParam{"9e241df5-1faf-11d4-94dc-00a0c9a0fbae"};

class IFXSkeletonModifierParam : public IFXModifierParam {
 public:
  static constexpr const IFXIID& kIID = IID_IFXSkeletonModifierParam;

  // Non-zero: the update does not move the node by the motion's root
  // displacement.
  virtual U32& GetDiscardDisplacement() = 0;
  virtual F32& GetPlayRate() = 0;
  virtual U32& GetSetting35Flag() = 0;
  // Seconds of cross-fade into a newly current motion.
  virtual F32& GetBlendTime() = 0;
  // 0 while paused.
  virtual U32& GetPlaying() = 0;
  virtual U32& GetOptionBits() = 0;
  virtual U32& GetOptionMask() = 0;
  // Entries in the motion queue.
  virtual U32 GetMotionCount() = 0;
  // True when the object answers as IFXKeyFrameModifierParam.
  virtual bool IsKeyFrameMode() = 0;
  // Queue entry `index` counted from the newest, no reference; null past
  // the count.
  virtual IFXSkeletonMixer* GetQueueEntry(U32 index) = 0;
};

// The same operations under the key-frame identifier.
class IFXKeyFrameModifierParam : public IFXSkeletonModifierParam {
 public:
  static constexpr const IFXIID& kIID = IID_IFXKeyFrameModifierParam;
};
