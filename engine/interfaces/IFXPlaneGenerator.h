#pragma once
// The plane generator, a modifier that builds its own flat mesh. Its own
// operations are declared with the generator.

#include "IFXModifier.h"

inline constexpr IFXIID IID_IFXPlaneGenerator{"ddbbb50a-4420-4d0f-9eaf-d5a58c859e97"};

class IFXPlaneGenerator : public IFXModifier {
 public:
  static constexpr const IFXIID& kIID = IID_IFXPlaneGenerator;
};
