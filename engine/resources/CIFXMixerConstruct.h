#pragma once
// The mixer construct component: the mixer palette's entry for a motion,
// with the further constructs the skeleton's mixing code adds per bone.

#include "CIFXMarker.h"
#include "IFXComponent.h"
#include "IFXMixerConstruct.h"
#include "IFXMotionResource.h"
#include "IFXPtr.h"
#include "List.h"
#include "MixerEntry.h"

class CIFXMixerConstruct final : public IFXComponent<CIFXMixerConstruct, CIFXMarker<IFXMixerConstruct>> {
 public:
  using Answered = IFXInterfaceList<IFXMixerConstruct, IFXMarker>;

  IFXRESULT GetSceneGraph(IFXSceneGraph** out) override;
  void SetMotion(IFXMotionResource* motion) override;
  IFXMotionResource* GetMotion() override;
  U32 AddEntry(IFXMixerConstruct* entry, const KitString* name) override;
  List<MixerEntry>* GetEntryList() override { return &m_entries; }
  F32 GetDuration() override { return m_duration; }
  U32 GetMode() override { return m_mode; }

 private:
  // Drops every entry but the last one added.
  void DropEarlierEntries();

  List<MixerEntry> m_entries{true};  // owns its entries
  IFXPtr<IFXMotionResource> m_motion;  // released before the entries
  F32 m_duration = 0.0f;
  U32 m_mode = 0;
};
