/*
 * Out-of-line vector operations: length, normalising and comparing within a tolerance, blending,
 * and the outer product as a matrix.
 */
#include "Vector3.h"

#include <cmath>

#include "Matrix4x4.h"

F32 Vector3::CalcMagnitude() const { return std::sqrt(DotProduct(*this)); }

void Vector3::Normalize() {
  const F32 magnitude = CalcMagnitude();
  // Tested before dividing, so a zero vector never reaches the reciprocal.
  if (std::fabs(magnitude) < kVectorTolerance) {
    Clear();
    return;
  }
  DivideBy(magnitude);
}

bool Vector3::IsNearlyEqual(const Vector3& other) const {
  return std::fabs(x - other.x) < kVectorTolerance && std::fabs(y - other.y) < kVectorTolerance &&
         std::fabs(z - other.z) < kVectorTolerance;
}

void Vector3::Lerp(F32 t, const Vector3& a, const Vector3& b) {
  const F32 u = 1.0f - t;
  Set(u * a.x + t * b.x, u * a.y + t * b.y, u * a.z + t * b.z);
}

Matrix4x4 Vector3::OuterProduct(const Vector3& v) const {
  Matrix4x4 out;
  for (U32 c = 0; c < 3; ++c) {
    // Each column is this vector scaled: (1, 2, 3) with v = (4, 5, 6) gives column 1 = (5, 10,
    // 15).
    Vector3 column = *this;
    column.Scale(v[c]);
    out.SetColumn(c, column);
    out.At(3, c) = 0.0f;
  }
  out.SetColumn(3, Vector3{});
  out.At(3, 3) = 1.0f;
  return out;
}
