#include "MRMQuadric.h"

namespace {

// Element index of row i, column j in the stored upper triangle.
constexpr U32 kSlot[4][4] = {{0, 1, 2, 3}, {1, 4, 5, 6}, {2, 5, 7, 8}, {3, 6, 8, 9}};

}  // namespace

MRMPlane MRMTrianglePlane(const Vector3& p0, const Vector3& p1, const Vector3& p2) {
  MRMPlane plane;
  plane.normal = MRMNormalise(MRMCross(MRMSubtract(p1, p0), MRMSubtract(p2, p0)));
  plane.d = -MRMDot(plane.normal, p1);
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

void MRMQuadric::Add(const MRMQuadric& other) {
  for (U32 k = 0; k < 10; ++k) m_e[k] += other.m_e[k];
}

void MRMQuadric::Sum(const MRMQuadric& a, const MRMQuadric& b, MRMQuadric& out) {
  for (U32 k = 0; k < 10; ++k) out.m_e[k] = a.m_e[k] + b.m_e[k];
}

F32 MRMQuadric::Element(U32 i, U32 j) const { return m_e[kSlot[i & 3][j & 3]]; }

F32 MRMQuadric::Error(const Vector3& point) const {
  const F64 v[4] = {point.x, point.y, point.z, 1.0};
  F64 uv = 0.0;
  for (U32 i = 0; i < 4; ++i) {
    F64 u = 0.0;
    for (U32 j = 0; j < 4; ++j) u += v[j] * static_cast<F64>(m_e[kSlot[j][i]]);
    uv += u * v[i];
  }
  return static_cast<F32>(std::fabs(uv));
}
