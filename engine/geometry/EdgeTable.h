#pragma once
// The edges of a mesh group by author vertex pair, each with a word naming
// one face corner opposite it as its representative. Used while the
// resolution update builder sweeps a model through its resolutions, with
// several lookups for every corner that moves: one open-addressed array of
// 12-byte slots, probed linearly, sized once from the expected count and kept
// free of removal marks (a removal moves the entries after it back instead).

#include <algorithm>

#include "IFXResult.h"
#include "ScratchArray.h"

class EdgeTable {
 public:
  // Room for about `count` edges before the table grows; what was held is
  // dropped. IFX_E_OUT_OF_RANGE, IFX_E_NO_MEMORY.
  IFXRESULT Reserve(U64 count);
  // The representative of edge (a, b) in either order; false when absent.
  bool Find(U32 a, U32 b, U32& representative) const {
    if (m_slots.Empty()) return false;
    const Slot& slot = m_slots[Locate(std::min(a, b), std::max(a, b))];
    if (slot.high == kEmpty) return false;
    representative = slot.representative;
    return true;
  }
  // Adds the edge only when it is absent. IFX_E_NO_MEMORY.
  IFXRESULT Add(U32 a, U32 b, U32 representative) { return Store(a, b, representative, false); }
  // Adds the edge or replaces its representative. IFX_E_NO_MEMORY.
  IFXRESULT Set(U32 a, U32 b, U32 representative) { return Store(a, b, representative, true); }
  void Remove(U32 a, U32 b);
  U64 Size() const { return m_used; }
  // Where edge (a, b) is looked for first, to be fetched ahead of a lookup;
  // null for an empty table.
  const void* HomeOf(U32 a, U32 b) const {
    return m_slots.Empty() ? nullptr : &m_slots[Home(std::min(a, b), std::max(a, b))];
  }

 private:
  // An edge (low <= high); high is kEmpty in a free slot, which no author
  // index reaches.
  struct Slot {
    U32 low;
    U32 high;
    U32 representative;
  };
  static constexpr U32 kEmpty = 0xFFFFFFFFu;

  // A multiplicative hash of the pair, mapped onto the capacity by a
  // multiply.
  U64 Home(U32 low, U32 high) const {
    U64 hash = ((U64{high} << 32) | low) * 0x9E3779B97F4A7C15ull;
    hash ^= hash >> 29;
    return static_cast<U64>((static_cast<unsigned __int128>(hash) * m_slots.Count()) >> 64);
  }
  // The slot holding the edge, or the free slot where it would go.
  U64 Locate(U32 low, U32 high) const {
    U64 index = Home(low, high);
    for (;;) {
      const Slot& slot = m_slots[index];
      if (slot.high == kEmpty || (slot.high == high && slot.low == low)) return index;
      if (++index == m_slots.Count()) index = 0;
    }
  }
  IFXRESULT Store(U32 a, U32 b, U32 representative, bool replace);
  IFXRESULT Grow();

  ScratchArray<Slot> m_slots;
  U64 m_used = 0;
  U64 m_limit = 0;  // the entry count that makes the table grow
};
