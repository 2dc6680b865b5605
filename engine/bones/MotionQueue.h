#pragma once
// A skeleton parameter's queue of motion entries (and its history): a ring of
// slots, each holding one counted skeleton-mixer reference, that grows at
// either end. Entry 0 is the newest; entry i lies i slots below it.

#include <vector>

#include "IFXPtr.h"
#include "IFXSkeletonMixer.h"

class MotionQueue {
 public:
  static constexpr U32 kSmallestCapacity = 4;

  MotionQueue() : m_slots(kSmallestCapacity) {}

  U32 Count() const { return m_count; }
  U32 Capacity() const { return static_cast<U32>(m_slots.size()); }
  // Entry `index` (0 = newest), no reference; null past the count.
  IFXSkeletonMixer* Entry(U32 index) const;
  IFXSkeletonMixer* Newest() const { return Entry(0); }
  IFXSkeletonMixer* Oldest() const { return m_count ? Entry(m_count - 1) : nullptr; }

  // A fresh skeleton mixer made first, then pushed at the newest (or oldest)
  // end. IFX_E_NO_MEMORY (or the factory's failure) with nothing changed.
  IFXRESULT PushNew(bool atOldest);
  // Pushes an existing entry (referenced) at the oldest end.
  // IFX_E_NO_MEMORY with nothing changed.
  IFXRESULT PushOldest(IFXSkeletonMixer* entry);
  // Takes the newest (or oldest) entry off the ring; the held reference goes
  // with the returned pointer (null for an empty ring).
  IFXPtr<IFXSkeletonMixer> Pop(bool fromOldest);
  // Releases every entry; the capacity goes back to kSmallestCapacity.
  void Clear();

 private:
  U32 Slot(U32 index) const;
  // Room for one more entry. IFX_E_NO_MEMORY with nothing changed.
  IFXRESULT Reserve();
  IFXRESULT Place(bool atOldest, IFXPtr<IFXSkeletonMixer> entry);

  std::vector<IFXPtr<IFXSkeletonMixer>> m_slots;
  U32 m_count = 0;
  U32 m_newest = 0;
  U32 m_oldest = 0;
};
