#pragma once
// A counted array of PairListTable (the vertex maps of a compile).

#include <memory>

#include "PairListTable.h"

class PairListTableArray {
 public:
  PairListTableArray() = default;
  PairListTableArray(const PairListTableArray&) = delete;
  PairListTableArray& operator=(const PairListTableArray&) = delete;
  ~PairListTableArray() { Free(); }

  // `n` empty tables (an earlier array is freed first); 0 gives an empty
  // array. IFX_E_NO_MEMORY leaves {none, 0}.
  IFXRESULT Allocate(U32 n);
  // Frees the tables from the last to the first, then the array; count 0.
  void Free();

  U32 GetCount() const { return m_count; }
  // Table `index`, or null outside the array.
  PairListTable* GetTable(U32 index) const { return index < m_count ? &m_tables[index] : nullptr; }

 private:
  std::unique_ptr<PairListTable[]> m_tables;
  U32 m_count = 0;
};
