#pragma once
// A position in a kit list: on a node, before the first node (no node, at-end
// clear) or after the last one (no node, at-end set). The iterator holds a
// reference on its node, so the position survives the node's removal; every
// step first moves off removed nodes along their forward links.

#include "ListNode.h"

class ListIterator {
 public:
  ListIterator() = default;
  ListIterator(const ListIterator& other);
  ListIterator& operator=(const ListIterator& other);
  ~ListIterator();

  // Releases the current node and stands on `node` (null allowed).
  void SetNode(ListNode* node);
  // When the node was removed: follows forward links to the first node still
  // in the list, or to none (before the first node); at-end is cleared.
  void SkipRemoved();
  // The item of the current node (after skipping removed ones), or null.
  void* Current();
  template <class T>
  T* CurrentAs() {
    return static_cast<T*>(Current());
  }

  ListNode* Node() const { return m_node; }
  bool AtEnd() const { return m_atEnd; }
  void SetAtEnd(bool atEnd) { m_atEnd = atEnd; }

 private:
  ListNode* m_node = nullptr;
  bool m_atEnd = false;
};
