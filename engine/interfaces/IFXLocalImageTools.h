#pragma once
// The texture codec. Its operations are declared with the component.

#include "IFXBaseInterface.h"

inline constexpr IFXIID IID_IFXLocalImageTools{"f8ed322a-4935-11d4-a13d-00a0c9a0f93b"};

class IFXLocalImageTools : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXLocalImageTools;
};
