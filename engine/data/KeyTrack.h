#pragma once
// One named track of a motion: key frames kept in ascending time order, with
// a cursor that every search starts from, so that inserting or sampling at
// rising times walks forward from where the last call stopped.

#include "IFXResult.h"
#include "MotionKeyFrame.h"
#include "SharedString.h"

// Where a search in a track starts. A caller that samples a track on its own
// (a motion mixer's channel) keeps one; null stands for the track's own.
class KeyCursor {
 public:
  KeyCursor() = default;

 private:
  friend class KeyTrack;
  U32 m_position = 0;  // a key index; the key count stands for past the end
};

class KeyTrack {
 public:
  KeyTrack() = default;
  ~KeyTrack();
  KeyTrack(const KeyTrack&) = delete;
  KeyTrack& operator=(const KeyTrack&) = delete;

  const SharedString& GetName() const { return m_name; }
  void SetName(const SharedString& name) { m_name = name; }

  U32 GetKeyCount() const { return m_count; }
  // The key at `index` in time order; null at or past the count.
  const MotionKeyFrame* GetKey(U32 index) const { return index < m_count ? &m_keys[m_first + index] : nullptr; }

  // The key at `time` into *out (its time is not written): the keys on
  // either side interpolated (position and scale linearly, rotation
  // spherically), the one neighbour copied, or the identity key on an empty
  // track.
  void Interpolate(F32 time, MotionKeyFrame* out, KeyCursor* cursor = nullptr);
  // Puts `key` at `time`: a key within 0.01 s of it takes its values and
  // time (the earlier neighbour first), else a new key is added in order.
  // IFX_E_NO_MEMORY when a new key cannot be had (the track is unchanged).
  IFXRESULT InsertKeyFrame(F32 time, const MotionKeyFrame& key, KeyCursor* cursor = nullptr);
  // Puts `key` after the last key however close to it it lies (no merging
  // window): keys sampled at a fixed rate all stay. IFX_E_OUT_OF_RANGE for a
  // time that is no number or lies before the last key's, IFX_E_NO_MEMORY
  // (the track is unchanged either way).
  IFXRESULT AppendKeyFrame(const MotionKeyFrame& key);
  // Removes each key that follows the last kept key by less than `gap`.
  void RemoveCloseKeys(F32 gap);
  // Removes each key that interpolating its kept predecessor and its
  // successor predicts within the tolerances (strictly, per component),
  // unless the two turn by 170 degrees or more.
  void RemoveRedundantKeys(F32 positionTolerance, F32 rotationTolerance, F32 scaleTolerance);
  // Removes every key.
  void Clear();
  // Copies `count` keys from the `first`-th on into out[0..count).
  // IFX_E_NULL_ARGUMENT for a null out with a nonzero count, IFX_E_BAD_INDEX
  // for a range outside the track (nothing copied).
  IFXRESULT CopyKeys(U32 first, U32 count, MotionKeyFrame* out) const;

 private:
  KeyCursor& CursorOr(KeyCursor* cursor) { return cursor ? *cursor : m_cursor; }
  MotionKeyFrame& Key(U32 index) { return m_keys[m_first + index]; }
  // The index of the first key at or after `time` (the count when none is),
  // found by walking from the cursor, which is left there.
  U32 Position(F32 time, KeyCursor& cursor);
  // Opens a slot for a new key at `index`. IFX_E_NO_MEMORY.
  IFXRESULT OpenSlot(U32 index);
  // Moves the keys so that the free room lies evenly on both sides, in a
  // block of `capacity` keys. IFX_E_NO_MEMORY keeps the old block.
  IFXRESULT Recentre(U64 capacity);
  // Keeps the first `kept` keys after a compacting pass; `cursorKept` is
  // where the track's cursor lands.
  void Shrink(U32 kept, U32 cursorKept);

  // Keys live at [m_first, m_first + m_count) of a MemoryHooks block of
  // m_capacity keys, with room kept on both sides so that keys arriving in
  // either time order are added without moving the others.
  MotionKeyFrame* m_keys = nullptr;
  U32 m_capacity = 0;
  U32 m_first = 0;
  U32 m_count = 0;
  SharedString m_name{"Track"};
  KeyCursor m_cursor;
};
