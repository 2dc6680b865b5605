/*
 * Stores a track's keys as one contiguous run inside a larger block and samples, inserts and thins
 * them. Sampling and InsertKeyFrame both begin with Position, which walks from a cursor to the
 * neighbours of a time; new keys then get their place from OpenSlot, which calls Recentre when the
 * side it wants to grow into is full. The thinning passes compact the run in place and finish in
 * Shrink. Any call that adds a key may move or replace the block, so pointers from GetKey do not
 * outlive it.
 */
#include "KeyTrack.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "MemoryHooks.h"

static_assert(std::is_trivially_copyable_v<MotionKeyFrame>, "keys are moved as bytes");

namespace {

// Keys this close in time are one key.
constexpr F32 kMergeWindow = 0.01f;
// Two keys whose rotations differ by this angle (radians, about 170 degrees)
// or more keep the keys between them: interpolation may turn the other way.
constexpr double kLargestSkippableTurn = 2.967059585783217;

// Leaves the time of `to` alone, which lets InsertKeyFrame set it from its own argument instead of
// from the key.
void CopyPose(MotionKeyFrame& to, const MotionKeyFrame& from) {
  to.position = from.position;
  to.rotation = from.rotation;
  to.scale = from.scale;
}

// The comparison is strict, so a tolerance of 0 accepts not even equal values and then no key
// counts as redundant.
bool Within(F32 a, F32 b, F32 tolerance) { return std::fabs(a - b) < tolerance; }

bool Within(const Vector3& a, const Vector3& b, F32 tolerance) {
  return Within(a.x, b.x, tolerance) && Within(a.y, b.y, tolerance) && Within(a.z, b.z, tolerance);
}

// Whether `mid` is what interpolating `prev` and `next` gives at its time.
bool IsRedundant(const MotionKeyFrame& prev, const MotionKeyFrame& mid, const MotionKeyFrame& next, F32 positionTolerance,
                 F32 rotationTolerance, F32 scaleTolerance) {
  const F32 u = (mid.time - prev.time) / (next.time - prev.time);
  Vector3 position;
  position.Lerp(u, prev.position, next.position);
  Quaternion rotation;
  rotation.Slerp(u, prev.rotation, next.rotation);
  Vector3 scale;
  scale.Lerp(u, prev.scale, next.scale);
  if (!Within(mid.position, position, positionTolerance)) return false;
  if (!Within(mid.rotation.w, rotation.w, rotationTolerance) || !Within(mid.rotation.x, rotation.x, rotationTolerance) ||
      !Within(mid.rotation.y, rotation.y, rotationTolerance) || !Within(mid.rotation.z, rotation.z, rotationTolerance)) {
    return false;
  }
  if (!Within(mid.scale, scale, scaleTolerance)) return false;
  // For unit rotations the conjugate is the inverse, so the product is the turn that leads from
  // `prev` to `next`.
  const Quaternion back{prev.rotation.w, -prev.rotation.x, -prev.rotation.y, -prev.rotation.z};
  Quaternion turn;
  turn.Product(back, next.rotation);
  F32 angle = 0.0f;
  Vector3 axis;
  turn.ToAxisAngle(angle, axis);
  return static_cast<double>(angle) < kLargestSkippableTurn;
}

}  // namespace

KeyTrack::~KeyTrack() { MemoryHooks::Free(m_keys); }

U32 KeyTrack::Position(F32 time, KeyCursor& cursor) {
  if (m_count == 0) {
    cursor.m_position = 0;
    return 0;
  }
  // A caller's cursor may lie past the end, for instance after keys were removed, so it is clamped
  // first. The walk then goes back and forward: with keys at 0, 1 and 2, the cursor on 2 and time
  // 0.5, it steps back to index 0 and forward to index 1.
  U32 c = cursor.m_position < m_count ? cursor.m_position : m_count - 1;
  while (c > 0 && Key(c).time > time) --c;
  while (c < m_count && Key(c).time < time) ++c;
  cursor.m_position = c;
  return c;
}

void KeyTrack::Interpolate(F32 time, MotionKeyFrame* out, KeyCursor* cursor) {
  if (!out) return;
  const U32 after = Position(time, CursorOr(cursor));
  if (m_count == 0) {
    CopyPose(*out, MotionKeyFrame{});
  } else if (after == 0) {
    CopyPose(*out, Key(0));
  } else if (after == m_count) {
    CopyPose(*out, Key(m_count - 1));
  } else {
    const MotionKeyFrame& a = Key(after - 1);
    const MotionKeyFrame& b = Key(after);
    // Keys at 1 and 3 sampled at 1.5 give u = 0.25.
    const F32 u = (time - a.time) / (b.time - a.time);
    out->position.Lerp(u, a.position, b.position);
    out->rotation.Slerp(u, a.rotation, b.rotation);
    out->scale.Lerp(u, a.scale, b.scale);
  }
}

IFXRESULT KeyTrack::InsertKeyFrame(F32 time, const MotionKeyFrame& key, KeyCursor* cursor) {
  const MotionKeyFrame pose = key;  // `key` may be one of this track's own keys
  KeyCursor& walk = CursorOr(cursor);
  const U32 after = Position(time, walk);
  U32 target = after;
  // With keys at 1.000 and 1.015, a key at 1.008 lies in both windows; the earlier one is
  // overwritten and moves to 1.008. The order holds because the new time lies between the two
  // neighbours.
  if (after > 0 && time - Key(after - 1).time < kMergeWindow) {
    target = after - 1;
  } else if (!(after < m_count && Key(after).time - time < kMergeWindow)) {
    const IFXRESULT result = OpenSlot(after);
    if (IFXFAILURE(result)) return result;
    walk.m_position = after + 1;  // still on the key that followed
  }
  CopyPose(Key(target), pose);
  Key(target).time = time;
  return IFX_SUCCESS;
}

IFXRESULT KeyTrack::AppendKeyFrame(const MotionKeyFrame& key) {
  // A NaN compares false with everything and would slip past the order test, so it is refused by
  // itself. A time equal to the last key's is accepted.
  if (std::isnan(key.time) || (m_count > 0 && key.time < Key(m_count - 1).time)) return IFX_E_OUT_OF_RANGE;
  const MotionKeyFrame pose = key;  // `key` may be one of this track's own keys
  const IFXRESULT result = OpenSlot(m_count);
  if (IFXSUCCESS(result)) Key(m_count - 1) = pose;
  return result;
}

// Moves whichever part of the run is shorter: opening index 1 of 10 shifts one key towards the
// front, opening index 8 shifts two towards the back, and adding at either end shifts none. Count
// and capacity are widened to U64 so that the sums cannot wrap.
IFXRESULT KeyTrack::OpenSlot(U32 index) {
  if (m_count == UINT32_MAX) return IFX_E_NO_MEMORY;
  const bool frontIsShorter = U64{index} * 2 < m_count;
  U64 back = U64{m_capacity} - m_first - m_count;
  if (frontIsShorter ? m_first == 0 : back == 0) {
    // The side to move into is full: spread the free room over both sides,
    // in a larger block when little is left.
    U64 capacity = m_capacity;
    // An empty track gets 8 slots and its first key lands in slot 4. Appending fills the back at 4
    // keys; the 4 free slots are not below 4 / 4 + 2 = 3, so the same block is recentred. At 6
    // keys only 2 are free, and the block grows to 6 * 2 + 8 = 20.
    if (U64{m_capacity} - m_count < m_count / 4 + 2) {
      capacity = U64{m_count} * 2 + 8;
      if (capacity > UINT32_MAX) capacity = UINT32_MAX;
    }
    const IFXRESULT result = Recentre(capacity);
    if (IFXFAILURE(result)) return result;
    back = U64{m_capacity} - m_first - m_count;
  }
  // At the largest capacity a single free slot may be left, and Recentre's rounding puts it behind
  // the keys; an insertion near the front then has to use the back.
  if (m_first > 0 && (frontIsShorter || back == 0)) {
    std::memmove(&m_keys[m_first - 1], &m_keys[m_first], U64{index} * sizeof(MotionKeyFrame));
    --m_first;
  } else {
    std::memmove(&m_keys[m_first + index + 1], &m_keys[m_first + index], U64{m_count - index} * sizeof(MotionKeyFrame));
  }
  ++m_count;
  // The slot holds raw memory or the bytes of a key that moved away, so it is set to a default
  // key.
  Key(index) = MotionKeyFrame{};
  return IFX_SUCCESS;
}

// `capacity` must be at least m_count and fit in U32. Within the same block the old and new ranges
// can overlap, hence memmove; a new block is filled before the old one is freed, so a failed
// allocation changes nothing.
IFXRESULT KeyTrack::Recentre(U64 capacity) {
  const U32 first = static_cast<U32>((capacity - m_count) / 2);
  if (capacity == m_capacity) {
    std::memmove(&m_keys[first], &m_keys[m_first], U64{m_count} * sizeof(MotionKeyFrame));
    m_first = first;
    return IFX_SUCCESS;
  }
  if (capacity > SIZE_MAX / sizeof(MotionKeyFrame)) return IFX_E_NO_MEMORY;
  void* block = MemoryHooks::Allocate(static_cast<std::size_t>(capacity) * sizeof(MotionKeyFrame));
  if (!block) return IFX_E_NO_MEMORY;
  auto* keys = static_cast<MotionKeyFrame*>(block);
  if (m_count > 0) std::memcpy(&keys[first], &m_keys[m_first], U64{m_count} * sizeof(MotionKeyFrame));
  MemoryHooks::Free(m_keys);
  m_keys = keys;
  m_capacity = static_cast<U32>(capacity);
  m_first = first;
  return IFX_SUCCESS;
}

void KeyTrack::RemoveCloseKeys(F32 gap) {
  if (m_count < 2) return;
  const U32 cursor = m_cursor.m_position;
  U32 kept = 1;
  // Counts the kept keys in front of the cursor, so that it ends on the same key or, if that one
  // goes, on the next kept one.
  U32 keptBeforeCursor = cursor > 0 ? 1 : 0;
  for (U32 r = 1; r < m_count; ++r) {
    // The distance runs from the last kept key, not the last one seen: with a gap of 0.1, keys at
    // 0, 0.06 and 0.12 leave 0 and 0.12.
    if (Key(r).time - Key(kept - 1).time < gap) continue;
    if (r < cursor) ++keptBeforeCursor;
    Key(kept++) = Key(r);
  }
  Shrink(kept, keptBeforeCursor);
}

void KeyTrack::RemoveRedundantKeys(F32 positionTolerance, F32 rotationTolerance, F32 scaleTolerance) {
  if (m_count < 3) return;
  const U32 cursor = m_cursor.m_position;
  U32 kept = 1;
  U32 keptBeforeCursor = cursor > 0 ? 1 : 0;
  U32 r = 1;
  // The predecessor is the last key kept, the successor the next key not yet
  // looked at; a removed key is never a neighbour again.
  for (; r + 1 < m_count; ++r) {
    if (IsRedundant(Key(kept - 1), Key(r), Key(r + 1), positionTolerance, rotationTolerance, scaleTolerance)) continue;
    if (r < cursor) ++keptBeforeCursor;
    Key(kept++) = Key(r);
  }
  // The last key has no successor to be judged against, so it is kept without a test.
  for (; r < m_count; ++r) {
    if (r < cursor) ++keptBeforeCursor;
    Key(kept++) = Key(r);
  }
  Shrink(kept, keptBeforeCursor);
}

// The block keeps its capacity. Only the track's own cursor is adjusted; cursors held by callers
// are left to the clamp in Position.
void KeyTrack::Shrink(U32 kept, U32 cursorKept) {
  m_count = kept;
  m_cursor.m_position = cursorKept;
}

void KeyTrack::Clear() {
  MemoryHooks::Free(m_keys);
  m_keys = nullptr;
  m_capacity = m_first = m_count = 0;
  m_cursor.m_position = 0;
}

IFXRESULT KeyTrack::CopyKeys(U32 first, U32 count, MotionKeyFrame* out) const {
  if (!out && count > 0) return IFX_E_NULL_ARGUMENT;
  // Subtracting instead of adding `first` and `count` avoids a wrapped sum. An empty range
  // starting at the count is valid.
  if (first > m_count || count > m_count - first) return IFX_E_BAD_INDEX;
  if (count > 0) std::memcpy(out, &m_keys[m_first + first], U64{count} * sizeof(MotionKeyFrame));
  return IFX_SUCCESS;
}
