/*
 * Finds a parent's last child by starting at a remembered child rather than the first, and updates
 * that memory as children are added or leave.
 */
#include "NodeChildHint.h"

namespace {

IFXNode* NextOf(IFXNode* node) {
  IFXNode* next = nullptr;
  node->GetNextSibling(&next);
  return next;
}

IFXNode* ParentOf(IFXNode* node) {
  IFXNode* parent = nullptr;
  node->GetParent(&parent);
  return parent;
}

}  // namespace

IFXNode* NodeChildHint::FindLastChild(IFXNode* parent, IFXNode* first) {
  IFXNode* last = first;
  auto* notes = dynamic_cast<NodeChildHint*>(parent);
  // A noted child that now has another parent is ignored. One that merely is no longer last still
  // works, since the sibling walk below finishes the job.
  if (notes && notes->m_lastChild && ParentOf(notes->m_lastChild.Get()) == parent) last = notes->m_lastChild.Get();
  while (IFXNode* next = NextOf(last)) last = next;
  return last;
}

void NodeChildHint::Note(IFXNode* parent, IFXNode* child) {
  if (auto* notes = dynamic_cast<NodeChildHint*>(parent)) notes->m_lastChild = IFXPtr<IFXNode>(child);
}

void NodeChildHint::Forget(IFXNode* parent, IFXNode* child, IFXNode* previous) {
  auto* notes = dynamic_cast<NodeChildHint*>(parent);
  if (notes && notes->m_lastChild.Get() == child) notes->m_lastChild = IFXPtr<IFXNode>(previous);
}
