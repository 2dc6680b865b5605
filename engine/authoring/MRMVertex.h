#pragma once
// One input position of the contraction graph. Vertices, pairs and faces are
// plain records in the generator's arrays and name each other by index; the
// operations on them belong to MRMGenerator, which owns all three arrays.

#include "InlineSet.h"
#include "MRMQuadric.h"

using MRMPairSet = InlineSet<U32, 9>;

struct MRMVertex {
  // Bits of `flags`.
  static constexpr U32 kBorder = 0x1;     // on an edge with one face, or on a material border
  static constexpr U32 kProtected = 0x2;  // kept while there is another choice
  static constexpr U32 kSeam = 0x4;       // on an edge whose faces share a material but not texture coordinates

  U32 flags = 0;
  MRMPairSet pairs;  // the pairs it is an endpoint of
  Vector3 position;
  MRMQuadric quadric;
  // Raised by every contraction that changes this vertex's faces or their
  // corners; a pair remembers the versions it was found invalid at.
  U32 version = 0;
  // Scratch of a merge: the stamp of the merge that met this vertex as the far
  // end of a pair, and that merge's first pair to it.
  U32 mergeStamp = 0;
  U32 mergeHead = 0;

  bool Is(U32 flag) const { return (flags & flag) != 0; }
};
