#pragma once
// The pairs waiting to be contracted, cheapest first. Equal costs leave in the
// order they were inserted, so a pair re-inserted with a queued cost goes after
// the pairs already there. The order is total: -0 and +0 are one cost, and a
// NaN cost sorts after +infinity (NaN after NaN in insertion order).
//
// An 8-ary heap keyed by (cost, insertion number), kept as two parallel
// arrays: the 64-bit keys, whose groups of eight children fill one cache
// line, and the pairs. A sift compares keys only, so each level waits on one
// line; the pair of a moved key and the pair's slot are written beside the
// walk. The queue keeps every pair's heap slot in a dense array of its own,
// so a queued pair is erased or moved without a search.

#include "AuthorArray.h"
#include "LineArray.h"
#include "MRMPair.h"

class PairQueue {
 public:
  // The pair array whose costs the queue reads. Set it again whenever the
  // array moves.
  void Attach(const MRMPair* pairs) { m_pairs = pairs; }
  // Room for pairs numbered below `pairCount`. False when out of memory.
  bool Reserve(U32 pairCount);
  // Empties the queue and frees its storage.
  void Release();

  U32 Count() const { return m_count; }
  bool Empty() const { return m_count == 0; }
  bool Contains(U32 pair) const { return pair < m_slot.Count() && m_slot[pair] != MRMPair::kNone; }

  // Queues the pair with its current cost, after every queued pair of the same
  // cost. False when out of memory (the pair stays unqueued).
  bool Insert(U32 pair);
  // Erase and Insert in one: a queued pair moves to the place its current
  // cost and a new insertion number give it; an unqueued one is inserted.
  bool Requeue(U32 pair);
  // Takes the cheapest pair out; MRMPair::kNone when the queue is empty.
  U32 Pop();
  // The cheapest pair, left queued; MRMPair::kNone when the queue is empty.
  U32 Top() const { return m_count == 0 ? MRMPair::kNone : m_pairAt[0]; }
  // Takes a queued pair out; does nothing for a pair that is not queued.
  void Erase(U32 pair);
  // Asks for the memory a Requeue of the pair will read first (changes
  // nothing).
  void Prefetch(U32 pair) const {
    if (pair < m_slot.Count()) __builtin_prefetch(&m_slot[pair]);
  }
  // The same one link further: the pair's heap line and its parent's.
  void PrefetchSlot(U32 pair) const {
    if (!Contains(pair)) return;
    const U32 slot = m_slot[pair];
    __builtin_prefetch(&m_order[slot]);
    if (slot > 0) __builtin_prefetch(&m_order[(slot - 1) / kArity]);
  }

  // The order key of a cost: costs compare as their keys do.
  static U32 CostKey(F32 cost);

  // Lets tests reach the point where insertion numbers are renumbered.
  void SetNextInsertionNumberForTests(U64 number) { m_nextNumber = number; }

 private:
  static constexpr U32 kArity = 8;

  U64 MakeOrder(U32 pair);
  bool GrowHeap(U64 count);
  void Place(U32 slot, U64 order, U32 pair);
  void Settle(U32 slot, U64 order, U32 pair);
  void SiftUp(U32 slot, U64 order, U32 pair);
  void SiftDown(U32 slot, U64 order, U32 pair);
  void Renumber();

  const MRMPair* m_pairs = nullptr;
  LineArray<U64> m_storage;
  U64* m_order = nullptr;  // slot 0 of the heap's keys inside m_storage:
                           // cost key in the high word, insertion number in the low
  AuthorArray<U32> m_pairAt;  // per heap slot its pair
  U64 m_capacity = 0;
  U32 m_count = 0;
  AuthorArray<U32> m_slot;  // per pair its heap slot, kNone when not queued
  U64 m_nextNumber = 0;
};
