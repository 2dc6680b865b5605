/*
 * Puts result codes and argument checks around one IFXMotion and its named key tracks.
 * SetSceneGraph has to succeed first; until then most calls answer IFX_E_NOT_SET_UP. Searching and
 * adding both shorten names through TrackName, so an overlong name still finds the track stored
 * under it. Calls on a single track get it from Track, which turns a bad index into an error
 * before any key is touched.
 */
#include "CIFXMotionResource.h"

#include <cstring>
#include <new>
#include <string_view>

#include "IFXOutValue.h"
#include "KitString.h"

namespace {

// Track names take part in searches and are stored with at most this many
// bytes (what the motion block carries), cut before a character that would
// not fit whole.
constexpr std::size_t kTrackNameBytes = 254;

// The cut moves back over UTF-8 continuation bytes. For a 300-byte name with a three-byte
// character at bytes 253 to 255, byte 254 is a continuation, so the cut drops to 253 and the whole
// character is left out.
IFXRESULT TrackName(const KitString& name, SharedString* out) {
  const std::string_view text(name.CStr());
  std::size_t cut = text.size();
  if (cut > kTrackNameBytes) {
    cut = kTrackNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  }
  char buffer[kTrackNameBytes + 1];
  std::memcpy(buffer, text.data(), cut);
  // memcpy copies no terminator, and Assign gets only a pointer; the buffer has one spare byte for
  // this.
  buffer[cut] = '\0';
  return out->Assign(buffer);
}

}  // namespace

IFXRESULT CIFXMotionResource::SetSceneGraph(IFXSceneGraph* sceneGraph) {
  CIFXMarker<IFXMotionResource>::SetSceneGraph(sceneGraph);
  // The old motion goes first, so after a failure there is none and its tracks are gone.
  m_motion.reset();
  std::unique_ptr<IFXMotion> motion(new (std::nothrow) IFXMotion);
  if (!motion || IFXFAILURE(motion->Initialize())) return IFX_E_NO_MEMORY;
  // Stored only once initialized, so no other method can meet a half-made motion.
  m_motion = std::move(motion);
  return IFX_SUCCESS;
}

IFXRESULT CIFXMotionResource::Track(U32 index, KeyTrack** out) const {
  if (!m_motion) return IFX_E_NOT_SET_UP;
  *out = m_motion->GetTrack(index);
  return *out ? IFX_SUCCESS : IFX_E_BAD_INDEX;
}

IFXRESULT CIFXMotionResource::GetTrackCount(U32* count) {
  if (!count) return IFX_E_NULL_ARGUMENT;
  if (!m_motion) return IFX_E_NOT_SET_UP;
  *count = m_motion->GetTrackCount();
  return IFX_SUCCESS;
}

// A name that is not found also sets *index to 0, which is a valid track index, so callers must go
// by the result.
IFXRESULT CIFXMotionResource::FindTrack(const KitString* name, U32* index) {
  if (!name || !index) return IFX_E_NULL_ARGUMENT;
  if (!m_motion) return IFX_E_NOT_SET_UP;
  SharedString wanted;
  const IFXRESULT result = TrackName(*name, &wanted);
  if (IFXFAILURE(result)) return result;
  const I32 found = m_motion->FindTrack(wanted);
  *index = found < 0 ? 0 : static_cast<U32>(found);
  return found < 0 ? IFX_E_BAD_INDEX : IFX_SUCCESS;
}

IFXRESULT CIFXMotionResource::AddTrack(const KitString* name, U32* index) {
  if (!name || !index) return IFX_E_NULL_ARGUMENT;
  if (!m_motion) return IFX_E_NOT_SET_UP;
  SharedString stored;
  const IFXRESULT result = TrackName(*name, &stored);
  if (IFXFAILURE(result)) return result;
  return m_motion->AddTrack(stored, index);
}

IFXRESULT CIFXMotionResource::GetTrackName(U32 track, KitString* name) {
  if (!name) return IFX_E_NULL_ARGUMENT;
  KeyTrack* keys = nullptr;
  const IFXRESULT result = Track(track, &keys);
  if (IFXFAILURE(result)) return result;
  SharedString text = keys->GetName();
  return name->Assign(text.GetNarrow());
}

// Only the track's keys are cleared; the track is not taken out of the motion, so other indices
// stay valid.
IFXRESULT CIFXMotionResource::ClearTrack(U32 track) {
  KeyTrack* keys = nullptr;
  const IFXRESULT result = Track(track, &keys);
  if (IFXSUCCESS(result)) keys->Clear();
  return result;
}

IFXRESULT CIFXMotionResource::FilterKeyFrames(F32 minimumGap, F32 positionTolerance, F32 rotationTolerance) {
  if (!m_motion) return IFX_E_NOT_SET_UP;
  const U32 count = m_motion->GetTrackCount();
  // Close keys go from every track before the redundancy pass, which therefore judges the keys
  // that remain.
  for (U32 i = 0; i < count; ++i) m_motion->GetTrack(i)->RemoveCloseKeys(minimumGap);
  for (U32 i = 0; i < count; ++i) m_motion->GetTrack(i)->RemoveRedundantKeys(positionTolerance, rotationTolerance, 0.01f);
  return IFX_SUCCESS;
}

IFXRESULT CIFXMotionResource::InsertKeyFrames(U32 track, U32 count, const MotionKeyFrame* keys) {
  return PutKeyFrames(track, count, keys, false);
}

IFXRESULT CIFXMotionResource::AppendKeyFrames(U32 track, U32 count, const MotionKeyFrame* keys) {
  return PutKeyFrames(track, count, keys, true);
}

// Null keys are fine with a count of 0, though the track index is still checked.
IFXRESULT CIFXMotionResource::PutKeyFrames(U32 track, U32 count, const MotionKeyFrame* keys, bool append) {
  if (!keys && count > 0) return IFX_E_NULL_ARGUMENT;
  KeyTrack* target = nullptr;
  const IFXRESULT result = Track(track, &target);
  if (IFXFAILURE(result)) return result;
  for (U32 i = 0; i < count; ++i) {
    const IFXRESULT put = append ? target->AppendKeyFrame(keys[i]) : target->InsertKeyFrame(keys[i].time, keys[i]);
    // Stops at the first failure without undoing anything: if the third of five keys fails, the
    // first two stay in the track.
    if (IFXFAILURE(put)) return put;
  }
  return IFX_SUCCESS;
}

IFXRESULT CIFXMotionResource::GetKeyFrameCount(U32 track, U32* count) {
  if (!count) return IFX_E_NULL_ARGUMENT;
  KeyTrack* keys = nullptr;
  const IFXRESULT result = Track(track, &keys);
  if (IFXSUCCESS(result)) *count = keys->GetKeyCount();
  return result;
}

IFXRESULT CIFXMotionResource::GetKeyFrames(U32 track, U32 first, U32 count, MotionKeyFrame* keys) {
  if (!keys && count > 0) return IFX_E_NULL_ARGUMENT;
  KeyTrack* source = nullptr;
  const IFXRESULT result = Track(track, &source);
  if (IFXFAILURE(result)) return result;
  return source->CopyKeys(first, count, keys);
}

IFXRESULT CIFXMotionResource::GetInterpolatedKeyFrame(U32 track, F32 time, MotionKeyFrame* key) {
  if (!key) return IFX_E_NULL_ARGUMENT;
  KeyTrack* source = nullptr;
  const IFXRESULT result = Track(track, &source);
  if (IFXFAILURE(result)) return result;
  source->Interpolate(time, key);
  // The caller gets back exactly the time it asked for, whatever Interpolate wrote there.
  key->time = time;
  return IFX_SUCCESS;
}

// The track argument is ignored and the time range of the whole motion is used: 1 to 4 gives 3.
// The answer is success even when *duration was not written, so callers should give it a value
// beforehand.
IFXRESULT CIFXMotionResource::GetDuration(U32, F32* duration) {
  F32 start = 0.0f;
  F32 end = 0.0f;
  if (duration && m_motion && IFXSUCCESS(m_motion->GetTimeRange(&start, &end))) *duration = end - start;
  return IFX_SUCCESS;
}

// A missing or empty track 0 gives 0, and so does a single key, being both first and last. Keys at
// 0.5, 2 and 3.5 give 3.
IFXRESULT CIFXMotionResource::GetFirstTrackDuration(F32* duration) {
  if (!duration) return IFX_E_NULL_ARGUMENT;
  if (!m_motion) return IFX_E_NOT_SET_UP;
  const KeyTrack* track = m_motion->GetTrack(0);
  const U32 keys = track ? track->GetKeyCount() : 0;
  *duration = keys == 0 ? 0.0f : track->GetKey(keys - 1)->time - track->GetKey(0)->time;
  return IFX_SUCCESS;
}

IFXRESULT CIFXMotionResource::GetSceneGraphPointer(IFXSceneGraph** sceneGraph) {
  return IFXCopyOut(m_sceneGraph, sceneGraph);
}

IFXRESULT CIFXMotionResource_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXMotionResource>(iid, out);
}
