/*
 * Computes adjacency links and resolution update lists by direct, slow means, to serve as expected
 * values. ReferenceLinks gathers one entry per face corner, sorts the entries by edge and closes
 * each group into a ring. ReferenceSweep expects those rings, then steps down to resolution 0 and
 * back up, changing the links in place. Each step down works out which rings must be joined and
 * stores that in a list, and the matching step up replays the list before putting the removed
 * faces back. Edges are identified by author vertices throughout, so faces of different meshes can
 * share a ring.
 */
#include "ReferenceAdjacency.h"

#include <algorithm>
#include <map>
#include <utility>

#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "MeshAccess.h"
#include "ResolutionController.h"
#include "UpdateRecordTable.h"

// No mesh or face boundaries are stored, so two results are comparable only for adjacencies with
// the same mesh and face counts.
std::vector<U8> RecordBytes(MeshAdjacency& adjacency) {
  std::vector<U8> bytes;
  for (U32 m = 0; m < adjacency.GetMeshCount(); ++m) {
    for (U32 f = 0; f < adjacency.GetFaceCount(m); ++f) {
      const U8* record = reinterpret_cast<const U8*>(adjacency.GetFaceRecord(m, f));
      bytes.insert(bytes.end(), record, record + sizeof(AdjacencyFaceRecord));
    }
  }
  return bytes;
}

namespace {

// Turns the three render vertices of a face into author vertices. On false, `a` may be only partly
// filled. The mesh pointer must not be null.
bool FaceAuthors(IFXMeshGroup& group, const AuthorTable& authors, U32 mesh, U32 face, U32 (&a)[3]) {
  U32 vertices[3];
  if (!ReadFace(*group.GetMesh(mesh), face, vertices)) return false;
  for (int i = 0; i < 3; ++i) {
    if (mesh >= authors.size() || vertices[i] >= authors[mesh].size()) return false;
    a[i] = authors[mesh][vertices[i]];
  }
  return true;
}

}  // namespace

bool ReferenceLinks(MeshAdjacency& adjacency, IFXMeshGroup& group, const AuthorTable& authors) {
  struct Entry {
    std::pair<U32, U32> edge;
    U32 mesh, face, corner;
    bool orientation;
  };
  std::vector<Entry> entries;
  for (U32 m = 0; m < std::min(group.GetNumMeshes(), adjacency.GetMeshCount()); ++m) {
    IFXMesh* mesh = group.GetMesh(m);
    for (U32 f = 0; mesh != nullptr && f < ReadableFaceCount(*mesh); ++f) {
      U32 a[3];
      if (!FaceAuthors(group, authors, m, f, a)) return false;
      // This order visits edges 0-1, 1-2 and 2-0. It matters when a face has a repeated author:
      // with authors (5, 5, 7), corners 0 and 1 both lie on edge 5-7, and corner 0 must come first
      // in that ring.
      for (U32 corner : {2u, 0u, 1u}) {
        const U32 from = a[kNextCorner[corner]];
        const U32 to = a[kPreviousCorner[corner]];
        // The key puts the smaller author first, so both directions of an edge meet under one key,
        // and the direction survives in the orientation flag.
        entries.push_back({std::minmax(from, to), m, f, corner, to < from});
      }
    }
  }
  // Stability keeps entries of one edge in mesh, face and corner order. An ordinary sort could
  // reorder them and change the ring.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) { return x.edge < y.edge; });
  for (size_t start = 0, end = 0; start < entries.size(); start = end) {
    while (end < entries.size() && entries[end].edge == entries[start].edge) ++end;
    for (size_t i = start; i < end; ++i) {
      const Entry& entry = entries[i];
      // The last entry of a group wraps to its first, so an edge with a single face links to
      // itself.
      const Entry& next = entries[i + 1 < end ? i + 1 : start];
      AdjacencyFaceRecord& record = *adjacency.GetFaceRecord(entry.mesh, entry.face);
      record.neighborMesh[entry.corner] = next.mesh;
      record.neighborFace[entry.corner] = next.face;
      record.cornerFlags[entry.corner] =
          static_cast<U8>((entry.orientation ? kAdjacencyOrientation : 0) | next.corner);
    }
  }
  return true;
}

namespace {

using Corner = AdjacencyCorner;

// The sweep of the update builder, step by step as it is described.
class Sweep {
 public:
  Sweep(IFXMeshGroup& group, ResolutionController& controller, MeshAdjacency& adjacency, UpdateRecordTable& records,
        const AuthorTable& authors)
      : m_group(group), m_controller(controller), m_adjacency(adjacency), m_records(records), m_authors(authors) {}

  // `i` is the resolution a step arrives at: the way down visits m_highest - 1 to 0, the way up 1
  // to m_highest. With m_highest at 0 neither loop runs and recordsAtLowest stays empty. The first
  // failed step stops the sweep.
  ReferenceSweepResult Run() {
    ReferenceSweepResult out;
    const U32 meshes = m_adjacency.GetMeshCount();
    m_highest = m_records.GetHighestResolution();
    m_lists.assign(m_highest + 1, {});
    m_states.assign(meshes, State{});
    for (U32 m = 0; m < meshes; ++m) {
      // At the highest resolution every change counts as applied, so both positions start at the
      // end and move back as changes are undone.
      m_states[m].changePosition = m_records.GetMeshUpdates(m)->GetChangeCount();
      m_states[m].faceUpdatePosition = m_records.GetMeshUpdates(m)->GetFaceUpdateCount();
      m_states[m].faceCount = m_group.GetMesh(m)->GetMaxNumFaces();
      for (U32 f = 0; f < ReadableFaceCount(*m_group.GetMesh(m)); ++f) {
        m_adjacency.GetFaceRecord(m, f)->faceFlags = kAdjacencyNoEntry;
      }
    }
    bool ok = FillEdges();
    for (U32 i = m_highest; i-- > 0 && ok;) {
      ok = DownStep(i);
      if (i == 0) out.recordsAtLowest = RecordBytes(m_adjacency);
    }
    for (U32 i = 1; i <= m_highest && ok; ++i) ok = UpStep(i);
    out.ok = ok;
    out.lists = m_lists;
    return out;
  }

 private:
  // The positions count the changes and face updates still applied. During a step down, the faces
  // from faceCount up to removedEnd are the ones being removed; a removedEnd of 0 means the mesh
  // removes none.
  struct State {
    U32 changePosition = 0, faceUpdatePosition = 0, removedEnd = 0, faceCount = 0;
    bool active = false;
  };

  // Ring operations.
  AdjacencyFaceRecord* Record(const Corner& c) { return m_adjacency.GetFaceRecord(c.mesh, c.face); }
  // The new corner is built in full before it is assigned, so Ring can pass one object as both
  // arguments.
  bool Link(const Corner& c, Corner& next) {
    const AdjacencyFaceRecord* r = Record(c);
    if (r == nullptr || c.corner > 2) return false;
    next = {r->neighborMesh[c.corner], r->neighborFace[c.corner], static_cast<U32>(r->cornerFlags[c.corner] & kAdjacencyCornerMask)};
    return true;
  }
  // Replaces the target but keeps the orientation bit, which describes the edge direction of the
  // face at `c` and not of the one it points to.
  bool SetLink(const Corner& c, const Corner& to) {
    AdjacencyFaceRecord* r = Record(c);
    if (r == nullptr || c.corner > 2) return false;
    r->neighborMesh[c.corner] = to.mesh;
    r->neighborFace[c.corner] = to.face;
    r->cornerFlags[c.corner] = static_cast<U8>((r->cornerFlags[c.corner] & ~kAdjacencyCornerMask) | to.corner);
    return true;
  }
  // The corners of the ring of `start`, from `start` on; false when broken.
  bool Ring(const Corner& start, std::vector<Corner>& ring) {
    ring.clear();
    Corner at = start;
    do {
      // A ring cannot hold more corners than the adjacency does. Passing that count means the
      // links circle without coming back to `start`.
      if (ring.size() > m_adjacency.GetCornerCount() || Record(at) == nullptr) return false;
      ring.push_back(at);
      if (!Link(at, at)) return false;
    } while (!(at == start));
    return true;
  }
  // Links run one way, so finding what points at `c` takes a full turn of the ring. A corner that
  // links to itself is its own predecessor.
  bool Predecessor(const Corner& c, Corner& previous) {
    std::vector<Corner> ring;
    if (!Ring(c, ring)) return false;
    for (const Corner& at : ring) {
      Corner next;
      Link(at, next);
      if (next == c) {
        previous = at;
        return true;
      }
    }
    return false;
  }
  bool MarkRing(const Corner& start, U8 mark, bool set, bool skipStart) {
    std::vector<Corner> ring;
    if (!Ring(start, ring)) return false;
    for (const Corner& at : ring) {
      // Skips each corner of the starting face, not just `start`, since a face may appear twice in
      // one ring.
      if (skipStart && at.SameFace(start)) continue;
      AdjacencyFaceRecord* r = Record(at);
      r->faceFlags = static_cast<U8>(set ? (r->faceFlags | mark) : (r->faceFlags & ~mark));
    }
    return true;
  }
  // Takes the face out of the rings of its two edges other than the entry edge. Normally those
  // edges become one, so the rings are joined crosswise: with first -> X -> first and second -> Y
  // -> second, the result is X -> Y -> X. A twin is cut out of each ring separately, and an edge
  // whose successor is the same face leaves just the other ring to close. The face's own links
  // stay as they were, because LinkFace needs them.
  bool UnlinkFace(U32 mesh, U32 face, U32 entry) {
    const bool twin = (m_adjacency.GetFaceRecord(mesh, face)->faceFlags & kAdjacencyTwin) != 0;
    const Corner first{mesh, face, kNextCorner[entry]};
    const Corner second{mesh, face, kPreviousCorner[entry]};
    Corner s1, s2, p1, p2;
    Link(first, s1);
    Link(second, s2);
    const bool alone1 = s1.SameFace(first), alone2 = s2.SameFace(first);
    if ((twin || !alone1) && !Predecessor(first, p1)) return false;
    if ((twin || !alone2) && !Predecessor(second, p2)) return false;
    if (twin) return SetLink(p1, s1) && SetLink(p2, s2);
    if (alone2) return alone1 || SetLink(p1, s1);
    if (alone1) return SetLink(p2, s2);
    return SetLink(p1, s2) && SetLink(p2, s1);
  }
  // Reverses UnlinkFace using the links the face kept. In the joined ring X -> Y -> X, the
  // predecessor of X is Y, which is set to `second`, and the predecessor of Y is X, which is set
  // to `first`; both old rings are back. This holds only if faces return in the opposite order to
  // their removal.
  bool LinkFace(U32 mesh, U32 face, U32 entry) {
    const bool twin = (m_adjacency.GetFaceRecord(mesh, face)->faceFlags & kAdjacencyTwin) != 0;
    const Corner first{mesh, face, kNextCorner[entry]};
    const Corner second{mesh, face, kPreviousCorner[entry]};
    Corner s1, s2, p1, p2;
    Link(first, s1);
    Link(second, s2);
    const bool alone1 = s1.SameFace(first), alone2 = s2.SameFace(first);
    if ((twin || !alone1) && !Predecessor(s1, p1)) return false;
    if ((twin || !alone2) && !Predecessor(s2, p2)) return false;
    if (twin) return SetLink(p1, first) && SetLink(p2, second);
    if (alone1) return alone2 || SetLink(p2, second);
    if (alone2) return SetLink(p1, first);
    return SetLink(p1, second) && SetLink(p2, first);
  }

  // Model state.
  const MeshUpdates& Updates(U32 m) { return *m_records.GetMeshUpdates(m); }
  // Needs changePosition above 0, which DueDown establishes, and must be called before DownStep
  // lowers that position.
  const ResolutionChange& LastApplied(U32 m) { return Updates(m).GetChanges()[m_states[m].changePosition - 1]; }
  // A change with threshold 3 is undone by the step to 3 and applied again by the step to 4, where
  // DueUp finds 3 < 4. Each step handles at most one change per mesh.
  bool DueDown(U32 m, U32 i) {
    const U32 p = m_states[m].changePosition;
    return p > 0 && m_records.GetThresholds(m)[p - 1] >= i;
  }
  bool DueUp(U32 m, U32 i) {
    const U32 p = m_states[m].changePosition;
    return p < Updates(m).GetChangeCount() && m_records.GetThresholds(m)[p] < i;
  }
  bool Present(const Corner& c) { return c.mesh < m_states.size() && c.face < m_states[c.mesh].faceCount; }
  // Uses the lowered faceCount, so the answer is meaningful only after the first loop of DownStep
  // has covered all meshes.
  bool Removed(const Corner& c) {
    return c.mesh < m_states.size() && c.face >= m_states[c.mesh].faceCount && c.face < m_states[c.mesh].removedEnd;
  }
  bool Authors(U32 m, U32 f, U32 (&a)[3]) { return FaceAuthors(m_group, m_authors, m, f, a); }

  // Edges.
  static std::pair<U32, U32> Key(U32 a, U32 b) { return std::minmax(a, b); }
  const Corner* FindEdge(U32 a, U32 b) {
    auto found = m_edges.find(Key(a, b));
    return found == m_edges.end() ? nullptr : &found->second;
  }

  // One corner per edge is enough, because its ring leads to the others. emplace keeps the first
  // corner found, so the lowest mesh and face represent the edge.
  bool FillEdges() {
    for (U32 m = 0; m < m_states.size(); ++m) {
      for (U32 f = 0; f < ReadableFaceCount(*m_group.GetMesh(m)); ++f) {
        U32 a[3];
        if (!Authors(m, f, a)) return false;
        m_edges.emplace(Key(a[0], a[1]), Corner{m, f, 2});
        m_edges.emplace(Key(a[1], a[2]), Corner{m, f, 0});
        m_edges.emplace(Key(a[2], a[0]), Corner{m, f, 1});
      }
    }
    return true;
  }

  // The moved corners of the change mesh m undoes: (update, down author, the
  // face's authors).
  struct Moved {
    FaceUpdate update;
    U32 down;
    U32 a[3];
  };
  bool MovedCorners(U32 m, std::vector<Moved>& moved) {
    moved.clear();
    const U32 count = LastApplied(m).updateCount;
    const U32 end = m_states[m].faceUpdatePosition;
    // The updates of the last applied change are the final `count` entries before the current
    // position.
    for (U32 j = end - count; j < end; ++j) {
      Moved entry{Updates(m).GetFaceUpdates()[j], 0, {}};
      const U32 down = m_authors[m][entry.update.downVertex];
      // Both render vertices stand for the same author vertex, so no edge changes its key.
      if (down == m_authors[m][entry.update.upVertex]) continue;
      entry.down = down;
      if (!Authors(m, entry.update.face, entry.a)) return false;
      moved.push_back(entry);
    }
    return true;
  }

  bool DownStep(U32 i) {
    const U32 meshes = static_cast<U32>(m_states.size());
    // All face counts drop before any ring is examined, since a ring may lead into another mesh
    // and Present and Removed must already answer for it.
    for (U32 m = 0; m < meshes; ++m) {
      State& s = m_states[m];
      s.active = DueDown(m, i);
      s.removedEnd = s.active ? s.faceCount : 0;
      if (s.active) s.faceCount -= LastApplied(m).faceCount;
    }
    std::vector<Moved> moved;
    for (U32 m = 0; m < meshes; ++m) {
      // A failed read only skips the mesh here; UpdateEdges repeats the read and then fails the
      // step.
      if (!m_states[m].active || !MovedCorners(m, moved)) continue;
      for (const Moved& c : moved) {
        const U32 here = c.a[c.update.corner];
        // When a corner moves from `here` to `down`, its two edges x-here become x-down, so each
        // neighbour x is tested for rings that must be joined.
        for (U32 x : {c.a[kNextCorner[c.update.corner]], c.a[kPreviousCorner[c.update.corner]]}) {
          bool separate = false;
          if (!RingsAreSeparate(x, here, c.down, separate)) return false;
          if (separate) RecordSplice(i, x, here, c.down);
        }
      }
    }
    for (U32 m = meshes; m-- > 0;) {
      if (m_states[m].active && !ChooseEntryCorners(m)) return false;
    }
    // Must come before the unlinking below, because Relocate reaches surviving faces by walking
    // rings that still pass through removed ones.
    for (U32 m = 0; m < meshes; ++m) {
      if (m_states[m].active && !UpdateEdges(m)) return false;
    }
    for (U32 m = 0; m < meshes; ++m) {
      State& s = m_states[m];
      if (!s.active) continue;
      const ResolutionChange& change = Updates(m).GetChanges()[--s.changePosition];
      s.faceUpdatePosition -= change.updateCount;
      // Faces leave from the highest index down, meshes in rising order. UpStep goes through both
      // the other way round, as LinkFace requires.
      for (U32 face = s.removedEnd; change.faceCount != 0 && face-- > s.faceCount;) {
        const U32 entry = m_adjacency.GetFaceRecord(m, face)->faceFlags & kAdjacencyEntryMask;
        if (entry < 3 && !UnlinkFace(m, face, entry)) return false;
      }
    }
    if (!SpliceList(i)) return false;
    // Comes last because the code above reads the faces as they stood before this step.
    m_controller.SetResolution(i);
    return true;
  }

  bool UpStep(U32 i) {
    // Lists are indexed by the lower resolution of a step, so going from 0 to 1 uses list 0. The
    // splices were applied last on the way down and are therefore handled first here.
    if (!SpliceList(i - 1)) return false;
    for (U32 m = static_cast<U32>(m_states.size()); m-- > 0;) {
      if (!DueUp(m, i)) continue;
      State& s = m_states[m];
      const ResolutionChange& change = Updates(m).GetChanges()[s.changePosition++];
      s.faceUpdatePosition += change.updateCount;
      const U32 first = s.faceCount;
      s.faceCount += change.faceCount;
      for (U32 face = first; face < s.faceCount; ++face) {
        const U32 entry = m_adjacency.GetFaceRecord(m, face)->faceFlags & kAdjacencyEntryMask;
        if (entry < 3 && !LinkFace(m, face, entry)) return false;
      }
    }
    m_controller.SetResolution(i);
    return true;
  }

  // Exchanges the successors of two corners: a -> P and b -> Q become a -> Q and b -> P. This
  // joins two separate rings, and the same exchange done again parts them. Both links are read
  // before either is written.
  bool SpliceList(U32 step) {
    for (const ReferenceUpdate& u : m_lists[step]) {
      Corner toA, toB;
      if (!Link(u.a, toA) || !Link(u.b, toB) || !SetLink(u.a, toB) || !SetLink(u.b, toA)) return false;
    }
    return true;
  }

  // The return value is false only for a broken ring; the answer itself is in `separate`. A
  // missing edge leaves nothing to join. A face found in both rings also means no splice, which
  // includes the case where they are already one ring.
  bool RingsAreSeparate(U32 x, U32 here, U32 down, bool& separate) {
    separate = false;
    const Corner* toDown = FindEdge(x, down);
    const Corner* toHere = FindEdge(x, here);
    if (toDown == nullptr || toHere == nullptr) return true;
    std::vector<Corner> first, second;
    if (!Ring(*toHere, first) || !Ring(*toDown, second)) return false;
    for (const Corner& a : first) {
      for (const Corner& b : second) {
        if (a.SameFace(b)) return true;
      }
    }
    separate = true;
    return true;
  }

  void RecordSplice(U32 step, U32 x, U32 here, U32 down) {
    U32& last = m_recorded[x];
    // Keeps one splice per neighbour and step, since repeating the same exchange would undo it.
    // Storing step + 1 keeps step 0 distinct from the map's default of 0.
    if (last == step + 1) return;
    last = step + 1;
    std::vector<ReferenceUpdate>& list = m_lists[step];
    // New records go to the front, so the list runs from latest to earliest. Both lookups succeed
    // because RingsAreSeparate has already found these edges.
    list.insert(list.begin(), ReferenceUpdate{x, *FindEdge(x, here), *FindEdge(x, down)});
  }

  // Picks for each removed face the edge that collapses, whose corner UnlinkFace and LinkFace
  // later treat as the entry.
  bool ChooseEntryCorners(U32 m) {
    const State& s = m_states[m];
    for (U32 face = s.faceCount; face < s.removedEnd; ++face) {
      if (m_adjacency.GetFaceRecord(m, face)->faceFlags & kAdjacencyTwin) continue;
      for (U32 k = 0; k < 3; ++k) {
        if (!MarkTwins(Corner{m, face, k})) return false;
      }
      U32 status[3];
      for (U32 k = 0; k < 3; ++k) {
        if (!RingStatus(Corner{m, face, k}, status[k])) return false;
      }
      U32 entry = 3;
      // A status of 1 on any corner beats a 2, and the lowest corner wins a tie: {2, 0, 1} gives
      // 2, while {2, 0, 2} gives 0. With neither present, the face keeps its earlier entry bits.
      for (U32 wanted : {1u, 2u}) {
        for (U32 k = 0; k < 3 && entry == 3; ++k) {
          if (status[k] == wanted) entry = k;
        }
      }
      if (entry == 3) continue;
      std::vector<Corner> ring;
      if (!Ring(Corner{m, face, entry}, ring)) return false;
      // Every face on the chosen edge records its own corner there, so faces removed together
      // agree on the collapsing edge.
      for (const Corner& at : ring) {
        AdjacencyFaceRecord* r = Record(at);
        r->faceFlags = static_cast<U8>((r->faceFlags & ~kAdjacencyEntryMask) | at.corner);
      }
    }
    return true;
  }

  // Finds faces that meet this one along two edges: those on the first ring get a temporary mark,
  // and any marked face met on the next corner's ring is a twin. The temporary mark is removed at
  // the end so it cannot affect the next pair. Calling this for all three corners covers each pair
  // of edges.
  bool MarkTwins(const Corner& c) {
    if (!MarkRing(c, kAdjacencyTemporary, true, true)) return false;
    std::vector<Corner> ring;
    if (!Ring(Corner{c.mesh, c.face, kNextCorner[c.corner]}, ring)) return false;
    for (const Corner& at : ring) {
      AdjacencyFaceRecord* r = Record(at);
      if (r->faceFlags & kAdjacencyTemporary) r->faceFlags |= kAdjacencyTwin;
    }
    return MarkRing(c, kAdjacencyTemporary, false, true);
  }

  // The first neighbour that is not a twin decides: 1 if it is being removed too, 0 if it stays.
  // An edge with no such neighbour, such as a border edge linked to itself, gives 2.
  bool RingStatus(const Corner& c, U32& status) {
    std::vector<Corner> ring;
    if (!Ring(c, ring)) return false;
    for (size_t k = 1; k < ring.size(); ++k) {
      if (ring[k].SameFace(c)) break;
      if ((Record(ring[k])->faceFlags & kAdjacencyTwin) == 0) {
        status = Removed(ring[k]) ? 1 : 0;
        return true;
      }
    }
    status = 2;
    return true;
  }

  bool UpdateEdges(U32 m) {
    std::vector<Moved> moved;
    if (!MovedCorners(m, moved)) return false;
    for (const Moved& c : moved) {
      const U32 k = c.update.corner;
      const U32 here = c.a[k], next = c.a[kNextCorner[k]], previous = c.a[kPreviousCorner[k]];
      // The edge between corner k and the next corner lies opposite the previous one, hence the
      // crossed corners here and on the line below. Assignment replaces an entry already stored
      // for that edge.
      m_edges[Key(next, c.down)] = Corner{m, c.update.face, kPreviousCorner[k]};
      m_edges[Key(previous, c.down)] = Corner{m, c.update.face, kNextCorner[k]};
      if (!Relocate(here, next) || !Relocate(here, previous)) return false;
    }
    const State& s = m_states[m];
    for (U32 face = s.faceCount; face < s.removedEnd; ++face) {
      U32 a[3];
      if (!Authors(m, face, a) || !Relocate(a[0], a[1]) || !Relocate(a[1], a[2]) || !Relocate(a[2], a[0])) {
        return false;
      }
    }
    return true;
  }

  // Keeps the stored corner of an edge on a face that survives the step. If that face is going,
  // the first surviving one along the ring takes over; if none is left, the edge is dropped, and
  // FindEdge then returns null for it.
  bool Relocate(U32 a, U32 b) {
    auto found = m_edges.find(Key(a, b));
    if (found == m_edges.end() || Present(found->second)) return true;
    std::vector<Corner> ring;
    if (!Ring(found->second, ring)) return false;
    for (const Corner& at : ring) {
      if (!(at == found->second) && Present(at)) {
        found->second = at;
        return true;
      }
    }
    m_edges.erase(found);
    return true;
  }

  IFXMeshGroup& m_group;
  ResolutionController& m_controller;
  MeshAdjacency& m_adjacency;
  UpdateRecordTable& m_records;
  const AuthorTable& m_authors;
  U32 m_highest = 0;
  std::vector<State> m_states;
  // Maps an edge, smaller author vertex first, to one corner on its ring.
  std::map<std::pair<U32, U32>, Corner> m_edges;
  std::map<U32, U32> m_recorded;  // author vertex -> last step recorded + 1
  std::vector<std::vector<ReferenceUpdate>> m_lists;
};

}  // namespace

ReferenceSweepResult ReferenceSweep(IFXMeshGroup& group, ResolutionController& controller, MeshAdjacency& adjacency,
                                    UpdateRecordTable& records, const AuthorTable& authors) {
  // Each call needs a fresh Sweep, because Run does not clear m_edges or m_recorded.
  return Sweep(group, controller, adjacency, records, authors).Run();
}
