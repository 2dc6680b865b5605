#pragma once
// The points that joint fitting measures, gathered once per run: every
// weighted vertex position, in record order (or packed order when the skin
// has no records), and for each bone index the numbers of the points
// weighted to it, in that order.

#include "HooksVector.h"
#include "Vector3.h"

struct JointPointIndex {
  HooksVector<Vector3> points;
  HooksVector<I32> bones;     // the bone of each point
  HooksVector<U32> starts;    // per bone, where its numbers begin; one more
  HooksVector<U32> numbers;   // point numbers grouped by bone

  struct Span {
    const U32* first = nullptr;
    U64 count = 0;
    const U32* begin() const { return first; }
    const U32* end() const { return first + count; }
    bool empty() const { return count == 0; }
  };
  // The point numbers of bone `bone`; empty outside the index.
  Span Of(I32 bone) const {
    if (bone < 0 || static_cast<U64>(bone) + 1 >= starts.size()) return {};
    const U32 from = starts[static_cast<U64>(bone)];
    return {numbers.data() + from, starts[static_cast<U64>(bone) + 1] - from};
  }
};
