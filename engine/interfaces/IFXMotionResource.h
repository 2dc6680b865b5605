#pragma once
// A motion resource. Only the operations the scene graph needs so far are
// declared here.

#include "IFXMarker.h"

class IFXMotion;

inline constexpr IFXIID IID_IFXMotionResource{"5cc4ff83-1794-11d4-8ed6-009027a6d7b4"};

class IFXMotionResource : public IFXMarker {
 public:
  static constexpr const IFXIID& kIID = IID_IFXMotionResource;

  // The resource's motion (owned by the resource); null before SetSceneGraph.
  virtual IFXMotion* GetMotion() = 0;
};
