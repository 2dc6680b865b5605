/*
 * Codes a motion's tracks as quantised differences between neighbouring keys and puts the rebuilt
 * keys back into the resource. AddEntry turns the quality into three quantum steps and writes the
 * motion's header; WriteTrack loads a track, works out its position step and runs a KeyCoder over
 * its keys. The coder measures each key after the first against the rebuilt key before it, so
 * rounding errors do not add up along the track. Keys therefore have to be coded in order, and a
 * failure is noted in the field writer, which ends both loops.
 */
#include "CIFXWriterMotion.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "CatchNoMemory.h"
#include "IFXMotionResource.h"
#include "IFXOutValue.h"
#include "KitString.h"
#include "ProblemLines.h"

IFXRESULT CIFXWriterMotion_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXWriterMotion>(iid, out);
}

// Every difference is quantised and rebuilt in double precision and the
// result rounded to F32 where the key stores it, so that the rebuilt keys are
// exactly those a reader computes from the block.

namespace {

// A quantum and its F32 inverse, widened.
struct Quantum {
  // The inverse is narrowed to F32 because the block stores it in that form; rebuilding with the
  // unrounded inverse could give other keys than a reader gets. A step of 8 gives 0.125.
  explicit Quantum(F32 value) : step(value), inverse(static_cast<F32>(1.0 / static_cast<double>(value))) {}
  double step;
  double inverse;
};

// round(magnitude x step), halves up; false when that does not fit the 32
// unsigned bits the block codes it in (or is not a number).
bool Quantise(double magnitude, double step, U32* quantum) {
  // Expects a magnitude of zero or more, which the callers ensure with fabs. With a step of 1000,
  // 0.25 becomes 250.5 and is cut to 250.
  const double scaled = magnitude * step + 0.5;
  // Written as a negated comparison so that a NaN, for which the comparison is false, is refused
  // as well; the cast below would be undefined for it and for values of 2^32 or more.
  if (!(scaled < 4294967296.0)) return false;
  *quantum = static_cast<U32>(scaled);
  return true;
}

// prev + quantum x inverse, negated when `negative`, stored as F32.
F32 Rebuild(F32 prev, U32 quantum, double inverse, bool negative) {
  const double step = static_cast<double>(quantum) * inverse;
  return static_cast<F32>(static_cast<double>(prev) + (negative ? -step : step));
}

bool IsFinite(const MotionKeyFrame& key) {
  const F32 values[] = {key.position.x, key.position.y, key.position.z, key.rotation.w,
                        key.rotation.x, key.rotation.y, key.rotation.z, key.scale.x,
                        key.scale.y,    key.scale.z,    key.time};
  return std::all_of(std::begin(values), std::end(values), [](F32 value) { return std::isfinite(value); });
}

// a b, each component evaluated in double and rounded once.
Quaternion Product(const Quaternion& a, const Quaternion& b) {
  const double aw = a.w, ax = a.x, ay = a.y, az = a.z;
  const double bw = b.w, bx = b.x, by = b.y, bz = b.z;
  Quaternion out;
  out.Set(static_cast<F32>(aw * bw - ax * bx - ay * by - az * bz), static_cast<F32>(aw * bx + ax * bw + ay * bz - az * by),
          static_cast<F32>(aw * by - ax * bz + ay * bw + az * bx), static_cast<F32>(aw * bz + ax * by - ay * bx + az * bw));
  return out;
}

// The track's position quantum: the base quantum over the extent of its
// key-to-key moves (the first move starts at the origin), at least 1.
F32 PositionStep(const MotionKeyFrame* keys, U32 count, F32 base) {
  double low[3] = {0.0, 0.0, 0.0};
  double high[3] = {0.0, 0.0, 0.0};
  Vector3 prev;
  for (U32 j = 0; j < count; ++j) {
    const Vector3& position = keys[j].position;
    const double move[3] = {static_cast<double>(position.x) - prev.x, static_cast<double>(position.y) - prev.y,
                            static_cast<double>(position.z) - prev.z};
    for (int axis = 0; axis < 3; ++axis) {
      // The first move seeds both limits; starting from the zeros above would widen the extent
      // whenever the moves on an axis all have the same sign.
      low[axis] = j == 0 ? move[axis] : std::min(low[axis], move[axis]);
      high[axis] = j == 0 ? move[axis] : std::max(high[axis], move[axis]);
    }
    prev = position;
  }
  const double extent = std::sqrt((high[0] - low[0]) * (high[0] - low[0]) + (high[1] - low[1]) * (high[1] - low[1]) +
                                  (high[2] - low[2]) * (high[2] - low[2]));
  double step = base;
  // Keys at x = 5, 6 and 10 make moves of 5, 1 and 4, an extent of 4, so a base of 32768 becomes
  // 8192. Extents up to 1, as for an empty track or a single key, leave the base as it is.
  if (extent > 1.0) step /= extent;
  return static_cast<F32>(std::max(step, 1.0));
}

// Codes one track's keys in order and rebuilds each in place.
class KeyCoder {
 public:
  KeyCoder(BlockFields& fields, const CIFXWriterMotion::Steps& steps, F32 positionStep)
      : m_fields(fields), m_rotation(steps.rotation), m_position(positionStep), m_scale(steps.scale) {}

  // Key `index` of `count` after `prev` (already rebuilt). Null, or the part
  // whose difference is too large to code.
  const char* Code(MotionKeyFrame& key, const MotionKeyFrame& prev, U32 index, U32 count) {
    const bool first = index == 0;
    // The first and last times go out as raw floats, so the ends of the track are not subject to
    // the time quantum.
    if (!CodeTime(key.time, prev.time, first || index + 1 == count)) return "time";
    // The first key has no coded differences: position and rotation go out as floats and scale
    // less 1.0, so a scale of 1.5 is written as 0.5.
    if (first) {
      m_fields.F32Field(key.position.x).F32Field(key.position.y).F32Field(key.position.z);
      m_fields.F32Field(key.rotation.w).F32Field(key.rotation.x).F32Field(key.rotation.y).F32Field(key.rotation.z);
      for (F32 scale : {key.scale.x, key.scale.y, key.scale.z}) {
        m_fields.F32Field(static_cast<F32>(static_cast<double>(scale) - 1.0));
      }
      return nullptr;
    }
    if (!CodeVector(key.position, prev.position, m_position, CIFXWriterMotion::kPositionSigns)) return "position";
    if (!CodeRotation(key.rotation, prev.rotation)) return "rotation";
    if (!CodeVector(key.scale, prev.scale, m_scale, CIFXWriterMotion::kScaleSigns)) return "scale";
    return nullptr;
  }

 private:
  bool CodeTime(F32& time, F32 prev, bool raw) {
    const double difference = static_cast<double>(time) - prev;
    if (raw) {
      const F32 written = static_cast<F32>(difference);
      // Two finite times can still differ by more than an F32 holds, for example 3e38 and -3e38.
      if (!std::isfinite(written)) return false;
      m_fields.F32Field(written);
      time = static_cast<F32>(static_cast<double>(prev) + written);
      return true;
    }
    U32 quantum = 0;
    if (!Quantise(std::fabs(difference), CIFXWriterMotion::kTimeScale, &quantum)) return false;
    const bool negative = difference < 0.0;
    m_fields.CompressedU8Field(CIFXWriterMotion::kTimeSign, negative ? 1 : 0);
    m_fields.CompressedU32Field(CIFXWriterMotion::kTimeMagnitude, quantum);
    time = Rebuild(prev, quantum, CIFXWriterMotion::kTimeStep, negative);
    return true;
  }

  // Position or scale: signs in `signContext`, magnitudes in the next one.
  bool CodeVector(Vector3& value, const Vector3& prev, const Quantum& quantum, U32 signContext) {
    F32* components[3] = {&value.x, &value.y, &value.z};
    const F32 before[3] = {prev.x, prev.y, prev.z};
    U32 magnitudes[3] = {0, 0, 0};
    U32 signs = 0;
    // Measures the three axes before writing, because the packed signs come first in the block.
    // Differences of -0.5, 0.25 and -1.0 at a step of 4 give signs 1 + 4 = 5 and magnitudes 2, 1
    // and 4.
    for (int axis = 0; axis < 3; ++axis) {
      const double difference = static_cast<double>(*components[axis]) - before[axis];
      if (difference < 0.0) signs |= 1u << axis;
      if (!Quantise(std::fabs(difference), quantum.step, &magnitudes[axis])) return false;
    }
    m_fields.CompressedU8Field(signContext, signs);
    for (int axis = 0; axis < 3; ++axis) {
      m_fields.CompressedU32Field(signContext + 1, magnitudes[axis]);
      *components[axis] = Rebuild(before[axis], magnitudes[axis], quantum.inverse, (signs >> axis) & 1);
    }
    return true;
  }

  // The turn from the previous rotation: its vector part quantised, w
  // recovered from the unit length, every component with the turn's sign.
  bool CodeRotation(Quaternion& value, const Quaternion& prev) {
    // The conjugate is the inverse only for a unit quaternion, so prev is expected to have length
    // one. The turn is inverse(prev) times value, so it has to be multiplied back on the right of
    // prev below.
    Quaternion inverse = prev;
    inverse.Conjugate();
    const Quaternion turn = Product(inverse, value);
    const F32 parts[4] = {turn.w, turn.x, turn.y, turn.z};
    U32 signs = 0;
    for (int i = 0; i < 4; ++i) {
      if (parts[i] < 0.0f) signs |= 1u << i;
    }
    U32 magnitudes[3] = {0, 0, 0};
    F32 rebuilt[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 1; i < 4; ++i) {
      if (!Quantise(std::fabs(static_cast<double>(parts[i])), m_rotation.step, &magnitudes[i - 1])) return false;
      // Rounding up can take a part of a unit quaternion above 1, hence the limit.
      rebuilt[i] = static_cast<F32>(std::min(static_cast<double>(magnitudes[i - 1]) * m_rotation.inverse, 1.0));
    }
    const double x = rebuilt[1], y = rebuilt[2], z = rebuilt[3];
    // Rounded parts can make the sum of squares exceed 1; fabs keeps the root from becoming NaN.
    // With x = 0.6 and y = z = 0, w comes out as 0.8.
    rebuilt[0] = static_cast<F32>(std::sqrt(std::fabs(1.0 - x * x - y * y - z * z)));
    for (int i = 0; i < 4; ++i) {
      if ((signs >> i) & 1) rebuilt[i] = -rebuilt[i];
    }
    // w travels as its sign alone, in bit 0, since a reader can work out its size from the other
    // three parts.
    m_fields.CompressedU8Field(CIFXWriterMotion::kRotationSigns, signs);
    for (U32 magnitude : magnitudes) m_fields.CompressedU32Field(CIFXWriterMotion::kRotationMagnitude, magnitude);
    Quaternion step;
    step.Set(rebuilt[0], rebuilt[1], rebuilt[2], rebuilt[3]);
    value = Product(prev, step);
    return true;
  }

  BlockFields& m_fields;
  Quantum m_rotation;
  Quantum m_position;
  Quantum m_scale;
};

}  // namespace

CIFXWriterMotion::Steps CIFXWriterMotion::StepsFor(U32 quality) {
  if (quality >= kMaxQuality) return {65536.0f, 32768.0f, 32768.0f};
  // Larger steps mean finer quanta. Quality 1 gives an exponent of 1996 and steps of about 256, 64
  // and 32; the top quality skips the formula for the fixed values above.
  const double exponent = static_cast<double>(quality) + 1995.0;
  return {static_cast<F32>(std::pow(1.0027820076332643, exponent)),
          static_cast<F32>(std::pow(1.0020857809803534, exponent)),
          static_cast<F32>(std::pow(1.0017378489449165, exponent))};
}

IFXRESULT CIFXWriterMotion::SetQuality(U32 quality) {
  // Takes effect for motions added afterwards, as AddEntry turns it into steps on each call.
  m_quality = std::min(quality, kMaxQuality);
  return IFX_SUCCESS;
}

IFXRESULT CIFXWriterMotion::GetQuality(U32* quality) { return IFXCopyOut(m_quality, quality); }

IFXRESULT CIFXWriterMotion::AddEntry(IFXBaseInterface* resource, const KitString* name) {
  IFXRESULT result = CheckEntry(resource, name);
  if (IFXFAILURE(result)) return result;
  IFXPtr<IFXMotionResource> motion;
  result = IFXQuery(resource, motion);
  if (IFXFAILURE(result)) return result;

  const Steps steps = StepsFor(m_quality);
  HooksVector<MotionKeyFrame> keys;
  const auto write = [&](BlockFields& fields) {
    U32 trackCount = 0;
    fields.StringField(*name);
    if (fields.Ok()) fields.Check(motion->GetTrackCount(&trackCount));
    // One time step and one rotation inverse serve the whole motion; WriteTrack writes the
    // position and scale inverses for each track.
    fields.U32Field(trackCount).F32Field(kTimeStep).F32Field(Quantum(steps.rotation).inverse);
    for (U32 track = 0; track < trackCount && fields.Ok(); ++track) {
      WriteTrack(fields, *motion, name->CStr(), track, steps, keys);
    }
    // Also ends the coder's output.
    fields.U32Field(0);
  };
  // The lines that name a track are std::strings.
  return CatchNoMemory([&] { return ProduceBlock<IFXBitStreamCompressed>(kMotionBlockType, write); });
}

void CIFXWriterMotion::WriteTrack(BlockFields& fields, IFXMotionResource& motion, const char* motionName, U32 track,
                                  const Steps& steps, HooksVector<MotionKeyFrame>& keys) {
  KitString trackName;
  U32 count = 0;
  fields.Check(motion.GetTrackName(track, &trackName));
  fields.StringField(trackName);
  if (fields.Ok()) fields.Check(motion.GetKeyFrameCount(track, &count));
  fields.U32Field(count);
  if (fields.Ok()) fields.Check(keys.Resize(count));
  if (fields.Ok()) fields.Check(motion.GetKeyFrames(track, 0, count, keys.data()));
  if (!fields.Ok()) return;
  const std::string where = "the motion \"" + std::string(motionName) + "\", track \"" + trackName.CStr() + "\"";
  // Refused before a key is coded, as one infinite or NaN value would spoil the extent and the
  // keys measured from it.
  if (!std::all_of(keys.begin(), keys.end(), IsFinite)) {
    ReportProblemLine(where + " holds a key value that is no finite number: the motion is not written");
    fields.Check(IFX_E_OUT_OF_RANGE);
    return;
  }

  // Has to come before the coding, which overwrites the keys measured here.
  const F32 positionStep = PositionStep(keys.data(), count, steps.position);
  fields.F32Field(Quantum(positionStep).inverse).F32Field(Quantum(steps.scale).inverse);
  KeyCoder coder(fields, steps, positionStep);
  MotionKeyFrame prev;
  for (U32 j = 0; j < count && fields.Ok(); ++j) {
    if (const char* part = coder.Code(keys[j], prev, j, count)) {
      ReportProblemLine(where + ": the " + part + " of key " + std::to_string(j) +
                        " differs from the key before by more than a motion block can carry (2^32 - 1 steps): "
                        "the motion is not written");
      fields.Check(IFX_E_OUT_OF_RANGE);
    }
    prev = keys[j];
  }
  // Replaces the resource's keys with the rebuilt ones once the whole track is coded, so writing a
  // motion changes it; a track whose coding failed keeps its keys.
  if (fields.Ok()) fields.Check(motion.ClearTrack(track));
  if (fields.Ok()) fields.Check(motion.InsertKeyFrames(track, count, keys.data()));
}
