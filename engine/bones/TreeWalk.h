#pragma once
// Depth-first walk of a node and its subtree, children in list order, on an
// explicit stack so that a skeleton of any depth fits: `enter` runs before a
// node's children, `leave` after them. `leave` may destroy the node it is
// given; the tree must not change otherwise while the walk runs.

#include <vector>

#include "BoneNode.h"

template <class Enter, class Leave>
void WalkTree(CoreNode& root, Enter enter, Leave leave) {
  struct Frame {
    CoreNode* node;
    BoneList::Node* next;
  };
  std::vector<Frame> frames;
  enter(root);
  frames.push_back({&root, root.Children().Head()});
  while (!frames.empty()) {
    Frame& top = frames.back();
    if (top.next == nullptr) {
      CoreNode* done = top.node;
      frames.pop_back();
      leave(*done);
      continue;
    }
    BoneNode* child = top.next->item;
    top.next = top.next->next;
    enter(*child);
    frames.push_back({child, child->Children().Head()});
  }
}

// The bones of the subtree below `root` (root excluded) in pre-order.
inline std::vector<BoneNode*> BonesInPreOrder(CoreNode& root) {
  std::vector<BoneNode*> bones;
  WalkTree(
      root, [&](CoreNode& node) { if (&node != &root) bones.push_back(static_cast<BoneNode*>(&node)); },
      [](CoreNode&) {});
  return bones;
}

// The same in post-order.
inline std::vector<BoneNode*> BonesInPostOrder(CoreNode& root) {
  std::vector<BoneNode*> bones;
  WalkTree(
      root, [](CoreNode&) {},
      [&](CoreNode& node) { if (&node != &root) bones.push_back(static_cast<BoneNode*>(&node)); });
  return bones;
}
