#pragma once
// A reader of motion blocks for the tests, written from the block's layout
// (not from the writer): it reads the fields with its own bit reader and
// rebuilds every key the way a reader of the file does.

#include <string>
#include <vector>

#include "MotionKeyFrame.h"

namespace motion_test {

struct DecodedTrack {
  std::string name;
  F32 positionStep = 0.0f;  // the fields as written: 1/P2 and 1/P3
  F32 scaleStep = 0.0f;
  std::vector<MotionKeyFrame> keys;
};

struct DecodedMotion {
  std::string name;
  F32 timeStep = 0.0f;
  F32 rotationStep = 0.0f;  // 1/P1
  std::vector<DecodedTrack> tracks;
  U32 end = 0xFFFFFFFF;  // the closing word
};

// "" when the payload reads as a motion block ending with its 0 word;
// otherwise what went wrong.
std::string DecodeMotionBlock(const std::vector<U8>& payload, DecodedMotion& motion);

}  // namespace motion_test
