#pragma once
// A candidate contraction: two vertices, which of them survives, what it
// costs, and the faces that collapse with it.

#include "InlineSet.h"

using MRMPairFaceSet = InlineSet<U32, 2>;

struct MRMPair {
  static constexpr U32 kNone = 0xFFFFFFFFu;

  U32 first = kNone;
  U32 second = kNone;
  // Where it sits in its first and second vertex's pair set.
  U32 slotInFirst = kNone;
  U32 slotInSecond = kNone;
  F32 cost = 0.0f;
  // The vertex versions at which the pair was last found invalid (while
  // `invalid` is not 0).
  U32 invalidFirstVersion = 0;
  MRMPairFaceSet faces;
  U32 invalidSecondVersion = 0;
  U8 direction = 0;  // 0: the first vertex survives; 1: the second does
  // 0: not found invalid since its endpoints were last moved; else 1 + the
  // direction it was found invalid at. An endpoint only ever moves to a new
  // vertex, so moving one forgets the finding for good.
  U8 invalid = 0;

  U32 Survivor() const { return direction == 0 ? first : second; }
  U32 Removed() const { return direction == 0 ? second : first; }
  U32 Other(U32 vertex) const { return vertex == first ? second : first; }
};
static_assert(sizeof(MRMPair) == 48);
