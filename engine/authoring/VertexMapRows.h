#pragma once
// The compilers' vertex map: one table whose row p lists the (material,
// render vertex) pairs made from author position p.

#include <memory>
#include <new>

#include "IFXResult.h"
#include "PairListTableArray.h"

// `count(p)` gives row p's length and `visit(p, append)` calls
// append(material, renderVertex) for each of its pairs, returning the first
// failure. A null `out` makes nothing; after a failure nothing is handed out.
template <class Count, class Visit>
IFXRESULT MakeVertexMap(U32 positions, Count&& count, Visit&& visit, PairListTableArray** out) {
  if (out == nullptr) return IFX_SUCCESS;
  std::unique_ptr<PairListTableArray> map(new (std::nothrow) PairListTableArray());
  if (!map) return IFX_E_NO_MEMORY;
  IFXRESULT result = map->Allocate(1);
  PairListTable* table = IFXSUCCESS(result) ? map->GetTable(0) : nullptr;
  if (IFXSUCCESS(result)) result = table->Allocate(positions);
  for (U32 p = 0; p < positions && IFXSUCCESS(result); ++p) {
    result = table->AllocateRow(p, count(p));
    if (IFXSUCCESS(result)) result = visit(p, [&](U32 material, U32 vertex) { return table->Append(p, material, vertex); });
  }
  if (IFXFAILURE(result)) return result;
  *out = map.release();
  return IFX_SUCCESS;
}
