#pragma once
// An entry of the mixer palette. Its operations are declared with the
// component.

#include "IFXMarker.h"

inline constexpr IFXIID IID_IFXMixerConstruct{"dcdb21a2-528a-11d4-be4c-00a0c9d6ab25"};

class IFXMixerConstruct : public IFXMarker {
 public:
  static constexpr const IFXIID& kIID = IID_IFXMixerConstruct;
};
