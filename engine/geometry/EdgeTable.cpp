/*
 * Stores, removes and rehashes the entries of a linearly probed edge table. Vertex pairs are put
 * in ascending order first, so (7, 2) and (2, 7) reach the same slot. A probe ends only at a match
 * or a free slot, so one slot must always stay free; Store ensures this by growing before it
 * probes.
 */
#include "EdgeTable.h"

#include <utility>

namespace {

// Grows at three quarters full; sized to start about half full.
constexpr U64 kLoadNumerator = 3;
constexpr U64 kLoadDenominator = 4;

}  // namespace

IFXRESULT EdgeTable::Reserve(U64 count) {
  m_slots.Free();
  m_used = 0;
  m_limit = 0;
  const U64 capacity = std::max<U64>(16, 2 * count);
  const IFXRESULT result = m_slots.Allocate(capacity, ScratchArray<Slot>::Access::kScattered);
  if (IFXFAILURE(result)) return result;
  for (Slot& slot : m_slots) slot.high = kEmpty;
  // Dividing first rounds down and keeps the limit below the capacity: 16 slots give 12, and 18
  // also give 12.
  m_limit = capacity / kLoadDenominator * kLoadNumerator;
  return IFX_SUCCESS;
}

IFXRESULT EdgeTable::Store(U32 a, U32 b, U32 representative, bool replace) {
  if (m_used >= m_limit) {
    const IFXRESULT result = Grow();
    if (IFXFAILURE(result)) return result;
  }
  const U32 low = std::min(a, b);
  const U32 high = std::max(a, b);
  Slot& slot = m_slots[Locate(low, high)];
  const bool fresh = slot.high == kEmpty;
  if (!fresh && !replace) return IFX_SUCCESS;
  if (fresh) ++m_used;
  slot = Slot{low, high, representative};
  return IFX_SUCCESS;
}

void EdgeTable::Remove(U32 a, U32 b) {
  if (m_slots.Empty()) return;
  U64 hole = Locate(std::min(a, b), std::max(a, b));
  if (m_slots[hole].high == kEmpty) return;
  --m_used;
  // Every entry after the hole up to the next free slot that could sit in
  // the hole (its home lies cyclically at or before it) moves back into it.
  const U64 capacity = m_slots.Count();
  U64 next = hole;
  for (;;) {
    if (++next == capacity) next = 0;
    const Slot& slot = m_slots[next];
    if (slot.high == kEmpty) break;
    const U64 home = Home(slot.low, slot.high);
    // With 16 slots and the hole at 14, an entry at 1 whose home is 13 moves, since its probe
    // passes the hole; one whose home is 15 stays, since its probe starts after it.
    const bool movable = hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
    if (!movable) continue;
    m_slots[hole] = slot;
    hole = next;
  }
  m_slots[hole].high = kEmpty;
}

IFXRESULT EdgeTable::Grow() {
  ScratchArray<Slot> old = std::move(m_slots);
  const U64 used = m_used;
  // Reserve doubles its argument, so 16 slots become 32; a table without slots also starts at 32.
  const IFXRESULT result = Reserve(std::max<U64>(old.Count(), 16));
  if (IFXFAILURE(result)) {
    m_slots = std::move(old);
    m_used = used;
    m_limit = m_slots.Count() / kLoadDenominator * kLoadNumerator;
    return result == IFX_E_OUT_OF_RANGE ? result : IFX_E_NO_MEMORY;
  }
  for (const Slot& slot : old) {
    if (slot.high != kEmpty) m_slots[Locate(slot.low, slot.high)] = slot;
  }
  m_used = used;
  return IFX_SUCCESS;
}
