#pragma once
// Four single-precision components; a point when w is 1. A plain value type.
// Unless an operation says otherwise, w rides along with x, y and z.

#include "IFXDataTypes.h"

struct Vector4 {
  F32 x = 0.0f;
  F32 y = 0.0f;
  F32 z = 0.0f;
  F32 w = 1.0f;

  void Set(F32 nx, F32 ny, F32 nz, F32 nw) {
    x = nx;
    y = ny;
    z = nz;
    w = nw;
  }
  void Set(const Vector4& other) { *this = other; }
  // x, y, z, w from four consecutive values.
  void SetValues(const F32* values) { Set(values[0], values[1], values[2], values[3]); }
  // x, y, z from the arguments, w = 1.
  void SetPoint(F32 nx, F32 ny, F32 nz) { Set(nx, ny, nz, 1.0f); }

  // out.xyz = this - other, out.w = this.w.
  void Difference(Vector4& out, const Vector4& other) const {
    out.Set(x - other.x, y - other.y, z - other.z, w);
  }
  // out.xyz = this + other, out.w = this.w.
  void Sum(Vector4& out, const Vector4& other) const { out.Set(x + other.x, y + other.y, z + other.z, w); }
  // out.xyz = this x other, out.w = 1.
  void CrossProduct(Vector4& out, const Vector4& other) const {
    out.Set(y * other.z - z * other.y, z * other.x - x * other.z, x * other.y - y * other.x, 1.0f);
  }
  // (-x, -y, -z, w).
  Vector4 Negated() const { return {-x, -y, -z, w}; }
  // All four components times s.
  Vector4 Scaled(F32 s) const { return {x * s, y * s, z * s, w * s}; }
  // x, y, z times 1 / s; w unchanged.
  Vector4 Divided(F32 s) const {
    const F32 inverse = 1.0f / s;
    return {x * inverse, y * inverse, z * inverse, w};
  }

  friend bool operator==(const Vector4&, const Vector4&) = default;
};
