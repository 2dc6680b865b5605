#pragma once
// Process-wide pairs (referrer, referee): a node or view and an object it
// points at without holding a reference (its scene graph, a view's root node
// or next view). When the referee is destroyed it tells the registry, which
// tells every referrer, so that no node keeps a dangling link.
//
// Referees are always named by their identity (IFXIdentityOf), both when a
// pair is registered and when the object announces its destruction, so that
// two interface pointers of one object never count as two objects.

#include "IFXBaseInterface.h"

class IFXNode;

class NodeReferenceRegistry {
 public:
  // Appends the pair (a pair may be held more than once). IFX_E_NO_MEMORY
  // when the array cannot grow; the pairs held stay as they were.
  static IFXRESULT Add(IFXNode* referrer, IFXBaseInterface* referee);
  // Removes one copy of the pair; the last pair takes its place. An unknown
  // pair changes nothing.
  static void Remove(IFXNode* referrer, IFXBaseInterface* referee);
  // Calls NotifyReferenceDestroyed(referee) once for every pair that names
  // the referee when the call starts and is still held when its turn comes,
  // in registration order. A referrer is expected to remove its pair during
  // the call; one that keeps it is not told again.
  static void NotifyDestroyed(IFXBaseInterface* referee);
  // The number of pairs held.
  static U32 Count();
};
