/*
 * Keeps one corner per undirected edge in a hash map, with every lookup and change going through
 * the same order-free key.
 */
#include "EdgeTable.h"

U64 EdgeTable::Key(U32 a, U32 b) {
  // The smaller index fills the upper 32 bits, so (5, 2) and (2, 5) meet in one entry.
  return a < b ? (static_cast<U64>(a) << 32) | b : (static_cast<U64>(b) << 32) | a;
}

const AdjacencyCorner* EdgeTable::Find(U32 a, U32 b) { return m_edges.Find(Key(a, b)); }

IFXRESULT EdgeTable::Add(U32 a, U32 b, const AdjacencyCorner& representative) {
  return m_edges.Store(Key(a, b), representative, true);
}

IFXRESULT EdgeTable::Set(U32 a, U32 b, const AdjacencyCorner& representative) {
  return m_edges.Store(Key(a, b), representative);
}

void EdgeTable::Remove(U32 a, U32 b) { m_edges.Remove(Key(a, b)); }
