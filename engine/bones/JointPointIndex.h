#pragma once
// The points that joint fitting measures, gathered once per run: every
// weighted vertex position, in record order (or packed order when the skin
// has no records), and for each bone index the positions of the points
// weighted to it, in that order.

#include <vector>

#include "Vector3.h"

struct JointPointIndex {
  std::vector<Vector3> points;
  std::vector<std::vector<U32>> byBone;

  // The point numbers of bone `bone`; empty outside the index.
  const std::vector<U32>& Of(I32 bone) const {
    static const std::vector<U32> kNone;
    return bone >= 0 && static_cast<U64>(bone) < byBone.size() ? byBone[static_cast<U32>(bone)] : kNone;
  }
};
