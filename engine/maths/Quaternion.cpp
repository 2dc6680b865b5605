/*
 * Rotation arithmetic in F32: quaternions are built from matrices, axis-angle pairs and Euler
 * angles, taken apart again, blended and applied to vectors. Composition goes through Product, so
 * Euler angles are built and peeled as chains of single-axis turns, with the left factor acting
 * last. Only conversion from a matrix renormalises its result; elsewhere a length error in the
 * inputs carries through.
 */
#include "Quaternion.h"

#include <algorithm>
#include <cmath>

#include "Matrix4x4.h"
#include "Pi.h"

namespace {

// Quaternion components 1, 2, 3 (x, y, z) by index 0, 1, 2.
F32& VectorPart(Quaternion& q, U32 index) { return index == 0 ? q.x : (index == 1 ? q.y : q.z); }

// Cosines and sines from outside may stray past 1 by rounding.
F32 Clamped(F32 value) { return std::clamp(value, -1.0f, 1.0f); }

void NormaliseOrIdentity(Quaternion& q) {
  const F32 n = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
  if (n == 0.0f) {
    q.MakeIdentity();
    return;
  }
  const F32 k = 1.0f / std::sqrt(n);
  q.Set(q.w * k, q.x * k, q.y * k, q.z * k);
}

// Trace not positive: build from the largest diagonal element.
void FromDominantDiagonal(Quaternion& q, const Matrix4x4& m) {
  U32 i = 0;
  if (m.At(1, 1) > m.At(0, 0)) i = 1;
  if (m.At(2, 2) > m.At(i, i)) i = 2;
  // The cyclic order i, j, k gives the differences below the right sign for each i. A half turn
  // about y, diagonal (-1, 1, -1), picks i = 1, j = 2, k = 0; s = 2, so y = 1 and w = 0.
  const U32 j = (i + 1) % 3;
  const U32 k = (j + 1) % 3;
  // A matrix that is not a rotation can drive the argument below 0.
  const F32 s = std::sqrt(std::max(m.At(i, i) - (m.At(j, j) + m.At(k, k)) + 1.0f, 0.0f));
  VectorPart(q, i) = s / 2.0f;
  // With s at 0 the factor stays 0 instead of becoming infinite, and the caller's normalising step
  // turns the all-zero result into the identity.
  const F32 f = s != 0.0f ? 0.5f / s : s;
  q.w = (m.At(k, j) - m.At(j, k)) * f;
  VectorPart(q, j) = (m.At(i, j) + m.At(j, i)) * f;
  VectorPart(q, k) = (m.At(i, k) + m.At(k, i)) * f;
}

}  // namespace

void Quaternion::SetFromMatrix(const Matrix4x4& m) {
  const F32 trace = m.At(0, 0) + m.At(1, 1) + m.At(2, 2);
  // For a rotation the trace is 4w² - 1, so a positive one means |w| > 0.5 and the division by s
  // is well conditioned. A quarter turn about z has trace 1: s = 1.414, w = z = 0.707.
  if (trace > 0.0f) {
    const F32 s = std::sqrt(trace + 1.0f);
    w = s / 2.0f;
    const F32 k = 0.5f / s;
    x = (m.At(2, 1) - m.At(1, 2)) * k;
    y = (m.At(0, 2) - m.At(2, 0)) * k;
    z = (m.At(1, 0) - m.At(0, 1)) * k;
  } else {
    FromDominantDiagonal(*this, m);
  }
  NormaliseOrIdentity(*this);
}

void Quaternion::Slerp(F32 t, const Quaternion& from, const Quaternion& to) {
  Quaternion target = to;
  F32 d = from.w * to.w + from.x * to.x + from.y * to.y + from.z * to.z;
  // q and -q are the same rotation, so negating the target selects the shorter arc without
  // changing the end orientation.
  if (d < 0.0f) {
    target.Set(-to.w, -to.x, -to.y, -to.z);
    d = -d;
  }
  F32 a = 1.0f - t;
  F32 b = t;
  // Near-equal rotations have sinTheta close to 0, where the quotients below would break down.
  if (1.0f - d > 1e-6f) {
    const F32 theta = std::acos(Clamped(d));
    const F32 sinTheta = std::sin(theta);
    a = std::sin((1.0f - t) * theta) / sinTheta;
    b = std::sin(t * theta) / sinTheta;
  }
  const Quaternion start = from;
  Set(a * start.w + b * target.w, a * start.x + b * target.x, a * start.y + b * target.y,
      a * start.z + b * target.z);
}

void Quaternion::RotateVector(const Vector3& v, Vector3& out) const {
  Quaternion turned;
  turned.Product(*this, Quaternion{0.0f, v.x, v.y, v.z});
  // Multiplying by the conjugate undoes the first product's scaling only at unit length; otherwise
  // the vector grows by the squared length.
  turned.Product(turned, Quaternion{w, -x, -y, -z});
  out.Set(turned.x, turned.y, turned.z);
}

void Quaternion::ToAxisAngle(F32& angle, Vector3& axis) const {
  const F32 lengthSquared = x * x + y * y + z * z;
  if (lengthSquared < 1e-6f) {
    axis.Set(0.0f, 0.0f, 1.0f);
    angle = 0.0f;
    return;
  }
  F32 k = 1.0f / std::sqrt(lengthSquared);
  // Flipping the axis and using |w| keeps the angle within [0, pi]: w = -0.5 gives 2pi/3 about the
  // reversed axis.
  if (w < 0.0f) k = -k;
  axis.Set(k * x, k * y, k * z);
  angle = 2.0f * std::acos(Clamped(std::fabs(w)));
}

void Quaternion::Product(const Quaternion& a, const Quaternion& b) {
  // All four terms are computed before Set, since a or b may be this object.
  const F32 nw = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
  const F32 nx = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
  const F32 ny = a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x;
  const F32 nz = a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w;
  Set(nw, nx, ny, nz);
}

void Quaternion::FromAxisAngle(F32 angle, U32 axisIndex) {
  const F32 half = angle / 2.0f;
  Set(std::cos(half), 0.0f, 0.0f, 0.0f);
  if (axisIndex < 3) VectorPart(*this, axisIndex) = std::sin(half);
}

void Quaternion::FromAxisAngle(const Vector3& axis, F32 angle) {
  const F32 half = angle / 2.0f;
  const F32 s = std::sin(half);
  Set(std::cos(half), axis.x * s, axis.y * s, axis.z * s);
}

void Quaternion::SetAxisAngle(F32 angle, F32 ax, F32 ay, F32 az) {
  if (std::fabs(ax) + std::fabs(ay) + std::fabs(az) < 0.0001f) {
    MakeIdentity();
    return;
  }
  Vector3 axis{ax, ay, az};
  axis.DivideBy(axis.CalcMagnitude());
  FromAxisAngle(axis, angle);
}

void Quaternion::RotateAboutAxis(F32 angle, U32 axisIndex) {
  Quaternion turn;
  turn.FromAxisAngle(angle, axisIndex);
  PostMultiply(turn);
}

void Quaternion::FromEulerAngles(const Vector3& angles) {
  Quaternion about;
  FromAxisAngle(angles.z, 2);
  about.FromAxisAngle(angles.y, 1);
  PostMultiply(about);
  about.FromAxisAngle(angles.x, 0);
  PostMultiply(about);
}

namespace {

// The direction the rotation turns the x axis to: column 0 of its matrix.
Vector3 TurnedXAxis(const Quaternion& q) {
  Matrix4x4 m;
  m.SetRotation(q);
  return m.GetColumn(0);
}

}  // namespace

// Peels the rotations off one at a time: z from where x points, then y from
// where x points once z is undone, then x from what is left.
Vector3 Quaternion::ToEulerAngles() const {
  Quaternion q = *this;
  q.MakeWNonNegative();
  Vector3 v = TurnedXAxis(q);
  const F32 z = std::atan2(v.y, v.x);

  Quaternion r;
  r.FromAxisAngle(-z, 2);
  // Cancelling z on the left leaves Ry Rx, which sends the x axis to (cos y, 0, -sin y); hence the
  // negated atan2 below.
  r.PostMultiply(*this);
  r.MakeWNonNegative();
  v = TurnedXAxis(r);
  const F32 y = -std::atan2(v.z, v.x);

  Quaternion s;
  s.FromAxisAngle(-y, 1);
  // Only Rx remains, with sin(x/2) in s.x; the non-negative w keeps x/2 within asin's range.
  s.PostMultiply(r);
  s.MakeWNonNegative();
  // Past +-1 asin has no value; the float just below pi stands in.
  F32 x = 2.0f * std::asin(Clamped(s.x));
  if (s.x < -1.0f) x = -kPiRoundedDown;
  if (s.x > 1.0f) x = kPiRoundedDown;
  return {x, y, z};
}
