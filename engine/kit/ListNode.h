#pragma once
// A node of the kit's linked list. Its count holds one reference for the list
// while it is linked, one per iterator standing on it and one per removed node
// whose forward link points at it. A node removed while still referenced stays
// alive, marked invalid, and points forward at the node that took its place.

#include "IFXDataTypes.h"

struct ListNode {
  explicit ListNode(void* nodeItem) : item(nodeItem) {}
  ListNode(const ListNode&) = delete;
  ListNode& operator=(const ListNode&) = delete;

  void AddRef() { ++refCount; }
  // At 0 the node is freed and lets go of its forward link (which may free a
  // whole chain of removed nodes, without recursion).
  void Release();

  U32 refCount = 1;
  bool valid = true;
  void* item;
  ListNode* previous = nullptr;  // not counted
  ListNode* next = nullptr;      // not counted
  ListNode* forward = nullptr;   // counted
};
