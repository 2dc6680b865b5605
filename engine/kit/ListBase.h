#pragma once
// The kit's doubly linked list of item pointers, untyped. Nodes are counted
// (see ListNode) so that iterators survive the removal of their node. The
// typed List<T> on top adds ownership of the items.

#include "ListIterator.h"

class ListBase {
 public:
  ListBase() = default;
  ListBase(const ListBase&) = delete;
  ListBase& operator=(const ListBase&) = delete;
  // Unlinks every node; the items are not touched.
  ~ListBase();

  // Links a new node holding `item` before (or after) the position's node;
  // with no node at the position, at the tail when the position is after the
  // last node, else at the head. A null position counts as before the first
  // node. Returns the new node's item slot, or null when the node cannot be
  // allocated (nothing changes).
  void** InsertNode(bool before, ListIterator* position, void* item);
  // Links the item at the tail; null as InsertNode.
  void** Append(void* item);
  // Unlinks the node. False for null or for a node no longer linked.
  bool RemoveNode(ListNode* node);
  void RemoveAll();
  // Unlinks the first node holding `item`. False when there is none.
  bool Remove(void* item);
  // The item `index` steps from the head; null past the end.
  void* GetAt(U32 index) const;

  // Positioning and stepping; each returns the item it names or null.
  void* SeekFirst(ListIterator& iterator) const;
  void* SeekLast(ListIterator& iterator) const;
  // Returns the current item and moves to the next node (after the last node
  // when there is none). Without a node: after the last node stays; before
  // the first moves onto the head; both return null.
  void* StepForward(ListIterator& iterator) const;
  // Returns the current item and moves to the previous node (before the first
  // when there is none). Without a node: after the last moves onto the tail;
  // returns null.
  void* StepBackward(ListIterator& iterator) const;

  I32 GetCount() const { return m_count; }
  ListNode* Head() const { return m_head; }
  ListNode* Tail() const { return m_tail; }

 private:
  void LinkBefore(ListNode* node, ListNode* next);
  void LinkAfter(ListNode* node, ListNode* previous);

  ListNode* m_head = nullptr;
  ListNode* m_tail = nullptr;
  I32 m_count = 0;
};
