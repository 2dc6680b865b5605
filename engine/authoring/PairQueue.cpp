#include "PairQueue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr U64 kNumberLimit = 1ull << 32;
constexpr U64 kKeyMask = 0xFFFFFFFF00000000ull;

}  // namespace

U32 PairQueue::CostKey(F32 cost) {
  if (std::isnan(cost)) return 0xFFFFFFFFu;
  if (cost == 0.0f) cost = 0.0f;  // -0 sorts as +0
  U32 bits = 0;
  std::memcpy(&bits, &cost, sizeof bits);
  return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

U64 PairQueue::MakeOrder(U32 pair) {
  return (static_cast<U64>(CostKey(m_pairs[pair].cost)) << 32) | m_nextNumber++;
}

// Slot k's key lives at m_order[k]; m_order starts seven keys into a line,
// so the children 8k+1..8k+8 of every slot fill one line.
bool PairQueue::GrowHeap(U64 count) {
  static_assert(LineArray<U64>::kLine / sizeof(U64) == kArity);
  LineArray<U64> storage;
  AuthorArray<U32> pairAt;
  if (!storage.Allocate(count + kArity) || IFXFAILURE(pairAt.Allocate(count))) return false;
  U64* order = storage.Data() + (kArity - 1);
  if (m_count != 0) {
    std::memcpy(order, m_order, m_count * sizeof(U64));
    std::memcpy(pairAt.Data(), m_pairAt.Data(), m_count * sizeof(U32));
  }
  m_storage = std::move(storage);
  m_pairAt = std::move(pairAt);
  m_order = order;
  m_capacity = count;
  return true;
}

bool PairQueue::Reserve(U32 pairCount) {
  if (pairCount > m_slot.Count()) {
    const U64 old = m_slot.Count();
    if (IFXFAILURE(m_slot.Resize(pairCount))) return false;
    for (U64 pair = old; pair < pairCount; ++pair) m_slot[pair] = MRMPair::kNone;
  }
  return pairCount <= m_capacity || GrowHeap(pairCount);
}

void PairQueue::Release() {
  m_storage.Free();
  m_pairAt.Free();
  m_order = nullptr;
  m_capacity = 0;
  m_count = 0;
  m_slot.Free();
}

void PairQueue::Place(U32 slot, U64 order, U32 pair) {
  m_order[slot] = order;
  m_pairAt[slot] = pair;
  m_slot[pair] = slot;
}

void PairQueue::SiftUp(U32 slot, U64 order, U32 pair) {
  while (slot > 0) {
    const U32 parent = (slot - 1) / kArity;
    if (m_order[parent] <= order) break;
    Place(slot, m_order[parent], m_pairAt[parent]);
    slot = parent;
  }
  Place(slot, order, pair);
}

void PairQueue::SiftDown(U32 slot, U64 order, U32 pair) {
  for (;;) {
    const U64 firstChild = static_cast<U64>(slot) * kArity + 1;
    if (firstChild >= m_count) break;
    const U32 lastChild = static_cast<U32>(std::min<U64>(firstChild + kArity, m_count));
    U32 best = static_cast<U32>(firstChild);
    U64 bestOrder = m_order[best];
    for (U32 child = best + 1; child < lastChild; ++child) {
      if (m_order[child] < bestOrder) {
        best = child;
        bestOrder = m_order[child];
      }
    }
    if (order <= bestOrder) break;
    Place(slot, bestOrder, m_pairAt[best]);
    slot = best;
  }
  Place(slot, order, pair);
}

// Puts an entry into a slot whose old entry has gone, up or down as it needs.
void PairQueue::Settle(U32 slot, U64 order, U32 pair) {
  if (slot > 0 && order < m_order[(slot - 1) / kArity]) {
    SiftUp(slot, order, pair);
  } else {
    SiftDown(slot, order, pair);
  }
}

bool PairQueue::Insert(U32 pair) {
  if (!Reserve(pair + 1)) return false;
  if (m_count == m_capacity && !GrowHeap(std::max<U64>(16, 2ull * m_count))) return false;
  if (m_nextNumber == kNumberLimit) Renumber();
  const U32 slot = m_count++;
  SiftUp(slot, MakeOrder(pair), pair);
  return true;
}

bool PairQueue::Requeue(U32 pair) {
  if (!Contains(pair)) return Insert(pair);
  if (m_nextNumber == kNumberLimit) Renumber();
  Settle(m_slot[pair], MakeOrder(pair), pair);
  return true;
}

U32 PairQueue::Pop() {
  if (m_count == 0) return MRMPair::kNone;
  const U32 pair = m_pairAt[0];
  m_slot[pair] = MRMPair::kNone;
  if (--m_count != 0) SiftDown(0, m_order[m_count], m_pairAt[m_count]);
  return pair;
}

void PairQueue::Erase(U32 pair) {
  if (!Contains(pair)) return;
  const U32 slot = m_slot[pair];
  m_slot[pair] = MRMPair::kNone;
  if (slot == --m_count) return;
  Settle(slot, m_order[m_count], m_pairAt[m_count]);
}

// Insertion numbers are 32 bits wide inside the key; before they run out the
// queued pairs are numbered again 0, 1, ... in their current order, which
// keeps every comparison as it was. The heap sorts itself in place (each
// popped minimum goes to the slot freed at the end, then the run is turned
// round); a sorted array is a valid heap.
void PairQueue::Renumber() {
  const U32 count = m_count;
  for (U32 end = count; end > 1; --end) {
    const U64 order = m_order[0];
    const U32 pair = m_pairAt[0];
    m_count = end - 1;
    SiftDown(0, m_order[end - 1], m_pairAt[end - 1]);
    m_order[end - 1] = order;
    m_pairAt[end - 1] = pair;
  }
  m_count = count;
  std::reverse(m_order, m_order + count);
  std::reverse(m_pairAt.Data(), m_pairAt.Data() + count);
  for (U32 slot = 0; slot < count; ++slot) {
    m_order[slot] = (m_order[slot] & kKeyMask) | slot;
    m_slot[m_pairAt[slot]] = slot;
  }
  m_nextNumber = count;
}
