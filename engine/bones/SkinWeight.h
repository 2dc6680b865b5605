#pragma once
// The skin's record types: one weight of one vertex for one bone, a reference
// to a vertex of a mesh, and one bone's skinning matrix.

#include "IFXDataTypes.h"
#include "Vector3.h"

// Ten 32-bit words. While automatic weighting runs, position.x holds the
// record's bone distance and position.y a mark; caching vertices rewrites both.
struct SkinWeight {
  I32 mesh = 0;
  I32 bone = 0;
  I32 vertex = 0;
  F32 weight = 0.0f;
  Vector3 position;  // reference position, as cached
  Vector3 normal;    // reference normal, as cached
};
static_assert(sizeof(SkinWeight) == 40);

struct VertexRef {
  I32 mesh = 0;
  I32 vertex = 0;
  friend bool operator==(const VertexRef&, const VertexRef&) = default;
};

// The upper three rows of a 4x4 transform, row by row: m00 m01 m02 tx, m10 m11
// m12 ty, m20 m21 m22 tz.
struct SkinMatrix {
  F32 m[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
};
