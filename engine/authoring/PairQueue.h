#pragma once
// The pairs waiting to be contracted, cheapest first. Equal costs leave in the
// order they were inserted, so a pair re-inserted with a queued cost goes after
// the pairs already there. The order is total: -0 and +0 are one cost, and a
// NaN cost sorts after +infinity (NaN after NaN in insertion order).
//
// An 8-ary heap of (cost key, pair) entries of eight bytes whose groups of
// eight children share one cache line. The insertion number, needed only to
// break ties, sits with the pair's heap slot in a dense per-pair array, so a
// queued pair is erased or moved without a search. Keys with their numbers
// are unique, so the order pairs leave in does not depend on the heap's shape.

#include "AuthorArray.h"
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
  bool Contains(U32 pair) const { return pair < m_where.Count() && m_where[pair].slot != MRMPair::kNone; }

  // Queues the pair with its current cost, after every queued pair of the same
  // cost. False when out of memory (the pair stays unqueued).
  bool Insert(U32 pair);
  // Erase and Insert in one: a queued pair moves to the place its current
  // cost and a new insertion number give it; an unqueued one is inserted.
  bool Requeue(U32 pair);
  // Takes the cheapest pair out; MRMPair::kNone when the queue is empty.
  U32 Pop();
  // Takes a queued pair out; does nothing for a pair that is not queued.
  void Erase(U32 pair);

  // The order key of a cost: costs compare as their keys do.
  static U32 CostKey(F32 cost);

  // Lets tests reach the point where insertion numbers are renumbered.
  void SetNextInsertionNumberForTests(U64 number) { m_nextNumber = number; }

 private:
  struct Entry {
    U32 key;  // CostKey of the pair's cost when it was queued
    U32 pair;
  };
  struct Where {
    U32 slot;    // in the heap; kNone when not queued
    U32 number;  // insertion number while queued
  };

  Entry MakeEntry(U32 pair);
  bool Less(const Entry& a, const Entry& b) const {
    if (a.key != b.key) return a.key < b.key;
    return m_where[a.pair].number < m_where[b.pair].number;
  }
  bool GrowHeap(U64 count);
  void Place(U32 slot, const Entry& entry);
  void Settle(U32 slot, const Entry& entry);
  void SiftUp(U32 slot, Entry entry);
  void SiftDown(U32 slot, Entry entry);
  void Renumber();

  const MRMPair* m_pairs = nullptr;
  AuthorArray<Entry> m_storage;
  Entry* m_heap = nullptr;  // slot 0 of the heap inside m_storage
  U64 m_capacity = 0;
  U32 m_count = 0;
  AuthorArray<Where> m_where;  // per pair
  U64 m_nextNumber = 0;
};
