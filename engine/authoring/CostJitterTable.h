#pragma once
// The constant table whose entries break ties between pairs of (nearly) equal
// quadric cost, and the one process-wide cursor that reads it. Every reader in
// the process shares the cursor, so the k-th read since the process started
// takes entry k mod 2048, across pairs, generations and author objects.

#include "IFXDataTypes.h"

class CostJitterTable {
 public:
  static constexpr U32 kEntryCount = 2048;

  // Entry `index` (index below kEntryCount).
  static F32 Entry(U32 index);
  // The entry under the cursor; the cursor wraps to 0 first when it has run
  // past the table, and moves on by one after the read.
  static F32 Next();
  // The cursor as the next read will find it (before its wrap).
  static U32 Cursor();
};
