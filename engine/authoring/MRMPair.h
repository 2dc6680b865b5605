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
  F32 direction = 0.0f;  // 0: the first vertex survives; 1: the second does
  F32 cost = 0.0f;
  MRMPairFaceSet faces;
  // The endpoints, direction and vertex versions at which the pair was last
  // found invalid (invalidFirst == kNone: never).
  U32 invalidFirst = kNone;
  U32 invalidSecond = kNone;
  U32 invalidFirstVersion = 0;
  U32 invalidSecondVersion = 0;
  F32 invalidDirection = 0.0f;

  U32 Survivor() const { return direction == 0.0f ? first : second; }
  U32 Removed() const { return direction == 0.0f ? second : first; }
  U32 Other(U32 vertex) const { return vertex == first ? second : first; }
};
