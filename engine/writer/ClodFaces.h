#pragma once
// The face records of a progressive-geometry step: the face updates (a
// corner of a touched face moves to another vertex) and the new faces, whose
// corners refer to the change's vertices or to the touched faces' corners
// and, with an adjacency, whose neighbours are found by walking it from the
// touched faces.

#include "ClodChange.h"
#include "ClodState.h"

namespace clod {

// Writes the change's `count` face updates from the mesh's face-update
// cursor on, advancing it. IFX_E_GENERAL for a face outside the mesh.
IFXRESULT WriteFaceUpdates(BlockFields& fields, const ClodChange& change, ClodMeshCursor& cursor, U32 count);

// Writes `count` new faces from the mesh's face count on, advancing it.
// IFX_E_GENERAL for a face outside the mesh or without an adjacency record.
IFXRESULT WriteNewFaces(BlockFields& fields, const ClodChange& change, ClodMeshCursor& cursor, U32 count);

}  // namespace clod
