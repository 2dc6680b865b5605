#pragma once
// The two exact tests the collision tree runs on its triangles: triangle
// against triangle (Möller's interval-overlap test, coplanar triangles
// included) and a one-sided ray against a triangle (Möller and Trumbore).

#include "Vector3.h"

namespace collision_geometry {

// Whether triangles (v0, v1, v2) and (u0, u1, u2) intersect. Signed distances
// below 1e-6 in magnitude count as 0. *normalV and *normalU receive the two
// plane normals as the test computes them ((v1 - v0) x (v2 - v0), not
// normalised); either may be null.
bool TrianglesIntersect(const Vector3& v0, const Vector3& v1, const Vector3& v2, const Vector3& u0,
                        const Vector3& u1, const Vector3& u2, Vector3* normalV, Vector3* normalU);

struct RayHit {
  F32 u = 0.0f;         // weight of v1
  F32 v = 0.0f;         // weight of v2
  F32 distance = 0.0f;  // along the ray, in units of its direction
};

// Whether the ray from `origin` along `direction` meets the front of the
// triangle (counter-clockwise seen from the ray's start): a determinant below
// 1e-6 (parallel, or the back face) is no hit; a hit needs u >= 0, v >= 0,
// u + v <= 1 and a distance >= 0.
bool RayHitsTriangle(const Vector3& origin, const Vector3& direction, const Vector3& v0, const Vector3& v1,
                     const Vector3& v2, RayHit* hit);

}  // namespace collision_geometry
