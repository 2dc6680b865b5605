#pragma once
// The registrations a node made with the scheduler: a handle and a key each,
// in the order they were added.

#include "IFXResult.h"

class SchedulerEntryList {
 public:
  struct Entry {
    U32 handle;
    U32 key;
  };

  SchedulerEntryList() = default;
  SchedulerEntryList(const SchedulerEntryList&) = delete;
  SchedulerEntryList& operator=(const SchedulerEntryList&) = delete;
  ~SchedulerEntryList() { Clear(); }

  // IFX_E_NO_MEMORY when there is no room (nothing added).
  IFXRESULT Append(U32 handle, U32 key);
  // Removes entry `index`; the later ones move up.
  void RemoveAt(U32 index);
  void Clear();
  U32 Count() const { return m_count; }
  const Entry& At(U32 index) const { return m_entries[index]; }

 private:
  Entry* m_entries = nullptr;
  U32 m_count = 0;
  U32 m_capacity = 0;
};
