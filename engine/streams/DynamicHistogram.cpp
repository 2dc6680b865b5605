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
  U16* counts = NewZeroed(capacity);
  U16* sums = NewZeroed(GroupCount(capacity));
  if (counts == nullptr || sums == nullptr) {
    FreeBlock(counts);
    FreeBlock(sums);
    return IFX_E_NO_MEMORY;
  }
  if (m_counts != nullptr) {
    std::memcpy(counts, m_counts, std::size_t{m_capacity} * sizeof(U16));
    std::memcpy(sums, m_sums, std::size_t{GroupCount(m_capacity)} * sizeof(U16));
  }
  FreeBlock(m_counts);
  FreeBlock(m_sums);
  m_counts = counts;
  m_sums = sums;
  m_capacity = capacity;
  return IFX_SUCCESS;
}

U32 DynamicHistogram::GetCumulativeCount(U32 symbol) const {
  if (symbol > m_capacity) return GetTotal();
  const U32 group = symbol / 4;
  U32 cumulative = U32{m_sums[0]} - m_sums[group];
  for (U32 s = 4 * group; s < symbol; ++s) cumulative += m_counts[s];
  return cumulative;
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
  // Four sums at a time while none can wrap (no sum exceeds the total), so
  // that no carry crosses from one into the next.
  constexpr U64 kOnes = 0x0001000100010001ull;
  const U32 groups = symbol / 4 + 1;
  const bool noWrap = GetTotal() < 0xFFFF;
  U32 group = 0;
  for (; noWrap && group + 4 <= groups; group += 4) {
    U64 four = 0;
    std::memcpy(&four, m_sums + group, sizeof four);
    four += kOnes;
    std::memcpy(m_sums + group, &four, sizeof four);
  }
  for (; group < groups; ++group) m_sums[group] = static_cast<U16>(m_sums[group] + 1);
  return IFX_SUCCESS;
}
