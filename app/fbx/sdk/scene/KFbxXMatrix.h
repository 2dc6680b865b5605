#pragma once
// An affine transform in double precision. Points are column vectors and
// A * B applies B first. Storage row k holds the transform's column k, so
// stored rows 0-2 are the x, y and z axes and stored row 3 the translation.
// Rotations from Euler angles are R = Rz * Ry * Rx (degrees, x turns first).

#include "KFbxTypes.h"

class KFbxXMatrix {
 public:
  KFbxXMatrix();  // identity

  // Element of the stored layout: row k, column j.
  double Get(int row, int column) const { return m_rows[row][column]; }
  void Set(int row, int column, double value) { m_rows[row][column] = value; }

  // A singular (or non-finite) matrix inverts to the identity.
  KFbxXMatrix Inverse() const;
  friend KFbxXMatrix operator*(const KFbxXMatrix& a, const KFbxXMatrix& b);

  // Transforms (x, y, z, 1); the result has w = 1.
  KFbxVector4 TransformPoint(const KFbxVector4& point) const;

  KFbxVector4 Translation() const;
  // Axis lengths; a mirroring transform (negative determinant) has a
  // negative x scale.
  KFbxVector4 Scaling() const;
  // The rotation left after the scaling is divided out.
  KFbxQuaternion RotationQuaternion() const;
  KFbxVector4 RotationEuler() const;  // degrees, R = Rz * Ry * Rx

  // Replaces the whole matrix by T * R * S.
  void SetTranslationRotationScaling(const KFbxVector4& translation,
                                     const KFbxVector4& eulerDegrees,
                                     const KFbxVector4& scaling);
  void SetTranslationQuaternionScaling(const KFbxVector4& translation,
                                       const KFbxQuaternion& rotation,
                                       const KFbxVector4& scaling);
  // Replaces the whole matrix by a pure rotation.
  void SetRotation(const KFbxVector4& eulerDegrees);

  friend bool operator==(const KFbxXMatrix&, const KFbxXMatrix&) = default;

 private:
  // Element of the transform acting on column vectors.
  double At(int row, int column) const { return m_rows[column][row]; }
  double& At(int row, int column) { return m_rows[column][row]; }
  void RotationColumns(double axes[3][3]) const;

  double m_rows[4][4];
};
