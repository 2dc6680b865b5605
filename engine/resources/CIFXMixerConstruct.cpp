#include "CIFXMixerConstruct.h"

#include <memory>
#include <new>

#include "IFXOutValue.h"
#include "KitString.h"

IFXRESULT CIFXMixerConstruct::GetSceneGraph(IFXSceneGraph** out) { return IFXCopyOut(m_sceneGraph, out); }

// A motion resource that cannot tell its tracks (it has no motion yet)
// counts as one without tracks.
void CIFXMixerConstruct::SetMotion(IFXMotionResource* motion) {
  m_motion = IFXPtr<IFXMotionResource>(motion);
  if (!motion) {
    m_duration = 0.0f;
    return;
  }
  F32 duration = 0.0f;
  U32 tracks = 0;
  if (IFXFAILURE(motion->GetFirstTrackDuration(&duration))) duration = 0.0f;
  if (IFXFAILURE(motion->GetTrackCount(&tracks))) tracks = 0;
  m_duration = duration;
  m_mode = tracks == 0 ? 0 : (tracks == 1 ? 1 : 2);
}

IFXMotionResource* CIFXMixerConstruct::GetMotion() {
  if (m_motion) m_motion->AddRef();
  return m_motion.Get();
}

// The entry is recorded before anything else changes, so that a record that
// cannot be made leaves the construct as it was.
U32 CIFXMixerConstruct::AddEntry(IFXMixerConstruct* entry, const KitString* name) {
  if (!entry) return 0;
  std::unique_ptr<MixerEntry> made(new (std::nothrow) MixerEntry);
  if (!made) return static_cast<U32>(IFX_E_NO_MEMORY);
  MixerEntry* record = made.get();
  if ((name && name->HasBuffer() && IFXFAILURE(record->name.Assign(name))) || !m_entries.Append(record)) {
    return static_cast<U32>(IFX_E_NO_MEMORY);
  }
  made.release();  // the list's now
  record->construct = IFXPtr<IFXMixerConstruct>(entry);

  if (!name || name->IsEmpty()) {
    DropEarlierEntries();
    const IFXPtr<IFXMotionResource> own = IFXPtr<IFXMotionResource>::Adopt(GetMotion());
    SetMotion(own.Get());
  }
  const F32 duration = entry->GetDuration();
  if (duration > m_duration) m_duration = duration;
  const U32 mode = entry->GetMode();
  if (mode == 2 || (mode == 1 && m_mode == 0)) m_mode = mode;
  return mode;
}

void CIFXMixerConstruct::DropEarlierEntries() {
  ListNode* last = m_entries.Tail();
  while (ListNode* head = m_entries.Head()) {
    if (head == last) break;
    auto* item = static_cast<MixerEntry*>(head->item);
    m_entries.RemoveNode(head);
    delete item;
  }
}

IFXRESULT CIFXMixerConstruct_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXMixerConstruct>(iid, out);
}
