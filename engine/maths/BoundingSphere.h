#pragma once
// A sphere of four f32: centre x, y, z and radius. A negative radius means
// empty.

#include "Vector3.h"

struct BoundingSphere {
  Vector3 centre;
  F32 radius = -1.0f;

  bool IsEmpty() const { return radius < 0.0f; }
  // The centre is kept.
  void MakeEmpty() { radius = -1.0f; }
  // Grows this sphere to enclose `other` as well. A null or empty other
  // changes nothing; an empty this becomes a copy of other.
  void Merge(const BoundingSphere* other);
};

static_assert(sizeof(BoundingSphere) == 4 * sizeof(F32));
