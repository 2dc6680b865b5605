#include "CollisionGeometry.h"

#include <cmath>
#include <utility>

namespace {

constexpr F32 kEpsilon = 1e-6f;

F32 SnapToZero(F32 d) { return std::fabs(d) < kEpsilon ? 0.0f : d; }

// The triangle's interval on the common line, before the common
// denominators are multiplied in: the vertex alone on its side of the other
// plane is `a`, the line crosses at a + b / x0 and a + c / x1.
struct Interval {
  F32 a = 0.0f, b = 0.0f, c = 0.0f, x0 = 0.0f, x1 = 0.0f;
};

// False when the triangle lies in the other's plane.
bool ComputeInterval(F32 p0, F32 p1, F32 p2, F32 d0, F32 d1, F32 d2, F32 d0d1, F32 d0d2, Interval& out) {
  if (d0d1 > 0.0f) {  // 0 and 1 on one side, 2 on the other or on the plane
    out = {p2, (p0 - p2) * d2, (p1 - p2) * d2, d2 - d0, d2 - d1};
  } else if (d0d2 > 0.0f) {
    out = {p1, (p0 - p1) * d1, (p2 - p1) * d1, d1 - d0, d1 - d2};
  } else if (d1 * d2 > 0.0f || d0 != 0.0f) {
    out = {p0, (p1 - p0) * d0, (p2 - p0) * d0, d0 - d1, d0 - d2};
  } else if (d1 != 0.0f) {
    out = {p1, (p0 - p1) * d1, (p2 - p1) * d1, d1 - d0, d1 - d2};
  } else if (d2 != 0.0f) {
    out = {p2, (p0 - p2) * d2, (p1 - p2) * d2, d2 - d0, d2 - d1};
  } else {
    return false;
  }
  return true;
}

// The two coordinates of the plane onto which coplanar triangles are
// projected: the axis plane in which their normal's largest component is
// dropped.
void ProjectionAxes(const Vector3& normal, U32& i0, U32& i1) {
  const F32 a0 = std::fabs(normal.x), a1 = std::fabs(normal.y), a2 = std::fabs(normal.z);
  if (a0 > a1) {
    if (a0 > a2) {
      i0 = 1, i1 = 2;
    } else {
      i0 = 0, i1 = 1;
    }
  } else if (a2 > a1) {
    i0 = 0, i1 = 1;
  } else {
    i0 = 0, i1 = 2;
  }
}

// Whether edge (v0, v1) crosses edge (u0, u1) in the projection.
bool EdgesCross(const Vector3& v0, const Vector3& v1, const Vector3& u0, const Vector3& u1, U32 i0, U32 i1) {
  const F32 Ax = v1[i0] - v0[i0], Ay = v1[i1] - v0[i1];
  const F32 Bx = u0[i0] - u1[i0], By = u0[i1] - u1[i1];
  const F32 Cx = v0[i0] - u0[i0], Cy = v0[i1] - u0[i1];
  const F32 f = Ay * Bx - Ax * By;
  const F32 d = By * Cx - Bx * Cy;
  if ((f > 0.0f && d >= 0.0f && d <= f) || (f < 0.0f && d <= 0.0f && d >= f)) {
    const F32 e = Ax * Cy - Ay * Cx;
    if (f > 0.0f) return e >= 0.0f && e <= f;
    return e <= 0.0f && e >= f;
  }
  return false;
}

bool EdgeCrossesTriangle(const Vector3& v0, const Vector3& v1, const Vector3& u0, const Vector3& u1,
                         const Vector3& u2, U32 i0, U32 i1) {
  return EdgesCross(v0, v1, u0, u1, i0, i1) || EdgesCross(v0, v1, u1, u2, i0, i1) ||
         EdgesCross(v0, v1, u2, u0, i0, i1);
}

// Whether point p lies inside triangle (u0, u1, u2) in the projection.
bool PointInTriangle(const Vector3& p, const Vector3& u0, const Vector3& u1, const Vector3& u2, U32 i0, U32 i1) {
  auto side = [&](const Vector3& a, const Vector3& b) {
    const F32 na = b[i1] - a[i1];
    const F32 nb = -(b[i0] - a[i0]);
    const F32 nc = -na * a[i0] - nb * a[i1];
    return na * p[i0] + nb * p[i1] + nc;
  };
  const F32 d0 = side(u0, u1), d1 = side(u1, u2), d2 = side(u2, u0);
  return d0 * d1 > 0.0f && d0 * d2 > 0.0f;
}

bool CoplanarTrianglesIntersect(const Vector3& normal, const Vector3& v0, const Vector3& v1, const Vector3& v2,
                                const Vector3& u0, const Vector3& u1, const Vector3& u2) {
  U32 i0 = 0, i1 = 0;
  ProjectionAxes(normal, i0, i1);
  if (EdgeCrossesTriangle(v0, v1, u0, u1, u2, i0, i1) || EdgeCrossesTriangle(v1, v2, u0, u1, u2, i0, i1) ||
      EdgeCrossesTriangle(v2, v0, u0, u1, u2, i0, i1)) {
    return true;
  }
  return PointInTriangle(v0, u0, u1, u2, i0, i1) || PointInTriangle(u0, v0, v1, v2, i0, i1);
}

}  // namespace

namespace collision_geometry {

bool TrianglesIntersect(const Vector3& v0, const Vector3& v1, const Vector3& v2, const Vector3& u0,
                        const Vector3& u1, const Vector3& u2, Vector3* normalV, Vector3* normalU) {
  const Vector3 n1 = Cross(Minus(v1, v0), Minus(v2, v0));
  const Vector3 n2 = Cross(Minus(u1, u0), Minus(u2, u0));
  if (normalV) *normalV = n1;
  if (normalU) *normalU = n2;

  const F32 d1 = -Dot(n1, v0);
  const F32 du0 = SnapToZero(Dot(n1, u0) + d1);
  const F32 du1 = SnapToZero(Dot(n1, u1) + d1);
  const F32 du2 = SnapToZero(Dot(n1, u2) + d1);
  const F32 du0du1 = du0 * du1, du0du2 = du0 * du2;
  if (du0du1 > 0.0f && du0du2 > 0.0f) return false;  // u wholly on one side of v's plane

  const F32 d2 = -Dot(n2, u0);
  const F32 dv0 = SnapToZero(Dot(n2, v0) + d2);
  const F32 dv1 = SnapToZero(Dot(n2, v1) + d2);
  const F32 dv2 = SnapToZero(Dot(n2, v2) + d2);
  const F32 dv0dv1 = dv0 * dv1, dv0dv2 = dv0 * dv2;
  if (dv0dv1 > 0.0f && dv0dv2 > 0.0f) return false;

  // Project onto the axis along which the common line runs most.
  const Vector3 line = Cross(n1, n2);
  U32 axis = 0;
  F32 largest = std::fabs(line.x);
  if (std::fabs(line.y) > largest) largest = std::fabs(line.y), axis = 1;
  if (std::fabs(line.z) > largest) axis = 2;

  Interval first, second;
  if (!ComputeInterval(v0[axis], v1[axis], v2[axis], dv0, dv1, dv2, dv0dv1, dv0dv2, first) ||
      !ComputeInterval(u0[axis], u1[axis], u2[axis], du0, du1, du2, du0du1, du0du2, second)) {
    return CoplanarTrianglesIntersect(n1, v0, v1, v2, u0, u1, u2);
  }
  const F32 xx = first.x0 * first.x1, yy = second.x0 * second.x1, xxyy = xx * yy;
  F32 s0 = first.a * xxyy + first.b * first.x1 * yy;
  F32 s1 = first.a * xxyy + first.c * first.x0 * yy;
  F32 t0 = second.a * xxyy + second.b * xx * second.x1;
  F32 t1 = second.a * xxyy + second.c * xx * second.x0;
  if (s0 > s1) std::swap(s0, s1);
  if (t0 > t1) std::swap(t0, t1);
  return !(s1 < t0 || t1 < s0);
}

bool RayHitsTriangle(const Vector3& origin, const Vector3& direction, const Vector3& v0, const Vector3& v1,
                     const Vector3& v2, RayHit* hit) {
  const Vector3 e1 = Minus(v1, v0), e2 = Minus(v2, v0);
  const Vector3 p = Cross(direction, e2);
  const F32 det = Dot(e1, p);
  if (det < kEpsilon) return false;
  const Vector3 t = Minus(origin, v0);
  const F32 u = Dot(t, p);
  if (u < 0.0f || u > det) return false;
  const Vector3 q = Cross(t, e1);
  const F32 v = Dot(direction, q);
  if (v < 0.0f || u + v > det) return false;
  const F32 distance = Dot(e2, q);
  if (distance < 0.0f) return false;
  if (hit) {
    const F32 inverse = 1.0f / det;
    *hit = {u * inverse, v * inverse, distance * inverse};
  }
  return true;
}

}  // namespace collision_geometry
