#include "MotionBlockDecoder.h"

#include <algorithm>
#include <cmath>

#include "W3dBitReader.h"

namespace motion_test {

namespace {

using Fields = w3d_test::W3dBitReader;

// The reader's own bound on a track's keys, far above what the tests write:
// a hostile count cannot ask for more memory than a machine has.
constexpr U32 kMostKeys = 1u << 22;

// previous + magnitude x step, negative when the sign says so; as F32.
F32 Step(F32 previous, U32 magnitude, F32 step, bool negative) {
  const double move = static_cast<double>(magnitude) * step;
  return static_cast<F32>(previous + (negative ? -move : move));
}

// The Hamilton product a b, in double, each component rounded to F32.
Quaternion Times(const Quaternion& a, const Quaternion& b) {
  const double w = static_cast<double>(a.w) * b.w - static_cast<double>(a.x) * b.x -
                   static_cast<double>(a.y) * b.y - static_cast<double>(a.z) * b.z;
  const double x = static_cast<double>(a.w) * b.x + static_cast<double>(a.x) * b.w +
                   static_cast<double>(a.y) * b.z - static_cast<double>(a.z) * b.y;
  const double y = static_cast<double>(a.w) * b.y - static_cast<double>(a.x) * b.z +
                   static_cast<double>(a.y) * b.w + static_cast<double>(a.z) * b.x;
  const double z = static_cast<double>(a.w) * b.z + static_cast<double>(a.x) * b.y -
                   static_cast<double>(a.y) * b.x + static_cast<double>(a.z) * b.w;
  Quaternion out;
  out.Set(static_cast<F32>(w), static_cast<F32>(x), static_cast<F32>(y), static_cast<F32>(z));
  return out;
}

void ReadVector(Fields& fields, U32 signContext, F32 step, const Vector3& previous, Vector3& out) {
  const U32 signs = fields.CompressedU8(signContext);
  const U32 x = fields.CompressedU32(signContext + 1);
  const U32 y = fields.CompressedU32(signContext + 1);
  const U32 z = fields.CompressedU32(signContext + 1);
  out.x = Step(previous.x, x, step, signs & 1);
  out.y = Step(previous.y, y, step, signs & 2);
  out.z = Step(previous.z, z, step, signs & 4);
}

// The turn's vector part from its magnitudes, w from the unit length, each
// part with its sign; the key's rotation is the previous one turned.
void ReadRotation(Fields& fields, F32 step, const Quaternion& previous, Quaternion& out) {
  const U32 signs = fields.CompressedU8(5);
  F32 part[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int i = 1; i < 4; ++i) {
    part[i] = static_cast<F32>(std::min(static_cast<double>(fields.CompressedU32(6)) * step, 1.0));
  }
  const double x = part[1], y = part[2], z = part[3];
  part[0] = static_cast<F32>(std::sqrt(std::fabs(1.0 - x * x - y * y - z * z)));
  for (int i = 0; i < 4; ++i) {
    if (signs & (1u << i)) part[i] = -part[i];
  }
  Quaternion turn;
  turn.Set(part[0], part[1], part[2], part[3]);
  out = Times(previous, turn);
}

// False for a track of more keys than the reader takes.
bool ReadTrack(Fields& fields, F32 timeStep, F32 rotationStep, DecodedTrack& track) {
  track.name = fields.String();
  const U32 count = fields.U32();
  track.positionStep = fields.F32();
  track.scaleStep = fields.F32();
  if (count > kMostKeys) return false;
  MotionKeyFrame previous;  // at the origin, unturned, unit scale, time 0
  for (U32 j = 0; j < count && !fields.Failed(); ++j) {
    MotionKeyFrame key;
    if (j == 0 || j + 1 == count) {
      key.time = static_cast<F32>(previous.time + static_cast<double>(fields.F32()));
    } else {
      const U32 negative = fields.CompressedU8(1);
      key.time = Step(previous.time, fields.CompressedU32(2), timeStep, negative != 0);
    }
    if (j == 0) {
      const F32 px = fields.F32(), py = fields.F32(), pz = fields.F32();
      key.position.Set(px, py, pz);
      const F32 w = fields.F32(), x = fields.F32(), y = fields.F32(), z = fields.F32();
      key.rotation.Set(w, x, y, z);
      for (F32* scale : {&key.scale.x, &key.scale.y, &key.scale.z}) {
        *scale = static_cast<F32>(1.0 + static_cast<double>(fields.F32()));
      }
    } else {
      ReadVector(fields, 3, track.positionStep, previous.position, key.position);
      ReadRotation(fields, rotationStep, previous.rotation, key.rotation);
      ReadVector(fields, 7, track.scaleStep, previous.scale, key.scale);
    }
    track.keys.push_back(key);
    previous = key;
  }
  return true;
}

}  // namespace

std::string DecodeMotionBlock(const std::vector<U8>& payload, DecodedMotion& motion) {
  Fields fields(payload);
  motion.name = fields.String();
  const U32 trackCount = fields.U32();
  motion.timeStep = fields.F32();
  motion.rotationStep = fields.F32();
  for (U32 t = 0; t < trackCount && !fields.Failed(); ++t) {
    motion.tracks.emplace_back();
    if (!ReadTrack(fields, motion.timeStep, motion.rotationStep, motion.tracks.back())) {
      return "a track longer than the reader takes";
    }
  }
  motion.end = fields.U32();
  if (fields.Failed()) return "a field does not read";
  if (motion.end != 0) return "the block does not end with 0";
  return "";
}

}  // namespace motion_test
