#pragma once
// The symbol statistics of one adaptive coding context: a count per symbol,
// and sums in two levels, so that a cumulative count costs two subtractions
// and at most three additions, and counting a symbol raises at most sixteen
// group sums and one block sum per 64 symbols below it. Symbols come in groups
// of four and blocks of 64 (sixteen groups). Per group k the sum of the counts
// from 4k to the end of its block; per block b the sum of the counts from 64b
// up (block sum 0 is the total). Symbol 0 is the escape; its count starts at
// 1 and never falls to 0.

#include <cstring>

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

  // Capacity kInitialCapacity, the escape counted once. IFX_E_NO_MEMORY,
  // the histogram then left as it was.
  IFXRESULT Initialize(U32 rescaleLimit);
  bool IsInitialized() const { return m_counts != nullptr; }

  U32 GetTotal() const { return m_blockSums[0]; }
  U32 GetCapacity() const { return m_capacity; }
  U32 GetCount(U32 symbol) const { return symbol < m_capacity ? m_counts[symbol] : 0; }
  // The counts of the symbols below `symbol`.
  U32 GetCumulativeCount(U32 symbol) const {
    if (symbol > m_capacity) return GetTotal();
    const U32 group = symbol / 4;
    const U32 within = symbol % 4;
    const U32 block = group / kGroupsPerBlock;
    // The group's four counts are all allocated; those from the symbol on
    // are masked out rather than branched around.
    const U16* counts = m_counts + 4 * group;
    const U32 first = counts[0], second = counts[1], third = counts[2];
    return U32{m_blockSums[0]} - m_blockSums[block] + m_sums[kGroupsPerBlock * block] - m_sums[group] +
           (first & -U32{within > 0}) + (second & -U32{within > 1}) + (third & -U32{within > 2});
  }
  // The symbol whose cumulative range holds `target`; 0 when target is at or
  // past the total.
  U32 FindSymbol(U32 target) const;
  // Counts one occurrence, first halving every count (the escape then gains
  // 1) when the total has reached the rescale limit. Symbols above kMaxSymbol
  // are ignored. IFX_E_NO_MEMORY when the counts cannot grow (the occurrence
  // is then not counted).
  IFXRESULT AddSymbol(U32 symbol) {
    if (symbol > kMaxSymbol) return IFX_SUCCESS;
    if (symbol >= m_capacity || GetTotal() >= m_rescaleLimit) return AddSymbolSlowly(symbol);
    Count(symbol);
    return IFX_SUCCESS;
  }

 private:
  static constexpr U32 kGroupsPerBlock = 16;
  static U32 GroupCount(U32 capacity) { return capacity / 4 + 1; }
  static U32 BlockCount(U32 capacity) { return (GroupCount(capacity) + kGroupsPerBlock - 1) / kGroupsPerBlock; }
  // Allocated: whole groups of counts, group sums in whole blocks, and block
  // sums in whole lanes of eight.
  static U32 CountSlots(U32 capacity) { return 4 * GroupCount(capacity); }
  static U32 SumSlots(U32 capacity) { return kGroupsPerBlock * BlockCount(capacity); }
  static U32 BlockSumSlots(U32 capacity) { return (BlockCount(capacity) + 7) / 8 * 8; }
  IFXRESULT AddSymbolSlowly(U32 symbol);
  // Counts a symbol below the capacity.
  void Count(U32 symbol);
  IFXRESULT Grow(U32 capacity);
  void Rescale();

  U32 m_capacity = 0;
  U32 m_rescaleLimit = 0;
  // One allocation, in this order.
  U16* m_counts = nullptr;
  U16* m_sums = nullptr;
  U16* m_blockSums = nullptr;
};

// The sums are raised eight lanes at a time: the group sums of the symbol's
// block up to its group, and the block sums up to its block. The lanes are
// allocated; those past the symbol's group or block gain 0.
inline void DynamicHistogram::Count(U32 symbol) {
  using Lanes = U16 __attribute__((vector_size(16)));
  constexpr Lanes kOnes = {1, 1, 1, 1, 1, 1, 1, 1};
  constexpr Lanes kLane = {0, 1, 2, 3, 4, 5, 6, 7};
  auto raise = [](U16* at, Lanes gain) {
    Lanes eight;
    std::memcpy(&eight, at, sizeof eight);
    eight += gain;
    std::memcpy(at, &eight, sizeof eight);
  };
  // 1 in the lanes below `count` (a comparison gives all ones where true).
  auto below = [&](U32 count, U32 firstLane) {
    return reinterpret_cast<Lanes>(kLane + static_cast<U16>(firstLane) < kOnes * static_cast<U16>(count)) & kOnes;
  };
  m_counts[symbol] = static_cast<U16>(m_counts[symbol] + 1);
  const U32 group = symbol / 4;
  const U32 block = group / kGroupsPerBlock;
  U16* const sums = m_sums + kGroupsPerBlock * block;
  const U32 groups = group % kGroupsPerBlock + 1;
  raise(sums, below(groups, 0));
  raise(sums + 8, below(groups, 8));
  const U32 blocks = block + 1;
  U32 first = 0;
  for (; first + 8 <= blocks; first += 8) raise(m_blockSums + first, kOnes);
  if (first < blocks) raise(m_blockSums + first, below(blocks - first, 0));
}
