#pragma once
// One entry of a model node's motion queue: the queued motion's name and
// timing, its state in the queue, and the motion mixer (owned) that binds the
// motion's tracks to the bones. Only the skeleton parameter makes them.

#include <memory>

#include "CIFXMarker.h"
#include "IFXComponent.h"
#include "IFXSkeletonMixer.h"
#include "KitString.h"
#include "MotionMixer.h"

class CIFXSkeletonMixer final : public IFXComponent<CIFXSkeletonMixer, CIFXMarker<IFXSkeletonMixer>> {
 public:
  using Answered = IFXInterfaceList<IFXSkeletonMixer, IFXMarker>;

  CIFXSkeletonMixer();
  // IFX_E_NO_MEMORY when the motion mixer could not be made.
  IFXRESULT CreationResult() const { return m_mixer ? IFX_SUCCESS : IFX_E_NO_MEMORY; }

  IFXRESULT MapMotion(I32 motion) override;
  IFXRESULT MapSubtree(I32 motion, I32 bone) override;
  IFXRESULT MapTrack(I32 motion, const KitString& track, I32 bone) override;
  U32& GetStartAtNextUpdate() override { return m_startAtNextUpdate; }
  F32& GetStartTime() override { return m_startTime; }
  F32& GetLocalStart() override { return m_localStart; }
  F32& GetClipEnd() override { return m_clipEnd; }
  U32& GetState() override { return m_state; }
  F32& GetTimeScale() override { return m_timeScale; }
  U32& GetLoop() override { return m_loop; }
  U32& GetSync() override { return m_sync; }
  U32& GetStarted() override { return m_started; }
  U32& GetNeedsResolution() override { return m_needsResolution; }
  U32& GetStartEventPosted() override { return m_startEventPosted; }
  IFXRESULT GetTimeRange(F32* first, F32* last) override;
  IFXRESULT GetBoneMatrix(I32 bone, F32* out) override;
  IFXRESULT SetBoneMatrix(I32 bone, const F32* matrix) override;
  IFXRESULT GetBoneModelMatrix(I32 bone, F32* out) override;
  IFXRESULT GetName(KitString* name) override;
  IFXRESULT SetName(const KitString& name) override;
  void SetOwnerModel(IFXNode* model) override { m_ownerModel = model; }
  void SetOwnerParam(IFXSkeletonModifierParam* param) override { m_ownerParam = param; }
  MotionMixer* GetMotionMixer() override { return m_mixer.get(); }
  IFXRESULT GetSceneGraph(IFXSceneGraph** out) override;

 private:
  IFXNode* m_ownerModel = nullptr;
  IFXSkeletonModifierParam* m_ownerParam = nullptr;  // nothing reads it back
  std::unique_ptr<MotionMixer> m_mixer;
  F32 m_startTime = 0.0f;
  F32 m_localStart = 0.0f;
  F32 m_clipEnd = -0.001f;
  F32 m_timeScale = 1.0f;
  U32 m_loop = 0;
  U32 m_sync = 0;
  U32 m_started = 0;
  U32 m_needsResolution = 0;
  U32 m_startEventPosted = 0;
  U32 m_startAtNextUpdate = 0;
  KitString m_name{"<no motion>"};
  U32 m_state = kMixerStarted;
};
