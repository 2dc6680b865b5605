/*
 * Builds triangle planes and adds outer products of four-element vectors into the ten stored
 * elements of a symmetric matrix.
 */
#include "MRMQuadric.h"

namespace {

// Element index of row i, column j in the stored upper triangle.
constexpr U32 kSlot[4][4] = {{0, 1, 2, 3}, {1, 4, 5, 6}, {2, 5, 7, 8}, {3, 6, 8, 9}};

}  // namespace

MRMPlane MRMTrianglePlane(const Vector3& p0, const Vector3& p1, const Vector3& p2) {
  MRMPlane plane;
  plane.normal = MRMNormalise(Cross(Minus(p1, p0), Minus(p2, p0)));
  // A triangle without area keeps the normal (0, 0, 0), so d is zero as well.
  plane.d = -Dot(plane.normal, p1);
  return plane;
}

void MRMQuadric::Clear() {
  for (F32& e : m_e) e = 0.0f;
}

void MRMQuadric::AddOuter(F32 a, F32 b, F32 c, F32 d) {
  const F32 p[4] = {a, b, c, d};
  for (U32 i = 0; i < 4; ++i) {
    for (U32 j = i; j < 4; ++j) m_e[kSlot[i][j]] += p[i] * p[j];
  }
}

void MRMQuadric::AddScaledOuter(F32 scale, F32 a, F32 b, F32 c, F32 d) {
  const F32 p[4] = {a, b, c, d};
  for (U32 i = 0; i < 4; ++i) {
    for (U32 j = i; j < 4; ++j) {
      const F32 product = p[i] * p[j];
      m_e[kSlot[i][j]] += scale * product;
    }
  }
}

// The masks keep both indices in 0..3; (2, 1) and (1, 2) both read element 5.
F32 MRMQuadric::Element(U32 i, U32 j) const { return m_e[kSlot[i & 3][j & 3]]; }
