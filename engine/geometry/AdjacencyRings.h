#pragma once
// The ring operations of a mesh adjacency: following links around an edge,
// exchanging links, and taking a face out of its rings or putting it back.
// Every walk stops after as many steps as the adjacency has corners, so a
// broken ring ends in a failure instead of a hang; every index is checked
// against the records.

#include "MeshAdjacency.h"

// One face corner of an adjacency.
struct AdjacencyCorner {
  U32 mesh = 0;
  U32 face = 0;
  U32 corner = 0;
  bool SameFace(const AdjacencyCorner& other) const { return mesh == other.mesh && face == other.face; }
  friend bool operator==(const AdjacencyCorner&, const AdjacencyCorner&) = default;
};

class AdjacencyRings {
 public:
  explicit AdjacencyRings(MeshAdjacency& adjacency);

  // The record of a face; null outside the adjacency.
  AdjacencyFaceRecord* Record(U32 mesh, U32 face) { return m_adjacency.GetFaceRecord(mesh, face); }
  AdjacencyFaceRecord* Record(const AdjacencyCorner& corner) { return Record(corner.mesh, corner.face); }
  // The corner `corner` links to. IFX_E_OUT_OF_RANGE outside the adjacency.
  IFXRESULT Link(const AdjacencyCorner& corner, AdjacencyCorner& next) {
    const AdjacencyFaceRecord* record = Record(corner);
    if (record == nullptr || corner.corner > 2) return IFX_E_OUT_OF_RANGE;
    next = LinkOf(*record, corner.corner);
    return IFX_SUCCESS;
  }
  // The link stored at corner `corner` (0 to 2) of a record.
  static AdjacencyCorner LinkOf(const AdjacencyFaceRecord& record, U32 corner) {
    return AdjacencyCorner{record.neighborMesh[corner], record.neighborFace[corner],
                           static_cast<U32>(record.cornerFlags[corner] & kAdjacencyCornerMask)};
  }
  // Points `corner` at `to`, keeping its orientation bit and other flags.
  IFXRESULT SetLink(const AdjacencyCorner& corner, const AdjacencyCorner& to);
  // The corner whose link points at `corner`, found around its ring.
  IFXRESULT Predecessor(const AdjacencyCorner& corner, AdjacencyCorner& previous);

  // Calls visit(corner) for `start` and each following corner of its ring
  // until the walk is back at `start`, or until visit returns false; every
  // corner visited lies inside the adjacency. IFX_E_OUT_OF_RANGE for a corner
  // outside it, IFX_E_GENERAL for a walk longer than it has corners.
  template <class Visit>
  IFXRESULT Walk(const AdjacencyCorner& start, Visit visit) {
    AdjacencyCorner at = start;
    for (U64 steps = 0; steps <= m_cornerCount; ++steps) {
      if (Record(at) == nullptr || at.corner > 2) return IFX_E_OUT_OF_RANGE;
      if (!visit(at)) return IFX_SUCCESS;
      const IFXRESULT result = Link(at, at);
      if (IFXFAILURE(result)) return result;
      if (at == start) return IFX_SUCCESS;
    }
    return IFX_E_GENERAL;
  }

  // Exchanges the links of two corners (neighbour mesh, face and corner);
  // each keeps its own orientation bit. Doing it twice restores the rings.
  IFXRESULT Splice(const AdjacencyCorner& a, const AdjacencyCorner& b);
  // Takes face (mesh, face) out of the rings of the two edges beside its
  // entry corner; its own links are kept for LinkFace.
  IFXRESULT UnlinkFace(U32 mesh, U32 face, U32 entryCorner);
  // Puts a face taken out by UnlinkFace back.
  IFXRESULT LinkFace(U32 mesh, U32 face, U32 entryCorner);

  // Sets or clears `mark` in the face byte of every face of the ring of
  // `start`; `skipStart` leaves the start's own face alone.
  IFXRESULT MarkRing(const AdjacencyCorner& start, U8 mark, bool set, bool skipStart);

 private:
  // A face's two ring corners around its entry corner and where they link.
  struct FaceRings {
    bool twin = false;
    AdjacencyCorner first, second;  // the corners after and before the entry
    AdjacencyCorner next1, next2;   // what they link to
    bool alone1 = false, alone2 = false;  // the link stays on this face
  };
  IFXRESULT ReadFaceRings(U32 mesh, U32 face, U32 entryCorner, FaceRings& rings);
  IFXRESULT FindPredecessor(const AdjacencyCorner& corner, AdjacencyCorner& previous, AdjacencyFaceRecord*& record);
  static IFXRESULT Point(AdjacencyFaceRecord* record, U32 corner, const AdjacencyCorner& to);

  MeshAdjacency& m_adjacency;
  U64 m_cornerCount;
};
