#include "MotionQueue.h"

#include <algorithm>
#include <utility>

#include "CatchNoMemory.h"
#include "ComponentRegistry.h"

U32 MotionQueue::Slot(U32 index) const {
  const U32 capacity = Capacity();
  return (m_newest + capacity - index % capacity) % capacity;
}

IFXSkeletonMixer* MotionQueue::Entry(U32 index) const { return index < m_count ? m_slots[Slot(index)].Get() : nullptr; }

// A ring that wraps (its oldest entries at the top of the table) moves those
// entries up by the growth, so that it stays one run.
IFXRESULT MotionQueue::Reserve() {
  const U32 capacity = Capacity();
  if (m_count < capacity) return IFX_SUCCESS;
  const U32 grown = std::max({2 * capacity, m_count + 1, kSmallestCapacity});
  const IFXRESULT result = CatchNoMemory([&] { m_slots.resize(grown); });
  if (IFXFAILURE(result)) return result;
  if (m_count > 0 && m_oldest > m_newest) {
    const U32 growth = grown - capacity;
    std::move_backward(m_slots.begin() + m_oldest, m_slots.begin() + capacity, m_slots.begin() + grown);
    m_oldest += growth;
  }
  return IFX_SUCCESS;
}

IFXRESULT MotionQueue::Place(bool atOldest, IFXPtr<IFXSkeletonMixer> entry) {
  const IFXRESULT room = Reserve();
  if (IFXFAILURE(room)) return room;
  ++m_count;
  const U32 capacity = Capacity();
  if (m_count > 1) {
    if (atOldest) {
      m_oldest = (m_oldest + capacity - 1) % capacity;
    } else {
      m_newest = (m_newest + 1) % capacity;
    }
  }
  m_slots[atOldest ? m_oldest : m_newest] = std::move(entry);
  return IFX_SUCCESS;
}

IFXRESULT MotionQueue::PushNew(bool atOldest) {
  IFXPtr<IFXSkeletonMixer> entry;
  const IFXRESULT result = IFXCreateComponent(CID_CIFXSkeletonMixer, entry);
  if (IFXFAILURE(result)) return result;
  if (!entry) return IFX_E_NO_MEMORY;
  return Place(atOldest, std::move(entry));
}

IFXRESULT MotionQueue::PushOldest(IFXSkeletonMixer* entry) { return Place(true, IFXPtr<IFXSkeletonMixer>(entry)); }

IFXPtr<IFXSkeletonMixer> MotionQueue::Pop(bool fromOldest) {
  if (m_count == 0) return nullptr;
  const U32 capacity = Capacity();
  IFXPtr<IFXSkeletonMixer> entry = std::move(m_slots[fromOldest ? m_oldest : m_newest]);
  --m_count;
  if (m_count == 0) {
    m_newest = m_oldest = 0;
  } else if (fromOldest) {
    m_oldest = (m_oldest + 1) % capacity;
  } else {
    m_newest = (m_newest + capacity - 1) % capacity;
  }
  return entry;
}

// Runs in destructors, so allocates nothing: the ring is emptied first and
// each entry taken out of its slot before it goes, so that a release that
// reaches the queue finds it empty.
void MotionQueue::Clear() {
  m_count = m_newest = m_oldest = 0;
  for (IFXPtr<IFXSkeletonMixer>& slot : m_slots) IFXPtr<IFXSkeletonMixer> released = std::move(slot);
  m_slots.resize(kSmallestCapacity);
}
