#pragma once
// Plain value types of the scene layer: vectors, colours and quaternions in
// double precision.

// A position, direction or homogeneous point. Control points carry w = 1.
struct KFbxVector4 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double w = 0.0;

  friend bool operator==(const KFbxVector4&, const KFbxVector4&) = default;
};

// A texture coordinate.
struct KFbxVector2 {
  double u = 0.0;
  double v = 0.0;

  friend bool operator==(const KFbxVector2&, const KFbxVector2&) = default;
};

// An RGB colour; components are not clamped.
struct KFbxColor {
  double red = 0.0;
  double green = 0.0;
  double blue = 0.0;

  friend bool operator==(const KFbxColor&, const KFbxColor&) = default;
};

// A rotation as a unit quaternion; the identity is (0, 0, 0, 1).
struct KFbxQuaternion {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double w = 1.0;

  friend bool operator==(const KFbxQuaternion&, const KFbxQuaternion&) = default;
};
