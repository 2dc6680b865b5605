#pragma once
// What a reader tells the scene builder about one node: its name, its
// parent's name and its local transform.

#include <string>

#include "Matrix4x4.h"

struct NodeDesc {
  // The node's name in the node palette.
  std::string name;
  // The parent's name; exactly "<NULL>" (case counts) names the scene root,
  // the node palette's "World".
  std::string parentName;
  // The transform relative to the parent; the identity at first.
  Matrix4x4 matrix;
};
