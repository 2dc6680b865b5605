#pragma once
// A table of rows of (a, b) pairs of 32-bit words. Each row is sized once by
// AllocateRow and filled by Append; a row never grows.

#include "IFXResult.h"

struct WordPair {
  U32 a = 0;
  U32 b = 0;
};

class PairListTable {
 public:
  PairListTable() = default;
  PairListTable(const PairListTable&) = delete;
  PairListTable& operator=(const PairListTable&) = delete;
  ~PairListTable() { Free(); }

  // `rows` empty rows (an earlier table is freed first). IFX_E_NO_MEMORY
  // leaves no rows.
  IFXRESULT Allocate(U32 rows);
  // Gives `row` room for `capacity` zeroed pairs (capacity 0: no room), fill
  // count 0. IFX_E_OUT_OF_RANGE for a row outside the table, IFX_E_NO_MEMORY
  // with the row unchanged.
  IFXRESULT AllocateRow(U32 row, U32 capacity);
  // Stores (a, b) after the row's last pair. IFX_E_OUT_OF_RANGE, storing
  // nothing, for a row outside the table or a full row.
  IFXRESULT Append(U32 row, U32 a, U32 b);
  // Frees every row; no rows remain.
  void Free();

  U32 GetRowCount() const { return m_rowCount; }
  // The row's fill count; 0 outside the table.
  U32 GetFillCount(U32 row) const;
  U32 GetRowCapacity(U32 row) const;
  // The row's pairs (GetFillCount of them); null for an empty row or outside.
  const WordPair* GetRow(U32 row) const;

 private:
  struct Row {
    WordPair* pairs = nullptr;
    U32 fill = 0;
    U32 capacity = 0;
  };

  U32 m_rowCount = 0;
  Row* m_rows = nullptr;
};
