#pragma once
// Tells a caller that an object is a texture resource (a texture object or
// its image); it has no operations of its own.

#include "IFXBaseInterface.h"

inline constexpr IFXIID IID_IFXTextureResource{"dec1b7a6-3dc7-11d3-81f4-0004ac2edbcd"};

class IFXTextureResource : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXTextureResource;
};
