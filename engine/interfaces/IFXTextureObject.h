#pragma once
// A texture of the texture palette. Its operations are declared with the
// component; the scene graph reaches it through IFXMarker and
// IFXParameterTable.

#include "IFXBaseInterface.h"

inline constexpr IFXIID IID_IFXTextureObject{"dec1b7aa-3dc7-11d3-81f4-0004ac2edbcd"};

class IFXTextureObject : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXTextureObject;
};
