#pragma once
// The motion a motion resource owns: a plain object (no reference count)
// holding a name and named key tracks. Motion mixers read its tracks and
// sample them with their own cursors.

#include "KeyTrack.h"
#include "ObjectArray.h"
#include "SharedString.h"

class IFXMotion {
 public:
  IFXMotion() = default;
  IFXMotion(const IFXMotion&) = delete;
  IFXMotion& operator=(const IFXMotion&) = delete;

  // Room for the first four tracks. IFX_E_NO_MEMORY.
  IFXRESULT Initialize() { return m_tracks.Reserve(4); }

  const SharedString& GetName() const { return m_name; }
  void SetName(const SharedString& name) { m_name = name; }

  U32 GetTrackCount() const { return m_tracks.GetCount(); }
  // Track `index`; null at or past the count.
  KeyTrack* GetTrack(U32 index) const { return m_tracks.GetElement(index); }
  // Appends a track with that name; *index = its index. IFX_E_NULL_ARGUMENT,
  // IFX_E_NO_MEMORY (no track added).
  IFXRESULT AddTrack(const SharedString& name, U32* index);
  // The index of the first track whose name equals `name` exactly (case
  // matters), or -1.
  I32 FindTrack(const SharedString& name) const;
  // The smallest first-key time and the largest last-key time over the
  // tracks that have keys; (0, 0) without tracks. IFX_E_NULL_ARGUMENT.
  IFXRESULT GetTimeRange(F32* start, F32* end) const;

 private:
  ObjectArray<KeyTrack> m_tracks;
  SharedString m_name{"motion"};
};
