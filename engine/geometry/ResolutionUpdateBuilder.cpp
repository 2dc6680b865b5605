/*
 * Carries the rings of a mesh adjacency up and down through the resolutions, one step at a time.
 * The list of step s holds the exchanges between resolutions s and s+1: RaiseOne splices it and
 * then links the returning faces, while LowerOne unlinks the vanishing faces first and splices the
 * same list afterwards. m_states follows each mesh's place in its changes and its face count, and
 * has to move together with m_current. Prepare must succeed before any stepping; the update
 * records live in blocks until the next Prepare or the destructor.
 */
#include "ResolutionUpdateBuilder.h"

#include <algorithm>
#include <new>
#include <utility>

#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "MeshAccess.h"
#include "ResolutionController.h"
#include "UpdateRecordTable.h"

ResolutionUpdateBuilder* CreateResolutionUpdateBuilder() { return new (std::nothrow) ResolutionUpdateBuilder(); }

void DestroyResolutionUpdateBuilder(ResolutionUpdateBuilder* builder) { delete builder; }

ResolutionUpdateBuilder::~ResolutionUpdateBuilder() { FreeRecords(); }

// Records are handed out from blocks, so that a sweep making millions of them
// calls the allocator a thousand times less often.
struct ResolutionUpdateBuilder::UpdateBlock {
  static constexpr U32 kRecords = 1024;
  UpdateBlock* next = nullptr;
  AdjacencyUpdate records[kRecords];
};

// Records are freed with their blocks, never singly, so pointers to them end here. The list heads
// go too, since they point into those blocks.
void ResolutionUpdateBuilder::FreeRecords() {
  while (m_blocks != nullptr) delete std::exchange(m_blocks, m_blocks->next);
  m_blockUsed = 0;
  m_owned = nullptr;
  m_ownedCount = 0;
  m_lists.Free();
}

AdjacencyUpdate* ResolutionUpdateBuilder::NewUpdateRecord() {
  // Only the first block is ever partly used, which is why one m_blockUsed is enough: record 1025
  // opens a second block, put in front, and counting starts again at 0.
  if (m_blocks == nullptr || m_blockUsed == UpdateBlock::kRecords) {
    UpdateBlock* block = new (std::nothrow) UpdateBlock();
    if (block == nullptr) return nullptr;
    block->next = m_blocks;
    m_blocks = block;
    m_blockUsed = 0;
  }
  AdjacencyUpdate* record = &m_blocks->records[m_blockUsed++];
  record->owned = m_owned;
  m_owned = record;
  // SpliceList uses this count as the bound on a list's length.
  ++m_ownedCount;
  return record;
}

AdjacencyUpdate* ResolutionUpdateBuilder::GetUpdateList(U32 step) const {
  AdjacencyUpdate* const* head = m_lists.At(step);
  return head ? *head : nullptr;
}

IFXRESULT ResolutionUpdateBuilder::SetUpdateList(U32 step, AdjacencyUpdate* head) {
  AdjacencyUpdate** slot = m_lists.At(step);
  if (slot == nullptr) return IFX_E_OUT_OF_RANGE;
  *slot = head;
  return IFX_SUCCESS;
}

// ---------------------------------------------------------------------------
// Setting up

IFXRESULT ResolutionUpdateBuilder::Prepare(MeshAdjacency& adjacency, UpdateRecordTable& records, U32 resolutionCount) {
  FreeRecords();
  m_adjacency = &adjacency;
  m_records = &records;
  m_meshCount = adjacency.GetMeshCount();
  m_resolutionCount = resolutionCount;
  m_current = 0;
  // Widened before adding 1, so that the largest 32-bit count does not wrap to an empty array.
  IFXRESULT result = m_lists.Allocate(static_cast<U64>(resolutionCount) + 1);
  if (IFXSUCCESS(result)) result = m_states.Allocate(m_meshCount);
  if (IFXFAILURE(result)) {
    m_lists.Free();
    m_states.Free();
    // Without records the stepping methods answer IFX_E_NOT_SET_UP instead of using half the
    // setup.
    m_records = nullptr;
    return IFX_E_NO_MEMORY;
  }
  return IFX_SUCCESS;
}

// At the highest resolution all changes count as applied and all faces as present; at 0 every
// position and count is zero. A mesh without updates keeps the zeros and is never due in either
// direction.
void ResolutionUpdateBuilder::ResetStates(bool highest) {
  for (U32 m = 0; m < m_meshCount; ++m) {
    const MeshUpdates* updates = m_records->GetMeshUpdates(m);
    IFXMesh* mesh = m_group ? m_group->GetMesh(m) : nullptr;
    MeshState& state = m_states[m];
    state = MeshState{};
    if (!highest || updates == nullptr) continue;
    state.changePosition = updates->GetChangeCount();
    state.faceUpdatePosition = updates->GetFaceUpdateCount();
    state.faceCount = mesh ? mesh->GetMaxNumFaces() : 0;
  }
}

IFXRESULT ResolutionUpdateBuilder::Initialize(MeshAdjacency* adjacency, UpdateRecordTable* records) {
  if (adjacency == nullptr || records == nullptr) return IFX_E_NULL_ARGUMENT;
  if (records->GetMeshCount() != adjacency->GetMeshCount()) return IFX_E_GENERAL;
  // Cleared so that nothing of an earlier Build stays behind; the lists are to be supplied through
  // SetUpdateList.
  m_group = nullptr;
  m_controller = nullptr;
  m_authors.Free();
  const IFXRESULT result = Prepare(*adjacency, *records, records->GetResolutionCount());
  if (IFXSUCCESS(result)) ResetStates(false);
  return result;
}

// ---------------------------------------------------------------------------
// Stepping (shared by the sweeps of Build and by SetResolution)

U32 ResolutionUpdateBuilder::HighestResolution() const {
  const U32 highest = m_records ? m_records->GetHighestResolution() : 0;
  // Also held to the step count the lists were allocated for.
  return highest < m_resolutionCount ? highest : m_resolutionCount;
}

// A change with threshold 4 lies between resolutions 4 and 5: it is due when rising to 5 (4 < 5)
// and, in IsDueDown, when falling to 4 (4 >= 4). Both use the list of step 4.
bool ResolutionUpdateBuilder::IsDueUp(U32 mesh, U32 resolution) const {
  const MeshUpdates* updates = m_records->GetMeshUpdates(mesh);
  const U32* thresholds = m_records->GetThresholds(mesh);
  const U32 position = m_states[mesh].changePosition;
  return updates != nullptr && position < updates->GetChangeCount() && thresholds[position] < resolution;
}

bool ResolutionUpdateBuilder::IsDueDown(U32 mesh, U32 resolution) const {
  const MeshUpdates* updates = m_records->GetMeshUpdates(mesh);
  const U32* thresholds = m_records->GetThresholds(mesh);
  const U32 position = m_states[mesh].changePosition;
  // The last applied change sits one before the position, so position 0 has nothing to take back.
  return updates != nullptr && position > 0 && position <= updates->GetChangeCount() &&
         thresholds[position - 1] >= resolution;
}

namespace {

// The entry corner of a face (3: none). IFX_E_OUT_OF_RANGE outside.
IFXRESULT EntryCorner(AdjacencyRings& rings, U32 mesh, U32 face, U32& entry) {
  const AdjacencyFaceRecord* record = rings.Record(mesh, face);
  if (record == nullptr) return IFX_E_OUT_OF_RANGE;
  entry = record->faceFlags & kAdjacencyEntryMask;
  return IFX_SUCCESS;
}

// Takes the faces [from, to) of a mesh out of their rings, the last first.
IFXRESULT UnlinkFaces(AdjacencyRings& rings, U32 mesh, U32 from, U32 to) {
  // The test comes before the decrement, so the unsigned index cannot wrap: [3, 5) visits 4, then
  // 3, and an empty range visits none.
  for (U32 face = to; face-- > from;) {
    U32 entry = 0;
    IFXRESULT result = EntryCorner(rings, mesh, face, entry);
    if (IFXSUCCESS(result) && entry < 3) result = rings.UnlinkFace(mesh, face, entry);
    if (IFXFAILURE(result)) return result;
  }
  return IFX_SUCCESS;
}

// Puts the faces [from, to) of a mesh back into their rings, the first first.
IFXRESULT LinkFaces(AdjacencyRings& rings, U32 mesh, U32 from, U32 to) {
  // The reverse of UnlinkFaces: faces that left as 4, 3 return as 3, 4, so each is put back before
  // those that left ahead of it.
  for (U32 face = from; face < to; ++face) {
    U32 entry = 0;
    IFXRESULT result = EntryCorner(rings, mesh, face, entry);
    if (IFXSUCCESS(result) && entry < 3) result = rings.LinkFace(mesh, face, entry);
    if (IFXFAILURE(result)) return result;
  }
  return IFX_SUCCESS;
}

}  // namespace

IFXRESULT ResolutionUpdateBuilder::SpliceList(U32 step) {
  AdjacencyRings rings(*m_adjacency);
  U64 visited = 0;
  for (const AdjacencyUpdate* record = GetUpdateList(step); record != nullptr; record = record->next) {
    // With 3 records made, a fourth visit must be a repeat. This holds only for lists built from
    // NewUpdateRecord, as other records are not counted.
    if (++visited > m_ownedCount) return IFX_E_GENERAL;  // a list that runs in a circle
    const IFXRESULT result = rings.Splice(record->a, record->b);
    if (IFXFAILURE(result)) return result;
  }
  return IFX_SUCCESS;
}

// Call only when IsDueUp holds, which guarantees the updates and a change at this position.
IFXRESULT ResolutionUpdateBuilder::StepUpMesh(U32 mesh) {
  MeshState& state = m_states[mesh];
  const ResolutionChange& change = m_records->GetMeshUpdates(mesh)->GetChanges()[state.changePosition];
  state.faceUpdatePosition += change.updateCount;
  ++state.changePosition;
  const U32 first = state.faceCount;
  // Compared with the room left, not as a sum that could overflow: with 100 records and 90 faces,
  // a change of 12 is refused.
  if (change.faceCount > m_adjacency->GetFaceCount(mesh) - first) return IFX_E_OUT_OF_RANGE;
  state.faceCount += change.faceCount;
  AdjacencyRings rings(*m_adjacency);
  return LinkFaces(rings, mesh, first, state.faceCount);
}

IFXRESULT ResolutionUpdateBuilder::StepDownMesh(U32 mesh) {
  MeshState& state = m_states[mesh];
  const ResolutionChange& change = m_records->GetMeshUpdates(mesh)->GetChanges()[--state.changePosition];
  // Subtracts at most what is there, so the position stops at 0 instead of wrapping.
  state.faceUpdatePosition -= change.updateCount < state.faceUpdatePosition ? change.updateCount
                                                                            : state.faceUpdatePosition;
  if (change.faceCount > state.faceCount) return IFX_E_GENERAL;
  const U32 end = state.faceCount;
  // Vanishing faces are the last ones: with 100 faces and a change of 2, faces 99 and 98 are
  // unlinked and 98 remain.
  state.faceCount -= change.faceCount;
  AdjacencyRings rings(*m_adjacency);
  return UnlinkFaces(rings, mesh, state.faceCount, end);
}

IFXRESULT ResolutionUpdateBuilder::RaiseOne() {
  if (m_records == nullptr || m_lists.Empty()) return IFX_E_NOT_SET_UP;
  if (m_current >= m_resolutionCount) return IFX_SUCCESS;
  IFXRESULT result = SpliceList(m_current);
  ++m_current;
  // Meshes go last to first here and first to last in LowerOne, so faces return in the opposite
  // order of their leaving. Each mesh takes at most one change per step, which relies on strictly
  // rising thresholds.
  for (U32 m = m_meshCount; m-- > 0 && IFXSUCCESS(result);) {
    if (IsDueUp(m, m_current)) result = StepUpMesh(m);
  }
  return result;
}

IFXRESULT ResolutionUpdateBuilder::LowerOne() {
  if (m_records == nullptr || m_lists.Empty()) return IFX_E_NOT_SET_UP;
  if (m_current == 0) return IFX_SUCCESS;
  // Lowered first, because the step from s+1 to s is filed under s, the same list RaiseOne spliced
  // on the way up.
  --m_current;
  IFXRESULT result = IFX_SUCCESS;
  for (U32 m = 0; m < m_meshCount && IFXSUCCESS(result); ++m) {
    if (IsDueDown(m, m_current)) result = StepDownMesh(m);
  }
  return IFXSUCCESS(result) ? SpliceList(m_current) : result;
}

IFXRESULT ResolutionUpdateBuilder::SetResolution(U32 resolution) {
  if (m_records == nullptr || m_lists.Empty()) return IFX_E_NOT_SET_UP;
  // The clamp also lets the loop below end: at the step count RaiseOne succeeds without moving, so
  // a higher target would never be reached.
  if (resolution > HighestResolution()) resolution = HighestResolution();
  IFXRESULT result = IFX_SUCCESS;
  while (m_current < resolution && IFXSUCCESS(result)) result = RaiseOne();
  while (resolution < m_current && IFXSUCCESS(result)) result = LowerOne();
  return result;
}
