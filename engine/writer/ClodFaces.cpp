#include "ClodFaces.h"

#include <algorithm>

#include "MeshAdjacency.h"
#include "UpdateRecordTable.h"

namespace clod {

namespace {

constexpr U32 kNone = 0xFFFFFFFFu;

// The place of `face` in D (D holds every face of the change's updates).
U32 PlaceInD(const ClodChange& change, U32 face) {
  const U32* begin = change.faces.begin();
  return static_cast<U32>(std::lower_bound(begin, change.faces.end(), face) - begin);
}

// The neighbour of one corner of a new face and how it is referred to.
struct Neighbour {
  U32 code = 4;
  U32 place = 0;  // in D, for codes 0-2 and 6 + place
  U32 steps = 0;
};

// What every new face of one change looks up in its touched faces: their
// corners, and the faces the walks from each of their corners reach, both
// taken once for the whole change. At most four links from each corner of
// each touched face; a link to a face outside the adjacency, or a corner
// byte naming no corner, ends that walk. Changes with more touched faces than
// fit are walked for every look-up instead.
class TouchedFaces {
 public:
  static constexpr U32 kMostFaces = 64;
  static constexpr U32 kSteps = 5;  // the start and four links

  // A touched face outside the mesh leaves the look-ups to fail as they come.
  void Read(const ClodChange& change) {
    m_change = &change;
    m_taken = false;
    if (change.faces.size() > kMostFaces) return;
    for (U32 k = 0; k < change.faces.size(); ++k) {
      U32 corners[3];
      if (!change.view->Face(change.faces[k], corners)) return;
      std::copy(corners, corners + 3, &m_corners[3 * k]);
    }
    if (change.adjacency != nullptr) TakeWalks();
    m_taken = true;
  }

  // Where `x` is found among the touched faces' corners: the nearest corner
  // value at or below it, the first one on ties.
  bool FindCorner(U32 x, U32& best, U32& code, U32& place) const {
    const ClodChange& change = *m_change;
    // A corner above x lies past every 32-bit distance: one comparison, which
    // the data makes unpredictable and so is better not a branch.
    U64 nearest = best;
    for (U32 k = 0; k < change.faces.size(); ++k) {
      U32 corners[3];
      if (m_taken) {
        std::copy(&m_corners[3 * k], &m_corners[3 * k] + 3, corners);
      } else if (!change.view->Face(change.faces[k], corners)) {
        return false;
      }
      for (U32 j = 0; j < 3; ++j) {
        const U64 distance = U64{x} - corners[j];
        const bool nearer = distance < nearest;
        nearest = nearer ? distance : nearest;
        code = nearer ? 2 + j : code;
        place = nearer ? k : place;
      }
    }
    best = static_cast<U32>(nearest);
    return true;
  }

  // The fewest steps to the target win, the first found on ties.
  void Walk(U32 targetMesh, U32 targetFace, Neighbour& found) const {
    if (!m_taken) return WalkNow(targetMesh, targetFace, found);
    // The stops lie in the order the rule ranks them: the first match wins.
    const U64 target = Key(targetMesh, targetFace);
    for (U32 i = 0; i < m_stopCount; ++i) {
      if (m_keys[i] != target) continue;
      const U32 stop = m_stops[i];
      found = Neighbour{stop >> 3 & 3, stop >> 5, stop & 7};
      return;
    }
  }

 private:
  static U64 Key(U32 mesh, U32 face) { return U64{mesh} << 32 | face; }

  // All walks a step at a time, so that their scattered records are fetched
  // side by side; the stops come out by step, then face and corner: the order
  // in which the fewest steps, then the first walk, win.
  void TakeWalks() {
    const ClodChange& change = *m_change;
    const U32 walks = static_cast<U32>(3 * change.faces.size());
    U32 mesh[3 * kMostFaces], face[3 * kMostFaces], corner[3 * kMostFaces], live[3 * kMostFaces];
    U32 liveCount = walks;
    for (U32 w = 0; w < walks; ++w) {
      mesh[w] = change.mesh;
      face[w] = change.faces[w / 3];
      corner[w] = w % 3;
      live[w] = w;
    }
    m_stopCount = 0;
    for (U32 step = 0; step < kSteps && liveCount != 0; ++step) {
      U32 next = 0;
      for (U32 i = 0; i < liveCount; ++i) {
        const U32 w = live[i];
        m_keys[m_stopCount] = Key(mesh[w], face[w]);
        m_stops[m_stopCount++] = static_cast<U16>((w / 3) << 5 | (w % 3) << 3 | step);
        if (step + 1 == kSteps) continue;
        const AdjacencyFaceRecord* record = change.adjacency->GetFaceRecord(mesh[w], face[w]);
        if (record == nullptr || corner[w] > 2) continue;
        const U32 c = corner[w];
        mesh[w] = record->neighborMesh[c];
        face[w] = record->neighborFace[c];
        corner[w] = record->cornerFlags[c] & kAdjacencyCornerMask;
        live[next++] = w;
      }
      liveCount = next;
    }
  }

  void WalkNow(U32 targetMesh, U32 targetFace, Neighbour& found) const {
    const ClodChange& change = *m_change;
    U32 best = kNone;
    for (U32 k = 0; k < change.faces.size(); ++k) {
      for (U32 j = 0; j < 3; ++j) {
        U32 mesh = change.mesh, face = change.faces[k], corner = j;
        for (U32 step = 0; step < kSteps; ++step) {
          if (mesh == targetMesh && face == targetFace && step < best) {
            best = step;
            found = Neighbour{j, k, step};
          }
          if (step + 1 == kSteps) break;
          const AdjacencyFaceRecord* record = change.adjacency->GetFaceRecord(mesh, face);
          if (record == nullptr || corner > 2) break;
          mesh = record->neighborMesh[corner];
          face = record->neighborFace[corner];
          corner = record->cornerFlags[corner] & kAdjacencyCornerMask;
        }
      }
    }
  }

  const ClodChange* m_change = nullptr;
  bool m_taken = false;
  U32 m_corners[3 * kMostFaces];
  U32 m_stopCount = 0;
  U64 m_keys[3 * kSteps * kMostFaces];
  U16 m_stops[3 * kSteps * kMostFaces];  // k << 5 | j << 3 | step
};

IFXRESULT WriteCornerReference(BlockFields& fields, const ClodChange& change, const TouchedFaces& touched, U32 x) {
  if (x >= change.firstNewVertex) {
    fields.CompressedU8Field(25, 1).CompressedU32Field(26, x - change.firstNewVertex);
    return IFX_SUCCESS;
  }
  U32 best = kNone, code = 0, place = 0;
  if (!touched.FindCorner(x, best, code, place)) return IFX_E_GENERAL;
  fields.CompressedU8Field(25, code);
  if (code == 0) {
    fields.U32Field(x);
  } else {
    fields.CompressedU32Field(27, place).CompressedU32Field(28, best);
  }
  return IFX_SUCCESS;
}

void WriteNeighbour(BlockFields& fields, const ClodChange& change, const TouchedFaces& touched, U32 targetMesh,
                    U32 targetFace, U32 current) {
  Neighbour found;
  // A face not yet added is named by its index whatever the walks find.
  if (targetFace >= current) {
    found.code = 5;
  } else {
    touched.Walk(targetMesh, targetFace, found);
    if (found.code == 4) {
      // The nearest touched face at or below the target; a code past a byte
      // stays 4.
      const U32* begin = change.faces.begin();
      const U32* above = std::upper_bound(begin, change.faces.end(), targetFace);
      const U32 place = static_cast<U32>(above - begin);
      if (place > 0 && place - 1 <= 255 - 6) found = Neighbour{6 + place - 1, place - 1, 0};
    }
  }
  fields.CompressedU8Field(31, found.code);
  if (found.code <= 2) {
    fields.CompressedU32Field(34, found.place).CompressedU32Field(35, found.steps);
  } else if (found.code == 5) {
    fields.CompressedU32Field(32, targetMesh).CompressedU32Field(33, targetFace - current);
  } else if (found.code >= 6) {
    fields.CompressedU32Field(32, targetMesh).CompressedU32Field(36, targetFace - change.faces[found.place]);
  } else {
    fields.CompressedU32Field(32, targetMesh).CompressedU32Field(current + 1024, targetFace);
  }
}

}  // namespace

IFXRESULT WriteFaceUpdates(BlockFields& fields, const ClodChange& change, ClodMeshCursor& cursor, U32 count) {
  const FaceUpdate* updates = cursor.updates->GetFaceUpdates();
  for (U32 i = 0; i < count && fields.Ok(); ++i, ++cursor.faceUpdateCursor) {
    const FaceUpdate& update = updates[cursor.faceUpdateCursor];
    U32 corners[3];
    if (!change.view->Face(update.face, corners)) return IFX_E_GENERAL;
    fields.CompressedU32Field(21, PlaceInD(change, update.face)).CompressedU8Field(22, update.corner);
    const bool isNew = update.upVertex >= change.firstNewVertex;
    fields.CompressedU32Field(23, isNew ? update.upVertex - change.firstNewVertex + 1 : 0);
    if (!isNew) fields.U32Field(update.upVertex);
    U32 code = 0;
    while (code < 3 && corners[code] != update.downVertex) ++code;
    fields.CompressedU8Field(24, code);
    if (code == 3) fields.U32Field(update.downVertex);
  }
  return fields.Result();
}

IFXRESULT WriteNewFaces(BlockFields& fields, const ClodChange& change, ClodMeshCursor& cursor, U32 count) {
  if (count == 0) return fields.Result();
  TouchedFaces touched;
  touched.Read(change);
  for (U32 i = 0; i < count && fields.Ok(); ++i, ++cursor.faceCount) {
    const U32 current = cursor.faceCount;
    U32 corners[3];
    if (!change.view->Face(current, corners)) return IFX_E_GENERAL;
    for (U32 x : corners) {
      const IFXRESULT result = WriteCornerReference(fields, change, touched, x);
      if (IFXFAILURE(result)) return result;
    }
    if (change.adjacency == nullptr) continue;
    const AdjacencyFaceRecord* record = change.adjacency->GetFaceRecord(change.mesh, current);
    if (record == nullptr) return IFX_E_GENERAL;
    fields.CompressedU8Field(29, record->faceFlags);
    for (U32 k = 0; k < 3; ++k) fields.CompressedU8Field(30, record->cornerFlags[k]);
    for (U32 k = 0; k < 3; ++k) {
      WriteNeighbour(fields, change, touched, record->neighborMesh[k], record->neighborFace[k], current);
    }
  }
  return fields.Result();
}

}  // namespace clod
