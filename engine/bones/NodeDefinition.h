#pragma once
// A node's part of the skeleton definition, shared by every copy of the node:
// whether it is a bone, its reference pose and reference global transform,
// and its name.

#include "KitString.h"
#include "SharedRef.h"
#include "TransformRecord.h"

struct NodeDefinition : SharedCount {
  U8 isBone = 0;
  Vector3 referenceDisplacement;
  Quaternion referenceRotation;
  // The node's global transform in the reference pose (at a bone's base).
  TransformRecord referenceGlobal;
  KitString name{"none"};
};
