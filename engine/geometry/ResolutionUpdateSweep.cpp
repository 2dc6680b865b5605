// ResolutionUpdateBuilder::Build: one sweep from the highest resolution down
// to 0 that records the update lists and stamps the entry corners.
//
// The sweep works on a private copy of the rings: per face one 32-byte entry
// with its three links, the author index at its corners and the step in
// which it vanishes, faces of all meshes numbered in one row. A step reads
// one entry per face it meets instead of a record, a corner array and a mesh
// state, and the adjacency's own links are never touched: the way back up,
// which would only restore them, is not taken. Only the face bytes are
// written back, once the sweep has succeeded.

#include <algorithm>
#include <utility>

#include "EdgeTable.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "MeshAccess.h"
#include "ResolutionController.h"
#include "ResolutionUpdateBuilder.h"
#include "ScratchArray.h"
#include "UpdateRecordTable.h"

namespace {

constexpr U32 kNone = 0xFFFFFFFFu;
// Faces of all meshes together; four corner numbers per face must fit a word.
constexpr U64 kFaceLimit = U64{1} << 30;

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

class ResolutionUpdateBuilder::Sweep {
 public:
  explicit Sweep(ResolutionUpdateBuilder& builder) : m_builder(builder) {}

  IFXRESULT Run(BuildEnd end) {
    IFXRESULT result = Prepare();
    if (IFXSUCCESS(result)) result = FillEdges();
    for (U32 i = m_builder.m_resolutionCount; i-- > 0 && IFXSUCCESS(result);) result = DownStep(i);
    if (IFXSUCCESS(result)) WriteFaceBytes();
    if (IFXSUCCESS(result) && end == BuildEnd::kLowest) WriteLinks();
    return result;
  }

 private:
  // A face corner of the whole group: 4 x its face's number + the corner.
  // kNone stands for a link that leads outside the adjacency.
  using Corner = U32;
  static Corner CornerAt(U32 face, U32 corner) { return 4 * face + corner; }
  static U32 FaceOf(Corner corner) { return corner >> 2; }
  static U32 IndexOf(Corner corner) { return corner & 3; }

  struct Face {
    Corner next[3];  // the link of each corner
    U32 authors[3];  // the author index at each corner as the mesh stands; kNone for none
    U32 vanish;      // 1 + the step in which the face vanishes; 0: it never does
    U8 flags;        // the face byte of its record
  };
  static_assert(sizeof(Face) == 32);

  struct Mesh {
    U32 firstFace = 0;  // the number of its face 0
    U32 faceCount = 0;  // its records
    U32 currentFaces = 0;
    const ResolutionChange* changes = nullptr;
    const FaceUpdate* updates = nullptr;
    U64 firstUpdate = 0;  // into m_updateAuthors
  };

  // The author indices of a face update's two vertices.
  struct UpdateAuthors {
    U32 down;
    U32 up;
  };

  // The corners of a short ring, from its start on: most edges have one to
  // three faces. A longer ring is walked the general way.
  struct Ring {
    static constexpr U32 kCapacity = 8;
    Corner corners[kCapacity];
    U32 count;
  };

  MeshState& State(U32 mesh) { return m_builder.m_states[mesh]; }
  Face& FaceAt(Corner corner) { return m_faces[FaceOf(corner)]; }
  bool IsPresent(Corner corner) { return FaceAt(corner).vanish <= m_step; }
  bool IsRemoved(Corner corner) { return FaceAt(corner).vanish == m_step + 1; }

  // -------------------------------------------------------------------------
  // Setting up

  IFXRESULT Prepare() {
    const U32 meshes = m_builder.m_meshCount;
    MeshAdjacency& adjacency = *m_builder.m_adjacency;
    IFXRESULT result = m_meshes.Allocate(meshes);
    U64 faces = 0;
    U64 updates = 0;
    U64 currentFaces = 0;
    for (U32 m = 0; m < meshes && IFXSUCCESS(result); ++m) {
      IFXMesh* mesh = m_builder.m_group->GetMesh(m);
      const MeshUpdates& records = *m_builder.m_records->GetMeshUpdates(m);
      result = CheckMeshRecords(mesh, records, adjacency.GetFaceCount(m), m_builder.m_authors.GetVertexCount(m));
      Mesh& entry = m_meshes[m];
      entry.firstFace = static_cast<U32>(faces);
      entry.faceCount = adjacency.GetFaceCount(m);
      entry.currentFaces = mesh ? std::min(ReadableFaceCount(*mesh), entry.faceCount) : 0;
      entry.changes = records.GetChanges();
      entry.updates = records.GetFaceUpdates();
      entry.firstUpdate = updates;
      faces += entry.faceCount;
      updates += records.GetFaceUpdateCount();
      currentFaces += entry.currentFaces;
      if (faces >= kFaceLimit) result = IFX_E_OUT_OF_RANGE;
    }
    if (IFXSUCCESS(result)) result = m_faces.Allocate(faces, ScratchArray<Face>::Access::kScattered);
    if (IFXSUCCESS(result)) result = m_updateAuthors.Allocate(updates);
    if (IFXSUCCESS(result)) {
      result = m_recorded.Allocate(m_builder.m_authors.GetAuthorIndexCount(), ScratchArray<U32>::Access::kScattered);
    }
    // A closed mesh has half as many edges as face corners; the sweep adds
    // the edges of the lower resolutions and drops only those it leaves
    // without a face, so that the table ends with about 1.45-1.6 times as
    // many. Reserved once for 2 x the faces, which it fills to 3 x before it
    // would grow (twice the edges): a table that grows holds both arrays
    // while it moves its entries and ends larger.
    if (IFXSUCCESS(result)) result = m_edges.Reserve(currentFaces * 2 + 16);
    if (IFXFAILURE(result)) return result;
    std::fill(m_recorded.begin(), m_recorded.end(), 0u);
    for (U32 m = 0; m < meshes; ++m) {
      CopyFaces(m);
      MarkVanishing(m);
      ReadUpdateAuthors(m);
    }
    m_cornerLimit = 4 * faces;
    return IFX_SUCCESS;
  }

  Corner CornerOfLink(const AdjacencyFaceRecord& record, U32 k) const {
    const U32 mesh = record.neighborMesh[k];
    const U32 face = record.neighborFace[k];
    const U32 corner = record.cornerFlags[k] & kAdjacencyCornerMask;
    if (mesh >= m_builder.m_meshCount || face >= m_meshes[mesh].faceCount || corner > 2) return kNone;
    return CornerAt(m_meshes[mesh].firstFace + face, corner);
  }

  // The links and face bytes of a mesh's records and the author indices of
  // its faces as they stand; current faces start without an entry corner.
  void CopyFaces(U32 m) {
    const Mesh& entry = m_meshes[m];
    const AdjacencyFaceRecord* records = m_builder.m_adjacency->GetFaceRecords(m);
    IFXMesh* mesh = m_builder.m_group->GetMesh(m);
    const FaceBuffer buffer = mesh ? GetFaceBuffer(*mesh) : FaceBuffer{};
    const U32* authors = m_builder.m_authors.GetAuthorIndices(m);
    const U32 vertexCount = m_builder.m_authors.GetVertexCount(m);
    // The author indices are met in a scattered order: those of a face some
    // way ahead are asked for first.
    constexpr U32 kAhead = 16;
    for (U32 f = 0; f < entry.faceCount; ++f) {
      U32 vertices[3] = {kNone, kNone, kNone};
      if (f + kAhead < entry.faceCount && buffer.Read(f + kAhead, vertices)) {
        for (U32 v : vertices) {
          if (v < vertexCount) __builtin_prefetch(authors + v);
        }
      }
      Face& face = m_faces[entry.firstFace + f];
      const AdjacencyFaceRecord& record = records[f];
      vertices[0] = vertices[1] = vertices[2] = kNone;
      buffer.Read(f, vertices);
      for (U32 k = 0; k < 3; ++k) {
        face.next[k] = CornerOfLink(record, k);
        face.authors[k] = vertices[k] < vertexCount ? authors[vertices[k]] : kNone;
      }
      face.vanish = 0;
      face.flags = f < entry.currentFaces ? kAdjacencyNoEntry : record.faceFlags;
    }
  }

  // Each change takes away the faces at the end of the mesh in the step of
  // its threshold.
  void MarkVanishing(U32 m) {
    const Mesh& entry = m_meshes[m];
    const MeshUpdates& records = *m_builder.m_records->GetMeshUpdates(m);
    IFXMesh* mesh = m_builder.m_group->GetMesh(m);
    U32 end = mesh ? mesh->GetMaxNumFaces() : 0;
    for (U32 k = records.GetChangeCount(); k-- > 0;) {
      const U32 count = entry.changes[k].faceCount;
      for (U32 f = end - count; f < end; ++f) m_faces[entry.firstFace + f].vanish = records.GetThresholds()[k] + 1;
      end -= count;
    }
  }

  void ReadUpdateAuthors(U32 m) {
    const Mesh& entry = m_meshes[m];
    const U32 count = m_builder.m_records->GetMeshUpdates(m)->GetFaceUpdateCount();
    const U32* authors = m_builder.m_authors.GetAuthorIndices(m);
    for (U32 u = 0; u < count; ++u) {
      const FaceUpdate& update = entry.updates[u];
      m_updateAuthors[entry.firstUpdate + u] = UpdateAuthors{authors[update.downVertex], authors[update.upVertex]};
    }
  }

  IFXRESULT FaceAuthors(U32 face, U32 (&authors)[3]) const {
    const Face& entry = m_faces[face];
    for (int i = 0; i < 3; ++i) {
      if (entry.authors[i] == kNone) return IFX_E_OUT_OF_RANGE;
      authors[i] = entry.authors[i];
    }
    return IFX_SUCCESS;
  }

  // The edges of the current faces, each represented by the first corner
  // met opposite it. The edges of a face some way ahead are asked for while
  // a face is added, so that several scattered slots are on their way at once.
  IFXRESULT FillEdges() {
    constexpr U32 kAhead = 8;
    IFXRESULT result = IFX_SUCCESS;
    for (U32 m = 0; m < m_builder.m_meshCount && IFXSUCCESS(result); ++m) {
      const Mesh& entry = m_meshes[m];
      for (U32 f = 0; f < entry.currentFaces && IFXSUCCESS(result); ++f) {
        U32 a[3];
        if (f + kAhead < entry.currentFaces && IFXSUCCESS(FaceAuthors(entry.firstFace + f + kAhead, a))) {
          __builtin_prefetch(m_edges.HomeOf(a[0], a[1]));
          __builtin_prefetch(m_edges.HomeOf(a[1], a[2]));
          __builtin_prefetch(m_edges.HomeOf(a[2], a[0]));
        }
        const U32 face = entry.firstFace + f;
        result = FaceAuthors(face, a);
        if (IFXSUCCESS(result)) result = m_edges.Add(a[0], a[1], CornerAt(face, 2));
        if (IFXSUCCESS(result)) result = m_edges.Add(a[1], a[2], CornerAt(face, 0));
        if (IFXSUCCESS(result)) result = m_edges.Add(a[2], a[0], CornerAt(face, 1));
      }
    }
    return result;
  }

  void WriteFaceBytes() {
    for (U32 m = 0; m < m_builder.m_meshCount; ++m) {
      const Mesh& entry = m_meshes[m];
      AdjacencyFaceRecord* records = m_builder.m_adjacency->GetFaceRecords(m);
      for (U32 f = 0; f < entry.faceCount; ++f) records[f].faceFlags = m_faces[entry.firstFace + f].flags;
    }
  }

  // The links as the sweep leaves them at resolution 0, where the replay
  // down would have left the records. A link that led outside was never
  // followed or set, and keeps its bytes.
  void WriteLinks() {
    for (U32 m = 0; m < m_builder.m_meshCount; ++m) {
      const Mesh& entry = m_meshes[m];
      AdjacencyFaceRecord* records = m_builder.m_adjacency->GetFaceRecords(m);
      for (U32 f = 0; f < entry.faceCount; ++f) {
        const Face& face = m_faces[entry.firstFace + f];
        AdjacencyFaceRecord& record = records[f];
        for (U32 k = 0; k < 3; ++k) {
          if (face.next[k] == kNone) continue;
          const AdjacencyCorner to = ToAdjacencyCorner(face.next[k]);
          record.neighborMesh[k] = to.mesh;
          record.neighborFace[k] = to.face;
          record.cornerFlags[k] = static_cast<U8>((record.cornerFlags[k] & ~kAdjacencyCornerMask) | to.corner);
        }
      }
    }
  }

  // The adjacency's (mesh, face, corner) of a corner.
  AdjacencyCorner ToAdjacencyCorner(Corner corner) const {
    const U32 face = FaceOf(corner);
    const Mesh* first = m_meshes.Data();
    const Mesh* found = std::upper_bound(first, first + m_meshes.Count(), face, [](U32 value, const Mesh& mesh) {
      return value < mesh.firstFace + mesh.faceCount;
    });
    return AdjacencyCorner{static_cast<U32>(found - first), face - found->firstFace, IndexOf(corner)};
  }

  // -------------------------------------------------------------------------
  // Rings

  // Calls visit(corner) for `start` and each following corner of its ring
  // until the walk is back at `start` or visit returns false.
  // IFX_E_OUT_OF_RANGE for a link leading outside, IFX_E_GENERAL for a walk
  // longer than the adjacency has corners.
  template <class Visit>
  IFXRESULT Walk(Corner start, Visit visit) {
    Corner at = start;
    for (U64 steps = 0; steps <= m_cornerLimit; ++steps) {
      if (at == kNone) return IFX_E_OUT_OF_RANGE;
      if (!visit(at)) return IFX_SUCCESS;
      at = FaceAt(at).next[IndexOf(at)];
      if (at == start) return IFX_SUCCESS;
    }
    return IFX_E_GENERAL;
  }

  // Sets or clears `mark` in the face byte of every face of the ring of
  // `start`; `skipStart` leaves the start's own face alone.
  IFXRESULT MarkRing(Corner start, U8 mark, bool set, bool skipStart) {
    return Walk(start, [&](Corner at) {
      if (!(skipStart && FaceOf(at) == FaceOf(start))) {
        U8& flags = FaceAt(at).flags;
        flags = static_cast<U8>(set ? (flags | mark) : (flags & ~mark));
      }
      return true;
    });
  }

  // False in `collected` (nothing failed) for a ring longer than a Ring holds.
  IFXRESULT CollectRing(Corner start, Ring& ring, bool& collected) {
    ring.count = 0;
    collected = true;
    return Walk(start, [&](Corner at) {
      if (ring.count == Ring::kCapacity) {
        collected = false;
        return false;
      }
      ring.corners[ring.count++] = at;
      return true;
    });
  }

  // The corner whose link points at `corner`.
  IFXRESULT Predecessor(Corner corner, Corner& previous) {
    Corner at = corner;
    for (U64 steps = 0; steps <= m_cornerLimit; ++steps) {
      if (at == kNone) return IFX_E_OUT_OF_RANGE;
      const Corner next = FaceAt(at).next[IndexOf(at)];
      if (next == corner) {
        previous = at;
        return IFX_SUCCESS;
      }
      at = next;
    }
    return IFX_E_GENERAL;
  }

  IFXRESULT SetLink(Corner corner, Corner to) {
    if (to == kNone) return IFX_E_OUT_OF_RANGE;
    FaceAt(corner).next[IndexOf(corner)] = to;
    return IFX_SUCCESS;
  }

  // Takes a face out of the rings of the two edges beside its entry corner,
  // as AdjacencyRings::UnlinkFace; its own links are kept.
  IFXRESULT UnlinkFace(U32 face, U32 entryCorner) {
    const Face& entry = m_faces[face];
    const bool twin = (entry.flags & kAdjacencyTwin) != 0;
    const Corner first = CornerAt(face, kNextCorner[entryCorner]);
    const Corner second = CornerAt(face, kPreviousCorner[entryCorner]);
    const Corner next1 = entry.next[kNextCorner[entryCorner]];
    const Corner next2 = entry.next[kPreviousCorner[entryCorner]];
    const bool alone1 = next1 != kNone && FaceOf(next1) == face;
    const bool alone2 = next2 != kNone && FaceOf(next2) == face;
    Corner p1 = kNone, p2 = kNone;
    IFXRESULT result = IFX_SUCCESS;
    if (twin || !alone1) result = Predecessor(first, p1);
    if (IFXSUCCESS(result) && (twin || !alone2)) result = Predecessor(second, p2);
    if (IFXFAILURE(result)) return result;
    if (twin) {
      result = SetLink(p1, next1);
      if (IFXSUCCESS(result)) result = SetLink(p2, next2);
    } else if (alone2) {
      if (!alone1) result = SetLink(p1, next1);
    } else if (alone1) {
      result = SetLink(p2, next2);
    } else {
      // The two rings become one without this face.
      result = SetLink(p1, next2);
      if (IFXSUCCESS(result)) result = SetLink(p2, next1);
    }
    return result;
  }

  // -------------------------------------------------------------------------
  // One step down

  IFXRESULT DownStep(U32 step) {
    m_step = step;
    m_spliceCount = 0;
    const U32 meshes = m_builder.m_meshCount;
    if (step >= 2) FetchFaces(step - 2);
    if (step >= 1) FetchEdges(step - 1);
    for (U32 m = 0; m < meshes; ++m) MarkRemovedRange(m, step);
    IFXRESULT result = IFX_SUCCESS;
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
    // The step's splices, the one recorded last first as its list runs.
    for (U64 k = m_spliceCount; k-- > 0 && IFXSUCCESS(result);) {
      const Corner a = m_splices[k].a;
      const Corner b = m_splices[k].b;
      const Corner toA = FaceAt(a).next[IndexOf(a)];
      result = SetLink(a, FaceAt(b).next[IndexOf(b)]);
      if (IFXSUCCESS(result)) result = SetLink(b, toA);
    }
    return result;
  }

  // A step is a handful of scattered reads, each depending on the one
  // before: the faces whose corners move, then the edges they name, then the
  // rings of those edges. Two steps ahead the faces are asked for, one step
  // ahead (when they have come) the edges and the neighbours of the faces
  // that vanish; hints only, read where every index is already known good.
  struct Ahead {
    const FaceUpdate* updates = nullptr;
    const UpdateAuthors* authors = nullptr;
    U32 updateCount = 0;
    U32 firstRemoved = 0;  // numbers of the faces that vanish
    U32 endRemoved = 0;
  };

  // What mesh m undoes in a later step, the counts standing as they do
  // before this step.
  bool ChangeAt(U32 mesh, U32 step, Ahead& ahead) {
    const MeshState& state = State(mesh);
    const Mesh& entry = m_meshes[mesh];
    const U32* thresholds = m_builder.m_records->GetThresholds(mesh);
    U32 updateEnd = state.faceUpdatePosition;
    U32 faceEnd = state.faceCount;
    for (U32 k = state.changePosition; k-- > 0;) {
      const ResolutionChange& change = entry.changes[k];
      if (thresholds[k] < step) return false;
      if (thresholds[k] == step) {
        const U32 first = updateEnd - change.updateCount;
        ahead = Ahead{entry.updates + first, m_updateAuthors.Data() + entry.firstUpdate + first, change.updateCount,
                      entry.firstFace + faceEnd - change.faceCount, entry.firstFace + faceEnd};
        return true;
      }
      updateEnd -= change.updateCount;
      faceEnd -= change.faceCount;
    }
    return false;
  }

  void FetchFaces(U32 step) {
    for (U32 m = 0; m < m_builder.m_meshCount; ++m) {
      Ahead ahead;
      if (!ChangeAt(m, step, ahead)) continue;
      const U32 firstFace = m_meshes[m].firstFace;
      for (U32 j = 0; j < ahead.updateCount; ++j) __builtin_prefetch(&m_faces[firstFace + ahead.updates[j].face]);
      for (U32 f = ahead.firstRemoved; f < ahead.endRemoved; ++f) __builtin_prefetch(&m_faces[f]);
    }
  }

  void FetchEdges(U32 step) {
    for (U32 m = 0; m < m_builder.m_meshCount; ++m) {
      Ahead ahead;
      if (!ChangeAt(m, step, ahead)) continue;
      const U32 firstFace = m_meshes[m].firstFace;
      for (U32 j = 0; j < ahead.updateCount; ++j) {
        const UpdateAuthors& authors = ahead.authors[j];
        if (authors.down == authors.up) continue;
        const FaceUpdate& update = ahead.updates[j];
        const U32* a = m_faces[firstFace + update.face].authors;
        for (U32 x : {a[kNextCorner[update.corner]], a[kPreviousCorner[update.corner]]}) {
          __builtin_prefetch(m_edges.HomeOf(x, authors.down));
          __builtin_prefetch(m_edges.HomeOf(x, authors.up));
        }
      }
      for (U32 f = ahead.firstRemoved; f < ahead.endRemoved; ++f) {
        const Face& face = m_faces[f];
        for (U32 k = 0; k < 3; ++k) {
          __builtin_prefetch(m_edges.HomeOf(face.authors[k], face.authors[kNextCorner[k]]));
          if (face.next[k] != kNone) __builtin_prefetch(&m_faces[FaceOf(face.next[k])]);
        }
      }
    }
  }

  // Which faces of a mesh vanish in this step: [face count, removed end).
  void MarkRemovedRange(U32 mesh, U32 step) {
    MeshState& state = State(mesh);
    state.active = m_builder.IsDueDown(mesh, step);
    if (!state.active) {
      state.removedEnd = 0;
      return;
    }
    state.removedEnd = state.faceCount;
    state.faceCount -= m_meshes[mesh].changes[state.changePosition - 1].faceCount;
  }

  // Undoes the mesh's change: its positions, the corners its face updates
  // move back (the last update first), and its vanishing faces' rings.
  IFXRESULT StepDown(U32 mesh) {
    MeshState& state = State(mesh);
    const Mesh& entry = m_meshes[mesh];
    const ResolutionChange& change = entry.changes[--state.changePosition];
    state.faceUpdatePosition -= change.updateCount;
    for (U32 u = state.faceUpdatePosition + change.updateCount; u-- > state.faceUpdatePosition;) {
      const FaceUpdate& update = entry.updates[u];
      m_faces[entry.firstFace + update.face].authors[update.corner] = m_updateAuthors[entry.firstUpdate + u].down;
    }
    if (change.faceCount == 0) return IFX_SUCCESS;
    for (U32 face = state.removedEnd; face-- > state.faceCount;) {
      const U32 number = entry.firstFace + face;
      const U32 corner = m_faces[number].flags & kAdjacencyEntryMask;
      if (corner < 3) {
        const IFXRESULT result = UnlinkFace(number, corner);
        if (IFXFAILURE(result)) return result;
      }
    }
    return IFX_SUCCESS;
  }

  // Calls fn(update, its face's number, new author vertex, the face's author
  // vertices) for every undone face update whose corner moves to another
  // author vertex.
  template <class Fn>
  IFXRESULT ForEachMovedCorner(U32 mesh, Fn fn) {
    const MeshState& state = State(mesh);
    const Mesh& entry = m_meshes[mesh];
    const U32 count = entry.changes[state.changePosition - 1].updateCount;
    IFXRESULT result = IFX_SUCCESS;
    for (U32 u = state.faceUpdatePosition - count; u < state.faceUpdatePosition && IFXSUCCESS(result); ++u) {
      const UpdateAuthors& authors = m_updateAuthors[entry.firstUpdate + u];
      if (authors.down == authors.up) continue;
      const FaceUpdate& update = entry.updates[u];
      const U32 face = entry.firstFace + update.face;
      U32 a[3];
      result = FaceAuthors(face, a);
      if (IFXSUCCESS(result)) result = fn(update, face, authors.down, a);
    }
    return result;
  }

  // Where a corner moves from one author vertex to another, the edges from
  // its neighbours to the new vertex may lie on rings apart from the edges to
  // the old one; each such pair is recorded for a splice.
  IFXRESULT FindSplices(U32 mesh, U32 step) {
    return ForEachMovedCorner(mesh, [&](const FaceUpdate& update, U32, U32 down, const U32 (&a)[3]) {
      IFXRESULT result = IFX_SUCCESS;
      const U32 here = a[update.corner];
      for (U32 x : {a[kNextCorner[update.corner]], a[kPreviousCorner[update.corner]]}) {
        Corner toHere = kNone, toDown = kNone;
        bool separate = false;
        if (IFXSUCCESS(result)) result = RingsAreSeparate(x, here, down, toHere, toDown, separate);
        if (IFXSUCCESS(result) && separate) result = RecordSplice(step, x, toHere, toDown);
      }
      return result;
    });
  }

  // The rings of (x, here) and (x, down) share no face.
  IFXRESULT RingsAreSeparate(U32 x, U32 here, U32 down, Corner& toHere, Corner& toDown, bool& separate) {
    separate = false;
    if (!m_edges.Find(x, down, toDown) || !m_edges.Find(x, here, toHere)) return IFX_SUCCESS;
    Ring first, second;
    bool short1 = false, short2 = false;
    IFXRESULT result = CollectRing(toHere, first, short1);
    if (IFXSUCCESS(result) && short1) result = CollectRing(toDown, second, short2);
    if (IFXFAILURE(result)) return result;
    if (short1 && short2) {
      separate = true;
      for (U32 i = 0; i < second.count && separate; ++i) {
        for (U32 j = 0; j < first.count && separate; ++j) separate = FaceOf(second.corners[i]) != FaceOf(first.corners[j]);
      }
      return IFX_SUCCESS;
    }
    // A long ring: the faces of the first get a temporary mark, which the
    // walk round the second looks for.
    result = MarkRing(toHere, kAdjacencyTemporary, true, false);
    bool joined = false;
    if (IFXSUCCESS(result)) {
      result = Walk(toDown, [&](Corner at) {
        joined = (FaceAt(at).flags & kAdjacencyTemporary) != 0;
        return !joined;
      });
    }
    const IFXRESULT cleared = MarkRing(toHere, kAdjacencyTemporary, false, false);
    separate = !joined;
    return IFXFAILURE(result) ? result : cleared;
  }

  // One record per author vertex and step, at the front of the step's list.
  IFXRESULT RecordSplice(U32 step, U32 x, Corner toHere, Corner toDown) {
    U32& last = m_recorded[x];
    if (last == step + 1) return IFX_SUCCESS;
    AdjacencyUpdate* record = m_builder.NewUpdateRecord();
    if (record == nullptr || IFXFAILURE(PushSplice(toHere, toDown))) return IFX_E_NO_MEMORY;
    last = step + 1;
    record->key = x;
    record->a = ToAdjacencyCorner(toHere);
    record->b = ToAdjacencyCorner(toDown);
    record->next = m_builder.m_lists[step];
    m_builder.m_lists[step] = record;
    return IFX_SUCCESS;
  }

  IFXRESULT ChooseEntryCorners(U32 mesh) {
    const MeshState& state = State(mesh);
    const Mesh& entry = m_meshes[mesh];
    IFXRESULT result = IFX_SUCCESS;
    for (U32 f = state.faceCount; f < state.removedEnd && IFXSUCCESS(result); ++f) {
      const U32 face = entry.firstFace + f;
      if (m_faces[face].flags & kAdjacencyTwin) continue;
      Ring rings[3];
      bool collected = true;
      for (U32 k = 0; k < 3 && IFXSUCCESS(result) && collected; ++k) {
        result = CollectRing(CornerAt(face, k), rings[k], collected);
      }
      if (IFXSUCCESS(result)) result = collected ? ChooseEntryCorner(face, rings) : ChooseEntryCornerByWalks(face);
    }
    return result;
  }

  // The entry corner of a face from its three rings: the twin marks first (a
  // face on the rings of two of its edges), then the first ring whose first
  // face past the twins vanishes in this step, else the first ring of nothing
  // but twins; every face of the chosen ring takes its corner there as its
  // entry corner.
  IFXRESULT ChooseEntryCorner(U32 face, const Ring (&rings)[3]) {
    for (U32 k = 0; k < 3; ++k) {
      const Ring& marked = rings[k];
      const Ring& walked = rings[kNextCorner[k]];
      for (U32 i = 0; i < walked.count; ++i) {
        for (U32 j = 1; j < marked.count; ++j) {
          const U32 other = FaceOf(marked.corners[j]);
          if (other != face && FaceOf(walked.corners[i]) == other) {
            FaceAt(walked.corners[i]).flags |= kAdjacencyTwin;
            break;
          }
        }
      }
    }
    U32 status[3];
    for (U32 k = 0; k < 3; ++k) {
      const Ring& ring = rings[k];
      status[k] = 2;
      for (U32 i = 1; i < ring.count && FaceOf(ring.corners[i]) != face; ++i) {
        if ((FaceAt(ring.corners[i]).flags & kAdjacencyTwin) == 0) {
          status[k] = IsRemoved(ring.corners[i]) ? 1 : 0;
          break;
        }
      }
    }
    const U32 entry = EntryFrom(status);
    if (entry == 3) return IFX_SUCCESS;
    const Ring& chosen = rings[entry];
    for (U32 i = 0; i < chosen.count; ++i) SetEntry(chosen.corners[i]);
    return IFX_SUCCESS;
  }

  static U32 EntryFrom(const U32 (&status)[3]) {
    for (U32 wanted : {1u, 2u}) {
      for (U32 k = 0; k < 3; ++k) {
        if (status[k] == wanted) return k;
      }
    }
    return 3;
  }

  void SetEntry(Corner corner) {
    U8& flags = FaceAt(corner).flags;
    flags = static_cast<U8>((flags & ~kAdjacencyEntryMask) | IndexOf(corner));
  }

  // The same for a face with a long ring, walking the rings with marks.
  IFXRESULT ChooseEntryCornerByWalks(U32 face) {
    IFXRESULT result = IFX_SUCCESS;
    for (U32 k = 0; k < 3 && IFXSUCCESS(result); ++k) result = MarkTwins(CornerAt(face, k));
    U32 status[3] = {};
    for (U32 k = 0; k < 3 && IFXSUCCESS(result); ++k) result = RingStatus(CornerAt(face, k), status[k]);
    if (IFXFAILURE(result)) return result;
    const U32 entry = EntryFrom(status);
    if (entry == 3) return IFX_SUCCESS;
    return Walk(CornerAt(face, entry), [&](Corner at) {
      SetEntry(at);
      return true;
    });
  }

  // Gives the twin mark to every face that shares with `corner`'s face both
  // the edge opposite the corner and the edge opposite the next corner.
  IFXRESULT MarkTwins(Corner corner) {
    IFXRESULT result = MarkRing(corner, kAdjacencyTemporary, true, true);
    if (IFXSUCCESS(result)) {
      result = Walk(CornerAt(FaceOf(corner), kNextCorner[IndexOf(corner)]), [&](Corner at) {
        U8& flags = FaceAt(at).flags;
        if (flags & kAdjacencyTemporary) flags |= kAdjacencyTwin;
        return true;
      });
    }
    const IFXRESULT cleared = MarkRing(corner, kAdjacencyTemporary, false, true);
    return IFXFAILURE(result) ? result : cleared;
  }

  // 1: the first face after `corner` that is not a twin vanishes in this
  // step; 0: it stays; 2: the ring holds nothing but twins.
  IFXRESULT RingStatus(Corner corner, U32& status) {
    Corner at = FaceAt(corner).next[IndexOf(corner)];
    for (U64 steps = 0; steps <= m_cornerLimit; ++steps) {
      if (at == kNone) return IFX_E_OUT_OF_RANGE;
      if (FaceOf(at) == FaceOf(corner)) {
        status = 2;
        return IFX_SUCCESS;
      }
      if ((FaceAt(at).flags & kAdjacencyTwin) == 0) {
        status = IsRemoved(at) ? 1 : 0;
        return IFX_SUCCESS;
      }
      at = FaceAt(at).next[IndexOf(at)];
    }
    return IFX_E_GENERAL;
  }

  IFXRESULT UpdateEdgeTable(U32 mesh) {
    IFXRESULT result =
        ForEachMovedCorner(mesh, [&](const FaceUpdate& update, U32 face, U32 down, const U32 (&a)[3]) {
          const U32 c = update.corner;
          const U32 here = a[c], next = a[kNextCorner[c]], previous = a[kPreviousCorner[c]];
          IFXRESULT moved = m_edges.Set(next, down, CornerAt(face, kPreviousCorner[c]));
          if (IFXSUCCESS(moved)) moved = m_edges.Set(previous, down, CornerAt(face, kNextCorner[c]));
          if (IFXSUCCESS(moved)) moved = RelocateEdge(here, next);
          if (IFXSUCCESS(moved)) moved = RelocateEdge(here, previous);
          return moved;
        });
    const MeshState& state = State(mesh);
    const Mesh& entry = m_meshes[mesh];
    for (U32 f = state.faceCount; f < state.removedEnd && IFXSUCCESS(result); ++f) {
      U32 a[3];
      result = FaceAuthors(entry.firstFace + f, a);
      if (IFXSUCCESS(result)) result = RelocateEdge(a[0], a[1]);
      if (IFXSUCCESS(result)) result = RelocateEdge(a[1], a[2]);
      if (IFXSUCCESS(result)) result = RelocateEdge(a[2], a[0]);
    }
    return result;
  }

  // Keeps an edge's representative on a face that is still present: the
  // first one around its ring, or the edge goes when there is none.
  IFXRESULT RelocateEdge(U32 a, U32 b) {
    Corner representative = kNone;
    if (!m_edges.Find(a, b, representative) || IsPresent(representative)) return IFX_SUCCESS;
    Corner chosen = kNone;
    const IFXRESULT result = Walk(representative, [&](Corner at) {
      if (at == representative || !IsPresent(at)) return true;
      chosen = at;
      return false;
    });
    if (IFXFAILURE(result)) return result;
    if (chosen != kNone) return m_edges.Set(a, b, chosen);
    m_edges.Remove(a, b);
    return IFX_SUCCESS;
  }

  ResolutionUpdateBuilder& m_builder;
  U32 m_step = 0;         // the step being taken
  U64 m_cornerLimit = 0;  // the bound of every ring walk
  AuthorArray<Mesh> m_meshes;
  ScratchArray<Face> m_faces;
  ScratchArray<UpdateAuthors> m_updateAuthors;
  ScratchArray<U32> m_recorded;  // per author vertex: the last step recorded + 1
  EdgeTable m_edges;
  struct SplicePair {
    Corner a, b;
  };
  ScratchArray<SplicePair> m_splices;  // the pairs recorded in this step
  U64 m_spliceCount = 0;

  IFXRESULT PushSplice(Corner a, Corner b) {
    if (m_spliceCount == m_splices.Count()) {
      ScratchArray<SplicePair> grown;
      if (IFXFAILURE(grown.Allocate(std::max<U64>(16, 2 * m_spliceCount)))) return IFX_E_NO_MEMORY;
      std::copy(m_splices.begin(), m_splices.end(), grown.begin());
      m_splices = std::move(grown);
    }
    m_splices[m_spliceCount++] = SplicePair{a, b};
    return IFX_SUCCESS;
  }
};

IFXRESULT ResolutionUpdateBuilder::Build(IFXMeshGroup* group, ResolutionController* controller,
                                         MeshAdjacency* adjacency, UpdateRecordTable* records,
                                         const PairListTableArray* vertexMap, BuildEnd end) {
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
  result = Sweep(*this).Run(end);
  if (IFXSUCCESS(result) && end == BuildEnd::kLowest) {
    m_current = 0;
    // The sweep stepped the states down as LowerOne would; only its own
    // marks are cleared.
    for (U32 m = 0; m < m_meshCount; ++m) {
      m_states[m].removedEnd = 0;
      m_states[m].active = false;
    }
  } else {
    m_current = highest;
    ResetStates(true);
  }
  // The meshes were never moved; the controller ends as one that took every
  // step down and back up would: at the top, the step below it last.
  if (IFXSUCCESS(result) && highest > 0) controller->SetResolution(highest - 1);
  controller->SetResolution(highest);
  return result;
}
