#pragma once
// The pairs waiting to be contracted, cheapest first. Equal costs leave in the
// order they were inserted, so a pair re-inserted with a queued cost goes after
// the pairs already there. The order is total: -0 and +0 are one cost, and a
// NaN cost sorts after +infinity (NaN after NaN in insertion order).
//
// A 4-ary heap keyed by (cost, insertion number); each pair keeps its heap
// slot, so a queued pair is erased without a search.

#include "AuthorArray.h"
#include "MRMPair.h"

class PairQueue {
 public:
  // The pair array whose queue slots the queue keeps up to date. Set it again
  // whenever the array moves.
  void Attach(MRMPair* pairs) { m_pairs = pairs; }
  // Room for `count` pairs. False when out of memory.
  bool Reserve(U32 count);

  U32 Count() const { return m_count; }
  bool Empty() const { return m_count == 0; }

  // Queues the pair with its current cost, after every queued pair of the same
  // cost. False when out of memory (the pair stays unqueued).
  bool Insert(U32 pair);
  // Takes the cheapest pair out; MRMPair::kNone when the queue is empty.
  U32 Pop();
  // Takes a queued pair out; does nothing for a pair that is not queued.
  void Erase(U32 pair);
  // Empties the queue (the pairs are marked unqueued).
  void Clear();

  // The order key of a cost: costs compare as their keys do.
  static U32 CostKey(F32 cost);

  // Lets tests reach the point where insertion numbers are renumbered.
  void SetNextInsertionNumberForTests(U64 number) { m_nextNumber = number; }

 private:
  struct Entry {
    U64 order;  // cost key in the high word, insertion number in the low word
    U32 pair;
  };

  void Place(U32 slot, const Entry& entry);
  void SiftUp(U32 slot, Entry entry);
  void SiftDown(U32 slot, Entry entry);
  void Renumber();

  MRMPair* m_pairs = nullptr;
  AuthorArray<Entry> m_heap;
  U32 m_count = 0;
  U64 m_nextNumber = 0;
};
