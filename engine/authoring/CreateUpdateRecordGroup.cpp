/*
 * Turns contraction records into a filled update record group in two passes. The first checks the
 * array pointers and adds up the update counts, so that the group is allocated once at its final
 * size; the second copies record by record and converts each update. The copy tests no source
 * pointers itself and relies on the first pass having refused missing arrays. The group stays in a
 * local pointer until the last record is copied.
 */
#include "CreateUpdateRecordGroup.h"

#include "ComponentRegistry.h"

IFXRESULT CountContractionUpdates(const ContractionRecordHeader& header, U32& total) {
  if (header.recordCount != 0 && header.records == nullptr) return IFX_E_NULL_ARGUMENT;
  // Summed in 64 bits so that the range check sees the true total: two counts of 0x80000000 would
  // wrap to 0 in 32 bits.
  U64 sum = 0;
  for (U32 i = 0; i < header.recordCount; ++i) {
    const ContractionRecord& record = header.records[i];
    if (record.updateCount != 0 && record.updates == nullptr) return IFX_E_NULL_ARGUMENT;
    sum += record.updateCount;
  }
  if (sum > 0xFFFFFFFFu) return IFX_E_OUT_OF_RANGE;
  total = static_cast<U32>(sum);
  return IFX_SUCCESS;
}

namespace {

IFXRESULT CopyRecord(IFXAuthorUpdateRecordGroup& group, U32 index, const ContractionRecord& source) {
  AuthorResolutionRecord* record = group.GetResolutionRecord(index);
  if (record == nullptr) return IFX_E_OUT_OF_RANGE;
  record->updateCount = source.updateCount;
  record->facesAdded = source.facesAdded;
  record->normalsAdded = source.normalsAdded;
  record->texCoordsAdded = source.texCoordsAdded;
  if (source.updateCount == 0) return IFX_SUCCESS;
  // The entries are written through record->updates only once this has succeeded.
  IFXRESULT result = group.AssignUpdates(index);
  if (IFXFAILURE(result)) return result;
  for (U32 u = 0; u < source.updateCount; ++u) record->updates[u] = ConvertContractionUpdate(source.updates[u]);
  return IFX_SUCCESS;
}

}  // namespace

IFXRESULT CreateUpdateRecordGroup(const ContractionRecordHeader* header, IFXPtr<IFXAuthorUpdateRecordGroup>& out) {
  out.Reset();
  if (header == nullptr) return IFX_E_NULL_ARGUMENT;
  U32 total = 0;
  IFXRESULT result = CountContractionUpdates(*header, total);
  if (IFXFAILURE(result)) return result;
  IFXPtr<IFXAuthorUpdateRecordGroup> group;
  result = IFXCreateComponent(CID_CIFXAuthorUpdateRecordGroup, group);
  if (IFXSUCCESS(result)) result = group->Allocate(header->recordCount, total);
  for (U32 i = 0; i < header->recordCount && IFXSUCCESS(result); ++i) {
    result = CopyRecord(*group, i, header->records[i]);
  }
  if (IFXSUCCESS(result)) out = std::move(group);
  return result;
}
