#pragma once
// A light resource. Its operations are declared with the component.

#include "IFXMarker.h"

inline constexpr IFXIID IID_IFXLightResource{"ca165394-b33d-11d3-94b1-00a0c9a0fbae"};

class IFXLightResource : public IFXMarker {
 public:
  static constexpr const IFXIID& kIID = IID_IFXLightResource;
};
