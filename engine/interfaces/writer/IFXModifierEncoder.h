#pragma once
// Encodes the modifier chain of one model resource into W3D blocks: the
// resource itself and every modifier chained after it, each element into the
// blocks of its kind. The blocks wait in the encoder's own queue until they
// are taken through IFXEncoder::GetNextBlock; the first take encodes the
// whole chain.

#include "IFXEncoder.h"

class IFXModifier;
class KitString;

inline constexpr IFXIID IID_IFXModifierEncoder{"1617e642-542f-11d4-a5ed-006097b5385a"};

class IFXModifierEncoder : public IFXEncoder {
 public:
  static constexpr const IFXIID& kIID = IID_IFXModifierEncoder;

  // Takes the head of the chain and a copy of the name every block begins
  // with; forgets what an earlier call left (blocks, done and encoded state).
  // IFX_E_NULL_ARGUMENT, IFX_E_NO_MEMORY, the queue's creation failure.
  virtual IFXRESULT Initialize(IFXModifier* head, const KitString* name) = 0;
  // Stores min(quality, 1000). IFX_SUCCESS.
  virtual IFXRESULT SetQuality(U32 quality) = 0;
  // 100 until set. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetQuality(U32* quality) = 0;
};
