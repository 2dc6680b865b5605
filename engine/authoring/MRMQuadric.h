#pragma once
// The arithmetic of the progressive-mesh cost, fixed so that every build gives
// the same bits:
//   - vectors, planes and quadric elements are F32, each operation rounded to
//     F32 in the order written here;
//   - normalising divides each component by the F32 length, and a vector of
//     length 0 stays as it is (no tolerance: small-unit models keep their
//     planes);
//   - the error of a point under a quadric is summed in double from the F32
//     elements and rounded to F32 once.
// A quadric is symmetric (every element is a sum of products p_i p_j taken in
// the same order as p_j p_i), so only its upper triangle is stored.

#include <cmath>

#include "Vector3.h"

inline F32 MRMLength(const Vector3& v) { return std::sqrt(Dot(v, v)); }

inline Vector3 MRMNormalise(const Vector3& v) {
  const F32 length = MRMLength(v);
  if (length == 0.0f) return v;
  return {v.x / length, v.y / length, v.z / length};
}

// Half the length of a x b: the area of the triangle the two edges span.
inline F32 MRMHalfCrossLength(const Vector3& a, const Vector3& b) { return 0.5f * MRMLength(Cross(a, b)); }

// The plane (n, d) of a triangle: n = normalise((p1 - p0) x (p2 - p0)),
// d = -(n . p1).
struct MRMPlane {
  Vector3 normal;
  F32 d = 0.0f;
};
MRMPlane MRMTrianglePlane(const Vector3& p0, const Vector3& p1, const Vector3& p2);

class MRMQuadric {
 public:
  void Clear();
  // += the outer product of p = (a, b, c, d) with itself.
  void AddOuter(F32 a, F32 b, F32 c, F32 d);
  // += scale x (p_i p_j), each product rounded before it is scaled.
  void AddScaledOuter(F32 scale, F32 a, F32 b, F32 c, F32 d);
  void Add(const MRMQuadric& other);
  // out = a + b, element by element.
  static void Sum(const MRMQuadric& a, const MRMQuadric& b, MRMQuadric& out);

  // Row i, column j (0..3).
  F32 Element(U32 i, U32 j) const;
  // |u . v| with u_i = sum over j of v_j Q[j][i] and v = (x, y, z, 1).
  F32 Error(const Vector3& point) const;

 private:
  // Upper triangle, row by row: 00 01 02 03 11 12 13 22 23 33.
  F32 m_e[10] = {};
};

// Defined here, being what every contraction step costs its pairs with.
inline void MRMQuadric::Add(const MRMQuadric& other) {
  for (U32 k = 0; k < 10; ++k) m_e[k] += other.m_e[k];
}

inline void MRMQuadric::Sum(const MRMQuadric& a, const MRMQuadric& b, MRMQuadric& out) {
  for (U32 k = 0; k < 10; ++k) out.m_e[k] = a.m_e[k] + b.m_e[k];
}

inline F32 MRMQuadric::Error(const Vector3& point) const {
  // Element index of row j, column i in the stored upper triangle.
  constexpr U32 kSlot[4][4] = {{0, 1, 2, 3}, {1, 4, 5, 6}, {2, 5, 7, 8}, {3, 6, 8, 9}};
  const F64 v[4] = {point.x, point.y, point.z, 1.0};
  F64 uv = 0.0;
  for (U32 i = 0; i < 4; ++i) {
    F64 u = 0.0;
    for (U32 j = 0; j < 4; ++j) u += v[j] * static_cast<F64>(m_e[kSlot[j][i]]);
    uv += u * v[i];
  }
  return static_cast<F32>(std::fabs(uv));
}
