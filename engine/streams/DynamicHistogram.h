#pragma once
// The symbol statistics of one adaptive coding context: a count per symbol
// and, for every fourth symbol k, the group sum of the counts from 4k up
// (group sum 0 is the total), so that a cumulative count costs a subtraction
// and at most three additions. Symbol 0 is the escape; its count starts at 1
// and never falls to 0.

#include "IFXResult.h"

class DynamicHistogram {
 public:
  static constexpr U32 kInitialCapacity = 100;
  // Symbols past the capacity grow it to the symbol + this.
  static constexpr U32 kCapacityGrowth = 100;
  // Larger symbols are never learned.
  static constexpr U32 kMaxSymbol = 65535;

  DynamicHistogram() = default;
  ~DynamicHistogram();
  DynamicHistogram(const DynamicHistogram&) = delete;
  DynamicHistogram& operator=(const DynamicHistogram&) = delete;

  // Capacity kInitialCapacity, the escape counted once. IFX_E_NO_MEMORY.
  IFXRESULT Initialize(U32 rescaleLimit);

  U32 GetTotal() const { return m_sums[0]; }
  U32 GetCapacity() const { return m_capacity; }
  U32 GetCount(U32 symbol) const { return symbol < m_capacity ? m_counts[symbol] : 0; }
  // The counts of the symbols below `symbol`.
  U32 GetCumulativeCount(U32 symbol) const {
    if (symbol > m_capacity) return GetTotal();
    const U32 group = symbol / 4;
    const U32 within = symbol % 4;
    // The group's four counts are all allocated; those from the symbol on
    // are masked out rather than branched around.
    const U16* counts = m_counts + 4 * group;
    const U32 first = counts[0], second = counts[1], third = counts[2];
    return U32{m_sums[0]} - m_sums[group] + (first & -U32{within > 0}) + (second & -U32{within > 1}) +
           (third & -U32{within > 2});
  }
  // The symbol whose cumulative range holds `target`; 0 when target is at or
  // past the total.
  U32 FindSymbol(U32 target) const;
  // Counts one occurrence, first halving every count (the escape then gains
  // 1) when the total has reached the rescale limit. Symbols above kMaxSymbol
  // are ignored. IFX_E_NO_MEMORY when the counts cannot grow (the occurrence
  // is then not counted).
  IFXRESULT AddSymbol(U32 symbol);

 private:
  static U32 GroupCount(U32 capacity) { return capacity / 4 + 1; }
  // Allocated: whole groups of counts, and sums in whole lanes of eight.
  static U32 CountSlots(U32 capacity) { return 4 * GroupCount(capacity); }
  static U32 SumSlots(U32 capacity) { return (GroupCount(capacity) + 7) / 8 * 8; }
  IFXRESULT Grow(U32 capacity);
  void Rescale();

  U32 m_capacity = 0;
  U32 m_rescaleLimit = 0;
  U16* m_counts = nullptr;
  U16* m_sums = nullptr;
};
