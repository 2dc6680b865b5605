/*
 * Keeps a doubly linked chain whose nodes may outlive their unlinking. New nodes are joined by
 * LinkBefore or LinkAfter, and every removal ends in RemoveNode, which leaves a forward link for
 * whoever still refers to the node. Insertion and stepping first bring the iterator off removed
 * nodes, then use its node and at-end flag.
 */
#include "ListBase.h"

#include <new>

ListBase::~ListBase() { RemoveAll(); }

void** ListBase::InsertNode(bool before, ListIterator* position, void* item) {
  ListNode* at = nullptr;
  bool atEnd = false;
  if (position != nullptr) {
    // A removed node has null neighbours, so linking beside it would overwrite the head or tail;
    // the position moves to a live node first.
    position->SkipRemoved();
    at = position->Node();
    atEnd = position->AtEnd();
  }
  ListNode* node = new (std::nothrow) ListNode(item);
  if (node == nullptr) return nullptr;
  if (at == nullptr) {
    if (atEnd) {
      LinkAfter(node, m_tail);
    } else {
      LinkBefore(node, m_head);
    }
  } else if (before) {
    LinkBefore(node, at);
  } else {
    LinkAfter(node, at);
  }
  ++m_count;
  return &node->item;
}

void** ListBase::Append(void* item) {
  ListIterator tail;
  tail.SetNode(m_tail);
  tail.SetAtEnd(true);
  return InsertNode(false, &tail, item);
}

// `next` null: at the tail (the list may be empty).
void ListBase::LinkBefore(ListNode* node, ListNode* next) {
  // In an empty list the tail is null too, and LinkAfter then links at the head.
  if (next == nullptr) {
    LinkAfter(node, m_tail);
    return;
  }
  node->next = next;
  node->previous = next->previous;
  if (next->previous != nullptr) {
    next->previous->next = node;
  } else {
    m_head = node;
  }
  next->previous = node;
}

// `previous` null: at the head (the list may be empty).
void ListBase::LinkAfter(ListNode* node, ListNode* previous) {
  if (previous == nullptr) {
    node->next = m_head;
    if (m_head != nullptr) m_head->previous = node;
    m_head = node;
    if (m_tail == nullptr) m_tail = node;
    return;
  }
  node->previous = previous;
  node->next = previous->next;
  if (previous->next != nullptr) {
    previous->next->previous = node;
  } else {
    m_tail = node;
  }
  previous->next = node;
}

bool ListBase::RemoveNode(ListNode* node) {
  if (node == nullptr || !node->valid) return false;
  ListNode* previous = node->previous;
  ListNode* next = node->next;
  if (previous != nullptr) {
    previous->next = next;
  } else {
    m_head = next;
  }
  if (next != nullptr) {
    next->previous = previous;
  } else {
    m_tail = previous;
  }
  --m_count;
  // The list itself holds one reference, so a higher count means an iterator or an earlier removed
  // node still needs this one. Removing B from A, B, C points B at C; removing C then points C at
  // A, so an iterator on B reaches A.
  if (node->refCount > 1) {
    node->forward = next != nullptr ? next : previous;
    if (node->forward != nullptr) node->forward->AddRef();
  }
  node->valid = false;
  node->previous = nullptr;
  node->next = nullptr;
  // Drops the list's reference, which may delete the node, so it must come last.
  node->Release();
  return true;
}

void ListBase::RemoveAll() {
  while (m_head != nullptr) RemoveNode(m_head);
}

bool ListBase::Remove(void* item) {
  for (ListNode* node = m_head; node != nullptr; node = node->next) {
    if (node->item == item) return RemoveNode(node);
  }
  return false;
}

void* ListBase::GetAt(U32 index) const {
  ListNode* node = m_head;
  for (U32 i = 0; node != nullptr && i < index; ++i) node = node->next;
  return node != nullptr ? node->item : nullptr;
}

void* ListBase::SeekFirst(ListIterator& iterator) const {
  iterator.SetNode(m_head);
  iterator.SetAtEnd(false);
  return iterator.Current();
}

void* ListBase::SeekLast(ListIterator& iterator) const {
  iterator.SetNode(m_tail);
  iterator.SetAtEnd(true);
  return iterator.Current();
}

void* ListBase::StepForward(ListIterator& iterator) const {
  iterator.SkipRemoved();
  ListNode* node = iterator.Node();
  if (node == nullptr) {
    // This call only moves onto the head; the head's item is returned by the next one.
    if (!iterator.AtEnd()) iterator.SetNode(m_head);
    return nullptr;
  }
  void* item = node->item;
  iterator.SetAtEnd(node->next == nullptr);
  iterator.SetNode(node->next);
  return item;
}

void* ListBase::StepBackward(ListIterator& iterator) const {
  iterator.SkipRemoved();
  ListNode* node = iterator.Node();
  if (node == nullptr) {
    // The flag must be read before it is cleared, as it alone tells the two ends apart.
    if (iterator.AtEnd()) iterator.SetNode(m_tail);
    iterator.SetAtEnd(false);
    return nullptr;
  }
  void* item = node->item;
  iterator.SetAtEnd(false);
  iterator.SetNode(node->previous);
  return item;
}
