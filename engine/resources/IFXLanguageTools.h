#pragma once
// The language tools. Their operations are declared with the component.

#include "IFXBaseInterface.h"

inline constexpr IFXIID IID_IFXLanguageTools{"30455731-3e3d-4435-9d18-33132c3b827f"};

class IFXLanguageTools : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXLanguageTools;
};
