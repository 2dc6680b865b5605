#pragma once
// A link of a modifier chain working on one shared data source. Only the
// operations the scene graph needs so far are declared here.

#include "IFXMarker.h"

inline constexpr IFXIID IID_IFXModifier{"30a93241-0b87-11d4-8479-00a0c939b104"};

class IFXModifier : public IFXMarker {
 public:
  static constexpr const IFXIID& kIID = IID_IFXModifier;

  // The data source with a reference added; null when there is none.
  virtual IFXBaseInterface* GetDataSource() = 0;
};
