/*
 * Moves a counted position between nodes. Copying, destruction and skipping all change the node
 * through SetNode, which keeps the references balanced.
 */
#include "ListIterator.h"

ListIterator::ListIterator(const ListIterator& other) : m_atEnd(other.m_atEnd) { SetNode(other.m_node); }

ListIterator& ListIterator::operator=(const ListIterator& other) {
  SetNode(other.m_node);
  m_atEnd = other.m_atEnd;
  return *this;
}

ListIterator::~ListIterator() { SetNode(nullptr); }

void ListIterator::SetNode(ListNode* node) {
  if (node != nullptr) node->AddRef();  // first: node may be the current one
  if (m_node != nullptr) m_node->Release();
  m_node = node;
}

void ListIterator::SkipRemoved() {
  if (m_node == nullptr || m_node->valid) return;
  ListNode* node = m_node->forward;
  while (node != nullptr && !node->valid) node = node->forward;
  // The target is referenced before the removed node is released, since that release may free the
  // chain leading to it.
  SetNode(node);
  m_atEnd = false;
}

void* ListIterator::Current() {
  SkipRemoved();
  return m_node != nullptr ? m_node->item : nullptr;
}
