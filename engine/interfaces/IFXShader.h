#pragma once
// What every shader answers. Its operations are declared with the shaders.

#include "IFXMarker.h"

inline constexpr IFXIID IID_IFXShader{"c941d4e1-cf85-11d3-94bc-00a0c9a0fbae"};

class IFXShader : public IFXMarker {
 public:
  static constexpr const IFXIID& kIID = IID_IFXShader;
};
