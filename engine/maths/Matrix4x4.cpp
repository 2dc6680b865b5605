/*
 * Builds, combines, inverts and takes apart 4x4 transforms acting on column vectors, with the axes
 * in columns 0 to 2 and the translation in column 3. PreMultiply and the Rotate methods act in the
 * outer space, while PostMultiply and the Local methods act along the matrix's own axes. Most
 * scale and angle queries go through SnappedFrame, which orthogonalises the axes and fails on a
 * singular matrix. Recompose chains DecomposeWithShear with a rebuild from the parts.
 */
#include "Matrix4x4.h"

#include <algorithm>
#include <cmath>

namespace {

// Relies on a default matrix being the identity, as Recompose does when it starts from one.
constexpr Matrix4x4 kIdentity{};

// The scalar triple product: the signed volume the axes span, 1 for a right-handed orthonormal set
// and -1 for a mirrored one.
F32 Determinant3(const Vector3& a0, const Vector3& a1, const Vector3& a2) { return a0.DotProduct(Cross(a1, a2)); }

// a - s b.
Vector3 MinusScaled(const Vector3& a, F32 s, const Vector3& b) {
  Vector3 part = b;
  part.Scale(s);
  Vector3 result = a;
  result.Subtract(part);
  return result;
}

bool NearOne(F32 s) { return std::fabs(s - 1.0f) < kVectorTolerance; }

// Orthonormal axes of a matrix's upper 3x3 and the lengths that made them.
struct AxisFrame {
  Vector3 a0, a1, a2;
  F32 sx = 0.0f, sy = 0.0f, sz = 0.0f;

  // Negating both the length and the axis leaves their product alone: 2 times (0, 0, -1) becomes
  // -2 times (0, 0, 1).
  void MirrorZ() {
    sz = -sz;
    a2.Scale(-1.0f);
  }
};

// Classical Gram-Schmidt. A zero length (possible by rounding even when the
// determinant is not exactly 0) fails rather than dividing by it.
bool Orthogonalise(const Matrix4x4& m, AxisFrame& frame) {
  const Vector3 axis0 = m.GetColumn(0), axis1 = m.GetColumn(1), axis2 = m.GetColumn(2);
  frame.a0 = axis0;
  frame.sx = frame.a0.CalcMagnitude();
  if (frame.sx == 0.0f) return false;
  frame.a0.DivideBy(frame.sx);
  // Takes away the part along a0. Columns (2, 0, 0) and (1, 3, 0) give a0 = (1, 0, 0), then (0, 3,
  // 0), so sy is 3 and a1 is (0, 1, 0).
  frame.a1 = MinusScaled(axis1, axis1.DotProduct(frame.a0), frame.a0);
  frame.sy = frame.a1.CalcMagnitude();
  if (frame.sy == 0.0f) return false;
  frame.a1.DivideBy(frame.sy);
  frame.a2 = MinusScaled(axis2, axis2.DotProduct(frame.a1), frame.a1);
  frame.a2 = MinusScaled(frame.a2, axis2.DotProduct(frame.a0), frame.a0);
  frame.sz = frame.a2.CalcMagnitude();
  if (frame.sz == 0.0f) return false;
  frame.a2.DivideBy(frame.sz);
  return true;
}

// The decomposition most operations share: scale factors near 1 snapped to 1,
// a mirror folded into the z axis.
bool SnappedFrame(const Matrix4x4& m, AxisFrame& frame) {
  if (m.CalcDeterminant3x3() == 0.0f) return false;
  if (!Orthogonalise(m, frame)) return false;
  // Snapping comes before the mirror step, while the lengths are still positive; NearOne would not
  // match -1.
  for (F32* s : {&frame.sx, &frame.sy, &frame.sz}) {
    if (NearOne(*s)) *s = 1.0f;
  }
  // Orthonormal axes have a determinant of 1 or -1 up to rounding, so near -1 means mirrored.
  if (std::fabs(Determinant3(frame.a0, frame.a1, frame.a2) + 1.0f) < kVectorTolerance) frame.MirrorZ();
  return true;
}

// The scale factors x, y, z and the matrix's own scale are all usable.
IFXRESULT CheckScalable(const Matrix4x4& m, F32 x, F32 y, F32 z, Vector3& current) {
  Vector3 translation;
  Matrix4x4 axes;
  if (!m.DecomposeAxes(translation, axes, current)) return IFX_E_OUT_OF_RANGE;
  // Factors near 0 are refused on both sides: a current one because SetScale divides by it, a
  // wanted one because it would flatten an axis.
  for (F32 s : {x, y, z, current.x, current.y, current.z}) {
    if (std::fabs(s) < kVectorTolerance) return IFX_E_OUT_OF_RANGE;
  }
  return IFX_SUCCESS;
}

// Multiplies the x, y, z rows of column `column` by s.
void ScaleColumn(Matrix4x4& m, U32 column, F32 s) {
  Vector3 axis = m.GetColumn(column);
  axis.Scale(s);
  m.SetColumn(column, axis);
}

// this = a b for the rows [0, rows).
Matrix4x4 Product(const Matrix4x4& a, const Matrix4x4& b, const Matrix4x4& start, U32 rows) {
  // Works on a copy, so a, b and the target may be the same matrix; rows from `rows` on keep the
  // values of start.
  Matrix4x4 out = start;
  for (U32 c = 0; c < 4; ++c) {
    for (U32 r = 0; r < rows; ++r) {
      out.At(r, c) = a.At(r, 0) * b.At(0, c) + a.At(r, 1) * b.At(1, c) + a.At(r, 2) * b.At(2, c) +
                     a.At(r, 3) * b.At(3, c);
    }
  }
  return out;
}

// Compares only the x, y, z rows; the bottom row is not looked at.
bool IsIdentityShear(const Matrix4x4& shear) {
  for (U32 c = 0; c < 3; ++c) {
    if (!shear.GetColumn(c).IsNearlyEqual(kIdentity.GetColumn(c))) return false;
  }
  return shear.GetColumn(3).IsNearlyEqual(Vector3{});
}

}  // namespace

const Matrix4x4& Matrix4x4::Identity() { return kIdentity; }

void Matrix4x4::SetAffine(const Matrix4x4& other) {
  for (U32 c = 0; c < 4; ++c) {
    SetColumn(c, other.GetColumn(c));
    // The bottom row becomes 0 0 0 1 whatever other holds there.
    At(3, c) = c == 3 ? 1.0f : 0.0f;
  }
}

void Matrix4x4::SetElements(F32 m00, F32 m01, F32 m02, F32 m03, F32 m10, F32 m11, F32 m12, F32 m13, F32 m20,
                            F32 m21, F32 m22, F32 m23, F32 m30, F32 m31, F32 m32, F32 m33) {
  // Arguments come row by row, so m03, the fourth, is the x of the translation.
  const F32 rows[16] = {m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33};
  for (U32 r = 0; r < 4; ++r) {
    for (U32 c = 0; c < 4; ++c) At(r, c) = rows[4 * r + c];
  }
}

void Matrix4x4::SetAxes(const Vector3& axis0, const Vector3& axis1, const Vector3& axis2) {
  SetAxesAndTranslation(axis0, axis1, axis2, Vector3{});
  // SetAxesAndTranslation leaves the bottom row alone, so it is set here.
  At(3, 0) = At(3, 1) = At(3, 2) = 0.0f;
  At(3, 3) = 1.0f;
}

void Matrix4x4::SetColumns(const Vector4& axis0, const Vector4& axis1, const Vector4& axis2,
                           const Vector4& translation) {
  // The w parts are dropped; SetAxes supplies the bottom row.
  SetAxes({axis0.x, axis0.y, axis0.z}, {axis1.x, axis1.y, axis1.z}, {axis2.x, axis2.y, axis2.z});
  SetColumn(3, {translation.x, translation.y, translation.z});
}

void Matrix4x4::SetAxesAndTranslation(const Vector3& axis0, const Vector3& axis1, const Vector3& axis2,
                                      const Vector3& translation) {
  SetColumn(0, axis0);
  SetColumn(1, axis1);
  SetColumn(2, axis2);
  SetColumn(3, translation);
}

void Matrix4x4::Multiply(const Matrix4x4& a, const Matrix4x4& b) { *this = Product(a, b, *this, 4); }

// Computes three rows and keeps the bottom one, which is right for affine matrices, whose bottom
// row is 0 0 0 1. Multiply computes all four.
void Matrix4x4::PreMultiply(const Matrix4x4& other) { *this = Product(other, *this, *this, 3); }

void Matrix4x4::PostMultiply(const Matrix4x4& other) { *this = Product(*this, other, *this, 3); }

Vector4 Matrix4x4::TransformVector4(const Vector4& v) const {
  F32 out[4];
  for (U32 r = 0; r < 4; ++r) out[r] = At(r, 0) * v.x + At(r, 1) * v.y + At(r, 2) * v.z + At(r, 3) * v.w;
  return {out[0], out[1], out[2], out[3]};
}

void Matrix4x4::RotateVector(const Vector3& v, Vector3& out) const {
  // Copied so that out may be v itself. The translation plays no part.
  const Vector3 in = v;
  out.Set(At(0, 0) * in.x + At(0, 1) * in.y + At(0, 2) * in.z, At(1, 0) * in.x + At(1, 1) * in.y + At(1, 2) * in.z,
          At(2, 0) * in.x + At(2, 1) * in.y + At(2, 2) * in.z);
}

void Matrix4x4::Translate(F32 x, F32 y, F32 z) {
  At(0, 3) += x;
  At(1, 3) += y;
  At(2, 3) += z;
}

void Matrix4x4::TranslateLocal(F32 x, F32 y, F32 z) {
  // Moves along the matrix's own axes, scale included: with axis 0 at (0, 2, 0), x = 3 adds (0, 6,
  // 0), where Translate would add (3, 0, 0).
  for (U32 r = 0; r < 3; ++r) At(r, 3) += x * At(r, 0) + y * At(r, 1) + z * At(r, 2);
}

void Matrix4x4::RotateX(F32 angle) {
  const F32 ca = std::cos(angle), sa = std::sin(angle);
  Matrix4x4 r;
  r.SetElements(1, 0, 0, 0, 0, ca, -sa, 0, 0, sa, ca, 0, 0, 0, 0, 1);
  // Applied from the left, so the translation swings about the outer x axis too, unlike in
  // RotateLocalX.
  PreMultiply(r);
}

void Matrix4x4::RotateY(F32 angle) {
  const F32 ca = std::cos(angle), sa = std::sin(angle);
  Matrix4x4 r;
  // The sine signs are swapped against RotateX and RotateZ because a positive turn takes z towards
  // x: a quarter turn maps (0, 0, 1) to (1, 0, 0).
  r.SetElements(ca, 0, sa, 0, 0, 1, 0, 0, -sa, 0, ca, 0, 0, 0, 0, 1);
  PreMultiply(r);
}

void Matrix4x4::RotateZ(F32 angle) {
  const F32 ca = std::cos(angle), sa = std::sin(angle);
  Matrix4x4 r;
  r.SetElements(ca, -sa, 0, 0, sa, ca, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  PreMultiply(r);
}

namespace {

// Turns axes u and v of m by an angle in their plane: u' = ca u + sa v,
// v' = ca v - sa u.
void TurnAxes(Matrix4x4& m, U32 u, U32 v, F32 angle) {
  const F32 ca = std::cos(angle), sa = std::sin(angle);
  // Both columns are read before either is written, since each result needs both old axes. The
  // translation stays put.
  const Vector3 a = m.GetColumn(u), b = m.GetColumn(v);
  m.SetColumn(u, {ca * a.x + sa * b.x, ca * a.y + sa * b.y, ca * a.z + sa * b.z});
  m.SetColumn(v, {ca * b.x - sa * a.x, ca * b.y - sa * a.y, ca * b.z - sa * a.z});
}

}  // namespace

void Matrix4x4::RotateLocalX(F32 angle) { TurnAxes(*this, 1, 2, angle); }

void Matrix4x4::RotateLocalY(F32 angle) {
  // axis2' = sa axis0 + ca axis2, axis0' = ca axis0 - sa axis2.
  TurnAxes(*this, 2, 0, angle);
}

void Matrix4x4::RotateLocalZ(F32 angle) { TurnAxes(*this, 0, 1, angle); }

void Matrix4x4::RotateAxis(const Vector3& axis, F32 angle) {
  Vector3 n = axis;
  // The diagonal terms below hold only for a unit axis; 1 - t(y² + z²) equals ca + t x² because
  // the squares sum to 1.
  n.Normalize();
  const F32 ca = std::cos(angle), sa = std::sin(angle), t = 1.0f - ca;
  const F32 x = n.x, y = n.y, z = n.z;
  const F32 r[3][3] = {{1.0f - t * (y * y + z * z), t * x * y - sa * z, t * x * z + sa * y},
                       {t * x * y + sa * z, 1.0f - t * (x * x + z * z), t * y * z - sa * x},
                       {t * x * z - sa * y, t * y * z + sa * x, 1.0f - t * (x * x + y * y)}};
  // Column 3 is included, so the translation is turned about the origin as well.
  for (U32 c = 0; c < 4; ++c) {
    const Vector3 v = GetColumn(c);
    for (U32 row = 0; row < 3; ++row) At(row, c) = r[row][0] * v.x + r[row][1] * v.y + r[row][2] * v.z;
  }
}

IFXRESULT Matrix4x4::Scale(F32 x, F32 y, F32 z) {
  // With all three magnitudes above 1 no decomposition is done; a factor of exactly 1, or a NaN,
  // still takes the check.
  if (!(std::fabs(x) > 1.0f && std::fabs(y) > 1.0f && std::fabs(z) > 1.0f)) {
    Vector3 current;
    const IFXRESULT result = CheckScalable(*this, x, y, z, current);
    if (IFXFAILURE(result)) return result;
  }
  ScaleColumn(*this, 0, x);
  ScaleColumn(*this, 1, y);
  ScaleColumn(*this, 2, z);
  return IFX_SUCCESS;
}

IFXRESULT Matrix4x4::SetScale(F32 x, F32 y, F32 z) {
  Vector3 current;
  const IFXRESULT result = CheckScalable(*this, x, y, z, current);
  if (IFXFAILURE(result)) return result;
  const F32 wanted[3] = {x, y, z};
  for (U32 c = 0; c < 3; ++c) {
    Vector3 axis = GetColumn(c);
    // The current z factor is negative for a mirrored matrix, so the mirror goes: (0, 0, -2) over
    // -2 is (0, 0, 1), and a wanted 3 gives (0, 0, 3).
    axis.DivideBy(current[c]);
    axis.Scale(wanted[c]);
    SetColumn(c, axis);
  }
  return IFX_SUCCESS;
}

F32 Matrix4x4::CalcDeterminant3x3() const { return Determinant3(GetColumn(0), GetColumn(1), GetColumn(2)); }

F32 Matrix4x4::Determinant() const {
  // Expansion by the 2x2 minors of rows 0-1 and rows 2-3.
  const auto minor = [this](U32 r0, U32 r1, U32 c0, U32 c1) {
    return At(r0, c0) * At(r1, c1) - At(r0, c1) * At(r1, c0);
  };
  const F32 s0 = minor(0, 1, 0, 1), s1 = minor(0, 1, 0, 2), s2 = minor(0, 1, 0, 3);
  const F32 s3 = minor(0, 1, 1, 2), s4 = minor(0, 1, 1, 3), s5 = minor(0, 1, 2, 3);
  const F32 c5 = minor(2, 3, 2, 3), c4 = minor(2, 3, 1, 3), c3 = minor(2, 3, 1, 2);
  const F32 c2 = minor(2, 3, 0, 3), c1 = minor(2, 3, 0, 2), c0 = minor(2, 3, 0, 1);
  // Each minor of the top rows meets the one of the bottom rows over the other two columns: s1
  // uses columns 0 and 2, c4 columns 1 and 3.
  return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

void Matrix4x4::Invert3x3(Matrix4x4& out) const {
  const F32 det = CalcDeterminant3x3();
  // Written as a negated comparison so that a NaN determinant also ends in the identity.
  if (!(std::fabs(det) > 1e-36f)) {
    out = kIdentity;
    return;
  }
  const Vector3 a0 = GetColumn(0), a1 = GetColumn(1), a2 = GetColumn(2);
  // Rows of the adjugate: Cross(a1, a2) gives the determinant against a0 and 0 against a1 and a2,
  // so dividing by det yields the inverse.
  const Vector3 rows[3] = {Cross(a1, a2), Cross(a2, a0), Cross(a0, a1)};
  Matrix4x4 inverse;
  for (U32 r = 0; r < 3; ++r) {
    inverse.At(r, 0) = rows[r].x / det;
    inverse.At(r, 1) = rows[r].y / det;
    inverse.At(r, 2) = rows[r].z / det;
  }
  out = inverse;
}

void Matrix4x4::GetInverse(Matrix4x4& out) const {
  const Vector3 translation = GetColumn(3);
  Matrix4x4 inverse;
  Invert3x3(inverse);
  Vector3 turned;
  inverse.RotateVector(translation, turned);
  // The inverse must undo the translation after the axes are inverted: scale 2 with translation
  // (4, 0, 0) gives (-2, 0, 0).
  inverse.SetColumn(3, {-turned.x, -turned.y, -turned.z});
  out = inverse;
}

IFXRESULT Matrix4x4::InvertAffine(Matrix4x4& out) const {
  // The same limit as in Invert3x3, so its identity fallback is not reached from here and out
  // stays untouched on failure.
  if (!(std::fabs(CalcDeterminant3x3()) > 1e-36f)) return IFX_E_OUT_OF_RANGE;
  GetInverse(out);
  return IFX_SUCCESS;
}

void Matrix4x4::GetAxisLengths(Vector3& out) const {
  // Plain column lengths, never negative and with shear included: columns (1, 0, 0) and (3, 4, 0)
  // give y = 5, where GetScale gives 4.
  out.Set(GetColumn(0).CalcMagnitude(), GetColumn(1).CalcMagnitude(), GetColumn(2).CalcMagnitude());
}

bool Matrix4x4::DecomposeAxes(Vector3& translation, Matrix4x4& axes, Vector3& scale) const {
  AxisFrame frame;
  // The outputs are written only after this succeeds.
  if (!SnappedFrame(*this, frame)) return false;
  translation = GetColumn(3);
  axes.SetColumn(0, frame.a0);
  axes.SetColumn(1, frame.a1);
  axes.SetColumn(2, frame.a2);
  scale.Set(frame.sx, frame.sy, frame.sz);
  return true;
}

bool Matrix4x4::GetScale(Vector3& scale) const {
  AxisFrame frame;
  if (!SnappedFrame(*this, frame)) return false;
  scale.Set(frame.sx, frame.sy, frame.sz);
  return true;
}

bool Matrix4x4::RemoveScale() {
  AxisFrame frame;
  if (!SnappedFrame(*this, frame)) return false;
  const F32 factors[3] = {frame.sx, frame.sy, frame.sz};
  for (U32 c = 0; c < 3; ++c) {
    Vector3 axis = GetColumn(c);
    // Divides the original columns instead of storing the frame's axes, so shear remains. A
    // negative z factor also turns column 2 round.
    axis.DivideBy(factors[c]);
    SetColumn(c, axis);
  }
  return true;
}

bool Matrix4x4::GetEulerAngles(F32& x, F32& y, F32& z) const {
  AxisFrame frame;
  if (!SnappedFrame(*this, frame)) return false;
  // The angles are those of RotateX, then RotateY, then RotateZ, which makes a0.z equal -sin(y).
  // The clamp keeps rounding just past 1 from giving asin a NaN.
  y = -std::asin(std::clamp(frame.a0.z, -1.0f, 1.0f));
  // With cos(y) near 0, the four elements used in the other branch all vanish, so z is fixed at 0
  // and x is read from column 1.
  if (std::fabs(std::cos(y)) < kVectorTolerance) {
    x = std::atan2(frame.a1.x, frame.a1.y);
    z = 0.0f;
  } else {
    x = std::atan2(frame.a1.z, frame.a2.z);
    z = std::atan2(frame.a0.y, frame.a0.x);
  }
  return true;
}

IFXRESULT Matrix4x4::Decompose(Vector3* translation, Quaternion* rotation, Vector3* scale) const {
  if (Determinant() == 0.0f) return IFX_E_OUT_OF_RANGE;
  AxisFrame frame;
  if (!Orthogonalise(*this, frame)) return IFX_E_OUT_OF_RANGE;
  Matrix4x4 axes;
  axes.SetAxes(frame.a0, frame.a1, frame.a2);
  // Unlike SnappedFrame, this path keeps lengths near 1 unsnapped. The mirror moves into the scale
  // because a quaternion can only express a proper rotation.
  if (axes.CalcDeterminant3x3() < -0.99f) {
    frame.MirrorZ();
    axes.SetColumn(2, frame.a2);
  }
  if (translation != nullptr) *translation = GetColumn(3);
  if (rotation != nullptr) rotation->SetFromMatrix(axes);
  if (scale != nullptr) scale->Set(frame.sx, frame.sy, frame.sz);
  return IFX_SUCCESS;
}

bool Matrix4x4::DecomposeWithShear(Vector3& translation, Matrix4x4& shear2, Matrix4x4& shear1, Matrix4x4& axes,
                                   Vector3& scale) const {
  AxisFrame frame;
  if (!SnappedFrame(*this, frame)) return false;
  const Vector3 axis1 = GetColumn(1), axis2 = GetColumn(2);
  translation = GetColumn(3);

  Matrix4x4 term;
  // The parts multiply back as translation, shear2, shear1, axes, scale. Columns (1, 0, 0) and (3,
  // 4, 0) give h1 = 3 / 4, and 0.75 times the y scale 4 restores the 3.
  const F32 h1 = axis1.DotProduct(frame.a0) / frame.sy;
  frame.a0.OuterProduct(frame.a1).Scaled3x3(h1, term);
  kIdentity.Add3x3(term, shear1);

  const F32 a = axis2.DotProduct(frame.a0), b = axis2.DotProduct(frame.a1);
  // Column 2 leans towards both a0 and a1; h2 is the combined lean per unit of z scale, and d
  // below its unit direction.
  const F32 h2 = std::sqrt(a * a + b * b) / frame.sz;
  // Without any lean, d would be divided by 0.
  if (h2 != 0.0f) {
    Vector3 d = frame.a1;
    d.Scale(b);
    Vector3 along0 = frame.a0;
    along0.Scale(a);
    d.Add(along0);
    d.DivideBy(h2 * frame.sz);
    d.OuterProduct(frame.a2).Scaled3x3(h2, term);
    kIdentity.Add3x3(term, shear2);
  } else {
    shear2 = kIdentity;
  }
  axes.SetAxes(frame.a0, frame.a1, frame.a2);
  scale.Set(frame.sx, frame.sy, frame.sz);
  return true;
}

bool Matrix4x4::Recompose() {
  Vector3 translation, scale;
  Matrix4x4 shear2, shear1, axes;
  if (!DecomposeWithShear(translation, shear2, shear1, axes, scale)) return false;
  if (NearOne(scale.x) && NearOne(scale.y) && NearOne(scale.z)) scale.Set(1.0f, 1.0f, 1.0f);
  Matrix4x4 rebuilt;
  rebuilt.TranslateLocal(translation);
  // A shear within tolerance of the identity is left out, so small skew from rounding disappears
  // from the rebuilt matrix.
  if (!IsIdentityShear(shear2)) rebuilt.PostMultiply(shear2);
  if (!IsIdentityShear(shear1)) rebuilt.PostMultiply(shear1);
  rebuilt.PostMultiply(axes);
  ScaleColumn(rebuilt, 0, scale.x);
  ScaleColumn(rebuilt, 1, scale.y);
  ScaleColumn(rebuilt, 2, scale.z);
  *this = rebuilt;
  return true;
}

void Matrix4x4::Add3x3(const Matrix4x4& other, Matrix4x4& out) const {
  // A local result lets out be either operand; its column 3 keeps the default, not the operands'
  // translation.
  Matrix4x4 sum;
  for (U32 c = 0; c < 3; ++c) {
    for (U32 r = 0; r < 3; ++r) sum.At(r, c) = At(r, c) + other.At(r, c);
    sum.At(3, c) = 0.0f;
  }
  out = sum;
}

void Matrix4x4::Scaled3x3(F32 s, Matrix4x4& out) const {
  Matrix4x4 scaled;
  for (U32 c = 0; c < 3; ++c) {
    for (U32 r = 0; r < 3; ++r) scaled.At(r, c) = At(r, c) * s;
    scaled.At(3, c) = 0.0f;
  }
  out = scaled;
}

void Matrix4x4::SetRotation(const Quaternion& q) {
  const F32 w = q.w, x = q.x, y = q.y, z = q.z;
  // Expects a unit quaternion and writes only the upper 3x3. For w = z = sqrt(0.5), a quarter turn
  // about z, this element is 0 and the next one -1.
  At(0, 0) = 1.0f - 2.0f * (y * y + z * z);
  At(0, 1) = 2.0f * (x * y - w * z);
  At(0, 2) = 2.0f * (x * z + w * y);
  At(1, 0) = 2.0f * (x * y + w * z);
  At(1, 1) = 1.0f - 2.0f * (x * x + z * z);
  At(1, 2) = 2.0f * (y * z - w * x);
  At(2, 0) = 2.0f * (x * z - w * y);
  At(2, 1) = 2.0f * (y * z + w * x);
  At(2, 2) = 1.0f - 2.0f * (x * x + y * y);
}
