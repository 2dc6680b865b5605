#pragma once
// Three single-precision components. A plain value type: copied by value, no
// interfaces. Every operation works in F32 so that the same call gives the
// same bits wherever it is made.

#include "IFXDataTypes.h"

class Matrix4x4;

// Lengths below this count as zero, and components closer than this as equal.
inline constexpr F32 kVectorTolerance = 0.0001f;

struct Vector3 {
  F32 x = 0.0f;
  F32 y = 0.0f;
  F32 z = 0.0f;

  void Clear() { x = y = z = 0.0f; }
  void Set(F32 nx, F32 ny, F32 nz) {
    x = nx;
    y = ny;
    z = nz;
  }
  void Assign(const Vector3& other) { *this = other; }

  void Add(const Vector3& other) {
    x += other.x;
    y += other.y;
    z += other.z;
  }
  void Subtract(const Vector3& other) {
    x -= other.x;
    y -= other.y;
    z -= other.z;
  }
  void Scale(F32 s) {
    x *= s;
    y *= s;
    z *= s;
  }
  // Multiplies by the reciprocal, rounded to F32 first.
  void DivideBy(F32 s) { Scale(1.0f / s); }

  void MultiplyComponents(const Vector3& other) {
    x *= other.x;
    y *= other.y;
    z *= other.z;
  }
  // Component-wise quotient; a zero component of `other` gives infinity or NaN.
  void DivideComponents(const Vector3& other) {
    x /= other.x;
    y /= other.y;
    z /= other.z;
  }

  F32 DotProduct(const Vector3& other) const { return x * other.x + y * other.y + z * other.z; }
  F32 CalcMagnitude() const;
  // A vector shorter than kVectorTolerance becomes (0, 0, 0).
  void Normalize();
  // True when every component differs by less than kVectorTolerance.
  bool IsNearlyEqual(const Vector3& other) const;
  // this = (1 - t) a + t b.
  void Lerp(F32 t, const Vector3& a, const Vector3& b);
  // Element (r, c) = this[r] * v[c] in the upper 3x3; column 3 (0, 0, 0, 1).
  Matrix4x4 OuterProduct(const Vector3& v) const;

  // Component 0, 1 or 2 (x, y, z); any other index reads z.
  F32 operator[](U32 index) const { return index == 0 ? x : (index == 1 ? y : z); }
  F32& operator[](U32 index) { return index == 0 ? x : (index == 1 ? y : z); }

  friend bool operator==(const Vector3&, const Vector3&) = default;
};

// The free forms for expressions: a - b, a + b, a . b and a x b, each
// component rounded to F32 in the order written.
inline Vector3 Minus(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 Plus(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// x, y and z of any vector type (Vector3, or a double vector of the
// importer's), summed left to right in the components' own type.
template <class V>
auto Dot(const V& a, const V& b) -> decltype(a.x * b.x) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
// The same over three consecutive F32s.
inline F32 Dot(const F32* a, const F32* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
