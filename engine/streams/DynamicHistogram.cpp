#include "DynamicHistogram.h"

#include <cstring>

#include "MemoryHooks.h"

namespace {

U16* NewZeroed(U32 entries) {
  auto* block = static_cast<U16*>(MemoryHooks::Allocate(std::size_t{entries} * sizeof(U16)));
  if (block != nullptr) std::memset(block, 0, std::size_t{entries} * sizeof(U16));
  return block;
}

void FreeBlock(U16* block) {
  if (block != nullptr) MemoryHooks::Free(block);
}

}  // namespace

DynamicHistogram::~DynamicHistogram() {
  FreeBlock(m_counts);
  FreeBlock(m_sums);
}

IFXRESULT DynamicHistogram::Initialize(U32 rescaleLimit) {
  const IFXRESULT result = Grow(kInitialCapacity);
  if (IFXFAILURE(result)) return result;
  m_rescaleLimit = rescaleLimit;
  m_counts[0] = 1;
  m_sums[0] = 1;
  return IFX_SUCCESS;
}

IFXRESULT DynamicHistogram::Grow(U32 capacity) {
  U16* counts = NewZeroed(CountSlots(capacity));
  U16* sums = NewZeroed(SumSlots(capacity));
  if (counts == nullptr || sums == nullptr) {
    FreeBlock(counts);
    FreeBlock(sums);
    return IFX_E_NO_MEMORY;
  }
  if (m_counts != nullptr) {
    std::memcpy(counts, m_counts, std::size_t{CountSlots(m_capacity)} * sizeof(U16));
    std::memcpy(sums, m_sums, std::size_t{SumSlots(m_capacity)} * sizeof(U16));
  }
  FreeBlock(m_counts);
  FreeBlock(m_sums);
  m_counts = counts;
  m_sums = sums;
  m_capacity = capacity;
  return IFX_SUCCESS;
}

U32 DynamicHistogram::FindSymbol(U32 target) const {
  if (target >= GetTotal()) return 0;
  // The last group whose first symbol starts at or below the target; the
  // group sums fall as the group index rises.
  U32 first = 0, last = GroupCount(m_capacity) - 1;
  while (first < last) {
    const U32 middle = (first + last + 1) / 2;
    if (U32{m_sums[0]} - m_sums[middle] <= target) {
      first = middle;
    } else {
      last = middle - 1;
    }
  }
  U32 symbol = 4 * first;
  U32 cumulative = U32{m_sums[0]} - m_sums[first];
  while (symbol + 1 < m_capacity && cumulative + m_counts[symbol] <= target) cumulative += m_counts[symbol++];
  return symbol;
}

void DynamicHistogram::Rescale() {
  for (U32 s = 0; s < m_capacity; ++s) m_counts[s] = static_cast<U16>(m_counts[s] >> 1);
  m_counts[0] = static_cast<U16>(m_counts[0] + 1);
  U32 sum = 0;
  for (U32 group = GroupCount(m_capacity); group-- > 0;) {
    for (U32 s = 4 * group; s < 4 * group + 4 && s < m_capacity; ++s) sum += m_counts[s];
    m_sums[group] = static_cast<U16>(sum);
  }
}

IFXRESULT DynamicHistogram::AddSymbol(U32 symbol) {
  if (symbol > kMaxSymbol) return IFX_SUCCESS;
  if (GetTotal() >= m_rescaleLimit) Rescale();
  if (symbol >= m_capacity) {
    const IFXRESULT result = Grow(symbol + kCapacityGrowth);
    if (IFXFAILURE(result)) return result;
  }
  m_counts[symbol] = static_cast<U16>(m_counts[symbol] + 1);
  // The group sums up to the symbol's gain 1, eight lanes at a time; the
  // last lanes are allocated, and those past the symbol's group gain 0.
  using Lanes = U16 __attribute__((vector_size(16)));
  constexpr Lanes kOnes = {1, 1, 1, 1, 1, 1, 1, 1};
  constexpr Lanes kLane = {0, 1, 2, 3, 4, 5, 6, 7};
  const U32 groups = symbol / 4 + 1;
  U16* const sums = m_sums;
  U32 group = 0;
  for (; group + 8 <= groups; group += 8) {
    Lanes eight;
    std::memcpy(&eight, sums + group, sizeof eight);
    eight += kOnes;
    std::memcpy(sums + group, &eight, sizeof eight);
  }
  if (group < groups) {
    Lanes eight;
    std::memcpy(&eight, sums + group, sizeof eight);
    const Lanes left = kOnes * static_cast<U16>(groups - group);
    eight -= reinterpret_cast<Lanes>(kLane < left);  // true lanes are all ones
    std::memcpy(sums + group, &eight, sizeof eight);
  }
  return IFX_SUCCESS;
}
