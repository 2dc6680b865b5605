#pragma once
// The particle shader of a scene. Its operations are those of IFXShader.

#include "IFXShader.h"

inline constexpr IFXIID IID_IFXShaderParticle{"f8a913c2-2929-11d4-94df-00a0c9a0fbae"};

class IFXShaderParticle : public IFXShader {
 public:
  static constexpr const IFXIID& kIID = IID_IFXShaderParticle;
};
