#pragma once
// The parameter block a modifier hands to a shader while drawing one of its
// meshes. Its operations are declared with the component.

#include "IFXBaseInterface.h"

inline constexpr IFXIID IID_IFXShaderData{"a56112b2-18cd-11d4-94d6-00a0c9a0fbae"};

class IFXShaderData : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXShaderData;
};
