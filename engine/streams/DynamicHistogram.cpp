/*
 * Keeps symbol counts together with group and block sums, and searches those sums to turn a
 * cumulative position back into its symbol. Counting takes the slow path when the total has
 * reached the rescale limit or the symbol lies past the capacity; there, halving comes before
 * growth. Initialize must succeed before a lookup or a count, since the total is read through the
 * block sums.
 */
#include "DynamicHistogram.h"

#include <algorithm>
#include <cstring>

#include "MemoryHooks.h"

DynamicHistogram::~DynamicHistogram() {
  if (m_counts != nullptr) MemoryHooks::Free(m_counts);
}

IFXRESULT DynamicHistogram::Initialize(U32 rescaleLimit) {
  const IFXRESULT result = Grow(kInitialCapacity);
  if (IFXFAILURE(result)) return result;
  m_rescaleLimit = rescaleLimit;
  m_counts[0] = 1;
  m_sums[0] = 1;
  m_blockSums[0] = 1;
  return IFX_SUCCESS;
}

// The sums of the symbols already there keep their values: those past them
// count nothing yet.
IFXRESULT DynamicHistogram::Grow(U32 capacity) {
  const std::size_t entries = std::size_t{CountSlots(capacity)} + SumSlots(capacity) + BlockSumSlots(capacity);
  auto* counts = static_cast<U16*>(MemoryHooks::Allocate(entries * sizeof(U16)));
  if (counts == nullptr) return IFX_E_NO_MEMORY;
  std::memset(counts, 0, entries * sizeof(U16));
  U16* sums = counts + CountSlots(capacity);
  U16* blockSums = sums + SumSlots(capacity);
  if (m_counts != nullptr) {
    // Each part is copied separately because its offset depends on the capacity: at 100 the counts
    // take 104 slots, the group sums 32 and the block sums 8.
    std::memcpy(counts, m_counts, std::size_t{CountSlots(m_capacity)} * sizeof(U16));
    std::memcpy(sums, m_sums, std::size_t{SumSlots(m_capacity)} * sizeof(U16));
    std::memcpy(blockSums, m_blockSums, std::size_t{BlockSumSlots(m_capacity)} * sizeof(U16));
    MemoryHooks::Free(m_counts);
  }
  m_counts = counts;
  m_sums = sums;
  m_blockSums = blockSums;
  m_capacity = capacity;
  return IFX_SUCCESS;
}

U32 DynamicHistogram::FindSymbol(U32 target) const {
  if (target >= GetTotal()) return 0;
  const U32 total = GetTotal();
  // The last block, then the last group in it, whose first symbol starts at
  // or below the target: that is the last such group of all. The sums fall
  // as the index rises.
  U32 first = 0, last = BlockCount(m_capacity) - 1;
  while (first < last) {
    // Rounding up guarantees progress: with first 0 and last 1, rounding down would pick 0 again
    // and loop forever.
    const U32 middle = (first + last + 1) / 2;
    if (total - m_blockSums[middle] <= target) {
      first = middle;
    } else {
      last = middle - 1;
    }
  }
  const U32 block = first;
  const U32 below = total - m_blockSums[block] + m_sums[kGroupsPerBlock * block];
  first = kGroupsPerBlock * block;
  last = std::min(first + kGroupsPerBlock, GroupCount(m_capacity)) - 1;
  while (first < last) {
    const U32 middle = (first + last + 1) / 2;
    if (below - m_sums[middle] <= target) {
      first = middle;
    } else {
      last = middle - 1;
    }
  }
  // With counts of 1 for symbol 0 and 2 for symbol 5, target 1 arrives here at group 1 with
  // cumulative 1; symbol 4 counts nothing and is stepped over, giving 5.
  U32 symbol = 4 * first;
  U32 cumulative = below - m_sums[first];
  while (symbol + 1 < m_capacity && cumulative + m_counts[symbol] <= target) cumulative += m_counts[symbol++];
  return symbol;
}

void DynamicHistogram::Rescale() {
  for (U32 s = 0; s < m_capacity; ++s) m_counts[s] = static_cast<U16>(m_counts[s] >> 1);
  // Halving takes an escape count of 1 to 0, and this brings it back to 1; other symbols at 1 do
  // drop to 0.
  m_counts[0] = static_cast<U16>(m_counts[0] + 1);
  U32 total = 0;
  for (U32 block = BlockCount(m_capacity); block-- > 0;) {
    U32 sum = 0;
    for (U32 group = kGroupsPerBlock * (block + 1); group-- > kGroupsPerBlock * block;) {
      // The last block can have more group sums than there are groups of counts, so the capacity
      // test keeps s inside the counts.
      for (U32 s = 4 * group; s < 4 * group + 4 && s < m_capacity; ++s) sum += m_counts[s];
      m_sums[group] = static_cast<U16>(sum);
    }
    total += sum;
    m_blockSums[block] = static_cast<U16>(total);
  }
}

IFXRESULT DynamicHistogram::AddSymbolSlowly(U32 symbol) {
  if (GetTotal() >= m_rescaleLimit) Rescale();
  if (symbol >= m_capacity) {
    const IFXRESULT result = Grow(symbol + kCapacityGrowth);
    if (IFXFAILURE(result)) return result;
  }
  Count(symbol);
  return IFX_SUCCESS;
}
