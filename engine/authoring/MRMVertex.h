#pragma once
// One input position of the contraction graph. Vertices, pairs and faces are
// plain records in the generator's arrays and name each other by index; the
// operations on them belong to MRMGenerator, which owns all three arrays.
//
// A vertex is split in two records of one cache line each: what every walk of
// the graph reads (its pairs, position and version), and what costing and
// merging read (quadric, flags, merge scratch, and a copy of the position, so
// that costing a pair reads one line per endpoint).

#include "InlineSet.h"
#include "MRMQuadric.h"

using MRMPairSet = InlineSet<U32, 9>;

struct alignas(64) MRMVertex {
  // Bits of MRMVertexCost::flags.
  static constexpr U32 kBorder = 0x1;     // on an edge with one face, or on a material border
  static constexpr U32 kProtected = 0x2;  // kept while there is another choice
  static constexpr U32 kSeam = 0x4;       // on an edge whose faces share a material but not texture coordinates

  MRMPairSet pairs;  // the pairs it is an endpoint of
  Vector3 position;
  // Raised by every contraction that changes this vertex's faces or their
  // corners; a pair remembers the versions it was found invalid at.
  U32 version = 0;
};
static_assert(sizeof(MRMVertex) == 64);

struct alignas(64) MRMVertexCost {
  MRMQuadric quadric;
  U32 flags = 0;  // MRMVertex::kBorder, kProtected, kSeam
  // Scratch of a merge: the stamp of the merge that met this vertex as the far
  // end of a pair, and that merge's first pair to it.
  U32 mergeStamp = 0;
  U32 mergeHead = 0;
  Vector3 position;

  bool Is(U32 flag) const { return (flags & flag) != 0; }
};
static_assert(sizeof(MRMVertexCost) == 64);
