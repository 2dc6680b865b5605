#pragma once
// Builds an author update record group from the progressive-mesh author's
// contraction records.

#include "AuthorResolutionRecord.h"
#include "ContractionRecord.h"
#include "IFXAuthorUpdateRecordGroup.h"
#include "IFXPtr.h"

// One resolution record per contraction record, in order, with their counts;
// each update becomes an entry whose corner is (code - 1) mod 3 for codes 1 to
// 12 (2 for any other) and whose kind is 1 for codes 1-3, 2 for 4-6, 3 for
// 7-12 and 0 (skipped) otherwise. `out` holds the group only on success.
// IFX_E_NULL_ARGUMENT for a null header or a missing record or update array;
// IFX_E_OUT_OF_RANGE when the update counts add up past 32 bits; the
// creation's or the allocation's failure.
IFXRESULT CreateUpdateRecordGroup(const ContractionRecordHeader* header, IFXPtr<IFXAuthorUpdateRecordGroup>& out);

// The entry an update becomes (texture layer 0); inline, as it is met once
// per update and step.
inline AuthorUpdateEntry ConvertContractionUpdate(const ContractionUpdate& update) {
  AuthorUpdateEntry entry;
  entry.face = static_cast<U32>(update.face);
  entry.oldIndex = static_cast<U32>(update.afterContraction);
  entry.newIndex = static_cast<U32>(update.beforeContraction);
  const I32 code = update.kind;
  const bool known = code >= 1 && code <= 12;
  entry.corner = static_cast<U8>(known ? (code - 1) % 3 : 2);
  entry.kind = !known ? 0 : code <= 3 ? 1 : code <= 6 ? 2 : 3;
  entry.texLayer = 0;
  return entry;
}

// The sum of the records' update counts. IFX_E_NULL_ARGUMENT for a missing
// record or update array; IFX_E_OUT_OF_RANGE past 32 bits.
IFXRESULT CountContractionUpdates(const ContractionRecordHeader& header, U32& total);
