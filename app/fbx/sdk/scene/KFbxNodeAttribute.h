#pragma once
// What a node is: a mesh, camera, light, skeleton bone or plain null. The
// type numbers are part of the interface.

#include "KFbxObject.h"

class KFbxNodeAttribute : public KFbxObject {
 public:
  enum AttributeTypeNumber {
    kNull = 1,
    kSkeleton = 3,
    kMesh = 4,
    kCamera = 7,
    kLight = 9,
  };

  using KFbxObject::KFbxObject;
  virtual int AttributeType() const = 0;
};

// A node that only places its children.
class KFbxNull final : public KFbxNodeAttribute {
 public:
  using KFbxNodeAttribute::KFbxNodeAttribute;
  int AttributeType() const override { return kNull; }
};

// A node that is a bone of a skin's skeleton.
class KFbxSkeleton final : public KFbxNodeAttribute {
 public:
  using KFbxNodeAttribute::KFbxNodeAttribute;
  int AttributeType() const override { return kSkeleton; }
};
