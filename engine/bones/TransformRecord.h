#pragma once
// One transform of the bones engine: a matrix together with its inverse and
// its decomposition (rotation, scale), each form rebuilt from another on
// demand. The translation always lives in the matrix's fourth column, whether
// or not the rest of the matrix is valid. At least one of the matrix and the
// decomposition is valid at any time.

#include "Matrix4x4.h"
#include "Quaternion.h"
#include "Vector3.h"

class TransformRecord {
 public:
  // Identity matrix and inverse; matrix valid, inverse and decomposition not.
  TransformRecord() = default;

  void Reset() { *this = TransformRecord(); }
  // Rotation q, scale (1, 1, 1), translation 0; only the decomposition valid.
  void SetRotation(const Quaternion& q);
  // Rotation and scale as given, translation kept; only the decomposition
  // valid.
  void SetDecomposition(const Quaternion& rotation, const Vector3& scale);
  // A pure rotation matrix with zero translation; only the matrix valid.
  void FromRotation(const Quaternion& q);

  // matrix := T(translation) R(rotation) S(scale) unless already valid.
  void EnsureMatrix();
  // Rotation and scale from the matrix unless already valid; a singular
  // matrix keeps the previous rotation and scale. The inverse becomes stale.
  void EnsureDecomposition();
  // The inverse of the matrix, built from the decomposition (made first); a
  // zero scale component inverts to 0 rather than infinity.
  void EnsureInverse();

  // this := a b as affine transforms (both matrices made valid first).
  void Multiply(TransformRecord& a, TransformRecord& b);
  // this := this other; afterwards only the matrix is valid.
  void PostMultiply(TransformRecord& other);
  // The bones' walk step: translation += TransformDirection(displacement),
  // rotation := rotation x turn, scale := scale x factors (component-wise).
  void Compose(const Vector3& displacement, const Quaternion& turn, const Vector3& factors);
  // A copy of the source's valid forms; the inverse is not valid afterwards.
  // Without a valid source matrix only its translation is taken.
  void CopyFrom(const TransformRecord& source);

  // translation += the matrix's 3x3 times v.
  void Translate(const Vector3& v);
  // Columns 0, 1, 2 multiplied by v.x, v.y, v.z (the matrix made valid first).
  void ScaleColumns(const Vector3& v);
  void SetTranslation(const Vector3& v);
  Vector3 GetTranslation() const { return m_matrix.GetColumn(3); }
  void ClearTranslation() { SetTranslation(Vector3{}); }
  // translation += TransformDirection(v): a move along the record's own axes.
  void MoveAlongAxes(const Vector3& v);
  // rotation := rotation x (the turn by `angle` about axis 0, 1 or 2).
  void RotateAboutAxis(F32 angle, U32 axisIndex);

  // The matrix's 3x3 times v.
  Vector3 RotateVector(const Vector3& v);
  // The rotation applied to v (q v q*), then multiplied by the scale.
  Vector3 TransformDirection(const Vector3& v);
  // The matrix's 3x3 times v, plus the translation.
  Vector3 TransformPoint(const Vector3& v);
  // The inverse's 3x3 times (v - translation).
  Vector3 InverseTransformPoint(const Vector3& v);
  // The inverse's 3x3 times v.
  Vector3 InverseRotate(const Vector3& v);

  // The forms as they stand; callers make the one they read valid first.
  const Matrix4x4& GetMatrix() const { return m_matrix; }
  const Matrix4x4& GetInverse() const { return m_inverse; }
  const Quaternion& GetRotation() const { return m_rotation; }
  const Vector3& GetScale() const { return m_scale; }
  bool IsMatrixValid() const { return m_matrixValid != 0; }
  bool IsInverseValid() const { return m_inverseValid != 0; }
  bool IsDecompositionValid() const { return m_decompositionValid != 0; }

 private:
  void Changed() {
    m_matrixValid = 0;
    m_inverseValid = 0;
  }

  Matrix4x4 m_matrix;
  Matrix4x4 m_inverse;
  Quaternion m_rotation;
  Vector3 m_scale{1.0f, 1.0f, 1.0f};
  U8 m_matrixValid = 1;
  U8 m_inverseValid = 0;
  U8 m_decompositionValid = 0;
};
