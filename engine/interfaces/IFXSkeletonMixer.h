#pragma once
// One entry of a model node's motion queue: the queued motion's name and its
// timing. Only what the W3D writer reads is declared here; the rest comes
// with the skeleton mixer.

#include "IFXMarker.h"

class KitString;

inline constexpr IFXIID IID_IFXSkeletonMixer{"a1a6f423-2be7-11d4-be4c-00a0c9d6ab25"};

class IFXSkeletonMixer : public IFXMarker {
 public:
  static constexpr const IFXIID& kIID = IID_IFXSkeletonMixer;

  // Seconds on the parameter's clock.
  virtual F32& GetStartTime() = 0;
  // Rate of the motion relative to the clock.
  virtual F32& GetTimeScale() = 0;
  // Non-zero: the motion repeats.
  virtual U32& GetLoop() = 0;
  // Non-zero: the entry starts at the phase of the motion it replaces.
  virtual U32& GetSync() = 0;
  // A copy of the motion's name. IFX_E_NULL_ARGUMENT, IFX_E_NO_MEMORY.
  virtual IFXRESULT GetName(KitString* name) = 0;
};
