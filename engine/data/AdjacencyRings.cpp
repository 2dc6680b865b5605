/*
 * Edits the rings that chain face corners together, stored as one successor per corner in the face
 * records of MeshAdjacency. Link and SetLink read and write a single successor, and the other
 * operations are built on them. Rings have no backward links, so UnlinkFace and LinkFace search
 * for predecessors before they change anything. UnlinkFace leaves the removed face's own links
 * alone, and LinkFace relies on them to put the face back.
 */
#include "AdjacencyRings.h"

AdjacencyRings::AdjacencyRings(MeshAdjacency& adjacency)
    : m_adjacency(adjacency), m_cornerCount(adjacency.GetCornerCount()) {}

AdjacencyFaceRecord* AdjacencyRings::Record(U32 mesh, U32 face) { return m_adjacency.GetFaceRecord(mesh, face); }

IFXRESULT AdjacencyRings::Link(const AdjacencyCorner& corner, AdjacencyCorner& next) {
  const AdjacencyFaceRecord* record = Record(corner);
  if (record == nullptr || corner.corner > 2) return IFX_E_OUT_OF_RANGE;
  next = AdjacencyCorner{record->neighborMesh[corner.corner], record->neighborFace[corner.corner],
                         static_cast<U32>(record->cornerFlags[corner.corner] & kAdjacencyCornerMask)};
  return IFX_SUCCESS;
}

// Only the corner numbers and the source record are checked; the mesh and face of `to` are stored
// as given.
IFXRESULT AdjacencyRings::SetLink(const AdjacencyCorner& corner, const AdjacencyCorner& to) {
  AdjacencyFaceRecord* record = Record(corner);
  if (record == nullptr || corner.corner > 2 || to.corner > 2) return IFX_E_OUT_OF_RANGE;
  record->neighborMesh[corner.corner] = to.mesh;
  record->neighborFace[corner.corner] = to.face;
  U8& flags = record->cornerFlags[corner.corner];
  // The corner number shares its byte with other flag bits, which must survive the change.
  flags = static_cast<U8>((flags & ~kAdjacencyCornerMask) | to.corner);
  return IFX_SUCCESS;
}

// Walks the ring until a corner links back to `corner`, so the cost grows with the ring. The
// callback can only stop the walk, hence Link's error travels in `inner`. A walk that ends without
// a match gives IFX_E_GENERAL.
IFXRESULT AdjacencyRings::Predecessor(const AdjacencyCorner& corner, AdjacencyCorner& previous) {
  bool found = false;
  IFXRESULT inner = IFX_SUCCESS;
  const IFXRESULT result = Walk(corner, [&](const AdjacencyCorner& at) {
    AdjacencyCorner next;
    inner = Link(at, next);
    if (IFXFAILURE(inner)) return false;
    if (next == corner) {
      previous = at;
      found = true;
      return false;
    }
    return true;
  });
  if (IFXFAILURE(result)) return result;
  if (IFXFAILURE(inner)) return inner;
  return found ? IFX_SUCCESS : IFX_E_GENERAL;
}

// Swaps the successors of a and b, which joins two rings or splits one. From a-x-a and b-y-b comes
// a-y-b-x-a; a second call with the same corners undoes it. Both successors are read before either
// is overwritten.
IFXRESULT AdjacencyRings::Splice(const AdjacencyCorner& a, const AdjacencyCorner& b) {
  AdjacencyCorner toA;
  AdjacencyCorner toB;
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
  IFXRESULT result = Link(rings.first, rings.next1);
  if (IFXSUCCESS(result)) result = Link(rings.second, rings.next2);
  if (IFXFAILURE(result)) return result;
  rings.alone1 = rings.next1.SameFace(rings.first);
  // Comparing with rings.first is enough, as first and second lie in the same face.
  rings.alone2 = rings.next2.SameFace(rings.first);
  return IFX_SUCCESS;
}

// Takes the face out of the rings of its two corners other than entryCorner. A corner whose
// successor lies in its own face has no other face to relink, so without the twin flag its search
// and write are skipped. Both searches finish before the first write, so a failed one leaves the
// links unchanged.
IFXRESULT AdjacencyRings::UnlinkFace(U32 mesh, U32 face, U32 entryCorner) {
  FaceRings r;
  IFXRESULT result = ReadFaceRings(mesh, face, entryCorner, r);
  if (IFXFAILURE(result)) return result;
  AdjacencyCorner p1, p2;
  if (r.twin || !r.alone1) result = Predecessor(r.first, p1);
  if (IFXSUCCESS(result) && (r.twin || !r.alone2)) result = Predecessor(r.second, p2);
  if (IFXFAILURE(result)) return result;
  if (r.twin) {
    result = SetLink(p1, r.next1);
    if (IFXSUCCESS(result)) result = SetLink(p2, r.next2);
  } else if (r.alone2) {
    if (!r.alone1) result = SetLink(p1, r.next1);
  } else if (r.alone1) {
    result = SetLink(p2, r.next2);
  } else {
    // The two rings become one without this face.
    result = SetLink(p1, r.next2);
    if (IFXSUCCESS(result)) result = SetLink(p2, r.next1);
  }
  return result;
}

// Reverses UnlinkFace by finding what now precedes the face's remembered successors. Those must be
// in their rings again, so neighbours in a ring go back in the reverse order of their removal.
IFXRESULT AdjacencyRings::LinkFace(U32 mesh, U32 face, U32 entryCorner) {
  FaceRings r;
  IFXRESULT result = ReadFaceRings(mesh, face, entryCorner, r);
  if (IFXFAILURE(result)) return result;
  AdjacencyCorner p1, p2;
  if (r.twin || !r.alone1) result = Predecessor(r.next1, p1);
  if (IFXSUCCESS(result) && (r.twin || !r.alone2)) result = Predecessor(r.next2, p2);
  if (IFXFAILURE(result)) return result;
  if (r.twin) {
    result = SetLink(p1, r.first);
    if (IFXSUCCESS(result)) result = SetLink(p2, r.second);
  } else if (r.alone1) {
    if (!r.alone2) result = SetLink(p2, r.second);
  } else if (r.alone2) {
    result = SetLink(p1, r.first);
  } else {
    // The links cross because UnlinkFace crossed them: in the joined ring, next1 is preceded by
    // the corner that used to lead to second, and next2 by the one that led to first.
    result = SetLink(p1, r.second);
    if (IFXSUCCESS(result)) result = SetLink(p2, r.first);
  }
  return result;
}

IFXRESULT AdjacencyRings::MarkRing(const AdjacencyCorner& start, U8 mark, bool set, bool skipStart) {
  IFXRESULT inner = IFX_SUCCESS;
  const IFXRESULT result = Walk(start, [&](const AdjacencyCorner& at) {
    // Skips by face, not by corner, so another corner of the start face in this ring does not mark
    // it either.
    if (skipStart && at.SameFace(start)) return true;
    AdjacencyFaceRecord* record = Record(at);
    if (record == nullptr) {
      // Faces visited before the failure keep their changed flags.
      inner = IFX_E_OUT_OF_RANGE;
      return false;
    }
    record->faceFlags = static_cast<U8>(set ? (record->faceFlags | mark) : (record->faceFlags & ~mark));
    return true;
  });
  return IFXFAILURE(result) ? result : inner;
}
