#pragma once
// One key of a motion track: where a bone or node stands at a time. The W3D
// motion writer and the readers exchange arrays of these records, so the
// layout is fixed: position, rotation (w first), scale, time; 44 bytes.

#include "Quaternion.h"
#include "Vector3.h"

struct MotionKeyFrame {
  Vector3 position;                    // (0, 0, 0)
  Quaternion rotation;                 // (1, 0, 0, 0)
  Vector3 scale{1.0f, 1.0f, 1.0f};
  F32 time = 0.0f;                     // seconds

  friend bool operator==(const MotionKeyFrame&, const MotionKeyFrame&) = default;
};

static_assert(sizeof(MotionKeyFrame) == 44, "a key is eleven 32-bit floats");
