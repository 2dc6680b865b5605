#pragma once
// The skeleton modifier of an animated model, a link of its model resource's
// modifier chain. Only the operation the model data calls is declared here;
// the rest come with the skeleton modifier.

#include "IFXModifier.h"

inline constexpr IFXIID IID_IFXSkeletonModifier{"b37553b2-1c5e-11d4-94dc-00a0c9a0fbae"};

class IFXSkeletonModifier : public IFXModifier {
 public:
  static constexpr const IFXIID& kIID = IID_IFXSkeletonModifier;

  // The radius around the origin that the bones reach, measured with every
  // mesh raised to its full resolution.
  virtual F32 GetFullResolutionValue() = 0;
};
