#include "PairQueue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr U32 kArity = 8;
constexpr U64 kNumberLimit = 1ull << 32;
constexpr U64 kLine = 64;

}  // namespace

U32 PairQueue::CostKey(F32 cost) {
  if (std::isnan(cost)) return 0xFFFFFFFFu;
  if (cost == 0.0f) cost = 0.0f;  // -0 sorts as +0
  U32 bits = 0;
  std::memcpy(&bits, &cost, sizeof bits);
  return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// Gives the pair its insertion number; the entry carries only the cost key.
PairQueue::Entry PairQueue::MakeEntry(U32 pair) {
  m_where[pair].number = static_cast<U32>(m_nextNumber++);
  return Entry{CostKey(m_pairs[pair].cost), pair};
}

// Slot k lives at m_heap[k]; m_heap is placed seven entries before a line
// boundary, so the children 8k+1..8k+8 of every slot fill one line.
bool PairQueue::GrowHeap(U64 count) {
  static_assert(sizeof(Entry) == 8 && kLine / sizeof(Entry) == kArity);
  AuthorArray<Entry> storage;
  if (IFXFAILURE(storage.Allocate(count + 2 * kArity))) return false;
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(storage.Data());
  const U64 skip = ((kLine - address % kLine) % kLine) / sizeof(Entry);
  Entry* heap = storage.Data() + skip + (kArity - 1);
  if (m_count != 0) std::memcpy(static_cast<void*>(heap), m_heap, m_count * sizeof(Entry));
  m_storage = std::move(storage);
  m_heap = heap;
  m_capacity = count;
  return true;
}

bool PairQueue::Reserve(U32 pairCount) {
  if (pairCount > m_where.Count()) {
    const U64 old = m_where.Count();
    if (IFXFAILURE(m_where.Resize(pairCount))) return false;
    for (U64 pair = old; pair < pairCount; ++pair) m_where[pair].slot = MRMPair::kNone;
  }
  return pairCount <= m_capacity || GrowHeap(pairCount);
}

void PairQueue::Release() {
  m_storage.Free();
  m_heap = nullptr;
  m_capacity = 0;
  m_count = 0;
  m_where.Free();
}

void PairQueue::Place(U32 slot, const Entry& entry) {
  m_heap[slot] = entry;
  m_where[entry.pair].slot = slot;
}

void PairQueue::SiftUp(U32 slot, Entry entry) {
  while (slot > 0) {
    const U32 parent = (slot - 1) / kArity;
    if (!Less(entry, m_heap[parent])) break;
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
      if (Less(m_heap[child], m_heap[best])) best = child;
    }
    if (!Less(m_heap[best], entry)) break;
    Place(slot, m_heap[best]);
    slot = best;
  }
  Place(slot, entry);
}

// Puts an entry into a slot whose old entry has gone, up or down as it needs.
void PairQueue::Settle(U32 slot, const Entry& entry) {
  if (slot > 0 && Less(entry, m_heap[(slot - 1) / kArity])) {
    SiftUp(slot, entry);
  } else {
    SiftDown(slot, entry);
  }
}

bool PairQueue::Insert(U32 pair) {
  if (!Reserve(pair + 1)) return false;
  if (m_count == m_capacity && !GrowHeap(std::max<U64>(16, 2ull * m_count))) return false;
  if (m_nextNumber == kNumberLimit) Renumber();
  SiftUp(m_count++, MakeEntry(pair));
  return true;
}

bool PairQueue::Requeue(U32 pair) {
  if (!Contains(pair)) return Insert(pair);
  if (m_nextNumber == kNumberLimit) Renumber();
  Settle(m_where[pair].slot, MakeEntry(pair));
  return true;
}

U32 PairQueue::Pop() {
  if (m_count == 0) return MRMPair::kNone;
  const U32 pair = m_heap[0].pair;
  m_where[pair].slot = MRMPair::kNone;
  if (--m_count != 0) SiftDown(0, m_heap[m_count]);
  return pair;
}

void PairQueue::Erase(U32 pair) {
  if (!Contains(pair)) return;
  const U32 slot = m_where[pair].slot;
  m_where[pair].slot = MRMPair::kNone;
  if (slot == --m_count) return;
  Settle(slot, m_heap[m_count]);
}

// Insertion numbers are 32 bits wide; before they run out the queued pairs
// are numbered again 0, 1, ... in their current order, which keeps every
// comparison as it was. A sorted array is a valid heap.
void PairQueue::Renumber() {
  std::sort(m_heap, m_heap + m_count, [this](const Entry& a, const Entry& b) { return Less(a, b); });
  for (U32 slot = 0; slot < m_count; ++slot) {
    m_where[m_heap[slot].pair] = Where{slot, slot};
  }
  m_nextNumber = m_count;
}
