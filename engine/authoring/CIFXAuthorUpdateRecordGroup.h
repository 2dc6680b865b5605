/*
 * Declares a component that owns the resolution records and the pool their updates pointers refer
 * to, so those pointers are valid only until the next Allocate or Deallocate.
 */
#pragma once
// The author update record group component.

#include "AuthorArray.h"
#include "IFXAuthorUpdateRecordGroup.h"
#include "IFXComponent.h"

class CIFXAuthorUpdateRecordGroup final
    : public IFXComponent<CIFXAuthorUpdateRecordGroup, IFXAuthorUpdateRecordGroup> {
 public:
  CIFXAuthorUpdateRecordGroup() = default;

  IFXRESULT Allocate(U32 resolutionCount, U32 updateCount) override;
  IFXRESULT Deallocate() override;
  U32 GetResolutionCount() override { return static_cast<U32>(m_records.Count()); }
  // Gives direct access so that a caller can set updateCount before AssignUpdates reads it.
  AuthorResolutionRecord* GetResolutionRecord(U32 index) override { return m_records.At(index); }
  IFXRESULT AssignUpdates(U32 index) override;
  IFXRESULT ApplyToMeshes(IFXAuthorMeshGroup* group, U32 target) override;

 private:
  AuthorArray<AuthorResolutionRecord> m_records;
  AuthorArray<AuthorUpdateEntry> m_pool;
  U64 m_assigned = 0;  // pool entries already handed to records
};
