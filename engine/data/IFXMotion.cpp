/*
 * Adds named tracks to a motion, finds them by name and works out the time span of their keys. A
 * track is addressed by its index in m_tracks, which AddTrack hands out and FindTrack recovers by
 * a linear search. Duplicate names are not refused; the search then gives the earliest track.
 */
#include "IFXMotion.h"

#include <cstring>

namespace {

// Exact equality: as narrow text when both hold it, else as wide text.
bool SameName(SharedString a, SharedString b) {
  if (a.IsNarrowCurrent() && b.IsNarrowCurrent()) return std::strcmp(a.GetNarrow(), b.GetNarrow()) == 0;
  const IFXCHAR* wa = a.GetWide();
  const IFXCHAR* wb = b.GetWide();
  const U32 length = WideStringLength(wa);
  // Comparing the lengths first keeps memcmp from reading past the shorter string.
  return length == WideStringLength(wb) && std::memcmp(wa, wb, U64{length} * sizeof(IFXCHAR)) == 0;
}

}  // namespace

IFXRESULT IFXMotion::AddTrack(const SharedString& name, U32* index) {
  if (!index) return IFX_E_NULL_ARGUMENT;
  const U32 count = m_tracks.GetCount();
  if (m_tracks.AddElement().IsEmpty()) return IFX_E_NO_MEMORY;
  m_tracks.GetElement(count)->SetName(name);
  *index = count;
  return IFX_SUCCESS;
}

I32 IFXMotion::FindTrack(const SharedString& name) const {
  const U32 count = m_tracks.GetCount();
  // The second bound keeps the index within I32, whose -1 means no match.
  for (U32 i = 0; i < count && i <= INT32_MAX; ++i) {
    if (SameName(m_tracks.GetElement(i)->GetName(), name)) return static_cast<I32>(i);
  }
  return -1;
}

IFXRESULT IFXMotion::GetTimeRange(F32* start, F32* end) const {
  if (!start || !end) return IFX_E_NULL_ARGUMENT;
  const U32 count = m_tracks.GetCount();
  if (count == 0) {
    *start = *end = 0.0f;
    return IFX_SUCCESS;
  }
  F32 first = 1.0e30f;
  F32 last = -1.0e30f;
  for (U32 i = 0; i < count; ++i) {
    const KeyTrack& track = *m_tracks.GetElement(i);
    const U32 keys = track.GetKeyCount();
    if (keys == 0) continue;
    // Keys lie in ascending time, so the two end keys bound a track: tracks over 0.5 to 2 and 1 to
    // 3 give 0.5 and 3.
    if (track.GetKey(0)->time < first) first = track.GetKey(0)->time;
    if (track.GetKey(keys - 1)->time > last) last = track.GetKey(keys - 1)->time;
  }
  *start = first;
  *end = last;
  return IFX_SUCCESS;
}
