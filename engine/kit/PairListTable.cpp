/*
 * Builds and releases a jagged table of word pairs: one zeroed block of row records, and a
 * separately sized block of pairs for each row given room. Allocate has to come first, since
 * AllocateRow and Append refuse rows at or past m_rowCount; Append then moves a row's fill towards
 * its capacity.
 */
#include "PairListTable.h"

#include <new>

#include "MemoryHooks.h"

namespace {

// A zeroed MemoryHooks block of `count` records; null when it cannot be had.
template <class Record>
Record* NewZeroed(U32 count) {
  // Dividing instead of multiplying keeps the size test itself from overflowing.
  if (U64{count} > SIZE_MAX / sizeof(Record)) return nullptr;
  void* memory = MemoryHooks::Allocate(static_cast<std::size_t>(count) * sizeof(Record));
  if (memory == nullptr) return nullptr;
  Record* records = static_cast<Record*>(memory);
  for (U32 i = 0; i < count; ++i) ::new (static_cast<void*>(records + i)) Record();
  return records;
}

}  // namespace

IFXRESULT PairListTable::Allocate(U32 rows) {
  Free();
  if (rows == 0) return IFX_SUCCESS;
  m_rows = NewZeroed<Row>(rows);
  if (m_rows == nullptr) return IFX_E_NO_MEMORY;
  m_rowCount = rows;
  return IFX_SUCCESS;
}

IFXRESULT PairListTable::AllocateRow(U32 row, U32 capacity) {
  if (row >= m_rowCount) return IFX_E_OUT_OF_RANGE;
  WordPair* pairs = nullptr;
  if (capacity != 0) {
    pairs = NewZeroed<WordPair>(capacity);
    if (pairs == nullptr) return IFX_E_NO_MEMORY;
  }
  // The old pairs go only after the new block is in hand, so running out of memory leaves the row
  // as it was.
  MemoryHooks::Free(m_rows[row].pairs);
  m_rows[row] = Row{pairs, 0, capacity};
  return IFX_SUCCESS;
}

IFXRESULT PairListTable::Append(U32 row, U32 a, U32 b) {
  if (row >= m_rowCount) return IFX_E_OUT_OF_RANGE;
  Row& target = m_rows[row];
  // A row without room has fill 0 and capacity 0, so it stops here before its null pairs are
  // touched.
  if (target.fill >= target.capacity) return IFX_E_OUT_OF_RANGE;
  target.pairs[target.fill++] = WordPair{a, b};
  return IFX_SUCCESS;
}

void PairListTable::Free() {
  for (U32 i = 0; i < m_rowCount; ++i) MemoryHooks::Free(m_rows[i].pairs);
  MemoryHooks::Free(m_rows);
  m_rows = nullptr;
  m_rowCount = 0;
}

U32 PairListTable::GetFillCount(U32 row) const { return row < m_rowCount ? m_rows[row].fill : 0; }

U32 PairListTable::GetRowCapacity(U32 row) const { return row < m_rowCount ? m_rows[row].capacity : 0; }

const WordPair* PairListTable::GetRow(U32 row) const { return row < m_rowCount ? m_rows[row].pairs : nullptr; }
