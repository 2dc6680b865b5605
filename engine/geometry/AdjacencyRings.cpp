/*
 * Edits the rings that tie together the faces around an edge, where each face corner stores one
 * link to the next corner of its ring. Links run one way, so taking a face out or putting it back
 * first searches forward for the corners that point at the right places, then redirects them.
 * UnlinkFace leaves the face's own links untouched and LinkFace reads them to find where the face
 * belongs, so the two work as a pair with the same entry corner.
 */
#include "AdjacencyRings.h"

AdjacencyRings::AdjacencyRings(MeshAdjacency& adjacency)
    : m_adjacency(adjacency), m_cornerCount(adjacency.GetCornerCount()) {}

IFXRESULT AdjacencyRings::SetLink(const AdjacencyCorner& corner, const AdjacencyCorner& to) {
  AdjacencyFaceRecord* record = Record(corner);
  if (record == nullptr || corner.corner > 2 || to.corner > 2) return IFX_E_OUT_OF_RANGE;
  record->neighborMesh[corner.corner] = to.mesh;
  record->neighborFace[corner.corner] = to.face;
  U8& flags = record->cornerFlags[corner.corner];
  flags = static_cast<U8>((flags & ~kAdjacencyCornerMask) | to.corner);
  return IFX_SUCCESS;
}

IFXRESULT AdjacencyRings::Predecessor(const AdjacencyCorner& corner, AdjacencyCorner& previous) {
  AdjacencyFaceRecord* record = nullptr;
  return FindPredecessor(corner, previous, record);
}

IFXRESULT AdjacencyRings::FindPredecessor(const AdjacencyCorner& corner, AdjacencyCorner& previous,
                                          AdjacencyFaceRecord*& record) {
  // In a ring A -> B -> C -> A the search for A starts at A and returns C; a corner that links to
  // itself is its own predecessor.
  AdjacencyCorner at = corner;
  for (U64 steps = 0; steps <= m_cornerCount; ++steps) {
    AdjacencyFaceRecord* reached = Record(at);
    if (reached == nullptr || at.corner > 2) return IFX_E_OUT_OF_RANGE;
    const AdjacencyCorner next = LinkOf(*reached, at.corner);
    if (next == corner) {
      previous = at;
      record = reached;
      return IFX_SUCCESS;
    }
    at = next;
  }
  return IFX_E_GENERAL;
}

IFXRESULT AdjacencyRings::Splice(const AdjacencyCorner& a, const AdjacencyCorner& b) {
  AdjacencyCorner toA;
  AdjacencyCorner toB;
  // Both links are read before either is written, because the first SetLink overwrites the link b
  // needs. In one ring A -> B -> C -> D -> A, splicing A and C gives two rings, A -> D -> A and C
  // -> B -> C.
  IFXRESULT result = Link(a, toA);
  if (IFXSUCCESS(result)) result = Link(b, toB);
  if (IFXSUCCESS(result)) result = SetLink(a, toB);
  if (IFXSUCCESS(result)) result = SetLink(b, toA);
  return result;
}

IFXRESULT AdjacencyRings::ReadFaceRings(U32 mesh, U32 face, U32 entryCorner, FaceRings& rings) {
  const AdjacencyFaceRecord* record = Record(mesh, face);
  if (record == nullptr || entryCorner > 2) return IFX_E_OUT_OF_RANGE;
  rings.twin = (record->faceFlags & kAdjacencyTwin) != 0;
  rings.first = {mesh, face, kNextCorner[entryCorner]};
  rings.second = {mesh, face, kPreviousCorner[entryCorner]};
  rings.next1 = LinkOf(*record, rings.first.corner);
  rings.next2 = LinkOf(*record, rings.second.corner);
  // SameFace ignores the corner, so comparing with `first` serves for `second` as well.
  rings.alone1 = rings.next1.SameFace(rings.first);
  rings.alone2 = rings.next2.SameFace(rings.first);
  return IFX_SUCCESS;
}

// Points a corner found on a ring at `to`, as SetLink does.
IFXRESULT AdjacencyRings::Point(AdjacencyFaceRecord* record, U32 corner, const AdjacencyCorner& to) {
  if (to.corner > 2) return IFX_E_OUT_OF_RANGE;
  record->neighborMesh[corner] = to.mesh;
  record->neighborFace[corner] = to.face;
  U8& flags = record->cornerFlags[corner];
  flags = static_cast<U8>((flags & ~kAdjacencyCornerMask) | to.corner);
  return IFX_SUCCESS;
}

IFXRESULT AdjacencyRings::UnlinkFace(U32 mesh, U32 face, U32 entryCorner) {
  FaceRings r;
  IFXRESULT result = ReadFaceRings(mesh, face, entryCorner, r);
  if (IFXFAILURE(result)) return result;
  AdjacencyCorner p1, p2;
  AdjacencyFaceRecord* at1 = nullptr;
  AdjacencyFaceRecord* at2 = nullptr;
  // Both searches finish before the first write, so a failed search leaves the rings as they were.
  if (r.twin || !r.alone1) result = FindPredecessor(r.first, p1, at1);
  if (IFXSUCCESS(result) && (r.twin || !r.alone2)) result = FindPredecessor(r.second, p2, at2);
  if (IFXFAILURE(result)) return result;
  // For a twin each ring closes over the face by itself, whatever the alone flags say.
  if (r.twin) {
    result = Point(at1, p1.corner, r.next1);
    if (IFXSUCCESS(result)) result = Point(at2, p2.corner, r.next2);
  } else if (r.alone2) {
    // When both corners are alone there is no outside link to redirect, and nothing is written.
    if (!r.alone1) result = Point(at1, p1.corner, r.next1);
  } else if (r.alone1) {
    result = Point(at2, p2.corner, r.next2);
  } else {
    // The two rings become one without this face.
    result = Point(at1, p1.corner, r.next2);
    // With P1 -> first -> N1 and P2 -> second -> N2, the face's removal leaves P1 -> N2 and P2 ->
    // N1.
    if (IFXSUCCESS(result)) result = Point(at2, p2.corner, r.next1);
  }
  return result;
}

IFXRESULT AdjacencyRings::LinkFace(U32 mesh, U32 face, U32 entryCorner) {
  FaceRings r;
  IFXRESULT result = ReadFaceRings(mesh, face, entryCorner, r);
  if (IFXFAILURE(result)) return result;
  AdjacencyCorner p1, p2;
  AdjacencyFaceRecord* at1 = nullptr;
  AdjacencyFaceRecord* at2 = nullptr;
  // With the face out of its rings, this finds the outside corner that now points at next1; were
  // the face still linked, it would find `first` itself.
  if (r.twin || !r.alone1) result = FindPredecessor(r.next1, p1, at1);
  if (IFXSUCCESS(result) && (r.twin || !r.alone2)) result = FindPredecessor(r.next2, p2, at2);
  if (IFXFAILURE(result)) return result;
  if (r.twin) {
    result = Point(at1, p1.corner, r.first);
    if (IFXSUCCESS(result)) result = Point(at2, p2.corner, r.second);
  } else if (r.alone1) {
    if (!r.alone2) result = Point(at2, p2.corner, r.second);
  } else if (r.alone2) {
    result = Point(at1, p1.corner, r.first);
  } else {
    // After a merge the corner pointing at next1 is the one that used to precede `second`, so the
    // targets are crossed here to undo the crossing in UnlinkFace.
    result = Point(at1, p1.corner, r.second);
    if (IFXSUCCESS(result)) result = Point(at2, p2.corner, r.first);
  }
  return result;
}

IFXRESULT AdjacencyRings::MarkRing(const AdjacencyCorner& start, U8 mark, bool set, bool skipStart) {
  // A visitor that returns false makes Walk report success, so its own failure is carried out
  // separately. Marks set before a failure stay set.
  IFXRESULT inner = IFX_SUCCESS;
  const IFXRESULT result = Walk(start, [&](const AdjacencyCorner& at) {
    if (skipStart && at.SameFace(start)) return true;
    AdjacencyFaceRecord* record = Record(at);
    if (record == nullptr) {
      inner = IFX_E_OUT_OF_RANGE;
      return false;
    }
    record->faceFlags = static_cast<U8>(set ? (record->faceFlags | mark) : (record->faceFlags & ~mark));
    return true;
  });
  return IFXFAILURE(result) ? result : inner;
}
