#pragma once
// A scene node. Only the operations the scene graph and the node reference
// registry need so far are declared here.

#include "IFXMarker.h"

inline constexpr IFXIID IID_IFXNode{"4517c9f3-b31e-11d3-94b1-00a0c9a0fbae"};

class IFXNode : public IFXMarker {
 public:
  static constexpr const IFXIID& kIID = IID_IFXNode;

  // An object the node points at (its scene graph, a view's root or next
  // view) is being destroyed; the node drops its link and its registry pair.
  virtual IFXRESULT NotifyReferenceDestroyed(IFXBaseInterface* object) = 0;
};
