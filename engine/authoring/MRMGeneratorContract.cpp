// The contraction step of MRMGenerator: the graph's set upkeep, the validity
// test and the contraction itself.

#include "MRMGenerator.h"

namespace {

U32 SharedCorner(const MRMPair& a, const MRMPair& b) {
  return (a.first == b.first || a.first == b.second) ? a.first : a.second;
}

}  // namespace

void MRMGenerator::CornersFromEdges(U32 face, U32 corners[3]) const {
  const MRMFace& record = m_faces[face];
  const MRMPair& e0 = m_registry[record.edges[0]];
  const MRMPair& e1 = m_registry[record.edges[1]];
  const MRMPair& e2 = m_registry[record.edges[2]];
  corners[0] = SharedCorner(e2, e0);
  corners[1] = SharedCorner(e0, e1);
  corners[2] = SharedCorner(e1, e2);
}

void MRMGenerator::Corners(U32 face, U32 corners[3]) const {
  for (U32 k = 0; k < 3; ++k) corners[k] = m_faces[face].corners[k];
}

// Stamps tell which temporary list a face was last gathered into; when they
// run out every face is cleared and they start again.
U32 MRMGenerator::NextStamp() {
  if (++m_stamp == 0) {
    for (U32 face = 0; face < m_faceCount; ++face) m_faces[face].mark = 0;
    m_stamp = 1;
  }
  return m_stamp;
}

U32 MRMGenerator::CollectFacesMarked(U32 vertex, MRMFaceList& faces) {
  const U32 stamp = NextStamp();
  faces.Clear();
  // Every face is met about twice, so whether it is new is hard to predict;
  // asking for all face records first lets their loads overlap instead of
  // each waiting behind a mispredicted test of the one before.
  for (U32 pair : m_vertices[vertex].pairs) {
    for (U32 face : m_registry[pair].faces) __builtin_prefetch(&m_faces[face]);
  }
  for (U32 pair : m_vertices[vertex].pairs) {
    for (U32 face : m_registry[pair].faces) {
      MRMFace& record = m_faces[face];
      if (record.mark == stamp) continue;
      record.mark = stamp;
      record.markSlot = faces.Count();
      if (!faces.Append(face)) {
        m_failed = true;
        return stamp;
      }
    }
  }
  return stamp;
}

bool MRMGenerator::CollectFaces(U32 vertex, MRMFaceList& faces) {
  CollectFacesMarked(vertex, faces);
  return !m_failed;
}

// list - faces, for a list gathered under `stamp`: each face of `faces` that
// the list holds is removed in turn, the list's last face taking its slot.
void MRMGenerator::RemoveMarked(MRMFaceList& list, U32 stamp, const MRMPairFaceSet& faces) {
  for (U32 face : faces) {
    MRMFace& record = m_faces[face];
    if (record.mark != stamp) continue;
    const U32 slot = record.markSlot;
    record.mark = 0;
    list.RemoveAt(slot);
    if (slot < list.Count()) m_faces[list[slot]].markSlot = slot;
  }
}

bool MRMGenerator::Link(U32 pair, U32 vertex) {
  MRMPair& record = m_registry[pair];
  MRMPairSet& set = m_vertices[vertex].pairs;
  (record.first == vertex ? record.slotInFirst : record.slotInSecond) = set.Count();
  return set.Append(pair);
}

void MRMGenerator::UnlinkFromVertex(U32 pair, U32 vertex) {
  MRMPair& record = m_registry[pair];
  U32& slotField = record.first == vertex ? record.slotInFirst : record.slotInSecond;
  const U32 slot = slotField;
  slotField = MRMPair::kNone;
  MRMPairSet& set = m_vertices[vertex].pairs;
  set.RemoveAt(slot);
  if (slot < set.Count()) {
    MRMPair& moved = m_registry[set[slot]];
    (moved.first == vertex ? moved.slotInFirst : moved.slotInSecond) = slot;
  }
}

// Takes the face out of the face set of its edge `edge`.
void MRMGenerator::UnlinkFace(U32 face, U32 edge) {
  MRMFace& record = m_faces[face];
  const U32 pair = record.edges[edge];
  const U32 slot = record.slots[edge];
  record.slots[edge] = MRMFace::kNone;
  MRMPairFaceSet& set = m_registry[pair].faces;
  set.RemoveAt(slot);
  if (slot < set.Count()) {
    MRMFace& moved = m_faces[set[slot]];
    moved.slots[moved.EdgeOf(pair)] = slot;
  }
}

bool MRMGenerator::HasFaces(U32 vertex) const {
  for (U32 pair : m_vertices[vertex].pairs) {
    if (!m_registry[pair].faces.Empty()) return true;
  }
  return false;
}

// The moved faces of a pair: the removed vertex's faces less the pair's own.
bool MRMGenerator::GatherMoved(U32 pair) {
  const MRMPair& record = m_registry[pair];
  const U32 stamp = CollectFacesMarked(record.Removed(), m_moved);
  if (m_failed) return false;
  RemoveMarked(m_moved, stamp, record.faces);
  return true;
}

void MRMGenerator::Raise(MRMPair& pair) {
  if (pair.cost < kInvalidCost) pair.cost = kInvalidCost;
}

// Whether moving the face's corner `removed` to `survivor` leaves it too small
// or turns it over.
bool MRMGenerator::FoldsOrDegenerates(U32 face, U32 survivor, U32 removed) const {
  U32 c[3];
  Corners(face, c);
  Vector3 was[3], p[3];
  for (U32 k = 0; k < 3; ++k) was[k] = m_vertices[c[k]].position;
  const Vector3 before =
      MRMNormalise(MRMCross(MRMNormalise(MRMSubtract(was[2], was[1])), MRMNormalise(MRMSubtract(was[0], was[1]))));
  for (U32 k = 0; k < 3; ++k) p[k] = c[k] == removed ? m_vertices[survivor].position : was[k];
  const F32 area = MRMHalfCrossLength(MRMSubtract(p[0], p[1]), MRMSubtract(p[0], p[2]));
  if (static_cast<F64>(area) < m_degenerateArea && Degenerates(area, was)) return true;
  const Vector3 after =
      MRMNormalise(MRMCross(MRMNormalise(MRMSubtract(p[2], p[1])), MRMNormalise(MRMSubtract(p[0], p[1]))));
  if (m_mesh.flags & (MRMMesh::kPlanarFoldTest | MRMMesh::kPointQuadric)) return !(after.z > 0.0f);
  return !(MRMDot(before, after) >= 0.001f);
}

// Whether a moved face whose new area is below the degenerate area is too
// small. A face above the small-face area keeps that plain limit; in a mesh
// with small faces a smaller one may shrink to the share of its own area that
// the plain limit is of the small-face area (so no contraction of a fine mesh
// is refused for the mesh's absolute size), but never to an area the set-up
// would leave out. A mesh without small faces keeps the plain limit
// throughout, and with it the contractions it always had.
bool MRMGenerator::Degenerates(F32 area, const Vector3 before[3]) const {
  constexpr F64 kShare = kDegenerateArea / kSkipArea;
  const F64 after = area;
  if (!m_hasSmallFaces || !(after > m_skipArea)) return true;
  const F64 was = MRMHalfCrossLength(MRMSubtract(before[2], before[0]), MRMSubtract(before[2], before[1]));
  return was > m_smallFaceArea || after < kShare * was;
}

// A pair found invalid remembers where it stood; as long as neither endpoint
// has changed since, popping it again gives the same answer without a look at
// its faces.
bool MRMGenerator::IsInvalid(U32 pair, bool& movedReady) {
  MRMPair& record = m_registry[pair];
  movedReady = false;
  if (record.invalid == record.direction + 1 && record.invalidFirstVersion == m_vertices[record.first].version &&
      record.invalidSecondVersion == m_vertices[record.second].version) {
    Raise(record);
    return true;
  }
  if (!GatherMoved(pair)) return true;
  movedReady = true;
  const U32 survivor = record.Survivor();
  const U32 removed = record.Removed();
  for (U32 face : m_moved) {
    for (U32 corner : m_faces[face].corners) __builtin_prefetch(&m_vertices[corner]);
  }
  for (U32 face : m_moved) {
    if (FoldsOrDegenerates(face, survivor, removed)) {
      Raise(record);
      record.invalid = static_cast<U8>(record.direction + 1);
      record.invalidFirstVersion = m_vertices[record.first].version;
      record.invalidSecondVersion = m_vertices[record.second].version;
      return true;
    }
  }
  return false;
}

// Every vertex whose faces or face corners the contraction changes.
void MRMGenerator::BumpVersions(U32 pair) {
  const MRMPair& record = m_registry[pair];
  ++m_vertices[record.first].version;
  ++m_vertices[record.second].version;
  auto bumpCorners = [this](U32 face) {
    U32 c[3];
    Corners(face, c);
    for (U32 vertex : c) ++m_vertices[vertex].version;
  };
  for (U32 face : record.faces) bumpCorners(face);
  for (U32 face : m_moved) bumpCorners(face);
}

bool MRMGenerator::Contract(U32 pair) {
  MRMPair& record = m_registry[pair];
  const U32 survivor = record.Survivor();
  const U32 removed = record.Removed();
  BumpVersions(pair);
  if (m_recorder != nullptr && !m_recorder->Record(survivor, removed, record.faces, m_moved)) return false;
  for (U32 face : m_moved) {
    for (U32& corner : m_faces[face].corners) {
      if (corner == removed) corner = survivor;
    }
  }

  UnlinkFromVertex(pair, record.first);
  UnlinkFromVertex(pair, record.second);
  for (U32 face : record.faces) {
    MRMFace& collapsed = m_faces[face];
    const U32 edge = collapsed.EdgeOf(pair);
    collapsed.edges[edge] = MRMFace::kNone;
    collapsed.slots[edge] = MRMFace::kNone;
  }
  for (U32 face : record.faces) {
    for (U32 edge = 0; edge < 3; ++edge) {
      if (m_faces[face].edges[edge] != MRMFace::kNone && m_faces[face].slots[edge] != MRMFace::kNone) {
        UnlinkFace(face, edge);
      }
    }
  }
  if (!MergeFrom(survivor, removed)) return false;
  if (m_recorder != nullptr && !m_recorder->FinishRecord(survivor, m_moved)) return false;
  Absorb(survivor, removed);
  return !m_failed;
}

// The removed vertex's pairs move to the survivor; pairs that now join the
// survivor to the same neighbour become one, the first of them in the
// survivor's set order taking the faces of the others.
bool MRMGenerator::MergeFrom(U32 survivor, U32 removed) {
  MRMVertex& gone = m_vertices[removed];
  for (U32 pair : gone.pairs) {
    MRMPair& record = m_registry[pair];
    (record.first == removed ? record.first : record.second) = survivor;
    record.invalid = 0;
    if (!Link(pair, survivor)) return false;
  }
  gone.pairs.Release();

  if (++m_mergeStamp == 0) {
    for (U32 vertex = 0; vertex < m_vertexCount; ++vertex) m_costs[vertex].mergeStamp = 0;
    m_mergeStamp = 1;
  }
  MRMPairSet& pairs = m_vertices[survivor].pairs;
  for (U32 pair : pairs) __builtin_prefetch(&m_costs[m_registry[pair].Other(survivor)]);
  U32 kept = 0;
  for (U32 slot = 0; slot < pairs.Count(); ++slot) {
    const U32 pair = pairs[slot];
    MRMPair& record = m_registry[pair];
    const U32 other = record.Other(survivor);
    MRMVertexCost& neighbour = m_costs[other];
    if (neighbour.mergeStamp != m_mergeStamp) {
      neighbour.mergeStamp = m_mergeStamp;
      neighbour.mergeHead = pair;
      pairs.Set(kept, pair);
      (record.first == survivor ? record.slotInFirst : record.slotInSecond) = kept++;
      continue;
    }
    const U32 head = neighbour.mergeHead;
    MRMPairFaceSet& headFaces = m_registry[head].faces;
    for (U32 face : record.faces) {
      MRMFace& moved = m_faces[face];
      const U32 edge = moved.EdgeOf(pair);
      moved.edges[edge] = head;
      moved.slots[edge] = headFaces.Count();
      if (!headFaces.Append(face)) return false;
    }
    record.faces.Release();
    m_queue.Erase(pair);
    UnlinkFromVertex(pair, other);
    (record.first == survivor ? record.slotInFirst : record.slotInSecond) = MRMPair::kNone;
  }
  pairs.Truncate(kept);
  return true;
}

void MRMGenerator::Absorb(U32 survivor, U32 removed) {
  m_costs[survivor].quadric.Add(m_costs[removed].quadric);
  for (U32 pair : m_vertices[survivor].pairs) {
    PrepareQuadric(pair);
    ComputeCost(pair);
    m_queue.Prefetch(pair);
  }
}

// A pair without faces whose endpoint has no faces either costs nothing: the
// loose endpoint goes, unless it is protected.
void MRMGenerator::ApplyLooseVertexRule(MRMPair& pair, bool survivorHasFaces, U32 survivor) {
  if (!pair.faces.Empty()) return;
  auto loose = [&](U32 vertex) {
    if (m_costs[vertex].Is(MRMVertex::kProtected)) return false;
    return !(vertex == survivor ? survivorHasFaces : HasFaces(vertex));
  };
  if (loose(pair.first)) {
    pair.direction = 1;
    pair.cost = 0.0f;
  } else if (loose(pair.second)) {
    pair.direction = 0;
    pair.cost = 0.0f;
  }
}
