#include "PairQueue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr U32 kArity = 4;
constexpr U64 kNumberLimit = 1ull << 32;

}  // namespace

U32 PairQueue::CostKey(F32 cost) {
  if (std::isnan(cost)) return 0xFFFFFFFFu;
  if (cost == 0.0f) cost = 0.0f;  // -0 sorts as +0
  U32 bits = 0;
  std::memcpy(&bits, &cost, sizeof bits);
  return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

bool PairQueue::Reserve(U32 count) {
  if (count <= m_heap.Count()) return true;
  return IFXSUCCESS(m_heap.Resize(count));
}

void PairQueue::Place(U32 slot, const Entry& entry) {
  m_heap[slot] = entry;
  m_pairs[entry.pair].queueSlot = slot;
}

void PairQueue::SiftUp(U32 slot, Entry entry) {
  while (slot > 0) {
    const U32 parent = (slot - 1) / kArity;
    if (m_heap[parent].order <= entry.order) break;
    Place(slot, m_heap[parent]);
    slot = parent;
  }
  Place(slot, entry);
}

void PairQueue::SiftDown(U32 slot, Entry entry) {
  for (;;) {
    const U64 firstChild = static_cast<U64>(slot) * kArity + 1;
    if (firstChild >= m_count) break;
    const U32 lastChild = static_cast<U32>(std::min<U64>(firstChild + kArity, m_count));
    U32 best = static_cast<U32>(firstChild);
    for (U32 child = best + 1; child < lastChild; ++child) {
      if (m_heap[child].order < m_heap[best].order) best = child;
    }
    if (entry.order <= m_heap[best].order) break;
    Place(slot, m_heap[best]);
    slot = best;
  }
  Place(slot, entry);
}

bool PairQueue::Insert(U32 pair) {
  if (m_count == m_heap.Count() && !Reserve(std::max<U32>(16, m_count * 2))) return false;
  if (m_nextNumber == kNumberLimit) Renumber();
  const Entry entry{(static_cast<U64>(CostKey(m_pairs[pair].cost)) << 32) | m_nextNumber++, pair};
  SiftUp(m_count++, entry);
  return true;
}

U32 PairQueue::Pop() {
  if (m_count == 0) return MRMPair::kNone;
  const U32 pair = m_heap[0].pair;
  m_pairs[pair].queueSlot = MRMPair::kNone;
  if (--m_count != 0) SiftDown(0, m_heap[m_count]);
  return pair;
}

void PairQueue::Erase(U32 pair) {
  const U32 slot = m_pairs[pair].queueSlot;
  if (slot == MRMPair::kNone) return;
  m_pairs[pair].queueSlot = MRMPair::kNone;
  if (slot == --m_count) return;
  const Entry last = m_heap[m_count];
  if (slot > 0 && last.order < m_heap[(slot - 1) / kArity].order) {
    SiftUp(slot, last);
  } else {
    SiftDown(slot, last);
  }
}

void PairQueue::Clear() {
  for (U32 slot = 0; slot < m_count; ++slot) m_pairs[m_heap[slot].pair].queueSlot = MRMPair::kNone;
  m_count = 0;
}

// Insertion numbers are 32 bits wide inside the key; before they run out the
// queued pairs are numbered again 0, 1, ... in their current order, which
// keeps every comparison as it was. A sorted array is a valid heap.
void PairQueue::Renumber() {
  std::sort(m_heap.begin(), m_heap.begin() + m_count, [](const Entry& a, const Entry& b) { return a.order < b.order; });
  for (U32 slot = 0; slot < m_count; ++slot) {
    m_heap[slot].order = (m_heap[slot].order & 0xFFFFFFFF00000000ull) | slot;
    m_pairs[m_heap[slot].pair].queueSlot = slot;
  }
  m_nextNumber = m_count;
}
