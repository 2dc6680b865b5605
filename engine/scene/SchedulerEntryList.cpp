/*
 * Holds the registrations in one array that starts with four places and doubles when full; removal
 * closes the gap and so keeps their order.
 */
#include "SchedulerEntryList.h"

#include <cstdint>
#include <cstring>

#include "MemoryHooks.h"

IFXRESULT SchedulerEntryList::Append(U32 handle, U32 key) {
  if (m_count == m_capacity) {
    const U64 capacity = m_capacity == 0 ? 4 : U64{m_capacity} * 2;
    // Checked before the cast and the multiplication, so neither can wrap. A failure leaves the
    // old array and count untouched.
    if (capacity > UINT32_MAX || capacity > SIZE_MAX / sizeof(Entry)) return IFX_E_NO_MEMORY;
    void* grown = MemoryHooks::Reallocate(m_entries, static_cast<std::size_t>(capacity) * sizeof(Entry));
    if (!grown) return IFX_E_NO_MEMORY;
    m_entries = static_cast<Entry*>(grown);
    m_capacity = static_cast<U32>(capacity);
  }
  m_entries[m_count++] = {handle, key};
  return IFX_SUCCESS;
}

void SchedulerEntryList::RemoveAt(U32 index) {
  if (index >= m_count) return;
  std::memmove(m_entries + index, m_entries + index + 1, (m_count - index - 1) * sizeof(Entry));
  --m_count;
}

void SchedulerEntryList::Clear() {
  MemoryHooks::Free(m_entries);
  m_entries = nullptr;
  m_count = 0;
  m_capacity = 0;
}
