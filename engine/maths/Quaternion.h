#pragma once
// A rotation as a quaternion, w first. A plain value type in single
// precision; products are Hamilton products.

#include <cstring>
#include <type_traits>

#include "IFXDataTypes.h"
#include "Vector3.h"

class Matrix4x4;

struct Quaternion {
  F32 w = 1.0f;
  F32 x = 0.0f;
  F32 y = 0.0f;
  F32 z = 0.0f;

  void Set(F32 nw, F32 nx, F32 ny, F32 nz) {
    w = nw;
    x = nx;
    y = ny;
    z = nz;
  }
  void MakeIdentity() { Set(1.0f, 0.0f, 0.0f, 0.0f); }

  // The rotation of the matrix's upper 3x3, normalised; (1, 0, 0, 0) when
  // the result has zero length.
  void SetFromMatrix(const Matrix4x4& m);
  // Spherical interpolation from `from` (t = 0) to `to` (t = 1) along the
  // shorter arc; linear weights when the two are closer than 1e-6 in cosine.
  // The result is not renormalised. `this` may be either argument.
  void Slerp(F32 t, const Quaternion& from, const Quaternion& to);
  // out = the vector part of q (0, v) q*; q is taken as a unit quaternion.
  void RotateVector(const Vector3& v, Vector3& out) const;
  // Axis (0, 0, 1) and angle 0 when the vector part is shorter than 1e-3.
  void ToAxisAngle(F32& angle, Vector3& axis) const;
  // this = a b. `this` may be either argument.
  void Product(const Quaternion& a, const Quaternion& b);
  // The rotation by `angle` radians about axis 0, 1 or 2 (x, y or z):
  // (cos(angle/2), 0, 0, 0) with sin(angle/2) in that axis's place. Any other
  // index leaves the vector part 0.
  void FromAxisAngle(F32 angle, U32 axisIndex);
  // The rotation by `angle` radians about `axis`, which must have unit length.
  void FromAxisAngle(const Vector3& axis, F32 angle);
  // The rotation by `angle` radians about (x, y, z), normalised here; the
  // identity when |x| + |y| + |z| is below 0.0001.
  void SetAxisAngle(F32 angle, F32 ax, F32 ay, F32 az);

  // this = this b.
  void PostMultiply(const Quaternion& b) { Product(*this, b); }
  // this = this (rotation by `angle` about axis 0, 1 or 2).
  void RotateAboutAxis(F32 angle, U32 axisIndex);
  // Negates the vector part.
  void Conjugate() {
    x = -x;
    y = -y;
    z = -z;
  }
  // Negates all four components when w is below 0 (the same rotation).
  void MakeWNonNegative() {
    if (w < 0.0f) Set(-w, -x, -y, -z);
  }

  // The rotation Rz(angles.z) Ry(angles.y) Rx(angles.x), angles in radians.
  void FromEulerAngles(const Vector3& angles);
  // The angles (x, y, z) with this = Rz(z) Ry(y) Rx(x); x lies in [-pi, pi]
  // even for a quaternion that is not of unit length.
  Vector3 ToEulerAngles() const;

  friend bool operator==(const Quaternion&, const Quaternion&) = default;
};

// Copies a four-word maths value (Quaternion, Vector4) as its 16 bytes.
template <class T>
void CopyFourWords(T& destination, const T& source) {
  static_assert(sizeof(T) == 16 && std::is_trivially_copyable_v<T>, "four 32-bit words only");
  std::memcpy(&destination, &source, sizeof(T));
}
