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

IFXRESULT WriteCornerReference(BlockFields& fields, const ClodChange& change, U32 x) {
  if (x >= change.firstNewVertex) {
    fields.CompressedU8Field(25, 1).CompressedU32Field(26, x - change.firstNewVertex);
    return IFX_SUCCESS;
  }
  U32 best = kNone, code = 0, place = 0;
  for (U32 k = 0; k < change.faces.size(); ++k) {
    U32 corners[3];
    if (!change.view->Face(change.faces[k], corners)) return IFX_E_GENERAL;
    for (U32 j = 0; j < 3; ++j) {
      if (corners[j] <= x && x - corners[j] < best) {
        best = x - corners[j];
        code = 2 + j;
        place = k;
      }
    }
  }
  fields.CompressedU8Field(25, code);
  if (code == 0) {
    fields.U32Field(x);
  } else {
    fields.CompressedU32Field(27, place).CompressedU32Field(28, best);
  }
  return IFX_SUCCESS;
}

// The neighbour of one corner of a new face and how it is referred to.
struct Neighbour {
  U32 code = 4;
  U32 place = 0;  // in D, for codes 0-2 and 6 + place
  U32 steps = 0;
};

// Walks at most four links from each corner of each touched face; the
// fewest steps to the target win, the first found on ties. A link to a face
// outside the adjacency, or a corner byte naming no corner, ends that walk.
void Walk(const ClodChange& change, U32 targetMesh, U32 targetFace, Neighbour& found) {
  U32 best = kNone;
  for (U32 k = 0; k < change.faces.size(); ++k) {
    for (U32 j = 0; j < 3; ++j) {
      U32 mesh = change.mesh, face = change.faces[k], corner = j;
      for (U32 step = 0; step <= 4; ++step) {
        if (mesh == targetMesh && face == targetFace && step < best) {
          best = step;
          found = Neighbour{j, k, step};
        }
        if (step == 4) break;
        const AdjacencyFaceRecord* record = change.adjacency->GetFaceRecord(mesh, face);
        if (record == nullptr || corner > 2) break;
        mesh = record->neighborMesh[corner];
        face = record->neighborFace[corner];
        corner = record->cornerFlags[corner] & kAdjacencyCornerMask;
      }
    }
  }
}

void WriteNeighbour(BlockFields& fields, const ClodChange& change, U32 targetMesh, U32 targetFace, U32 current) {
  Neighbour found;
  Walk(change, targetMesh, targetFace, found);
  if (targetFace >= current) {
    found.code = 5;
  } else if (found.code == 4) {
    // The nearest touched face at or below the target; a code past a byte
    // stays 4.
    const U32* begin = change.faces.begin();
    const U32* above = std::upper_bound(begin, change.faces.end(), targetFace);
    const U32 place = static_cast<U32>(above - begin);
    if (place > 0 && place - 1 <= 255 - 6) found = Neighbour{6 + place - 1, place - 1, 0};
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
  for (U32 i = 0; i < count && fields.Ok(); ++i, ++cursor.faceCount) {
    const U32 current = cursor.faceCount;
    U32 corners[3];
    if (!change.view->Face(current, corners)) return IFX_E_GENERAL;
    for (U32 x : corners) {
      const IFXRESULT result = WriteCornerReference(fields, change, x);
      if (IFXFAILURE(result)) return result;
    }
    if (change.adjacency == nullptr) continue;
    const AdjacencyFaceRecord* record = change.adjacency->GetFaceRecord(change.mesh, current);
    if (record == nullptr) return IFX_E_GENERAL;
    fields.CompressedU8Field(29, record->faceFlags);
    for (U32 k = 0; k < 3; ++k) fields.CompressedU8Field(30, record->cornerFlags[k]);
    for (U32 k = 0; k < 3; ++k) WriteNeighbour(fields, change, record->neighborMesh[k], record->neighborFace[k], current);
  }
  return fields.Result();
}

}  // namespace clod
