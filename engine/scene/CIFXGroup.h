#pragma once
// A pure transform node; the scene graph's default node "World" is one.

#include "CIFXNode.h"
#include "IFXComponent.h"

class CIFXGroup final : public IFXComponent<CIFXGroup, CIFXNode<IFXNode>> {
 public:
  using Answered = IFXInterfaceList<IFXNode, IFXMarker>;
};
