/*
 * Moves a mesh adjacency between resolutions by linking and unlinking faces and splicing rings.
 * Build learns how: a sweep down from the highest resolution stores entry corners in vanishing
 * faces and a list of splices per step, and a sweep back up replays them. After Build, or after
 * Initialize and SetUpdateList, SetResolution walks one step at a time through RaiseOne and
 * LowerOne. List s belongs to the step between resolutions s and s + 1 and serves both directions.
 * A step up takes meshes, faces and splices in the opposite order to a step down, and that order
 * has to be kept.
 */
#include "ResolutionUpdateBuilder.h"

#include <new>

#include "EdgeTable.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "MeshAccess.h"
#include "ResolutionController.h"
#include "UpdateRecordTable.h"

ResolutionUpdateBuilder* CreateResolutionUpdateBuilder() { return new (std::nothrow) ResolutionUpdateBuilder(); }

void DestroyResolutionUpdateBuilder(ResolutionUpdateBuilder* builder) { delete builder; }

ResolutionUpdateBuilder::~ResolutionUpdateBuilder() { FreeRecords(); }

// Records are freed along the owned chain, not along the step lists, so a record is deleted once
// whatever list it hangs in. The list heads go too, as they would dangle.
void ResolutionUpdateBuilder::FreeRecords() {
  while (m_owned != nullptr) {
    AdjacencyUpdate* record = m_owned;
    m_owned = record->owned;
    delete record;
  }
  m_ownedCount = 0;
  m_lists.Free();
}

AdjacencyUpdate* ResolutionUpdateBuilder::NewUpdateRecord() {
  AdjacencyUpdate* record = new (std::nothrow) AdjacencyUpdate();
  if (record == nullptr) return nullptr;
  record->owned = m_owned;
  m_owned = record;
  ++m_ownedCount;
  return record;
}

AdjacencyUpdate* ResolutionUpdateBuilder::GetUpdateList(U32 step) const {
  AdjacencyUpdate* const* head = m_lists.At(step);
  return head ? *head : nullptr;
}

// The chain must consist of records from NewUpdateRecord: they are what m_ownedCount counts, and
// SpliceList gives up with IFX_E_GENERAL once it has visited more records than that.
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
  // One slot more than there are steps: with a resolution count of 0 the array still has an
  // element, and an empty array is what RaiseOne, LowerOne and SetResolution take for a builder
  // not set up.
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

// A state counts what is applied to a mesh so far: changes, face updates and faces. At resolution
// 0 all three are 0; at the highest they are the full counts, so a step down takes its change from
// the end.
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

// Starts at resolution 0 with no faces counted as present, so the adjacency handed in has to stand
// at resolution 0 already, with the entry corners that LinkFaces will read.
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
  // Never more than m_resolutionCount, where RaiseOne succeeds without moving: a higher target
  // would keep SetResolution's loop running for ever.
  const U32 highest = m_records ? m_records->GetHighestResolution() : 0;
  return highest < m_resolutionCount ? highest : m_resolutionCount;
}

// A change with threshold t is in force at resolutions above t. With t = 4 it is due on arriving
// at 5 from below, as 4 < 5, and IsDueDown undoes it on arriving at 4, as 4 >= 4. Each call looks
// at one change only, so a step moves a mesh by one change at most.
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
  // Testing the index before the decrement lets it reach 0 although it is unsigned: for [0, 2) the
  // body sees 1, then 0. A face with entry corner 3 is left alone here and in LinkFaces, so the
  // two stay mirror images.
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

// The faces a change brings lie directly after those present: with 8 present and 2 to come, faces
// 8 and 9 are linked. The room is tested by subtraction, as adding the two counts first could
// wrap.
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

// Splices first and links afterwards, with the meshes from last to first, which is LowerOne
// reversed. The list index is the lower of the two resolutions, hence the splice before the
// increment here and after the decrement there.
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

// Passes through each resolution in between, since a step's list only fits the rings that the
// neighbouring step left. At most one of the two loops moves. A failure stops the walk where it
// is, without going back.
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

class ResolutionUpdateBuilder::Sweep {
 public:
  explicit Sweep(ResolutionUpdateBuilder& builder) : m_builder(builder), m_rings(*builder.m_adjacency) {}

  // With a highest resolution of 3 this runs DownStep for 2, 1, 0 and UpStep for 1, 2, 3. The
  // second half uses the entry corners and lists left by the first and brings rings, states and
  // controller back to the top.
  IFXRESULT Run() {
    const U32 highest = m_builder.m_resolutionCount;
    IFXRESULT result = FillEdges();
    for (U32 i = highest; i-- > 0 && IFXSUCCESS(result);) result = DownStep(i);
    for (U32 i = 1; i <= highest && IFXSUCCESS(result); ++i) result = UpStep(i);
    return result;
  }

 private:
  MeshState& State(U32 mesh) { return m_builder.m_states[mesh]; }

  IFXRESULT Author(U32 mesh, U32 vertex, U32& author) const {
    return m_builder.m_authors.GetAuthorIndex(mesh, vertex, author);
  }

  IFXRESULT FaceAuthors(U32 mesh, U32 face, U32 (&authors)[3]) const {
    IFXMesh* renderMesh = m_builder.m_group->GetMesh(mesh);
    U32 vertices[3];
    if (renderMesh == nullptr || !ReadFace(*renderMesh, face, vertices)) return IFX_E_OUT_OF_RANGE;
    IFXRESULT result = IFX_SUCCESS;
    for (int i = 0; i < 3 && IFXSUCCESS(result); ++i) result = Author(mesh, vertices[i], authors[i]);
    return result;
  }

  // The face updates of the change a mesh undoes in this step.
  IFXRESULT UndoneUpdates(U32 mesh, const FaceUpdate*& first, U32& count) {
    const MeshUpdates& updates = *m_builder.m_records->GetMeshUpdates(mesh);
    const MeshState& state = State(mesh);
    // The position counts applied updates, so the last change owns those just below it: at
    // position 10 with a count of 3 they are 7, 8 and 9. This holds only until StepDown moves both
    // positions back.
    count = updates.GetChanges()[state.changePosition - 1].updateCount;
    if (state.faceUpdatePosition > updates.GetFaceUpdateCount() || count > state.faceUpdatePosition) {
      return IFX_E_GENERAL;
    }
    first = updates.GetFaceUpdates() + (state.faceUpdatePosition - count);
    return IFX_SUCCESS;
  }

  bool IsPresent(const AdjacencyCorner& corner) {
    return corner.mesh < m_builder.m_meshCount && corner.face < State(corner.mesh).faceCount;
  }

  bool IsRemoved(const AdjacencyCorner& corner) {
    if (corner.mesh >= m_builder.m_meshCount) return false;
    const MeshState& state = State(corner.mesh);
    return corner.face >= state.faceCount && corner.face < state.removedEnd;
  }

  IFXRESULT FillEdges() {
    IFXRESULT result = IFX_SUCCESS;
    for (U32 m = 0; m < m_builder.m_meshCount && IFXSUCCESS(result); ++m) {
      IFXMesh* mesh = m_builder.m_group->GetMesh(m);
      const U32 faces = mesh ? ReadableFaceCount(*mesh) : 0;
      for (U32 f = 0; f < faces && IFXSUCCESS(result); ++f) {
        U32 a[3];
        result = FaceAuthors(m, f, a);
        if (IFXSUCCESS(result)) result = m_edges.Add(a[0], a[1], AdjacencyCorner{m, f, 2});
        if (IFXSUCCESS(result)) result = m_edges.Add(a[1], a[2], AdjacencyCorner{m, f, 0});
        if (IFXSUCCESS(result)) result = m_edges.Add(a[2], a[0], AdjacencyCorner{m, f, 1});
      }
    }
    return result;
  }

  // Goes from resolution step + 1 to step. Each phase finishes for all meshes before the next
  // begins, because a ring can run through several meshes: the removed ranges must be known before
  // rings are judged, and splices, entry corners and edges are worked out while the vanishing
  // faces are still linked. Only then are faces unlinked and rings spliced. The controller moves
  // last, since FaceAuthors must still see the corners where they were.
  IFXRESULT DownStep(U32 step) {
    const U32 meshes = m_builder.m_meshCount;
    IFXRESULT result = IFX_SUCCESS;
    for (U32 m = 0; m < meshes && IFXSUCCESS(result); ++m) result = MarkRemovedRange(m, step);
    for (U32 m = 0; m < meshes && IFXSUCCESS(result); ++m) {
      if (State(m).active) result = FindSplices(m, step);
    }
    for (U32 m = meshes; m-- > 0 && IFXSUCCESS(result);) {
      if (State(m).active) result = ChooseEntryCorners(m);
    }
    for (U32 m = 0; m < meshes && IFXSUCCESS(result); ++m) {
      if (State(m).active) result = UpdateEdgeTable(m);
    }
    for (U32 m = 0; m < meshes && IFXSUCCESS(result); ++m) {
      if (State(m).active) result = StepDown(m);
    }
    if (IFXSUCCESS(result)) result = m_builder.SpliceList(step);
    if (IFXSUCCESS(result)) m_builder.m_controller->SetResolution(step);
    return result;
  }

  IFXRESULT UpStep(U32 step) {
    IFXRESULT result = m_builder.SpliceList(step - 1);
    for (U32 m = m_builder.m_meshCount; m-- > 0 && IFXSUCCESS(result);) {
      if (m_builder.IsDueUp(m, step)) result = m_builder.StepUpMesh(m);
    }
    if (IFXSUCCESS(result)) m_builder.m_controller->SetResolution(step);
    return result;
  }

  // Which faces of a mesh vanish in this step: [face count, removed end).
  IFXRESULT MarkRemovedRange(U32 mesh, U32 step) {
    MeshState& state = State(mesh);
    state.active = m_builder.IsDueDown(mesh, step);
    if (!state.active) {
      state.removedEnd = 0;
      return IFX_SUCCESS;
    }
    const ResolutionChange& change = m_builder.m_records->GetMeshUpdates(mesh)->GetChanges()[state.changePosition - 1];
    if (change.faceCount > state.faceCount) return IFX_E_GENERAL;
    state.removedEnd = state.faceCount;
    // The count drops here, well before the faces are unlinked: from 10 faces with 2 to go it
    // becomes 8 while removedEnd stays 10, so IsPresent and IsRemoved already answer for the lower
    // resolution.
    state.faceCount -= change.faceCount;
    return IFX_SUCCESS;
  }

  IFXRESULT StepDown(U32 mesh) {
    MeshState& state = State(mesh);
    const MeshUpdates& updates = *m_builder.m_records->GetMeshUpdates(mesh);
    const ResolutionChange& change = updates.GetChanges()[--state.changePosition];
    // Needs no clamp, because UndoneUpdates has refused a larger count earlier in the step.
    state.faceUpdatePosition -= change.updateCount;
    if (change.faceCount == 0) return IFX_SUCCESS;
    return UnlinkFaces(m_rings, mesh, state.faceCount, state.removedEnd);
  }

  // Where a corner moves from one author vertex to another, the edges from
  // its neighbours to the new vertex may lie on rings apart from the edges to
  // the old one; each such pair is recorded for a splice.
  IFXRESULT FindSplices(U32 mesh, U32 step) {
    return ForEachMovedCorner(mesh, [&](const FaceUpdate& update, U32 down, const U32 (&a)[3]) {
      IFXRESULT result = IFX_SUCCESS;
      // The mesh still shows the face before the move, so this is the vertex being left. In a face
      // (5, 7, 9) whose corner 0 moves to 3, the edges 7-5 and 7-3 are compared, then 9-5 and 9-3.
      const U32 here = a[update.corner];
      for (U32 x : {a[kNextCorner[update.corner]], a[kPreviousCorner[update.corner]]}) {
        bool separate = false;
        if (IFXSUCCESS(result)) result = RingsAreSeparate(x, here, down, separate);
        if (IFXSUCCESS(result) && separate) result = RecordSplice(step, x, here, down);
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
    IFXRESULT result = UndoneUpdates(mesh, updates, count);
    for (U32 j = 0; j < count && IFXSUCCESS(result); ++j) {
      const FaceUpdate& update = updates[j];
      U32 down = 0, up = 0, a[3];
      result = Author(mesh, update.downVertex, down);
      if (IFXSUCCESS(result)) result = Author(mesh, update.upVertex, up);
      // A corner can change its render vertex and keep its author vertex, in which case its edges
      // stay the same and nothing has to move. On a failure the loop condition ends the loop.
      if (IFXFAILURE(result) || down == up) continue;
      if (update.corner > 2) return IFX_E_GENERAL;
      result = FaceAuthors(mesh, update.face, a);
      if (IFXSUCCESS(result)) result = fn(update, down, a);
    }
    return result;
  }

  // Marks the faces around the edge x-here and looks for the mark around x-down. The mark is per
  // face, so a face on both rings counts as joining them. When either edge is absent there is
  // nothing to splice and the answer is no.
  IFXRESULT RingsAreSeparate(U32 x, U32 here, U32 down, bool& separate) {
    separate = false;
    const AdjacencyCorner* toDown = m_edges.Find(x, down);
    const AdjacencyCorner* toHere = m_edges.Find(x, here);
    if (toDown == nullptr || toHere == nullptr) return IFX_SUCCESS;
    const AdjacencyCorner first = *toHere;
    const AdjacencyCorner second = *toDown;
    IFXRESULT result = m_rings.MarkRing(first, kAdjacencyTemporary, true, false);
    bool joined = false;
    if (IFXSUCCESS(result)) {
      result = m_rings.Walk(second, [&](const AdjacencyCorner& at) {
        joined = (m_rings.Record(at)->faceFlags & kAdjacencyTemporary) != 0;
        return !joined;
      });
    }
    // Cleared even when the walk failed, as a leftover mark would make later rings look joined;
    // the first failure is the one returned.
    const IFXRESULT cleared = m_rings.MarkRing(first, kAdjacencyTemporary, false, false);
    separate = !joined;
    return IFXFAILURE(result) ? result : cleared;
  }

  // One splice per vertex x and step: m_recorded holds the last step for x, so a second moved
  // corner with the same x adds nothing. Both lookups below succeed, because RingsAreSeparate says
  // yes only after finding both edges.
  IFXRESULT RecordSplice(U32 step, U32 x, U32 here, U32 down) {
    const U32* last = m_recorded.Find(x);
    if (last != nullptr && *last == step + 1) return IFX_SUCCESS;
    IFXRESULT result = m_recorded.Store(x, step + 1);
    AdjacencyUpdate* record = IFXSUCCESS(result) ? m_builder.NewUpdateRecord() : nullptr;
    if (record == nullptr) return IFX_E_NO_MEMORY;
    record->key = x;
    record->a = *m_edges.Find(x, here);
    record->b = *m_edges.Find(x, down);
    record->next = m_builder.m_lists[step];
    m_builder.m_lists[step] = record;
    return IFX_SUCCESS;
  }

  IFXRESULT ChooseEntryCorners(U32 mesh) {
    const MeshState& state = State(mesh);
    IFXRESULT result = IFX_SUCCESS;
    for (U32 face = state.faceCount; face < state.removedEnd && IFXSUCCESS(result); ++face) {
      const AdjacencyFaceRecord* record = m_rings.Record(mesh, face);
      if (record == nullptr) return IFX_E_OUT_OF_RANGE;
      // A twin lies on the same rings as the face that marked it, and the walk below writes an
      // entry corner into the faces it reaches, so this one has been dealt with.
      if (record->faceFlags & kAdjacencyTwin) continue;
      for (U32 k = 0; k < 3 && IFXSUCCESS(result); ++k) result = MarkTwins(AdjacencyCorner{mesh, face, k});
      U32 status[3] = {};
      for (U32 k = 0; k < 3 && IFXSUCCESS(result); ++k) result = RingStatus(AdjacencyCorner{mesh, face, k}, status[k]);
      if (IFXFAILURE(result)) return result;
      U32 entry = 3;
      // A ring that leads to another vanishing face is preferred, then one with twins alone, the
      // lowest corner first: statuses 0, 2, 1 give corner 2, and 2, 0, 2 give corner 0. Three
      // zeros leave the choice empty.
      for (U32 wanted : {1u, 2u}) {
        for (U32 k = 0; k < 3 && entry == 3; ++k) {
          if (status[k] == wanted) entry = k;
        }
      }
      if (entry == 3) continue;
      result = m_rings.Walk(AdjacencyCorner{mesh, face, entry}, [&](const AdjacencyCorner& at) {
        AdjacencyFaceRecord* reached = m_rings.Record(at);
        reached->faceFlags = static_cast<U8>((reached->faceFlags & ~kAdjacencyEntryMask) | at.corner);
        return true;
      });
    }
    return result;
  }

  // Gives the twin mark to every face that shares with `corner`'s face both
  // the edge opposite the corner and the edge opposite the next corner.
  IFXRESULT MarkTwins(const AdjacencyCorner& corner) {
    // Two different edges in common mean the same three author vertices. The caller runs this for
    // each corner, which covers the pairs 0-1, 1-2 and 2-0.
    IFXRESULT result = m_rings.MarkRing(corner, kAdjacencyTemporary, true, true);
    if (IFXSUCCESS(result)) {
      result = m_rings.Walk(AdjacencyCorner{corner.mesh, corner.face, kNextCorner[corner.corner]},
                            [&](const AdjacencyCorner& at) {
                              AdjacencyFaceRecord* record = m_rings.Record(at);
                              if (record->faceFlags & kAdjacencyTemporary) record->faceFlags |= kAdjacencyTwin;
                              return true;
                            });
    }
    const IFXRESULT cleared = m_rings.MarkRing(corner, kAdjacencyTemporary, false, true);
    return IFXFAILURE(result) ? result : cleared;
  }

  // 1: the first face after `corner` that is not a twin vanishes in this
  // step; 0: it stays; 2: the ring holds nothing but twins.
  IFXRESULT RingStatus(const AdjacencyCorner& corner, U32& status) {
    AdjacencyCorner at;
    IFXRESULT result = m_rings.Link(corner, at);
    // No ring is longer than the number of corners, so a walk past that has met a broken one and
    // ends in IFX_E_GENERAL.
    const U64 limit = m_builder.m_adjacency->GetCornerCount();
    for (U64 steps = 0; steps <= limit && IFXSUCCESS(result); ++steps) {
      if (at.SameFace(corner)) {
        status = 2;
        return IFX_SUCCESS;
      }
      const AdjacencyFaceRecord* record = m_rings.Record(at);
      if (record == nullptr) return IFX_E_OUT_OF_RANGE;
      if ((record->faceFlags & kAdjacencyTwin) == 0) {
        status = IsRemoved(at) ? 1 : 0;
        return IFX_SUCCESS;
      }
      result = m_rings.Link(at, at);
    }
    return IFXFAILURE(result) ? result : IFX_E_GENERAL;
  }

  IFXRESULT UpdateEdgeTable(U32 mesh) {
    IFXRESULT result = ForEachMovedCorner(mesh, [&](const FaceUpdate& update, U32 down, const U32 (&a)[3]) {
      const U32 c = update.corner;
      const U32 here = a[c], next = a[kNextCorner[c]], previous = a[kPreviousCorner[c]];
      // The edge between the moved corner and the next one lies opposite the previous corner, and
      // the other way round: for corner 0 they are filed under 2 and 1. The moved face takes over
      // both new edges before RelocateEdge looks at the old ones.
      IFXRESULT moved = m_edges.Set(next, down, AdjacencyCorner{mesh, update.face, kPreviousCorner[c]});
      if (IFXSUCCESS(moved)) moved = m_edges.Set(previous, down, AdjacencyCorner{mesh, update.face, kNextCorner[c]});
      if (IFXSUCCESS(moved)) moved = RelocateEdge(here, next);
      if (IFXSUCCESS(moved)) moved = RelocateEdge(here, previous);
      return moved;
    });
    const MeshState& state = State(mesh);
    // The rings are still whole here, which lets RelocateEdge walk from a vanishing face to one
    // that stays.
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
    const AdjacencyCorner* found = m_edges.Find(a, b);
    if (found == nullptr) return IFX_SUCCESS;
    const AdjacencyCorner representative = *found;
    if (IsPresent(representative)) return IFX_SUCCESS;
    AdjacencyCorner chosen;
    bool have = false;
    const IFXRESULT result = m_rings.Walk(representative, [&](const AdjacencyCorner& at) {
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

  struct WordHash {
    U64 operator()(U32 key) const { return MixHashWord(key); }
  };

  ResolutionUpdateBuilder& m_builder;
  AdjacencyRings m_rings;
  EdgeTable m_edges;
  OpenHashMap<U32, U32, WordHash> m_recorded;  // key -> last step recorded + 1
};

// Expects the group at its highest resolution and the adjacency linked for it: the states start
// from full counts, the edges are read from the current faces, and the controller is not raised
// first.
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
      // Overwrites the whole flag byte, so that twin marks of an earlier build cannot make
      // ChooseEntryCorners pass over a face.
      if (record != nullptr) record->faceFlags = kAdjacencyNoEntry;
    }
  }
  result = Sweep(*this).Run();
  // The sweep counts its steps itself and leaves m_current alone, so the position from which
  // RaiseOne and LowerOne continue is set here.
  m_current = highest;
  ResetStates(true);
  // After a success the controller is back at the top already; a failed sweep can leave it lower.
  if (IFXFAILURE(result)) controller->SetResolution(highest);
  return result;
}
