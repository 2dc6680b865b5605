/*
 * Keeps a table of encoders, one for each accepted resource, and serves their blocks in rotation.
 * AddEntry appends an encoder; GetNextBlock first drops encoders that are done, may close the
 * gaps, then takes one block from the encoder in turn. m_current, m_served and m_unchecked are
 * slot numbers in that table, so code that moves slots has to move them too, and m_live has to
 * match the number of non-null slots.
 */
#include "CIFXWriterModel.h"

#include "ComponentRegistry.h"
#include "IFXModifier.h"
#include "IFXModifierEncoder.h"
#include "IFXOutValue.h"

IFXRESULT CIFXWriterModel_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXWriterModel>(iid, out);
}

CIFXWriterModel::~CIFXWriterModel() { ReleaseAll(); }

void CIFXWriterModel::ReleaseAll() {
  for (IFXEncoder* encoder : m_encoders) {
    if (encoder != nullptr) encoder->Release();
  }
  m_encoders.clear();
  m_live = 0;
  m_current = 0;
  m_served = kNone;
  m_unchecked = 0;
}

IFXRESULT CIFXWriterModel::Initialize(IFXCoreServices* coreServices) {
  if (coreServices == nullptr) return IFX_E_NULL_ARGUMENT;
  m_coreServices = IFXPtr<IFXCoreServices>(coreServices);
  return IFX_SUCCESS;
}

IFXRESULT CIFXWriterModel::SetQuality(U32 quality) {
  m_quality = quality;
  m_qualitySet = true;
  return IFX_SUCCESS;
}

IFXRESULT CIFXWriterModel::GetQuality(U32* quality) { return IFXCopyOut(m_quality, quality); }

IFXRESULT CIFXWriterModel::AddEntry(IFXBaseInterface* resource, const KitString* name) {
  if (resource == nullptr) return IFX_E_NULL_ARGUMENT;
  IFXPtr<IFXModifier> modifier;
  IFXRESULT result = IFXQuery(resource, modifier);
  if (IFXFAILURE(result)) return result;
  if (name == nullptr) return IFX_E_NULL_ARGUMENT;

  IFXPtr<IFXModifierEncoder> encoder;
  IFXPtr<IFXEncoder> blocks;
  result = IFXCreateComponent(CID_CIFXModifierEncoder, encoder);
  if (IFXSUCCESS(result)) result = encoder->Initialize(modifier.Get(), name);
  if (IFXSUCCESS(result) && m_qualitySet) result = encoder->SetQuality(m_quality);
  if (IFXSUCCESS(result)) result = encoder.Query(blocks);
  if (IFXFAILURE(result)) return result;

  // Room is made before the append: gaps are closed first, and the table grows by kTableGrowth
  // only if it is still full.
  if (m_encoders.size() == m_encoders.capacity()) {
    if (m_live < m_encoders.size()) Compact();
    if (m_encoders.size() == m_encoders.capacity() &&
        IFXFAILURE(m_encoders.Reserve(m_encoders.capacity() + kTableGrowth))) {
      return IFX_E_NO_MEMORY;
    }
  }
  // Detach hands the reference to the table, which gives it back in DropIfFinished or ReleaseAll.
  m_encoders.Append(blocks.Detach());
  ++m_live;
  return IFX_SUCCESS;
}

IFXRESULT CIFXWriterModel::GetNextBlock(IFXDataBlock** block) {
  if (block == nullptr) return IFX_E_NULL_ARGUMENT;
  *block = nullptr;
  IFXRESULT result = DropFinished();
  if (m_live == 0) {
    ReleaseAll();
    return IFX_W_NO_MORE_BLOCKS;
  }
  if (IFXFAILURE(result)) return result;
  // With 10 slots, 4 live encoders mean 6 gaps and a compaction; with 5 live the gaps stay.
  if (m_encoders.size() - m_live > m_live) Compact();

  m_current = NextLive(m_current);
  result = m_encoders[m_current]->GetNextBlock(block);
  // Recorded on failure too, so the next call asks this encoder whether it is done before giving
  // it another turn.
  m_served = m_current;
  if (IFXSUCCESS(result)) ++m_current;
  return result;
}

IFXRESULT CIFXWriterModel::DropFinished() {
  if (m_served != kNone) {
    const IFXRESULT result = DropIfFinished(m_served);
    if (IFXFAILURE(result)) return result;
    m_served = kNone;
  }
  for (; m_unchecked < m_encoders.size(); ++m_unchecked) {
    const IFXRESULT result = DropIfFinished(m_unchecked);
    if (IFXFAILURE(result)) return result;
  }
  return IFX_SUCCESS;
}

IFXRESULT CIFXWriterModel::DropIfFinished(U64 slot) {
  IFXEncoder*& encoder = m_encoders[slot];
  if (encoder == nullptr) return IFX_SUCCESS;
  U32 done = 0;
  const IFXRESULT result = encoder->IsDone(&done);
  if (IFXFAILURE(result)) return result;
  if (done != 0) {
    encoder->Release();
    encoder = nullptr;
    --m_live;
  }
  return IFX_SUCCESS;
}

void CIFXWriterModel::Compact() {
  U64 kept = 0;
  U64 current = kNone;
  U64 served = kNone;
  U64 unchecked = kNone;
  for (U64 slot = 0; slot < m_encoders.size(); ++slot) {
    // The indexes are mapped before the slot is moved, while kept is still the new place of this
    // slot or, for a gap, of the next live one. With A, gap, C and m_current 1, C moves to slot 1
    // and the turn stays at 1.
    if (slot == m_current) current = kept;
    if (slot == m_served) served = kept;
    if (slot == m_unchecked) unchecked = kept;
    if (m_encoders[slot] != nullptr) m_encoders[kept++] = m_encoders[slot];
  }
  // An index at or past the end becomes the new end, from where NextLive wraps round.
  m_current = current != kNone ? current : kept;
  m_served = served;
  m_unchecked = unchecked != kNone ? unchecked : kept;
  m_encoders.Truncate(kept);
}

U64 CIFXWriterModel::NextLive(U64 slot) const {
  for (U64 s = slot; s < m_encoders.size(); ++s) {
    if (m_encoders[s] != nullptr) return s;
  }
  for (U64 s = 0; s < slot && s < m_encoders.size(); ++s) {
    if (m_encoders[s] != nullptr) return s;
  }
  return kNone;
}
