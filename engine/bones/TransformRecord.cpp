/*
 * Converts a transform between matrix, inverse and rotation with scale, and applies it to points
 * and directions. Edits that build on the old value first make the form they change valid, then
 * clear the flags of the forms that no longer agree. The Ensure methods rebuild a form only when
 * its flag is clear, and the inverse comes from the decomposition, not straight from the matrix.
 * Queries can therefore write to the record, so threads sharing one need outside locking.
 */
#include "TransformRecord.h"

namespace {

F32 InverseOrZero(F32 value) { return value != 0.0f ? 1.0f / value : 0.0f; }

// out = affine a b: 3x3 product, translation a3x3 tb + ta.
void AffineProduct(const Matrix4x4& a, const Matrix4x4& b, Matrix4x4& out) {
  // A separate result lets out be a or b, as in PostMultiply. The loops skip the bottom row, which
  // keeps its identity values.
  Matrix4x4 product;
  for (U32 c = 0; c < 4; ++c) {
    for (U32 r = 0; r < 3; ++r) {
      F32 sum = a.At(r, 0) * b.At(0, c) + a.At(r, 1) * b.At(1, c) + a.At(r, 2) * b.At(2, c);
      if (c == 3) sum += a.At(r, 3);
      product.At(r, c) = sum;
    }
  }
  out = product;
}

}  // namespace

void TransformRecord::SetRotation(const Quaternion& q) {
  SetDecomposition(q, Vector3{1.0f, 1.0f, 1.0f});
  ClearTranslation();
}

void TransformRecord::SetDecomposition(const Quaternion& rotation, const Vector3& scale) {
  m_rotation = rotation;
  m_scale = scale;
  // The flag must be set before Changed clears the matrix's, so that one form stays valid.
  m_decompositionValid = 1;
  Changed();
}

void TransformRecord::FromRotation(const Quaternion& q) {
  m_matrix.MakeIdentity();
  m_matrix.SetRotation(q);
  m_matrixValid = 1;
  m_inverseValid = 0;
  m_decompositionValid = 0;
}

void TransformRecord::EnsureMatrix() {
  if (m_matrixValid) return;
  // Saved first because MakeIdentity wipes the fourth column, the only place the translation is
  // held.
  const Vector3 translation = GetTranslation();
  m_matrix.MakeIdentity();
  m_matrix.SetRotation(m_rotation);
  for (U32 c = 0; c < 3; ++c) {
    Vector3 column = m_matrix.GetColumn(c);
    column.Scale(m_scale[c]);
    m_matrix.SetColumn(c, column);
  }
  m_matrix.SetColumn(3, translation);
  m_matrixValid = 1;
}

void TransformRecord::EnsureDecomposition() {
  if (m_decompositionValid) return;
  m_matrix.Decompose(nullptr, &m_rotation, &m_scale);
  m_inverseValid = 0;
  m_decompositionValid = 1;
}

// M = T R S, so M^-1 = S^-1 R* T^-1: the conjugate rotation's rows divided by
// the scale, and the translation turned back, then divided by the scale.
// (Scaling the columns instead inverts T S R, which differs from M as soon as
// a rotated record has unequal scale factors.) With equal factors the rows and
// the columns take the same factor, and the translation keeps the order
// divide-then-turn.
void TransformRecord::EnsureInverse() {
  if (m_inverseValid) return;
  // Must run before the flag is set below, since a fresh decomposition clears m_inverseValid.
  EnsureDecomposition();
  Quaternion back = m_rotation;
  back.Conjugate();
  const Vector3 factors{InverseOrZero(m_scale.x), InverseOrZero(m_scale.y), InverseOrZero(m_scale.z)};
  Matrix4x4 inverse;
  inverse.SetRotation(back);
  for (U32 r = 0; r < 3; ++r) {
    for (U32 c = 0; c < 3; ++c) inverse.At(r, c) *= factors[r];
  }
  Vector3 translation = GetTranslation();
  translation.Scale(-1.0f);
  const bool uniform = m_scale.x == m_scale.y && m_scale.y == m_scale.z;
  if (uniform) translation.MultiplyComponents(factors);
  back.RotateVector(translation, translation);
  // For a quarter turn about z, scale (2, 1, 1) and translation (0, 4, 0), the negated translation
  // turns back to (-4, 0, 0) and becomes (-2, 0, 0). Dividing before the turn would leave -4.
  if (!uniform) translation.MultiplyComponents(factors);
  inverse.SetColumn(3, translation);
  m_inverse = inverse;
  m_inverseValid = 1;
}

void TransformRecord::Multiply(TransformRecord& a, TransformRecord& b) {
  a.EnsureMatrix();
  b.EnsureMatrix();
  AffineProduct(a.m_matrix, b.m_matrix, m_matrix);
  m_matrixValid = 1;
  m_inverseValid = 0;
  m_decompositionValid = 0;
}

void TransformRecord::PostMultiply(TransformRecord& other) {
  EnsureMatrix();
  other.EnsureMatrix();
  AffineProduct(m_matrix, other.m_matrix, m_matrix);
  m_inverseValid = 0;
  m_decompositionValid = 0;
}

void TransformRecord::Compose(const Vector3& displacement, const Quaternion& turn, const Vector3& factors) {
  Vector3 translation = GetTranslation();
  // The displacement uses the rotation and scale from before this step. The call also makes the
  // decomposition valid, which the two updates below rely on.
  translation.Add(TransformDirection(displacement));
  SetTranslation(translation);
  m_rotation.PostMultiply(turn);
  m_scale.MultiplyComponents(factors);
  Changed();
}

void TransformRecord::CopyFrom(const TransformRecord& source) {
  if (source.m_matrixValid) {
    m_matrix = source.m_matrix;
  } else {
    // The 3x3 part stays stale here, which is harmless because the copied flag marks the matrix
    // invalid.
    SetTranslation(source.GetTranslation());
    m_matrix.At(3, 0) = m_matrix.At(3, 1) = m_matrix.At(3, 2) = 0.0f;
    m_matrix.At(3, 3) = 1.0f;
  }
  if (source.m_decompositionValid) {
    m_rotation = source.m_rotation;
    m_scale = source.m_scale;
  }
  m_matrixValid = source.m_matrixValid;
  m_decompositionValid = source.m_decompositionValid;
  m_inverseValid = 0;
}

void TransformRecord::Translate(const Vector3& v) {
  EnsureMatrix();
  Vector3 translation = GetTranslation();
  // The 3x3 includes the scale, applied before the rotation: with a quarter turn about z and scale
  // (2, 1, 1), v = (1, 0, 0) adds (0, 2, 0). MoveAlongAxes scales after rotating and would add (0,
  // 1, 0).
  translation.Add(RotateVector(v));
  SetTranslation(translation);
}

void TransformRecord::ScaleColumns(const Vector3& v) {
  EnsureMatrix();
  for (U32 c = 0; c < 3; ++c) {
    Vector3 column = m_matrix.GetColumn(c);
    column.Scale(v[c]);
    m_matrix.SetColumn(c, column);
  }
  m_inverseValid = 0;
  m_decompositionValid = 0;
}

void TransformRecord::SetTranslation(const Vector3& v) {
  m_matrix.SetColumn(3, v);
  // Matrix and decomposition flags stay as they are: the column is current even in an invalid
  // matrix, and the decomposition holds no translation.
  m_inverseValid = 0;
}

void TransformRecord::MoveAlongAxes(const Vector3& v) {
  Vector3 translation = GetTranslation();
  translation.Add(TransformDirection(v));
  SetTranslation(translation);
  Changed();
}

void TransformRecord::RotateAboutAxis(F32 angle, U32 axisIndex) {
  // Without this, a record with only a matrix would turn a stale rotation, and Changed would then
  // discard the good matrix.
  EnsureDecomposition();
  m_rotation.RotateAboutAxis(angle, axisIndex);
  Changed();
}

Vector3 TransformRecord::RotateVector(const Vector3& v) {
  EnsureMatrix();
  Vector3 out;
  m_matrix.RotateVector(v, out);
  return out;
}

Vector3 TransformRecord::TransformDirection(const Vector3& v) {
  EnsureDecomposition();
  Vector3 out;
  m_rotation.RotateVector(v, out);
  out.MultiplyComponents(m_scale);
  return out;
}

Vector3 TransformRecord::TransformPoint(const Vector3& v) {
  Vector3 out = RotateVector(v);
  out.Add(GetTranslation());
  return out;
}

Vector3 TransformRecord::InverseTransformPoint(const Vector3& v) {
  Vector3 relative = v;
  // Removing the translation first means only the inverse's 3x3 is needed.
  relative.Subtract(GetTranslation());
  return InverseRotate(relative);
}

Vector3 TransformRecord::InverseRotate(const Vector3& v) {
  EnsureInverse();
  Vector3 out;
  // An axis of zero scale yields 0: unrotated with scale (2, 0, 1), v = (6, 5, 3) gives (3, 0, 3).
  m_inverse.RotateVector(v, out);
  return out;
}
