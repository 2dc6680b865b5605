#pragma once
// The vertex records of a progressive-geometry step: position, normal and
// texture coordinates each predicted from the nearest corner of the change's
// touched faces and sent as a quantised difference (the vertex then holds
// the value a reader rebuilds), followed by the vertex's bone weights.

#include "ClodChange.h"

namespace clod {

// Writes the record of vertex `vertex` of the change's mesh. IFX_E_GENERAL
// for a touched face or corner vertex outside the mesh; the skeleton's
// failures; IFX_E_NO_MEMORY.
IFXRESULT WriteVertex(BlockFields& fields, const ClodChange& change, U32 vertex);

}  // namespace clod
