#pragma once
// The lit-texture shader. Its operations are declared with the component.

#include "IFXShader.h"

inline constexpr IFXIID IID_IFXShaderLitTexture{"90656a62-0366-11d4-8905-444553540000"};

class IFXShaderLitTexture : public IFXShader {
 public:
  static constexpr const IFXIID& kIID = IID_IFXShaderLitTexture;
};
