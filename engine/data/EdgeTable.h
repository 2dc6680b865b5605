#pragma once
// The edges of a mesh group by author vertex pair, each with one face corner
// opposite it as its representative. Used while the resolution update
// builder sweeps a model through its resolutions.

#include "AdjacencyRings.h"
#include "OpenHashMap.h"

class EdgeTable {
 public:
  // The representative of edge (a, b) in either order; null when absent.
  const AdjacencyCorner* Find(U32 a, U32 b);
  // Adds the edge only when it is absent. IFX_E_NO_MEMORY.
  IFXRESULT Add(U32 a, U32 b, const AdjacencyCorner& representative);
  // Adds the edge or replaces its representative. IFX_E_NO_MEMORY.
  IFXRESULT Set(U32 a, U32 b, const AdjacencyCorner& representative);
  void Remove(U32 a, U32 b);
  void Clear() { m_edges.Clear(); }

 private:
  struct KeyHash {
    U64 operator()(U64 key) const { return MixHashWord(key); }
  };
  static U64 Key(U32 a, U32 b);

  OpenHashMap<U64, AdjacencyCorner, KeyHash> m_edges;
};
