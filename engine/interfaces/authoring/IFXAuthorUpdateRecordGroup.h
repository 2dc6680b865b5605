#pragma once
// How an author mesh whose positions are in progressive order grows from no
// position to its full resolution: resolution r is the state with r
// positions, and record r describes the step from r to r + 1. Filled in this
// order: Allocate with the number of steps and the sum of their update counts;
// for each step, its counts, then AssignUpdates, then its entries.

#include "AuthorResolutionRecord.h"
#include "IFXAuthorMeshGroup.h"
#include "IFXBaseInterface.h"

inline constexpr IFXIID IID_IFXAuthorUpdateRecordGroup{"74787102-1052-11d4-8ed6-009027a6d7b4"};

class IFXAuthorUpdateRecordGroup : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXAuthorUpdateRecordGroup;

  // Frees the old arrays, then makes `resolutionCount` empty records and a pool
  // of `updateCount` entries. IFX_E_NO_MEMORY (the group is then empty).
  virtual IFXRESULT Allocate(U32 resolutionCount, U32 updateCount) = 0;
  // Frees both arrays; both counts 0. IFX_SUCCESS.
  virtual IFXRESULT Deallocate() = 0;
  virtual U32 GetResolutionCount() = 0;
  // Null for an index at or past the resolution count.
  virtual AuthorResolutionRecord* GetResolutionRecord(U32 index) = 0;
  // Hands the record the next `updateCount` entries of the pool (nothing for a
  // count of 0). IFX_E_OUT_OF_RANGE for an index past the resolution count or
  // more entries than the pool has left.
  virtual IFXRESULT AssignUpdates(U32 index) = 0;
  // Steps mesh 0 of the group from its current resolution (its position count)
  // to `target`, replaying records up or down; upward it stops at the
  // resolution count. IFX_E_NULL_ARGUMENT without a group or mesh 0;
  // IFX_E_OUT_OF_RANGE when a step would move a count outside the mesh's
  // arrays or needs a record that does not exist (the mesh stays at the last
  // whole step).
  virtual IFXRESULT ApplyToMeshes(IFXAuthorMeshGroup* group, U32 target) = 0;
};
