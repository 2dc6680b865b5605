#pragma once
// Process-wide pairs (referrer, referee): a node or view and an object it
// points at without holding a reference (its scene graph, a view's root node
// or next view). When the referee is destroyed it tells the registry, which
// tells every referrer, so that no node keeps a dangling link.

#include "IFXBaseInterface.h"

class IFXNode;

class NodeReferenceRegistry {
 public:
  // Appends the pair and returns the new count. When the array cannot grow,
  // the registry empties itself and returns 0 (later notices reach nobody).
  static U32 Add(IFXNode* referrer, IFXBaseInterface* referee);
  // Removes the pair; the last pair takes its place. An unknown pair changes
  // nothing.
  static void Remove(IFXNode* referrer, IFXBaseInterface* referee);
  // Calls NotifyReferenceDestroyed(referee) on the referrer of every pair that
  // names the referee. A referrer is expected to remove its pair during the
  // call; one that does not is passed over rather than told again.
  static void NotifyDestroyed(IFXBaseInterface* referee);
  // The number of pairs held.
  static U32 Count();
};
