#pragma once
// What the corners that one resolution step re-points held below the step.

#include "AuthorResolutionRecord.h"
#include "HooksVector.h"
#include "IFXAuthorMesh.h"

// A corner's layer-0 indices.
struct CornerState {
  U32 position = 0;
  U32 normal = 0;
  U32 texCoord = 0;
};

struct StepState {
  U32 entry = 0;  // index of the entry within its record
  CornerState state;
  bool first = false;  // the record's first entry naming this face corner
};

// For every entry of `record` (the step from r to r + 1) whose face lies below
// `faceCount` (the count above the step) and whose corner is 0-2, in entry
// order: the state of its corner at r. That is the old index of the last entry
// of the record naming the same face, corner and kind (going down writes old
// indices in entry order), else the index the mesh holds now, at r + 1; a
// face the step adds keeps what it holds at r + 1. The mesh is only read. IFX_E_NO_MEMORY; the failure of reading a face.
// The collector keeps its buffers from one step to the next.
class StepStateCollector {
 public:
  // `below` false: the states the mesh holds now instead.
  IFXRESULT Collect(IFXAuthorMesh& mesh, const AuthorResolutionRecord& record, U32 faceCount, bool below = true);
  const HooksVector<StepState>& States() const { return m_states; }

 private:
  struct EntryKey {
    U64 corner;  // face * 3 + corner
    U32 entry;
  };

  HooksVector<EntryKey> m_keys;
  HooksVector<U32> m_slotOf;
  HooksVector<StepState> m_states;
};

// The layer-0 indices of a current face's corner. IFX_E_OUT_OF_RANGE for a
// face past the current count.
IFXRESULT ReadCornerState(IFXAuthorMesh& mesh, U32 face, U32 corner, CornerState& out);
