#pragma once
// A node's note of its last child, so that appending a child does not walk
// every sibling. The note is only a hint: it holds a reference (so it can
// never dangle) and is checked against the tree before it is trusted.

#include "IFXNode.h"
#include "IFXPtr.h"

class NodeChildHint {
 public:
  // The last child of `parent`, whose first child is `first` (not null).
  static IFXNode* FindLastChild(IFXNode* parent, IFXNode* first);
  // Notes `child` as the last child of `parent` (when the parent keeps notes).
  static void Note(IFXNode* parent, IFXNode* child);
  // `child` leaves `parent`; `previous` is its previous sibling.
  static void Forget(IFXNode* parent, IFXNode* child, IFXNode* previous);

 protected:
  NodeChildHint() = default;
  virtual ~NodeChildHint() = default;
  void ClearHint() { m_lastChild.Reset(); }

 private:
  IFXPtr<IFXNode> m_lastChild;
};
