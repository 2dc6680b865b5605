/*
 * Gives test fakes four base classes: for the skeleton modifier, the skeleton, the mixer and the
 * modifier parameter. The modifier and skeleton stubs add no state of their own, while the mixer
 * and parameter stubs back their reference getters with public members, so test and tested code
 * see the same value. No operation here writes to an out parameter, so a caller must check the
 * result before using one. The stubs never call each other; a queue, a bone table or a link
 * between them exists only when a fake supplies it.
 */
#pragma once
// Stubs of the skeleton interfaces: every operation answers
// IFX_E_NOT_SUPPORTED (or 0, null, or a field of the stub's own), for fakes
// that override only what their test needs:
//
//   class FakeSkeleton final
//       : public IFXComponent<FakeSkeleton, fakes::SkeletonModifierStub, fakes::SkeletonStub> {...};

#include "CIFXMarker.h"
#include "CIFXModifier.h"
#include "CIFXModifierParam.h"
#include "IFXSkeleton.h"
#include "IFXSkeletonMixer.h"
#include "IFXSkeletonModifier.h"
#include "IFXSkeletonModifierParam.h"
#include "TransformRecord.h"
#include "Vector3.h"

namespace fakes {

// The modifier part; the chain operations are the modifier base's.
class SkeletonModifierStub : public CIFXModifier<IFXSkeletonModifier> {
 public:
  IFXRESULT AutoWeight(const AutoWeightRecord&) override { return IFX_E_NOT_SUPPORTED; }
  // Agrees with FindBone, which finds nothing: a loop over the bones runs zero times. A fake with
  // bones should override both.
  U32 GetBoneCount() override { return 0; }
  // The index is left as the caller set it, so one that started at -1 is still -1 afterwards.
  IFXRESULT FindBone(const KitString&, I32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT ResolveMotion(const KitString&, IFXSkeletonMixer*) override { return IFX_E_NOT_SUPPORTED; }
  F32 GetFullResolutionValue() override { return 0.0f; }
  // The flag is ignored and nothing is counted. A fake that tracks its parameters has to override
  // GetParamCount as well, or the two answers drift apart.
  U32 AdjustParamCount(bool) override { return 0; }
  U32 GetParamCount() override { return 0; }
  F32 GetCurrentTime(BonesManager*) override { return 0.0f; }
  BonesManager* GetBonesManager() override { return nullptr; }
  bool IsKeyFrameMode() override { return false; }
  IFXRESULT DeformMeshes(IFXMeshGroup*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetTimedTaskManager(IFXMessageTaskManager**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT UpdateFromTask(IFXNode*, IFXSkeletonModifierParam*) override { return IFX_E_NOT_SUPPORTED; }
  using CIFXModifier<IFXSkeletonModifier>::Update;
  // The using declaration above keeps the base's Update overloads visible; without it this
  // override would hide them from calls made through the stub's type.
  IFXRESULT Update(bool, IFXNode*, IFXSkeletonModifierParam*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT ReplaceVertexWeights(U32, U32, U32, const U32*, const F32*) override { return IFX_E_NOT_SUPPORTED; }
};

// The bones and weights.
class SkeletonStub : public IFXSkeleton {
 public:
  // Nothing is stored, so a set followed by a get does not round-trip; a fake that needs this
  // overrides both and brings its own storage.
  IFXRESULT SetBoneInfo(U32, const AuthorBone*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetBoneInfo(U32, AuthorBone*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetTotalBoneWeightCount(U32, U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetTotalBoneWeightCount(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetVertexWeights(U32, U32, U32, const U32*, const F32*) override { return IFX_E_NOT_SUPPORTED; }
  // Fails without writing the count, so a caller that sizes its arrays from it must stop here
  // rather than go on to GetVertexWeights.
  IFXRESULT GetVertexWeightCount(U32, U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetVertexWeights(U32, U32, U32, U32*, F32*) override { return IFX_E_NOT_SUPPORTED; }
};

// A queue entry whose timing fields are plain members.
class SkeletonMixerStub : public CIFXMarker<IFXSkeletonMixer> {
 public:
  IFXRESULT MapMotion(I32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT MapSubtree(I32, I32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT MapTrack(I32, const KitString&, I32) override { return IFX_E_NOT_SUPPORTED; }
  // This and the other reference getters expose the member itself: after GetStartTime() = 2.0f,
  // startTime reads 2.0f. The reference is valid only while the stub lives.
  U32& GetStartAtNextUpdate() override { return startAtNextUpdate; }
  F32& GetStartTime() override { return startTime; }
  F32& GetLocalStart() override { return localStart; }
  F32& GetClipEnd() override { return clipEnd; }
  U32& GetState() override { return state; }
  F32& GetTimeScale() override { return timeScale; }
  U32& GetLoop() override { return loop; }
  U32& GetSync() override { return sync; }
  U32& GetStarted() override { return started; }
  U32& GetNeedsResolution() override { return needsResolution; }
  U32& GetStartEventPosted() override { return startEventPosted; }
  // Not derived from localStart and clipEnd; setting those members does not make this succeed.
  IFXRESULT GetTimeRange(F32*, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetBoneMatrix(I32, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetBoneMatrix(I32, const F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetBoneModelMatrix(I32, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetName(KitString*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetName(const KitString&) override { return IFX_E_NOT_SUPPORTED; }
  // The owner is dropped, not stored, so the stub keeps no pointer to the model or, below, to the
  // parameter.
  void SetOwnerModel(IFXNode*) override {}
  void SetOwnerParam(IFXSkeletonModifierParam*) override {}
  MotionMixer* GetMotionMixer() override { return nullptr; }
  IFXRESULT GetSceneGraph(IFXSceneGraph**) override { return IFX_E_NOT_SUPPORTED; }

  U32 startAtNextUpdate = 0;
  F32 startTime = 0.0f;
  F32 localStart = 0.0f;
  // Starts below localStart: clipEnd - localStart is -0.001, not zero. A test that needs a clip of
  // some length must set it.
  F32 clipEnd = -0.001f;
  U32 state = 1;
  F32 timeScale = 1.0f;
  U32 loop = 0;
  U32 sync = 0;
  U32 started = 0;
  U32 needsResolution = 0;
  U32 startEventPosted = 0;
};

// A parameter whose options are plain members; the chain operations are the
// parameter base's.
class SkeletonModifierParamStub : public CIFXModifierParam<IFXKeyFrameModifierParam> {
 public:
  // Neither Pause nor Play touches the playing member: after Pause(), GetPlaying() still gives 1
  // until the test changes it.
  void Pause() override {}
  void Play() override {}
  // Refuses the motion and creates no entry, which keeps GetMotionCount at 0 and the entry getters
  // null. A fake that accepts motions must override those together.
  IFXRESULT QueueMotion(const KitString&, const F32*, const F32*, const F32*, const F32*, const U32*, const U32*, U32,
                        U32) override {
    return IFX_E_NOT_SUPPORTED;
  }
  IFXRESULT QueueMotionBlended(const KitString&, const F32*, const F32*, const F32*, const F32*, const U32*,
                               const U32*, U32) override {
    return IFX_E_NOT_SUPPORTED;
  }
  IFXRESULT RemoveMotion(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT RemoveOldestMotion() override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetMotionStartTime(U32, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetMotionStartTime(U32, F32) override { return IFX_E_NOT_SUPPORTED; }
  U32& GetDiscardDisplacement() override { return discardDisplacement; }
  F32& GetPlayRate() override { return playRate; }
  U32& GetSetting35Flag() override { return setting35; }
  F32& GetBlendTime() override { return blendTime; }
  F32& GetSetting9Value() override { return setting9; }
  U32& GetPlaying() override { return playing; }
  U32& GetOptionBits() override { return optionBits; }
  U32& GetOptionMask() override { return optionMask; }
  Vector3& GetDisplacementOffset() override { return displacementOffset; }
  U32 GetMotionCount() override { return 0; }
  U32 GetHistoryCount() override { return 0; }
  // False even though the interface is the key frame one, so code that branches on this takes the
  // other path by default.
  bool IsKeyFrameMode() override { return false; }
  IFXSkeletonMixer* GetMotionEntryRef(U32) override { return nullptr; }
  IFXSkeletonMixer* GetMotionEntry(U32) override { return nullptr; }
  IFXSkeletonMixer* GetQueueEntry(U32) override { return nullptr; }
  BonesManager* GetBonesManager() override { return nullptr; }
  IFXSkeletonMixer* GetHistoryEntry(U32) override { return nullptr; }
  IFXRESULT GetBoneMatrix(I32, Matrix4x4*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetBoneMatrix(I32, const Matrix4x4*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetBoneModelMatrix(I32, F32*) override { return IFX_E_NOT_SUPPORTED; }
  // Independent of updateState: the call neither reads nor changes it, so a test can preset that
  // member and find it intact.
  U32 Update() override { return 0; }
  U32& GetUpdateState() override { return updateState; }
  TransformRecord& GetNodeTransform() override { return nodeTransform; }
  TransformRecord& GetBaseTransform() override { return baseTransform; }
  // Null for either flag value, so there is no way back from the parameter to a modifier unless
  // the fake overrides this.
  IFXSkeletonModifier* GetSkeletonModifier(bool) override { return nullptr; }

  U32 discardDisplacement = 0;
  F32 playRate = 1.0f;
  U32 setting35 = 1;
  F32 blendTime = 0.5f;
  F32 setting9 = 0.0f;
  U32 playing = 1;
  U32 optionBits = 0;
  U32 optionMask = 0;
  // Has no initializer here, as with the two transforms below; the starting value is whatever the
  // type's default construction gives.
  Vector3 displacementOffset;
  U32 updateState = 0;
  TransformRecord nodeTransform;
  TransformRecord baseTransform;
};

}  // namespace fakes
