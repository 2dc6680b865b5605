#pragma once
// One usable input face of the contraction graph. Its corners are read from
// its edges: corner 1 is where edges 0 and 1 meet, corner 2 where edges 1 and
// 2 meet, corner 0 where edges 2 and 0 meet.

#include "IFXDataTypes.h"
#include "MRMQuadric.h"

struct MRMFace {
  static constexpr U32 kNone = 0xFFFFFFFFu;

  // Pairs in corner order (edge 0 joins corners 0 and 1, edge 1 corners 1 and
  // 2, edge 2 corners 2 and 0); kNone once that pair has been contracted.
  U32 edges[3] = {kNone, kNone, kNone};
  // Where the face sits in each edge's face set; kNone when it has left it.
  U32 slots[3] = {kNone, kNone, kNone};
  // The corners its edges give, kept with them (read often, changed only when
  // a contraction moves the face).
  U32 corners[3] = {kNone, kNone, kNone};
  U32 faceIndex = 0;  // the input face
  // Scratch of the temporary face lists: the stamp of the list holding the face
  // and its slot there.
  U32 mark = 0;
  U32 markSlot = 0;

  // The edge number that holds `pair`, or 3.
  U32 EdgeOf(U32 pair) const {
    for (U32 edge = 0; edge < 3; ++edge) {
      if (edges[edge] == pair) return edge;
    }
    return 3;
  }
};
static_assert(sizeof(MRMFace) == 48);
