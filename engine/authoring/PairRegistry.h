#pragma once
// Owns every pair of a generation and finds the pair joining two vertices.
// Conceptually one bucket per vertex: a new pair goes into the bucket of its
// endpoint with the lower index, and the registry's order is bucket 0 upwards,
// each bucket in the order its pairs were made. A hash on the unordered
// endpoints makes the lookup one probe instead of a bucket scan; the table is
// made by the first Find and kept up to date from then on, so a caller that
// finds most pairs another way (the generator scans its vertices' small pair
// sets) never pays for it. Lookups and the order serve set-up only: later
// contractions move endpoints, and the registry's answers then describe the
// pairs as they were made.

#include "AuthorArray.h"
#include "MRMPair.h"

class PairRegistry {
 public:
  // Room for `count` pairs without moving them. False when out of memory.
  bool Reserve(U32 count);
  // The pair joining a and b, in either order; MRMPair::kNone when none does
  // (also when the lookup table cannot be made).
  U32 Find(U32 a, U32 b);
  // A new pair with first = a and second = b; MRMPair::kNone when out of
  // memory. Growing may move every pair.
  U32 Add(U32 a, U32 b);

  U32 Count() const { return m_count; }
  MRMPair& operator[](U32 pair) { return m_pairs[pair]; }
  const MRMPair& operator[](U32 pair) const { return m_pairs[pair]; }
  MRMPair* Data() { return m_pairs.Data(); }

  // Makes the lookup table if there is none. False when out of memory.
  bool MakeLookup() { return !m_table.Empty() || Rehash(TableSize(m_count)); }
  // Frees the lookup table (set-up is over); a later Find makes it again.
  void ReleaseLookup() { m_table.Free(); }
  // Frees everything.
  void Release() {
    m_table.Free();
    m_pairs.Free();
    m_count = 0;
  }

  // The pair numbers in registry order, for a graph of `vertexCount`
  // vertices. False when out of memory.
  bool Order(U32 vertexCount, AuthorArray<U32>& order) const;

 private:
  static U64 Hash(U32 a, U32 b);
  static U64 TableSize(U64 count);
  bool GrowPairs(U64 count);
  bool Rehash(U64 capacity);
  void Insert(U32 pair);

  AuthorArray<MRMPair> m_pairs;
  U32 m_count = 0;
  AuthorArray<U32> m_table;  // pair + 1 per slot, 0 when empty; power-of-two size
};
