#pragma once
// The skeleton parameter: the per-model-node half of an animated model. It
// sits on a model node's modifier-parameter chain, drives the skeleton
// modifier it is attached to, and holds the node's motion queue with its
// history, its own bones manager (a copy of the modifier's), the transforms
// the update keeps between calls, and the node's animation options. It
// answers IFXSkeletonModifierParam or IFXKeyFrameModifierParam, fixed by the
// first query. A queued name that begins "pragma " runs a bones command.

#include <memory>
#include <string>

#include "BonesManager.h"
#include "CIFXModifierParam.h"
#include "IFXComponent.h"
#include "IFXSimulationTaskManager.h"
#include "IFXSkeletonModifier.h"
#include "IFXSkeletonModifierParam.h"
#include "MotionQueue.h"
#include "SkeletonTask.h"
#include "TransformRecord.h"

class CIFXSkeletonModifierParam final
    : public IFXComponent<CIFXSkeletonModifierParam, CIFXModifierParam<IFXKeyFrameModifierParam>> {
 public:
  using Answered = IFXInterfaceList<IFXModifierParam, IFXMarker>;
  static constexpr U8 kUndecided = 0xFF;
  static constexpr U8 kSkeletonMode = 0;
  static constexpr U8 kKeyFrameMode = 1;
  // Motion events.
  static constexpr U32 kMotionStarted = 0x80000001u;
  static constexpr U32 kMotionEnded = 0x80000002u;

  CIFXSkeletonModifierParam() = default;
  ~CIFXSkeletonModifierParam() override;
  void* QueryOther(const IFXIID& iid);

  // IFXMarker
  IFXRESULT SetSceneGraph(IFXSceneGraph* sceneGraph) override;
  // IFXModifierParam
  IFXRESULT SetAttachedObject(IFXBaseInterface* object) override;
  // IFXSkeletonModifierParam
  void Pause() override { m_playing = 0; }
  void Play() override { m_playing = 1; }
  IFXRESULT QueueMotion(const KitString& name, const F32* start, const F32* clipStart, const F32* clipEnd,
                        const F32* timeScale, const U32* loop, const U32* sync, U32 defer, U32 atOldestEnd) override;
  IFXRESULT QueueMotionBlended(const KitString& name, const F32* start, const F32* clipStart, const F32* clipEnd,
                               const F32* timeScale, const U32* loop, const U32* sync, U32 defer) override;
  IFXRESULT RemoveMotion(U32 fromOldest) override;
  IFXRESULT RemoveOldestMotion() override { return RemoveMotion(1); }
  IFXRESULT GetMotionStartTime(U32 index, F32* out) override;
  IFXRESULT SetMotionStartTime(U32 index, F32 start) override;
  U32& GetDiscardDisplacement() override { return m_discardDisplacement; }
  F32& GetPlayRate() override { return m_playRate; }
  U32& GetSetting35Flag() override { return m_setting35; }
  F32& GetBlendTime() override { return m_blendTime; }
  F32& GetSetting9Value() override { return m_setting9; }
  U32& GetPlaying() override { return m_playing; }
  U32& GetOptionBits() override { return m_optionBits; }
  U32& GetOptionMask() override { return m_optionMask; }
  Vector3& GetDisplacementOffset() override { return m_displacementOffset; }
  U32 GetMotionCount() override { return m_queue.Count(); }
  U32 GetHistoryCount() override { return m_history.Count(); }
  bool IsKeyFrameMode() override { return m_mode == kKeyFrameMode; }
  IFXSkeletonMixer* GetMotionEntryRef(U32 index) override;
  IFXSkeletonMixer* GetMotionEntry(U32 index) override;
  IFXSkeletonMixer* GetQueueEntry(U32 index) override { return m_queue.Entry(index); }
  BonesManager* GetBonesManager() override { return m_manager.get(); }
  IFXSkeletonMixer* GetHistoryEntry(U32 index) override { return m_history.Entry(index); }
  IFXRESULT GetBoneMatrix(I32 bone, Matrix4x4* out) override;
  IFXRESULT SetBoneMatrix(I32 bone, const Matrix4x4* matrix) override;
  IFXRESULT GetBoneModelMatrix(I32 bone, F32* out) override;
  U32 Update() override;
  U32& GetUpdateState() override { return m_updateState; }
  TransformRecord& GetNodeTransform() override { return m_nodeTransform; }
  TransformRecord& GetBaseTransform() override { return m_baseTransform; }
  IFXSkeletonModifier* GetSkeletonModifier(bool borrow) override;

 private:
  // Registration with the scheduler.
  void Unregister();
  // The modifier's clock in seconds (0 without modifier or manager).
  F32 Clock();
  BoneNode* Bone(I32 index);

  // Bones commands (BonesCommandParser.cpp): true when the name is one.
  bool BonesCommandParser(const KitString& name);
  // The model node's palette name in quotes, for lines ("a model" when the
  // node palette does not hold it).
  std::string ModelName();
  // Tells that the "enhance" command's weighting failed.
  void TellWeightingGivenUp(IFXSkeletonModifier& modifier, const AutoWeightRecord& record, IFXRESULT result);

  // Queue steps (SkeletonParamQueue.cpp).
  void NormaliseEntryTimes(IFXSkeletonMixer& entry);
  void StartEntry(IFXSkeletonMixer& entry, F32 timeBase, F32 phase);
  // Normalises and starts the current entry with the phase's fraction.
  void StartCurrent();
  IFXRESULT ApplyOptions(IFXSkeletonMixer* entry);

  // The update (SkeletonParamUpdate.cpp).
  IFXRESULT PoseHandOver(bool blend);
  void CarryDisplacement(U32 entry, F32 t1, F32 t2);
  void PostEvent(U32 code, IFXSkeletonMixer& entry, F32 localTime);
  void AdvanceEntries(F32 now, F32 elapsed, bool playing);
  U32 StepEntry(U32 index, F32 now, bool playing);

  U8 m_mode = kUndecided;
  IFXPtr<SkeletonTask> m_task;
  IFXPtr<IFXSimulationTaskManager> m_taskManager;
  U32 m_taskHandle = 0;
  std::unique_ptr<BonesManager> m_manager;
  bool m_managerMade = false;
  U32 m_updateState = kParamNotInitialised;
  MotionQueue m_queue;
  MotionQueue m_history;
  TransformRecord m_nodeTransform;
  TransformRecord m_baseTransform;
  F32 m_phase = 0.0f;
  F32 m_timeBase = 0.0f;
  F32 m_playRate = 1.0f;
  U32 m_setting35 = 1;
  F32 m_blendTime = 0.5f;
  F32 m_setting9 = 0.0f;
  U32 m_discardDisplacement = 0;
  U32 m_playing = 1;
  U32 m_optionBits = 0;
  U32 m_optionMask = 0;
  Vector3 m_displacementOffset;
  U32 m_toggle = 0;
  U32 m_hold[2] = {0, 0};
};
