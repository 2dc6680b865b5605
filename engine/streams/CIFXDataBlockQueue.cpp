/*
 * Keeps data blocks in one array that is filled at the end and read from the front, with each
 * waiting entry owning one reference. Reading passes that reference to the caller and advances the
 * read position without shifting entries. Once the last block leaves, the array is freed and the
 * next append starts afresh. A clone gets its own array but shares the blocks.
 */
#include "CIFXDataBlockQueue.h"

#include <new>

#include "MemoryHooks.h"

IFXRESULT CIFXDataBlockQueue_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXDataBlockQueue>(iid, out);
}

CIFXDataBlockQueue::~CIFXDataBlockQueue() { Clear(); }

IFXRESULT CIFXDataBlockQueue::Clear() {
  for (U32 i = m_readPosition; i < m_count; ++i) {
    if (m_entries[i] != nullptr) m_entries[i]->Release();
  }
  if (m_entries != nullptr) MemoryHooks::Free(m_entries);
  m_entries = nullptr;
  m_capacity = m_count = m_readPosition = 0;
  return IFX_SUCCESS;
}

// Copies pointers without touching reference counts, so the caller settles ownership: AppendBlock
// frees the old array and the references move over, while Clone adds its own. The capacity must be
// at least m_count.
IFXDataBlock** CIFXDataBlockQueue::CopyEntries(U32 capacity) const {
  auto* entries = static_cast<IFXDataBlock**>(MemoryHooks::Allocate(U64{capacity} * sizeof(IFXDataBlock*)));
  if (entries == nullptr) return nullptr;
  for (U32 i = 0; i < capacity; ++i) entries[i] = i < m_count ? m_entries[i] : nullptr;
  return entries;
}

IFXRESULT CIFXDataBlockQueue::GetNextBlock(IFXDataBlock** block) {
  if (block == nullptr) return IFX_E_NULL_ARGUMENT;
  if (m_entries == nullptr || m_readPosition == m_count) {
    *block = nullptr;
    return IFX_E_QUEUE_EMPTY;
  }
  *block = m_entries[m_readPosition];  // the queue's reference goes with it
  m_entries[m_readPosition] = nullptr;
  ++m_readPosition;
  if (m_readPosition == m_count) {
    Clear();
    return IFX_W_LAST_BLOCK;
  }
  return IFX_SUCCESS;
}

IFXRESULT CIFXDataBlockQueue::AppendBlock(IFXDataBlock* block) {
  if (block == nullptr) return IFX_E_NULL_ARGUMENT;
  // Slots already read are not reused, so with 10 blocks appended and 4 read the next append still
  // grows the array, to 110 entries.
  if (m_entries == nullptr || m_count == m_capacity) {
    // The count stays below 2^32 - 1 entries long before memory runs out.
    const U32 capacity = m_entries == nullptr ? kInitialEntries : m_capacity + kEntriesGrowth;
    IFXDataBlock** entries = CopyEntries(capacity);
    if (entries == nullptr) return IFX_E_NO_MEMORY;
    if (m_entries != nullptr) MemoryHooks::Free(m_entries);
    m_entries = entries;
    m_capacity = capacity;
  }
  block->AddRef();
  m_entries[m_count++] = block;
  return IFX_SUCCESS;
}

IFXRESULT CIFXDataBlockQueue::Clone(IFXDataBlockQueue** clone) {
  if (clone == nullptr) return IFX_E_NULL_ARGUMENT;
  auto* copy = new (std::nothrow) CIFXDataBlockQueue();
  if (copy == nullptr) return IFX_E_NO_MEMORY;
  copy->AddRef();
  if (m_entries != nullptr) {
    copy->m_entries = CopyEntries(m_capacity);
    if (copy->m_entries == nullptr) {
      copy->Release();
      return IFX_E_NO_MEMORY;
    }
    // Set only once the array exists, so a copy released above has no entries to walk.
    copy->m_capacity = m_capacity;
    copy->m_count = m_count;
    copy->m_readPosition = m_readPosition;
    for (U32 i = m_readPosition; i < m_count; ++i) {
      if (copy->m_entries[i] != nullptr) copy->m_entries[i]->AddRef();
    }
  }
  *clone = copy;  // with the reference taken above
  return IFX_SUCCESS;
}
