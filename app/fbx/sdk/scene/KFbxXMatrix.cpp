/*
 * Builds affine transforms from translation, rotation and scaling, multiplies and inverts them,
 * and takes them apart again. Elements are reached either through At, which sees the transform
 * acting on column vectors, or through m_rows, which is its transpose; confusing the two turns
 * rotations round and reverses products. Taking apart starts with Scaling, whose choice of sign
 * lets RotationColumns hand a proper rotation to both the quaternion and the Euler angles.
 */
#include "KFbxXMatrix.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Quarter turns come out exact, so axis swaps stay free of rounding noise.
void SinCosDegrees(double degrees, double& sine, double& cosine) {
  // fmod keeps the sign of its argument, so negative angles are moved up one turn before the exact
  // comparisons: -90 becomes 270 and gives sine -1, cosine 0.
  double turn = std::fmod(degrees, 360.0);
  if (turn < 0.0) turn += 360.0;
  if (turn == 0.0) {
    sine = 0.0, cosine = 1.0;
  } else if (turn == 90.0) {
    sine = 1.0, cosine = 0.0;
  } else if (turn == 180.0) {
    sine = 0.0, cosine = -1.0;
  } else if (turn == 270.0) {
    sine = -1.0, cosine = 0.0;
  } else {
    const double radians = turn * (std::numbers::pi / 180.0);
    sine = std::sin(radians);
    cosine = std::cos(radians);
  }
}

// A transpose has the same determinant, so Scaling can pass the stored rows as they are.
double Determinant3(const double a[3][3]) {
  return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
         a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
         a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

}  // namespace

KFbxXMatrix::KFbxXMatrix() {
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) m_rows[row][column] = row == column ? 1.0 : 0.0;
}

// Summing through At is what makes b act first; the same loop over m_rows would multiply the
// transposes and so apply a first.
KFbxXMatrix operator*(const KFbxXMatrix& a, const KFbxXMatrix& b) {
  KFbxXMatrix product;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += a.At(row, k) * b.At(k, column);
      product.At(row, column) = sum;
    }
  }
  return product;
}

// Works on the stored layout directly, because the inverse of a transpose is the transpose of the
// inverse.
KFbxXMatrix KFbxXMatrix::Inverse() const {
  // Cofactor expansion over 2x2 minors of the upper and lower row pairs.
  const auto& m = m_rows;
  const double s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
  const double s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
  const double s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
  const double s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
  const double s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
  const double s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
  const double c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
  const double c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
  const double c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
  const double c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
  const double c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
  const double c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];
  const double determinant = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  // Only an exactly zero determinant counts as singular; a merely tiny one is still divided by and
  // gives very large elements. The identity returned here cannot be told from a real result.
  if (determinant == 0.0 || !std::isfinite(determinant)) return KFbxXMatrix();
  const double f = 1.0 / determinant;
  KFbxXMatrix inverse;
  auto& r = inverse.m_rows;
  r[0][0] = (m[1][1] * c5 - m[1][2] * c4 + m[1][3] * c3) * f;
  r[0][1] = (-m[0][1] * c5 + m[0][2] * c4 - m[0][3] * c3) * f;
  r[0][2] = (m[3][1] * s5 - m[3][2] * s4 + m[3][3] * s3) * f;
  r[0][3] = (-m[2][1] * s5 + m[2][2] * s4 - m[2][3] * s3) * f;
  r[1][0] = (-m[1][0] * c5 + m[1][2] * c2 - m[1][3] * c1) * f;
  r[1][1] = (m[0][0] * c5 - m[0][2] * c2 + m[0][3] * c1) * f;
  r[1][2] = (-m[3][0] * s5 + m[3][2] * s2 - m[3][3] * s1) * f;
  r[1][3] = (m[2][0] * s5 - m[2][2] * s2 + m[2][3] * s1) * f;
  r[2][0] = (m[1][0] * c4 - m[1][1] * c2 + m[1][3] * c0) * f;
  r[2][1] = (-m[0][0] * c4 + m[0][1] * c2 - m[0][3] * c0) * f;
  r[2][2] = (m[3][0] * s4 - m[3][1] * s2 + m[3][3] * s0) * f;
  r[2][3] = (-m[2][0] * s4 + m[2][1] * s2 - m[2][3] * s0) * f;
  r[3][0] = (-m[1][0] * c3 + m[1][1] * c1 - m[1][2] * c0) * f;
  r[3][1] = (m[0][0] * c3 - m[0][1] * c1 + m[0][2] * c0) * f;
  r[3][2] = (-m[3][0] * s3 + m[3][1] * s1 - m[3][2] * s0) * f;
  r[3][3] = (m[2][0] * s3 - m[2][1] * s1 + m[2][2] * s0) * f;
  return inverse;
}

// The point's own w is ignored and taken as 1, so the translation is applied even to a direction.
KFbxVector4 KFbxXMatrix::TransformPoint(const KFbxVector4& point) const {
  const double in[4] = {point.x, point.y, point.z, 1.0};
  double out[3];
  for (int row = 0; row < 3; ++row) {
    double sum = 0.0;
    for (int k = 0; k < 4; ++k) sum += At(row, k) * in[k];
    out[row] = sum;
  }
  return {out[0], out[1], out[2], 1.0};
}

KFbxVector4 KFbxXMatrix::Translation() const {
  return {m_rows[3][0], m_rows[3][1], m_rows[3][2], 1.0};
}

KFbxVector4 KFbxXMatrix::Scaling() const {
  double scale[3];
  for (int axis = 0; axis < 3; ++axis) {
    const double* v = m_rows[axis];
    scale[axis] = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  }
  double linear[3][3];
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) linear[row][column] = m_rows[row][column];
  // Lengths cannot show a mirroring, so its sign goes to x whichever axis was mirrored. A matrix
  // scaling by (1, -1, 1) yields (-1, 1, 1), and the rotation left over is a half turn about z,
  // which together give the same matrix.
  if (Determinant3(linear) < 0.0) scale[0] = -scale[0];
  return {scale[0], scale[1], scale[2], 0.0};
}

// axes[k] = unit axis k of the rotation (stored row k divided by its scale).
void KFbxXMatrix::RotationColumns(double axes[3][3]) const {
  const KFbxVector4 scale = Scaling();
  const double s[3] = {scale.x, scale.y, scale.z};
  // An axis of zero length has no direction to recover; it stays zero instead of becoming NaN
  // through the division.
  for (int axis = 0; axis < 3; ++axis)
    for (int j = 0; j < 3; ++j) axes[axis][j] = s[axis] != 0.0 ? m_rows[axis][j] / s[axis] : 0.0;
}

KFbxQuaternion KFbxXMatrix::RotationQuaternion() const {
  double axes[3][3];
  RotationColumns(axes);
  // r(i, j): element of the rotation acting on column vectors.
  auto r = [&axes](int i, int j) { return axes[j][i]; };
  KFbxQuaternion q;
  const double trace = r(0, 0) + r(1, 1) + r(2, 2);
  // The branches compute the component that is safely away from zero first and divide by it to get
  // the others. With a positive trace that is w; otherwise it is the one belonging to the largest
  // diagonal element. A half turn about x has the diagonal (1, -1, -1), so the trace is -1, s is 4
  // and x comes out as 1.
  if (trace > 0.0) {
    const double s = std::sqrt(trace + 1.0) * 2.0;
    q.w = 0.25 * s;
    q.x = (r(2, 1) - r(1, 2)) / s;
    q.y = (r(0, 2) - r(2, 0)) / s;
    q.z = (r(1, 0) - r(0, 1)) / s;
  } else if (r(0, 0) > r(1, 1) && r(0, 0) > r(2, 2)) {
    // Rounding or zeroed axes can disturb the sum, so max keeps a negative value from the square
    // root.
    const double s = std::sqrt(std::max(0.0, 1.0 + r(0, 0) - r(1, 1) - r(2, 2))) * 2.0;
    if (s == 0.0) return KFbxQuaternion();
    q.w = (r(2, 1) - r(1, 2)) / s;
    q.x = 0.25 * s;
    q.y = (r(0, 1) + r(1, 0)) / s;
    q.z = (r(0, 2) + r(2, 0)) / s;
  } else if (r(1, 1) > r(2, 2)) {
    const double s = std::sqrt(std::max(0.0, 1.0 + r(1, 1) - r(0, 0) - r(2, 2))) * 2.0;
    if (s == 0.0) return KFbxQuaternion();
    q.w = (r(0, 2) - r(2, 0)) / s;
    q.x = (r(0, 1) + r(1, 0)) / s;
    q.y = 0.25 * s;
    q.z = (r(1, 2) + r(2, 1)) / s;
  } else {
    const double s = std::sqrt(std::max(0.0, 1.0 + r(2, 2) - r(0, 0) - r(1, 1))) * 2.0;
    if (s == 0.0) return KFbxQuaternion();
    q.w = (r(1, 0) - r(0, 1)) / s;
    q.x = (r(0, 2) + r(2, 0)) / s;
    q.y = (r(1, 2) + r(2, 1)) / s;
    q.z = 0.25 * s;
  }
  const double length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  // Written as a negated comparison so that a NaN length also ends in the identity.
  if (!(length > 0.0) || !std::isfinite(length)) return KFbxQuaternion();
  return {q.x / length, q.y / length, q.z / length, q.w / length};
}

KFbxVector4 KFbxXMatrix::RotationEuler() const {
  double axes[3][3];
  RotationColumns(axes);
  auto r = [&axes](int i, int j) { return axes[j][i]; };
  constexpr double kDegrees = 180.0 / std::numbers::pi;
  // Rounding can carry the element slightly past 1, where asin would return NaN.
  const double sineY = std::clamp(-r(2, 0), -1.0, 1.0);
  double x, y, z;
  // Near 90 degrees the cosine of y nears zero and with it both arguments of each atan2 below,
  // leaving mostly noise; such angles snap to exactly 90 or -90.
  if (std::abs(sineY) < 1.0 - 1e-12) {
    y = std::asin(sineY);
    x = std::atan2(r(2, 1), r(2, 2));
    z = std::atan2(r(1, 0), r(0, 0));
  } else {
    // Gimbal lock: x and z turn about the same axis; give it all to x.
    y = sineY > 0.0 ? std::numbers::pi / 2.0 : -std::numbers::pi / 2.0;
    // With y at 90 only the difference x - z can be recovered, with y at -90 only the sum: (30,
    // 90, 10) comes back as (20, 90, 0), and (30, -90, 10) as (40, -90, 0).
    x = sineY > 0.0 ? std::atan2(r(0, 1), r(1, 1)) : std::atan2(-r(0, 1), r(1, 1));
    z = 0.0;
  }
  return {x * kDegrees, y * kDegrees, z * kDegrees, 0.0};
}

// Each column of the rotation is multiplied by its own scale, so scaling acts first, along the
// unrotated axes. With scaling (2, 1, 1) and 90 degrees about z, the x axis is sent to (0, 2, 0).
void KFbxXMatrix::SetTranslationRotationScaling(const KFbxVector4& translation,
                                                const KFbxVector4& eulerDegrees,
                                                const KFbxVector4& scaling) {
  double sx, cx, sy, cy, sz, cz;
  SinCosDegrees(eulerDegrees.x, sx, cx);
  SinCosDegrees(eulerDegrees.y, sy, cy);
  SinCosDegrees(eulerDegrees.z, sz, cz);
  const double rotation[3][3] = {
      {cy * cz, sx * sy * cz - cx * sz, cx * sy * cz + sx * sz},
      {cy * sz, sx * sy * sz + cx * cz, cx * sy * sz - sx * cz},
      {-sy, sx * cy, cx * cy},
  };
  const double scale[3] = {scaling.x, scaling.y, scaling.z};
  *this = KFbxXMatrix();
  // Only the upper three rows are written from here on; the bottom row 0, 0, 0, 1 comes from the
  // reset to the identity.
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) At(row, column) = rotation[row][column] * scale[column];
  At(0, 3) = translation.x;
  At(1, 3) = translation.y;
  At(2, 3) = translation.z;
}

// The quaternion must already have unit length: it is not normalised here, and another length
// would distort the axes.
void KFbxXMatrix::SetTranslationQuaternionScaling(const KFbxVector4& translation,
                                                  const KFbxQuaternion& q,
                                                  const KFbxVector4& scaling) {
  const double rotation[3][3] = {
      {1.0 - 2.0 * (q.y * q.y + q.z * q.z), 2.0 * (q.x * q.y - q.z * q.w), 2.0 * (q.x * q.z + q.y * q.w)},
      {2.0 * (q.x * q.y + q.z * q.w), 1.0 - 2.0 * (q.x * q.x + q.z * q.z), 2.0 * (q.y * q.z - q.x * q.w)},
      {2.0 * (q.x * q.z - q.y * q.w), 2.0 * (q.y * q.z + q.x * q.w), 1.0 - 2.0 * (q.x * q.x + q.y * q.y)},
  };
  const double scale[3] = {scaling.x, scaling.y, scaling.z};
  *this = KFbxXMatrix();
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) At(row, column) = rotation[row][column] * scale[column];
  At(0, 3) = translation.x;
  At(1, 3) = translation.y;
  At(2, 3) = translation.z;
}

void KFbxXMatrix::SetRotation(const KFbxVector4& eulerDegrees) {
  // The scaling has to be spelled out as ones, since a default vector is all zeros and would
  // flatten the matrix.
  SetTranslationRotationScaling({}, eulerDegrees, {1.0, 1.0, 1.0, 0.0});
}
