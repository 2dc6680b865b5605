/*
 * Appends pairs to a growing array and locates them through an open-addressed table with linear
 * probing, where a zero slot ends a search. Add secures room in both before it counts the new
 * pair, so a failed call leaves the existing pairs and their numbers as they were. Order works
 * from the pairs alone and needs no table.
 */
#include "PairRegistry.h"

#include <algorithm>

#include "OpenHashMap.h"

U64 PairRegistry::Hash(U32 a, U32 b) {
  // Sorting the endpoints gives (7, 3) and (3, 7) the same starting slot, which Find relies on to
  // accept either order.
  const U32 low = std::min(a, b);
  const U32 high = std::max(a, b);
  return MixHashWord((static_cast<U64>(low) << 32) | high);
}

bool PairRegistry::Reserve(U32 count) { return count <= m_pairs.Count() || GrowPairs(count); }

// A table at most half full for `count` pairs.
U64 PairRegistry::TableSize(U64 count) {
  // Nine pairs do not fit half of 16, so they get 32 slots; the free half guarantees that a probe
  // meets an empty slot.
  U64 capacity = 16;
  while (capacity / 2 < count) capacity *= 2;
  return capacity;
}

bool PairRegistry::GrowPairs(U64 count) { return IFXSUCCESS(m_pairs.Resize(count)); }

bool PairRegistry::Rehash(U64 capacity) {
  AuthorArray<U32> table;
  if (IFXFAILURE(table.Allocate(capacity))) return false;
  m_table = std::move(table);
  for (U32 pair = 0; pair < m_count; ++pair) Insert(pair);
  return true;
}

void PairRegistry::Insert(U32 pair) {
  const U64 mask = m_table.Count() - 1;
  U64 slot = Hash(m_pairs[pair].first, m_pairs[pair].second) & mask;
  while (m_table[slot] != 0) slot = (slot + 1) & mask;
  m_table[slot] = pair + 1;
}

U32 PairRegistry::Find(U32 a, U32 b) {
  if (m_count == 0) return MRMPair::kNone;
  if (!MakeLookup()) return MRMPair::kNone;
  const U64 mask = m_table.Count() - 1;
  for (U64 slot = Hash(a, b) & mask; m_table[slot] != 0; slot = (slot + 1) & mask) {
    const MRMPair& pair = m_pairs[m_table[slot] - 1];
    if ((pair.first == a && pair.second == b) || (pair.first == b && pair.second == a)) return m_table[slot] - 1;
  }
  return MRMPair::kNone;
}

U32 PairRegistry::Add(U32 a, U32 b) {
  if (m_count >= MRMPair::kNone - 1) return MRMPair::kNone;
  if (m_count == m_pairs.Count() && !GrowPairs(std::max<U64>(16, 2ull * m_count))) return MRMPair::kNone;
  const bool lookup = !m_table.Empty();
  if (lookup && (static_cast<U64>(m_count) + 1) * 2 > m_table.Count() && !Rehash(TableSize(m_count + 1ull))) {
    return MRMPair::kNone;
  }
  const U32 pair = m_count++;
  m_pairs[pair].first = a;
  m_pairs[pair].second = b;
  if (lookup) Insert(pair);
  return pair;
}

bool PairRegistry::Order(U32 vertexCount, AuthorArray<U32>& order) const {
  AuthorArray<U32> start;
  if (IFXFAILURE(start.Allocate(static_cast<U64>(vertexCount) + 1)) || IFXFAILURE(order.Allocate(m_count))) {
    return false;
  }
  // A counting sort: lower endpoints 2, 0, 2 with three vertices give starts 0, 1, 1, 3 and the
  // order 1, 0, 2. Each lower endpoint must be below vertexCount.
  for (U32 pair = 0; pair < m_count; ++pair) ++start[std::min(m_pairs[pair].first, m_pairs[pair].second) + 1ull];
  for (U32 bucket = 0; bucket < vertexCount; ++bucket) start[bucket + 1ull] += start[bucket];
  for (U32 pair = 0; pair < m_count; ++pair) order[start[std::min(m_pairs[pair].first, m_pairs[pair].second)]++] = pair;
  return true;
}
