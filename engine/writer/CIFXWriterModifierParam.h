#pragma once
// Writes the modifier parameters on a model node's parameter chain, each
// under the node's name: the animation parameter (skeleton or key-frame
// form) with its motion queue, and the progressive-mesh and physics
// parameters. The node writer makes one for every model node and moves its
// blocks right behind the node's own block.

#include "CIFXQueuedWriter.h"
#include "IFXComponent.h"

class IFXMRMGeneratorParam;
class IFXPhysicsModifierParam;
class IFXSkeletonModifierParam;

class CIFXWriterModifierParam final : public IFXComponent<CIFXWriterModifierParam, CIFXQueuedWriter> {
 public:
  using Answered = IFXInterfaceList<IFXWriter>;
  static constexpr U32 kMRMGeneratorParamBlockType = 0xFFFFFF94;
  static constexpr U32 kPhysicsModifierParamBlockType = 0xFFFFFF95;
  static constexpr U32 kSkeletonModifierParamBlockType = 0xFFFFFF96;

  // Flags of the animation parameter's block and of each motion record.
  static constexpr U32 kPlaying = 0x01;
  static constexpr U32 kDiscardDisplacement = 0x02;
  static constexpr U32 kKeyFrameMode = 0x04;
  static constexpr U32 kSetting35 = 0x08;
  static constexpr U32 kMotionLoops = 0x01;
  static constexpr U32 kMotionSyncs = 0x02;

  // Initialize given null lets go of what it kept; called again it starts
  // over with a new queue.
  CIFXWriterModifierParam() { SetRules(kRestartingSetUp, kEntryNotSupported); }

  // Writes the first kind the parameter answers: progressive-mesh, key-frame,
  // skeleton or physics parameter. IFX_E_NOT_SUPPORTED for null arguments,
  // an uninitialised writer or a parameter of none of these kinds;
  // IFX_E_NOT_SET_UP for a motion queue entry that is missing; a getter's or
  // the stream's failure (nothing queued).
  IFXRESULT AddEntry(IFXBaseInterface* resource, const KitString* name) override;

 private:
  IFXRESULT WriteMRMGenerator(IFXMRMGeneratorParam& param, const KitString& name);
  IFXRESULT WriteSkeleton(IFXSkeletonModifierParam& param, const KitString& name);
  IFXRESULT WritePhysics(IFXPhysicsModifierParam& param, const KitString& name);
};
