#pragma once
// The motion resource component: the entry of the motion palette, owning
// the motion (named key tracks) that SetSceneGraph makes.

#include <memory>

#include "CIFXMarker.h"
#include "IFXComponent.h"
#include "IFXMotion.h"
#include "IFXMotionResource.h"

class CIFXMotionResource final : public IFXComponent<CIFXMotionResource, CIFXMarker<IFXMotionResource>> {
 public:
  using Answered = IFXInterfaceList<IFXMotionResource, IFXMarker>;

  // IFXMarker: a new, empty motion.
  IFXRESULT SetSceneGraph(IFXSceneGraph* sceneGraph) override;

  // IFXMotionResource
  IFXRESULT GetTrackCount(U32* count) override;
  IFXRESULT FindTrack(const KitString* name, U32* index) override;
  IFXRESULT AddTrack(const KitString* name, U32* index) override;
  IFXRESULT GetTrackName(U32 track, KitString* name) override;
  IFXRESULT ClearTrack(U32 track) override;
  IFXRESULT FilterKeyFrames(F32 minimumGap, F32 positionTolerance, F32 rotationTolerance) override;
  IFXRESULT InsertKeyFrames(U32 track, U32 count, const MotionKeyFrame* keys) override;
  IFXRESULT GetKeyFrameCount(U32 track, U32* count) override;
  IFXRESULT GetKeyFrames(U32 track, U32 first, U32 count, MotionKeyFrame* keys) override;
  IFXRESULT GetInterpolatedKeyFrame(U32 track, F32 time, MotionKeyFrame* key) override;
  IFXRESULT GetDuration(U32 unused, F32* duration) override;
  IFXRESULT GetFirstTrackDuration(F32* duration) override;
  IFXRESULT GetSceneGraphPointer(IFXSceneGraph** sceneGraph) override;
  IFXMotion* GetMotion() override { return m_motion.get(); }
  IFXRESULT AppendKeyFrames(U32 track, U32 count, const MotionKeyFrame* keys) override;

 private:
  // The track at `index` into *out. IFX_E_NOT_SET_UP without a motion,
  // IFX_E_BAD_INDEX past the track count.
  IFXRESULT Track(U32 index, KeyTrack** out) const;
  // The keys in order, each appended or inserted at its time.
  IFXRESULT PutKeyFrames(U32 track, U32 count, const MotionKeyFrame* keys, bool append);

  std::unique_ptr<IFXMotion> m_motion;
};
