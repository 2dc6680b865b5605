#pragma once
// A 4x4 single-precision matrix, column-major: element (row r, column c) is
// m[4c + r]. Vectors are columns transformed as M v; columns 0, 1 and 2 are
// the x, y and z axes and column 3 the translation. "Pre" operations act in
// the parent's space (M = R M), "local" and "post" ones in the matrix's own
// space (M = M R). Angles are radians, rotations right-handed.
//
// Decompositions that fail return false (or IFX_E_OUT_OF_RANGE) and leave
// their outputs as they were.

#include "IFXDataTypes.h"
#include "IFXResult.h"
#include "Quaternion.h"
#include "Vector3.h"
#include "Vector4.h"

class Matrix4x4 {
 public:
  // Identity.
  constexpr Matrix4x4() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}

  // The process-wide identity.
  static const Matrix4x4& Identity();

  F32& At(U32 row, U32 column) { return m[4 * column + row]; }
  F32 At(U32 row, U32 column) const { return m[4 * column + row]; }
  // x, y, z of column 0..3.
  Vector3 GetColumn(U32 column) const { return {m[4 * column], m[4 * column + 1], m[4 * column + 2]}; }
  void SetColumn(U32 column, const Vector3& v) {
    m[4 * column] = v.x;
    m[4 * column + 1] = v.y;
    m[4 * column + 2] = v.z;
  }

  void MakeIdentity() { *this = Matrix4x4(); }
  void ResetToIdentity() { *this = Identity(); }
  void Assign(const Matrix4x4& other) { *this = other; }
  // x, y, z of all four columns from `other`; bottom row (0, 0, 0, 1).
  void SetAffine(const Matrix4x4& other);
  // Sixteen values row by row: m00, m01, m02, m03, m10, ...
  void SetElements(F32 m00, F32 m01, F32 m02, F32 m03, F32 m10, F32 m11, F32 m12, F32 m13, F32 m20, F32 m21,
                   F32 m22, F32 m23, F32 m30, F32 m31, F32 m32, F32 m33);
  // Columns 0-2 = the axes (w 0), column 3 = (0, 0, 0, 1).
  void SetAxes(const Vector3& axis0, const Vector3& axis1, const Vector3& axis2);
  // Columns 0-2 = x, y, z of the first three (w 0); column 3 = x, y, z of the
  // fourth with w 1.
  void SetColumns(const Vector4& axis0, const Vector4& axis1, const Vector4& axis2, const Vector4& translation);
  // x, y, z of columns 0-3; the bottom row is left as it was.
  void SetAxesAndTranslation(const Vector3& axis0, const Vector3& axis1, const Vector3& axis2,
                             const Vector3& translation);

  // this = a b, all sixteen terms. `this` may be either argument.
  void Multiply(const Matrix4x4& a, const Matrix4x4& b);
  // this = other this; rows x, y, z stored, the bottom row kept.
  void PreMultiply(const Matrix4x4& other);
  // this = this other; rows x, y, z stored, the bottom row kept.
  void PostMultiply(const Matrix4x4& other);
  // M v.
  Vector4 TransformVector4(const Vector4& v) const;
  // The point p placed: upper 3x3 p + translation, summed left to right.
  Vector3 TransformPoint(const Vector3& p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
  }
  // out = upper 3x3 v (no translation). `out` may be `v`.
  void RotateVector(const Vector3& v, Vector3& out) const;

  // translation += (x, y, z).
  void Translate(F32 x, F32 y, F32 z);
  void Translate(const Vector3& v) { Translate(v.x, v.y, v.z); }
  // translation += x axis0 + y axis1 + z axis2.
  void TranslateLocal(F32 x, F32 y, F32 z);
  void TranslateLocal(const Vector3& v) { TranslateLocal(v.x, v.y, v.z); }

  // this = R this.
  void RotateX(F32 angle);
  void RotateY(F32 angle);
  void RotateZ(F32 angle);
  // this = this R.
  void RotateLocalX(F32 angle);
  void RotateLocalY(F32 angle);
  void RotateLocalZ(F32 angle);
  // this = R this, R the rotation about `axis` (normalised here; an axis
  // shorter than kVectorTolerance gives the identity).
  void RotateAxis(const Vector3& axis, F32 angle);

  // Multiplies the axes by x, y, z. Unless all three factors exceed 1 in
  // magnitude: IFX_E_OUT_OF_RANGE (matrix unchanged) when a factor or a
  // current scale factor is below kVectorTolerance, or the matrix is singular.
  IFXRESULT Scale(F32 x, F32 y, F32 z);
  // Makes the axis lengths x, y, z; the same refusals as Scale, always checked.
  IFXRESULT SetScale(F32 x, F32 y, F32 z);

  // axis0 . (axis1 x axis2).
  F32 CalcDeterminant3x3() const;
  F32 Determinant() const;
  // Upper 3x3 inverse (column 3 (0, 0, 0, 1)); identity when |det3| <= 1e-36.
  void Invert3x3(Matrix4x4& out) const;
  // Affine inverse; a singular 3x3 part inverts to the identity.
  void GetInverse(Matrix4x4& out) const;
  // Affine inverse; IFX_E_OUT_OF_RANGE (out untouched) when singular.
  IFXRESULT InvertAffine(Matrix4x4& out) const;

  // (|axis0|, |axis1|, |axis2|).
  void GetAxisLengths(Vector3& out) const;
  // Orthonormal right-handed axes by Gram-Schmidt, scale factors within
  // 0.0001 of 1 snapped to 1, a mirror folded into the z scale. False when
  // singular.
  bool DecomposeAxes(Vector3& translation, Matrix4x4& axes, Vector3& scale) const;
  bool GetScale(Vector3& scale) const;
  // Divides each axis by its scale factor; false when singular.
  bool RemoveScale();
  // The angles of M = Rz(z) Ry(y) Rx(x); false when singular.
  bool GetEulerAngles(F32& x, F32& y, F32& z) const;
  // Translation, rotation and scale (no snapping; mirrored when the axes'
  // determinant is below -0.99). Any out may be null. IFX_E_OUT_OF_RANGE when
  // the determinant is 0.
  IFXRESULT Decompose(Vector3* translation, Quaternion* rotation, Vector3* scale) const;
  // M = T shear2 shear1 axes S. False when singular.
  bool DecomposeWithShear(Vector3& translation, Matrix4x4& shear2, Matrix4x4& shear1, Matrix4x4& axes,
                          Vector3& scale) const;
  // Rebuilds the matrix from its decomposition to remove numerical noise.
  // False (matrix unchanged) when singular.
  bool Recompose();

  // out = upper 3x3 of this + upper 3x3 of other (w 0); column 3 (0, 0, 0, 1).
  void Add3x3(const Matrix4x4& other, Matrix4x4& out) const;
  // out = upper 3x3 of this times s (w 0); column 3 (0, 0, 0, 1).
  void Scaled3x3(F32 s, Matrix4x4& out) const;
  // Upper 3x3 = the rotation of q; the rest untouched.
  void SetRotation(const Quaternion& q);

  friend bool operator==(const Matrix4x4&, const Matrix4x4&) = default;

  F32 m[16];
};
