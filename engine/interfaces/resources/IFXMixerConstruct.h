#pragma once
// An entry of the mixer palette: it wraps one motion resource, and possibly
// further constructs with the bones they drive, and derives from them the
// duration and the mode (0 no track, 1 one track, 2 several) that motion
// mixing reads.

#include "IFXMarker.h"

class IFXMotionResource;
class KitString;
struct MixerEntry;
template <class T>
class List;

inline constexpr IFXIID IID_IFXMixerConstruct{"dcdb21a2-528a-11d4-be4c-00a0c9d6ab25"};

class IFXMixerConstruct : public IFXMarker {
 public:
  static constexpr const IFXIID& kIID = IID_IFXMixerConstruct;

  // The scene graph link, no reference. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetSceneGraph(IFXSceneGraph** out) = 0;
  // Keeps the motion (null drops it): duration from its first track, mode
  // from its track count (a motion resource without a motion counts as
  // trackless); null sets duration 0 and keeps the mode.
  virtual void SetMotion(IFXMotionResource* motion) = 0;
  // The motion with a reference added, or null.
  virtual IFXMotionResource* GetMotion() = 0;
  // Adds a construct under a bone name; an empty name first drops every
  // entry and takes duration and mode from the own motion again. The longer
  // duration and the higher of the modes win. Returns the entry's mode; 0
  // for a null entry (nothing changes); IFX_E_NO_MEMORY as a U32 when the
  // entry cannot be recorded (nothing changes).
  virtual U32 AddEntry(IFXMixerConstruct* entry, const KitString* name) = 0;
  // The entries in the order they were added; owned by the construct.
  virtual List<MixerEntry>* GetEntryList() = 0;
  virtual F32 GetDuration() = 0;
  virtual U32 GetMode() = 0;
};
