#include "ResolutionUpdateBuilder.h"

#include <algorithm>
#include <new>
#include <utility>

#include "EdgeTable.h"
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

void ResolutionUpdateBuilder::FreeRecords() {
  while (m_blocks != nullptr) delete std::exchange(m_blocks, m_blocks->next);
  m_blockUsed = 0;
  m_owned = nullptr;
  m_ownedCount = 0;
  m_lists.Free();
}

AdjacencyUpdate* ResolutionUpdateBuilder::NewUpdateRecord() {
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
  IFXRESULT result = m_lists.Allocate(static_cast<U64>(resolutionCount) + 1);
  if (IFXSUCCESS(result)) result = m_states.Allocate(m_meshCount);
  if (IFXFAILURE(result)) {
    m_lists.Free();
    m_states.Free();
    m_records = nullptr;
    return IFX_E_NO_MEMORY;
  }
  return IFX_SUCCESS;
}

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
  return highest < m_resolutionCount ? highest : m_resolutionCount;
}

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
    if (++visited > m_ownedCount) return IFX_E_GENERAL;  // a list that runs in a circle
    const IFXRESULT result = rings.Splice(record->a, record->b);
    if (IFXFAILURE(result)) return result;
  }
  return IFX_SUCCESS;
}

IFXRESULT ResolutionUpdateBuilder::StepUpMesh(U32 mesh) {
  MeshState& state = m_states[mesh];
  const ResolutionChange& change = m_records->GetMeshUpdates(mesh)->GetChanges()[state.changePosition];
  state.faceUpdatePosition += change.updateCount;
  ++state.changePosition;
  const U32 first = state.faceCount;
  if (change.faceCount > m_adjacency->GetFaceCount(mesh) - first) return IFX_E_OUT_OF_RANGE;
  state.faceCount += change.faceCount;
  AdjacencyRings rings(*m_adjacency);
  return LinkFaces(rings, mesh, first, state.faceCount);
}

IFXRESULT ResolutionUpdateBuilder::StepDownMesh(U32 mesh) {
  MeshState& state = m_states[mesh];
  const ResolutionChange& change = m_records->GetMeshUpdates(mesh)->GetChanges()[--state.changePosition];
  state.faceUpdatePosition -= change.updateCount < state.faceUpdatePosition ? change.updateCount
                                                                            : state.faceUpdatePosition;
  if (change.faceCount > state.faceCount) return IFX_E_GENERAL;
  const U32 end = state.faceCount;
  state.faceCount -= change.faceCount;
  AdjacencyRings rings(*m_adjacency);
  return UnlinkFaces(rings, mesh, state.faceCount, end);
}

IFXRESULT ResolutionUpdateBuilder::RaiseOne() {
  if (m_records == nullptr || m_lists.Empty()) return IFX_E_NOT_SET_UP;
  if (m_current >= m_resolutionCount) return IFX_SUCCESS;
  IFXRESULT result = SpliceList(m_current);
  ++m_current;
  for (U32 m = m_meshCount; m-- > 0 && IFXSUCCESS(result);) {
    if (IsDueUp(m, m_current)) result = StepUpMesh(m);
  }
  return result;
}

IFXRESULT ResolutionUpdateBuilder::LowerOne() {
  if (m_records == nullptr || m_lists.Empty()) return IFX_E_NOT_SET_UP;
  if (m_current == 0) return IFX_SUCCESS;
  --m_current;
  IFXRESULT result = IFX_SUCCESS;
  for (U32 m = 0; m < m_meshCount && IFXSUCCESS(result); ++m) {
    if (IsDueDown(m, m_current)) result = StepDownMesh(m);
  }
  return IFXSUCCESS(result) ? SpliceList(m_current) : result;
}

IFXRESULT ResolutionUpdateBuilder::SetResolution(U32 resolution) {
  if (m_records == nullptr || m_lists.Empty()) return IFX_E_NOT_SET_UP;
  if (resolution > HighestResolution()) resolution = HighestResolution();
  IFXRESULT result = IFX_SUCCESS;
  while (m_current < resolution && IFXSUCCESS(result)) result = RaiseOne();
  while (resolution < m_current && IFXSUCCESS(result)) result = LowerOne();
  return result;
}

// ---------------------------------------------------------------------------
// Build: one sweep down from the highest resolution to 0 and back up

namespace {

constexpr U32 kNoAuthor = 0xFFFFFFFFu;

// The change counts and face updates of one mesh, walked from its highest
// position down, as the resolution controller would step them: IFX_SUCCESS
// when every step stays inside the records, the buffers and the vertex map.
IFXRESULT CheckMeshRecords(IFXMesh* mesh, const MeshUpdates& updates, U32 adjacencyFaces, U32 mappedVertices) {
  const U32 changes = updates.GetChangeCount();
  if (changes == 0) return IFX_SUCCESS;
  if (mesh == nullptr || changes > updates.GetChangeCapacity() ||
      updates.GetFaceUpdateCount() > updates.GetFaceUpdateCapacity()) {
    return IFX_E_GENERAL;
  }
  const U32 maxFaces = mesh->GetMaxNumFaces();
  const U32 maxVertices = mesh->GetMaxNumVertices();
  if (adjacencyFaces < maxFaces) return IFX_E_OUT_OF_RANGE;
  I64 faces = mesh->GetNumFaces();
  I64 vertices = mesh->GetNumVertices();
  U32 sweepFaces = maxFaces;
  U32 next = updates.GetFaceUpdateCount();
  for (U32 k = changes; k-- > 0;) {
    const ResolutionChange& change = updates.GetChanges()[k];
    if (change.updateCount > next || change.faceCount > sweepFaces) return IFX_E_GENERAL;
    next -= change.updateCount;
    for (U32 u = next; u < next + change.updateCount; ++u) {
      const FaceUpdate& update = updates.GetFaceUpdates()[u];
      if (update.face >= maxFaces || update.corner > 2) return IFX_E_GENERAL;
      if (update.upVertex >= mappedVertices || update.downVertex >= mappedVertices) return IFX_E_OUT_OF_RANGE;
    }
    sweepFaces -= change.faceCount;
    faces -= change.faceCount;
    vertices -= change.vertexCount;
    if (faces < 0 || vertices < 0 || faces > maxFaces || vertices > maxVertices) return IFX_E_GENERAL;
  }
  return IFX_SUCCESS;
}

}  // namespace

// The sweep keeps its own copy of the author index at every face corner and
// moves it as the resolution controller would move the render faces, so that
// the meshes stay untouched until the controller is brought back to the top.
class ResolutionUpdateBuilder::Sweep {
 public:
  explicit Sweep(ResolutionUpdateBuilder& builder)
      : m_builder(builder), m_rings(*builder.m_adjacency), m_cornerCount(builder.m_adjacency->GetCornerCount()) {}

  IFXRESULT Run() {
    const U32 highest = m_builder.m_resolutionCount;
    IFXRESULT result = Prepare();
    if (IFXSUCCESS(result)) result = FillEdges();
    for (U32 i = highest; i-- > 0 && IFXSUCCESS(result);) result = DownStep(i);
    for (U32 i = 1; i <= highest && IFXSUCCESS(result); ++i) result = UpStep(i);
    return result;
  }

 private:
  // The face updates and vanishing faces of the change a mesh undoes in a
  // later step.
  struct Ahead {
    const FaceUpdate* updates = nullptr;
    U32 updateCount = 0;
    U32 firstRemoved = 0;
    U32 endRemoved = 0;
  };
  static constexpr U32 kLookAhead = 3;

  struct Mesh {
    Ahead ahead[kLookAhead];  // the changes of the next steps, the nearest first
    bool aheadValid[kLookAhead] = {};
    const ResolutionChange* changes = nullptr;
    const U32* thresholds = nullptr;
    const FaceUpdate* updates = nullptr;
    AdjacencyFaceRecord* records = nullptr;
    U32 recordCount = 0;
    const U32* authors = nullptr;  // per render vertex
    U32 vertexCount = 0;
    U64 firstCorner = 0;  // in m_corners
    U32 faceCount = 0;    // faces with corners in m_corners
  };

  MeshState& State(U32 mesh) { return m_builder.m_states[mesh]; }

  IFXRESULT Prepare() {
    const U32 meshes = m_builder.m_meshCount;
    IFXRESULT result = m_meshes.Allocate(meshes);
    U64 corners = 0;
    U64 currentFaces = 0;
    for (U32 m = 0; m < meshes && IFXSUCCESS(result); ++m) {
      IFXMesh* mesh = m_builder.m_group->GetMesh(m);
      const MeshUpdates& updates = *m_builder.m_records->GetMeshUpdates(m);
      Mesh& entry = m_meshes[m];
      entry.changes = updates.GetChanges();
      entry.thresholds = updates.GetThresholds();
      entry.updates = updates.GetFaceUpdates();
      entry.records = m_builder.m_adjacency->GetFaceRecords(m);
      entry.recordCount = m_builder.m_adjacency->GetFaceCount(m);
      entry.authors = m_builder.m_authors.GetAuthorIndices(m);
      entry.vertexCount = m_builder.m_authors.GetVertexCount(m);
      entry.firstCorner = corners;
      entry.faceCount = mesh ? mesh->GetMaxNumFaces() : 0;
      corners += 3 * U64{entry.faceCount};
      currentFaces += mesh ? ReadableFaceCount(*mesh) : 0;
      result = CheckMeshRecords(mesh, updates, m_builder.m_adjacency->GetFaceCount(m), entry.vertexCount);
    }
    if (IFXSUCCESS(result) && meshes > EdgeTable::kMeshLimit) result = IFX_E_OUT_OF_RANGE;
    if (IFXSUCCESS(result)) result = m_corners.Allocate(corners);
    if (IFXSUCCESS(result)) result = m_recorded.Allocate(m_builder.m_authors.GetAuthorIndexCount());
    // A closed mesh has half as many edges as face corners.
    if (IFXSUCCESS(result)) result = m_edges.Reserve(currentFaces * 3 / 2 + 16);
    if (IFXFAILURE(result)) return result;
    std::fill(m_recorded.begin(), m_recorded.end(), 0u);
    for (U32 m = 0; m < meshes; ++m) ReadCorners(m);
    return IFX_SUCCESS;
  }

  // The author index of every corner of every allocated face as the mesh
  // stands; kNoAuthor where a vertex has none.
  void ReadCorners(U32 m) {
    const Mesh& entry = m_meshes[m];
    IFXMesh* mesh = m_builder.m_group->GetMesh(m);
    const FaceBuffer faces = mesh ? GetFaceBuffer(*mesh) : FaceBuffer{};
    U32* corners = m_corners.Data() + entry.firstCorner;
    for (U32 f = 0; f < entry.faceCount; ++f, corners += 3) {
      U32 vertices[3] = {kNoAuthor, kNoAuthor, kNoAuthor};
      faces.Read(f, vertices);
      for (int i = 0; i < 3; ++i) corners[i] = vertices[i] < entry.vertexCount ? entry.authors[vertices[i]] : kNoAuthor;
    }
  }

  // Rings read straight from the records, each corner checked as
  // AdjacencyRings checks it; most of a step is spent walking them.
  AdjacencyFaceRecord* RecordOf(const AdjacencyCorner& corner) const {
    if (corner.mesh >= m_builder.m_meshCount) return nullptr;
    const Mesh& entry = m_meshes[corner.mesh];
    return corner.face < entry.recordCount ? entry.records + corner.face : nullptr;
  }

  static AdjacencyCorner LinkOf(const AdjacencyFaceRecord& record, U32 corner) {
    return AdjacencyCorner{record.neighborMesh[corner], record.neighborFace[corner],
                           static_cast<U32>(record.cornerFlags[corner] & kAdjacencyCornerMask)};
  }

  // As AdjacencyRings::Walk, the visit also given the corner's record.
  template <class Visit>
  IFXRESULT Walk(const AdjacencyCorner& start, Visit visit) const {
    AdjacencyCorner at = start;
    for (U64 steps = 0; steps <= m_cornerCount; ++steps) {
      AdjacencyFaceRecord* record = RecordOf(at);
      if (record == nullptr || at.corner > 2) return IFX_E_OUT_OF_RANGE;
      if (!visit(at, *record)) return IFX_SUCCESS;
      at = LinkOf(*record, at.corner);
      if (at == start) return IFX_SUCCESS;
    }
    return IFX_E_GENERAL;
  }

  // As AdjacencyRings::MarkRing.
  IFXRESULT MarkRing(const AdjacencyCorner& start, U8 mark, bool set, bool skipStart) const {
    return Walk(start, [&](const AdjacencyCorner& at, AdjacencyFaceRecord& record) {
      if (!(skipStart && at.SameFace(start))) {
        record.faceFlags = static_cast<U8>(set ? (record.faceFlags | mark) : (record.faceFlags & ~mark));
      }
      return true;
    });
  }

  // The corners of a short ring, from `start` on: most edges have one to
  // three faces. False (nothing failed) for a ring longer than a Ring holds,
  // which the callers then walk the general way.
  struct Ring {
    static constexpr U32 kCapacity = 8;
    AdjacencyCorner corners[kCapacity];
    AdjacencyFaceRecord* records[kCapacity];
    U32 count = 0;
  };
  IFXRESULT CollectRing(const AdjacencyCorner& start, Ring& ring, bool& collected) const {
    ring.count = 0;
    collected = true;
    return Walk(start, [&](const AdjacencyCorner& at, AdjacencyFaceRecord& record) {
      if (ring.count == Ring::kCapacity) {
        collected = false;
        return false;
      }
      ring.corners[ring.count] = at;
      ring.records[ring.count++] = &record;
      return true;
    });
  }

  IFXRESULT FaceAuthors(U32 mesh, U32 face, U32 (&authors)[3]) const {
    const Mesh& entry = m_meshes[mesh];
    if (face >= entry.faceCount) return IFX_E_OUT_OF_RANGE;
    const U32* corners = m_corners.Data() + entry.firstCorner + 3 * U64{face};
    for (int i = 0; i < 3; ++i) {
      if (corners[i] == kNoAuthor) return IFX_E_OUT_OF_RANGE;
      authors[i] = corners[i];
    }
    return IFX_SUCCESS;
  }

  // The face updates of the change a mesh undoes in this step.
  void UndoneUpdates(U32 mesh, const FaceUpdate*& first, U32& count) {
    const MeshState& state = State(mesh);
    count = m_meshes[mesh].changes[state.changePosition - 1].updateCount;
    first = m_meshes[mesh].updates + (state.faceUpdatePosition - count);
  }

  bool IsPresent(const AdjacencyCorner& corner) {
    return corner.mesh < m_builder.m_meshCount && corner.face < State(corner.mesh).faceCount;
  }

  bool IsRemoved(const AdjacencyCorner& corner) {
    if (corner.mesh >= m_builder.m_meshCount) return false;
    const MeshState& state = State(corner.mesh);
    return corner.face >= state.faceCount && corner.face < state.removedEnd;
  }

  // The edges of a face some way ahead are asked for while a face is added,
  // so that several of the scattered slots are on their way at once.
  static constexpr U32 kFillAhead = 8;

  IFXRESULT FillEdges() {
    IFXRESULT result = IFX_SUCCESS;
    for (U32 m = 0; m < m_builder.m_meshCount && IFXSUCCESS(result); ++m) {
      IFXMesh* mesh = m_builder.m_group->GetMesh(m);
      const U32 faces = mesh ? ReadableFaceCount(*mesh) : 0;
      for (U32 f = 0; f < faces && IFXSUCCESS(result); ++f) {
        U32 a[3];
        if (f + kFillAhead < faces && IFXSUCCESS(FaceAuthors(m, f + kFillAhead, a))) {
          __builtin_prefetch(m_edges.HomeOf(a[0], a[1]));
          __builtin_prefetch(m_edges.HomeOf(a[1], a[2]));
          __builtin_prefetch(m_edges.HomeOf(a[2], a[0]));
        }
        result = FaceAuthors(m, f, a);
        if (IFXSUCCESS(result)) result = m_edges.Add(a[0], a[1], AdjacencyCorner{m, f, 2});
        if (IFXSUCCESS(result)) result = m_edges.Add(a[1], a[2], AdjacencyCorner{m, f, 0});
        if (IFXSUCCESS(result)) result = m_edges.Add(a[2], a[0], AdjacencyCorner{m, f, 1});
      }
    }
    return result;
  }

  IFXRESULT DownStep(U32 step) {
    const U32 meshes = m_builder.m_meshCount;
    LookAhead(step);
    PrefetchStage(0);
    IFXRESULT result = IFX_SUCCESS;
    for (U32 m = 0; m < meshes && IFXSUCCESS(result); ++m) result = MarkRemovedRange(m, step);
    for (U32 m = 0; m < meshes && IFXSUCCESS(result); ++m) {
      if (State(m).active) result = FindSplices(m, step);
    }
    PrefetchStage(1);
    for (U32 m = meshes; m-- > 0 && IFXSUCCESS(result);) {
      if (State(m).active) result = ChooseEntryCorners(m);
    }
    PrefetchStage(2);
    for (U32 m = 0; m < meshes && IFXSUCCESS(result); ++m) {
      if (State(m).active) result = UpdateEdgeTable(m);
    }
    for (U32 m = 0; m < meshes && IFXSUCCESS(result); ++m) {
      if (State(m).active) result = StepDown(m);
    }
    if (IFXSUCCESS(result)) result = m_builder.SpliceList(step);
    return result;
  }

  IFXRESULT UpStep(U32 step) {
    IFXRESULT result = m_builder.SpliceList(step - 1);
    for (U32 m = m_builder.m_meshCount; m-- > 0 && IFXSUCCESS(result);) {
      if (m_builder.IsDueUp(m, step)) result = m_builder.StepUpMesh(m);
    }
    return result;
  }

  // A step is a handful of scattered reads that depend on one another: the
  // corners that move, then the edges they name, then the rings of those
  // edges. The steps below are asked for ahead, each a stage further, so
  // that a step finds most of its memory on the way. Hints only: what the
  // steps read is checked there.
  // Finds, before the step changes any count, what the next three steps
  // undo in every mesh.
  void LookAhead(U32 step) {
    for (U32 m = 0; m < m_builder.m_meshCount; ++m) {
      for (U32 d = 0; d < kLookAhead; ++d) {
        Mesh& entry = m_meshes[m];
        entry.aheadValid[d] = step > d && ChangeAt(m, step - 1 - d, entry.ahead[d]);
      }
    }
  }

  // Stage 0 asks for the corners of the step three below, stage 1 for the
  // edges of the step two below, stage 2 for the rings of the next step.
  void PrefetchStage(U32 stage) {
    for (U32 m = 0; m < m_builder.m_meshCount; ++m) {
      const Mesh& entry = m_meshes[m];
      const U32 d = kLookAhead - 1 - stage;
      if (!entry.aheadValid[d]) continue;
      if (stage == 0) PrefetchCorners(m, entry.ahead[d]);
      if (stage == 1) PrefetchEdges(m, entry.ahead[d]);
      if (stage == 2) PrefetchRings(m, entry.ahead[d]);
    }
  }

  bool ChangeAt(U32 mesh, U32 step, Ahead& ahead) {
    const MeshState& state = State(mesh);
    const Mesh& entry = m_meshes[mesh];
    U32 updateEnd = state.faceUpdatePosition;
    U32 faceEnd = state.faceCount;
    for (U32 k = state.changePosition; k-- > 0;) {
      const ResolutionChange& change = entry.changes[k];
      if (entry.thresholds[k] < step) return false;
      if (entry.thresholds[k] == step) {
        ahead = Ahead{entry.updates + (updateEnd - change.updateCount), change.updateCount,
                      faceEnd - change.faceCount, faceEnd};
        return true;
      }
      updateEnd -= change.updateCount;
      faceEnd -= change.faceCount;
    }
    return false;
  }

  static void Fetch(const void* p) {
    if (p != nullptr) __builtin_prefetch(p);
  }

  const U32* CornersOf(const Mesh& entry, U32 face) const { return m_corners.Data() + entry.firstCorner + 3 * U64{face}; }

  void PrefetchCorners(U32 mesh, const Ahead& ahead) {
    const Mesh& entry = m_meshes[mesh];
    for (U32 j = 0; j < ahead.updateCount; ++j) {
      const FaceUpdate& update = ahead.updates[j];
      Fetch(entry.authors + update.downVertex);
      Fetch(entry.authors + update.upVertex);
      Fetch(CornersOf(entry, update.face));
      Fetch(entry.records + update.face);
    }
    for (U32 face = ahead.firstRemoved; face < ahead.endRemoved; ++face) {
      Fetch(CornersOf(entry, face));
      Fetch(entry.records + face);
    }
  }

  void PrefetchEdges(U32 mesh, const Ahead& ahead) {
    const Mesh& entry = m_meshes[mesh];
    for (U32 j = 0; j < ahead.updateCount; ++j) {
      const FaceUpdate& update = ahead.updates[j];
      const U32 down = entry.authors[update.downVertex];
      if (down == entry.authors[update.upVertex]) continue;
      const U32* a = CornersOf(entry, update.face);
      const U32 here = a[update.corner];
      for (U32 x : {a[kNextCorner[update.corner]], a[kPreviousCorner[update.corner]]}) {
        Fetch(m_edges.HomeOf(x, down));
        Fetch(m_edges.HomeOf(x, here));
      }
    }
    for (U32 face = ahead.firstRemoved; face < ahead.endRemoved; ++face) {
      const U32* a = CornersOf(entry, face);
      Fetch(m_edges.HomeOf(a[0], a[1]));
      Fetch(m_edges.HomeOf(a[1], a[2]));
      Fetch(m_edges.HomeOf(a[2], a[0]));
      PrefetchNeighbours(entry.records[face]);
    }
  }

  void PrefetchRings(U32 mesh, const Ahead& ahead) {
    const Mesh& entry = m_meshes[mesh];
    for (U32 j = 0; j < ahead.updateCount; ++j) {
      const FaceUpdate& update = ahead.updates[j];
      const U32 down = entry.authors[update.downVertex];
      if (down == entry.authors[update.upVertex]) continue;
      const U32* a = CornersOf(entry, update.face);
      const U32 here = a[update.corner];
      for (U32 x : {a[kNextCorner[update.corner]], a[kPreviousCorner[update.corner]]}) {
        AdjacencyCorner representative;
        if (m_edges.Find(x, here, representative)) PrefetchRecord(representative);
        if (m_edges.Find(x, down, representative)) PrefetchRecord(representative);
      }
    }
  }

  void PrefetchRecord(const AdjacencyCorner& corner) {
    if (corner.mesh < m_builder.m_meshCount && corner.face < m_meshes[corner.mesh].faceCount) {
      const AdjacencyFaceRecord& record = m_meshes[corner.mesh].records[corner.face];
      Fetch(&record);
    }
  }

  void PrefetchNeighbours(const AdjacencyFaceRecord& record) {
    for (U32 k = 0; k < 3; ++k) {
      PrefetchRecord(AdjacencyCorner{record.neighborMesh[k], record.neighborFace[k], 0});
    }
  }

  // Which faces of a mesh vanish in this step: [face count, removed end).
  IFXRESULT MarkRemovedRange(U32 mesh, U32 step) {
    MeshState& state = State(mesh);
    state.active = m_builder.IsDueDown(mesh, step);
    if (!state.active) {
      state.removedEnd = 0;
      return IFX_SUCCESS;
    }
    const ResolutionChange& change = m_meshes[mesh].changes[state.changePosition - 1];
    if (change.faceCount > state.faceCount) return IFX_E_GENERAL;
    state.removedEnd = state.faceCount;
    state.faceCount -= change.faceCount;
    return IFX_SUCCESS;
  }

  // Undoes the mesh's change: its positions, its vanishing faces' rings, and
  // the corners its face updates move back, the last update first.
  IFXRESULT StepDown(U32 mesh) {
    MeshState& state = State(mesh);
    const ResolutionChange& change = m_meshes[mesh].changes[--state.changePosition];
    state.faceUpdatePosition -= change.updateCount;
    const Mesh& entry = m_meshes[mesh];
    U32* corners = m_corners.Data() + entry.firstCorner;
    for (U32 u = state.faceUpdatePosition + change.updateCount; u-- > state.faceUpdatePosition;) {
      const FaceUpdate& update = entry.updates[u];
      corners[3 * U64{update.face} + update.corner] = entry.authors[update.downVertex];
    }
    if (change.faceCount == 0) return IFX_SUCCESS;
    return UnlinkFaces(m_rings, mesh, state.faceCount, state.removedEnd);
  }

  // Where a corner moves from one author vertex to another, the edges from
  // its neighbours to the new vertex may lie on rings apart from the edges to
  // the old one; each such pair is recorded for a splice.
  IFXRESULT FindSplices(U32 mesh, U32 step) {
    return ForEachMovedCorner(mesh, [&](const FaceUpdate& update, U32 down, const U32 (&a)[3]) {
      IFXRESULT result = IFX_SUCCESS;
      const U32 here = a[update.corner];
      for (U32 x : {a[kNextCorner[update.corner]], a[kPreviousCorner[update.corner]]}) {
        AdjacencyCorner toHere, toDown;
        bool separate = false;
        if (IFXSUCCESS(result)) result = RingsAreSeparate(x, here, down, toHere, toDown, separate);
        if (IFXSUCCESS(result) && separate) result = RecordSplice(step, x, toHere, toDown);
      }
      return result;
    });
  }

  // Calls fn(update, new author vertex, the face's author vertices) for every
  // undone face update whose corner moves to another author vertex.
  template <class Fn>
  IFXRESULT ForEachMovedCorner(U32 mesh, Fn fn) {
    const FaceUpdate* updates = nullptr;
    U32 count = 0;
    UndoneUpdates(mesh, updates, count);
    const U32* authors = m_meshes[mesh].authors;
    IFXRESULT result = IFX_SUCCESS;
    for (U32 j = 0; j < count && IFXSUCCESS(result); ++j) {
      const FaceUpdate& update = updates[j];
      const U32 down = authors[update.downVertex];
      if (down == authors[update.upVertex]) continue;
      U32 a[3];
      result = FaceAuthors(mesh, update.face, a);
      if (IFXSUCCESS(result)) result = fn(update, down, a);
    }
    return result;
  }

  IFXRESULT RingsAreSeparate(U32 x, U32 here, U32 down, AdjacencyCorner& toHere, AdjacencyCorner& toDown,
                             bool& separate) {
    separate = false;
    if (!m_edges.Find(x, down, toDown) || !m_edges.Find(x, here, toHere)) return IFX_SUCCESS;
    Ring first, second;
    bool short1 = false, short2 = false;
    IFXRESULT result = CollectRing(toHere, first, short1);
    if (IFXSUCCESS(result) && short1) result = CollectRing(toDown, second, short2);
    if (IFXFAILURE(result)) return result;
    if (!short1 || !short2) return RingsAreSeparateByMarks(toHere, toDown, separate);
    separate = true;
    for (U32 i = 0; i < second.count && separate; ++i) {
      for (U32 j = 0; j < first.count && separate; ++j) separate = !second.corners[i].SameFace(first.corners[j]);
    }
    return IFX_SUCCESS;
  }

  // The rings of the two corners share no face: the faces of the first get a
  // temporary mark, which the walk round the second looks for.
  IFXRESULT RingsAreSeparateByMarks(const AdjacencyCorner& toHere, const AdjacencyCorner& toDown, bool& separate) {
    IFXRESULT result = MarkRing(toHere, kAdjacencyTemporary, true, false);
    bool joined = false;
    if (IFXSUCCESS(result)) {
      result = Walk(toDown, [&](const AdjacencyCorner&, const AdjacencyFaceRecord& record) {
        joined = (record.faceFlags & kAdjacencyTemporary) != 0;
        return !joined;
      });
    }
    const IFXRESULT cleared = MarkRing(toHere, kAdjacencyTemporary, false, false);
    separate = !joined;
    return IFXFAILURE(result) ? result : cleared;
  }

  IFXRESULT RecordSplice(U32 step, U32 x, const AdjacencyCorner& toHere, const AdjacencyCorner& toDown) {
    U32& last = m_recorded[x];
    if (last == step + 1) return IFX_SUCCESS;
    AdjacencyUpdate* record = m_builder.NewUpdateRecord();
    if (record == nullptr) return IFX_E_NO_MEMORY;
    last = step + 1;
    record->key = x;
    record->a = toHere;
    record->b = toDown;
    record->next = m_builder.m_lists[step];
    m_builder.m_lists[step] = record;
    return IFX_SUCCESS;
  }

  IFXRESULT ChooseEntryCorners(U32 mesh) {
    const MeshState& state = State(mesh);
    IFXRESULT result = IFX_SUCCESS;
    for (U32 face = state.faceCount; face < state.removedEnd && IFXSUCCESS(result); ++face) {
      const AdjacencyFaceRecord* record = RecordOf(AdjacencyCorner{mesh, face, 0});
      if (record == nullptr) return IFX_E_OUT_OF_RANGE;
      if (record->faceFlags & kAdjacencyTwin) continue;
      Ring rings[3];
      bool collected = true;
      for (U32 k = 0; k < 3 && IFXSUCCESS(result) && collected; ++k) {
        result = CollectRing(AdjacencyCorner{mesh, face, k}, rings[k], collected);
      }
      if (IFXSUCCESS(result)) result = collected ? ChooseEntryCorner(rings) : ChooseEntryCornerByWalks(mesh, face);
    }
    return result;
  }

  // The entry corner of a face from its three rings: the twin marks first
  // (a face on the rings of two of its edges), then the first ring whose
  // first face past the twins vanishes in this step, else the first ring of
  // nothing but twins; every face of the chosen ring takes its corner there
  // as its entry corner.
  IFXRESULT ChooseEntryCorner(const Ring (&rings)[3]) {
    const AdjacencyCorner& self = rings[0].corners[0];
    for (U32 k = 0; k < 3; ++k) {
      const Ring& marked = rings[k];
      const Ring& walked = rings[kNextCorner[k]];
      for (U32 i = 0; i < walked.count; ++i) {
        for (U32 j = 1; j < marked.count; ++j) {
          if (!marked.corners[j].SameFace(self) && walked.corners[i].SameFace(marked.corners[j])) {
            walked.records[i]->faceFlags |= kAdjacencyTwin;
            break;
          }
        }
      }
    }
    U32 status[3];
    for (U32 k = 0; k < 3; ++k) {
      const Ring& ring = rings[k];
      status[k] = 2;
      for (U32 i = 1; i < ring.count && !ring.corners[i].SameFace(self); ++i) {
        if ((ring.records[i]->faceFlags & kAdjacencyTwin) == 0) {
          status[k] = IsRemoved(ring.corners[i]) ? 1 : 0;
          break;
        }
      }
    }
    U32 entry = 3;
    for (U32 wanted : {1u, 2u}) {
      for (U32 k = 0; k < 3 && entry == 3; ++k) {
        if (status[k] == wanted) entry = k;
      }
    }
    if (entry == 3) return IFX_SUCCESS;
    const Ring& chosen = rings[entry];
    for (U32 i = 0; i < chosen.count; ++i) {
      AdjacencyFaceRecord& reached = *chosen.records[i];
      reached.faceFlags = static_cast<U8>((reached.faceFlags & ~kAdjacencyEntryMask) | chosen.corners[i].corner);
    }
    return IFX_SUCCESS;
  }

  // The same for a face with a long ring, walking the rings with marks.
  IFXRESULT ChooseEntryCornerByWalks(U32 mesh, U32 face) {
    IFXRESULT result = IFX_SUCCESS;
    for (U32 k = 0; k < 3 && IFXSUCCESS(result); ++k) result = MarkTwins(AdjacencyCorner{mesh, face, k});
    U32 status[3] = {};
    for (U32 k = 0; k < 3 && IFXSUCCESS(result); ++k) result = RingStatus(AdjacencyCorner{mesh, face, k}, status[k]);
    if (IFXFAILURE(result)) return result;
    U32 entry = 3;
    for (U32 wanted : {1u, 2u}) {
      for (U32 k = 0; k < 3 && entry == 3; ++k) {
        if (status[k] == wanted) entry = k;
      }
    }
    if (entry == 3) return IFX_SUCCESS;
    return Walk(AdjacencyCorner{mesh, face, entry}, [](const AdjacencyCorner& at, AdjacencyFaceRecord& reached) {
      reached.faceFlags = static_cast<U8>((reached.faceFlags & ~kAdjacencyEntryMask) | at.corner);
      return true;
    });
  }

  // Gives the twin mark to every face that shares with `corner`'s face both
  // the edge opposite the corner and the edge opposite the next corner.
  IFXRESULT MarkTwins(const AdjacencyCorner& corner) {
    IFXRESULT result = MarkRing(corner, kAdjacencyTemporary, true, true);
    if (IFXSUCCESS(result)) {
      result = Walk(AdjacencyCorner{corner.mesh, corner.face, kNextCorner[corner.corner]},
                    [](const AdjacencyCorner&, AdjacencyFaceRecord& record) {
                      if (record.faceFlags & kAdjacencyTemporary) record.faceFlags |= kAdjacencyTwin;
                      return true;
                    });
    }
    const IFXRESULT cleared = MarkRing(corner, kAdjacencyTemporary, false, true);
    return IFXFAILURE(result) ? result : cleared;
  }

  // 1: the first face after `corner` that is not a twin vanishes in this
  // step; 0: it stays; 2: the ring holds nothing but twins.
  IFXRESULT RingStatus(const AdjacencyCorner& corner, U32& status) {
    const AdjacencyFaceRecord* record = corner.corner <= 2 ? RecordOf(corner) : nullptr;
    if (record == nullptr) return IFX_E_OUT_OF_RANGE;
    AdjacencyCorner at = LinkOf(*record, corner.corner);
    for (U64 steps = 0; steps <= m_cornerCount; ++steps) {
      if (at.SameFace(corner)) {
        status = 2;
        return IFX_SUCCESS;
      }
      record = RecordOf(at);
      if (record == nullptr) return IFX_E_OUT_OF_RANGE;
      if ((record->faceFlags & kAdjacencyTwin) == 0) {
        status = IsRemoved(at) ? 1 : 0;
        return IFX_SUCCESS;
      }
      if (at.corner > 2) return IFX_E_OUT_OF_RANGE;
      at = LinkOf(*record, at.corner);
    }
    return IFX_E_GENERAL;
  }

  IFXRESULT UpdateEdgeTable(U32 mesh) {
    IFXRESULT result = ForEachMovedCorner(mesh, [&](const FaceUpdate& update, U32 down, const U32 (&a)[3]) {
      const U32 c = update.corner;
      const U32 here = a[c], next = a[kNextCorner[c]], previous = a[kPreviousCorner[c]];
      IFXRESULT moved = m_edges.Set(next, down, AdjacencyCorner{mesh, update.face, kPreviousCorner[c]});
      if (IFXSUCCESS(moved)) moved = m_edges.Set(previous, down, AdjacencyCorner{mesh, update.face, kNextCorner[c]});
      if (IFXSUCCESS(moved)) moved = RelocateEdge(here, next);
      if (IFXSUCCESS(moved)) moved = RelocateEdge(here, previous);
      return moved;
    });
    const MeshState& state = State(mesh);
    for (U32 face = state.faceCount; face < state.removedEnd && IFXSUCCESS(result); ++face) {
      U32 a[3];
      result = FaceAuthors(mesh, face, a);
      if (IFXSUCCESS(result)) result = RelocateEdge(a[0], a[1]);
      if (IFXSUCCESS(result)) result = RelocateEdge(a[1], a[2]);
      if (IFXSUCCESS(result)) result = RelocateEdge(a[2], a[0]);
    }
    return result;
  }

  // Keeps an edge's representative on a face that is still present: the
  // first one around its ring, or the edge goes when there is none.
  IFXRESULT RelocateEdge(U32 a, U32 b) {
    AdjacencyCorner representative;
    if (!m_edges.Find(a, b, representative) || IsPresent(representative)) return IFX_SUCCESS;
    AdjacencyCorner chosen;
    bool have = false;
    const IFXRESULT result = Walk(representative, [&](const AdjacencyCorner& at, const AdjacencyFaceRecord&) {
      if (at == representative || !IsPresent(at)) return true;
      chosen = at;
      have = true;
      return false;
    });
    if (IFXFAILURE(result)) return result;
    if (have) return m_edges.Set(a, b, chosen);
    m_edges.Remove(a, b);
    return IFX_SUCCESS;
  }

  ResolutionUpdateBuilder& m_builder;
  AdjacencyRings m_rings;
  const U64 m_cornerCount;  // the bound of every ring walk
  AuthorArray<Mesh> m_meshes;
  ScratchArray<U32> m_corners;   // three author indices per allocated face
  ScratchArray<U32> m_recorded;  // per author vertex: the last step recorded + 1
  EdgeTable m_edges;
};

IFXRESULT ResolutionUpdateBuilder::Build(IFXMeshGroup* group, ResolutionController* controller,
                                         MeshAdjacency* adjacency, UpdateRecordTable* records,
                                         const PairListTableArray* vertexMap) {
  if (group == nullptr || controller == nullptr || adjacency == nullptr || records == nullptr || vertexMap == nullptr) {
    return IFX_E_NULL_ARGUMENT;
  }
  if (records->GetMeshCount() != group->GetNumMeshes() || adjacency->GetMeshCount() != group->GetNumMeshes() ||
      !records->HasStrictThresholds()) {
    return IFX_E_GENERAL;
  }
  m_group = group;
  m_controller = controller;
  const U32 highest = records->GetHighestResolution();
  IFXRESULT result = m_authors.Build(group, vertexMap);
  if (IFXSUCCESS(result)) result = Prepare(*adjacency, *records, highest);
  if (IFXFAILURE(result)) return result;
  ResetStates(true);
  for (U32 m = 0; m < m_meshCount; ++m) {
    IFXMesh* mesh = group->GetMesh(m);
    const U32 faces = mesh ? ReadableFaceCount(*mesh) : 0;
    for (U32 f = 0; f < faces; ++f) {
      AdjacencyFaceRecord* record = adjacency->GetFaceRecord(m, f);
      if (record != nullptr) record->faceFlags = kAdjacencyNoEntry;
    }
  }
  result = Sweep(*this).Run();
  m_current = highest;
  ResetStates(true);
  // The sweep left the meshes alone; the controller ends as one that took
  // every step down and back up would: at the top, the step below it last.
  if (IFXSUCCESS(result) && highest > 0) controller->SetResolution(highest - 1);
  controller->SetResolution(highest);
  return result;
}
