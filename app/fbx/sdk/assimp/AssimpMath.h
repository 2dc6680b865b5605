#pragma once
// Conversions from the file library's value types.

#include <assimp/matrix4x4.h>
#include <assimp/quaternion.h>
#include <assimp/vector3.h>

#include "KFbxTypes.h"
#include "KFbxXMatrix.h"

// The library's matrices are written row by row for column vectors, with the
// translation in the fourth column.
inline KFbxXMatrix FromLibrary(const aiMatrix4x4& m) {
  const ai_real rows[4][4] = {{m.a1, m.a2, m.a3, m.a4},
                              {m.b1, m.b2, m.b3, m.b4},
                              {m.c1, m.c2, m.c3, m.c4},
                              {m.d1, m.d2, m.d3, m.d4}};
  KFbxXMatrix matrix;
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) matrix.Set(column, row, rows[row][column]);
  return matrix;
}

inline KFbxVector4 FromLibrary(const aiVector3D& v, double w) { return {v.x, v.y, v.z, w}; }

inline KFbxQuaternion FromLibrary(const aiQuaternion& q) { return {q.x, q.y, q.z, q.w}; }
