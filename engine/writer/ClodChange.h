#pragma once
// One mesh's resolution change as a progressive-geometry step writes it:
// the mesh at the resolution the step starts from, the faces the change's
// face updates touch, and where its new vertices and faces begin.

#include "BlockFields.h"
#include "ClodMeshView.h"
#include "ClodState.h"
#include "HooksVector.h"

class IFXSkeleton;
class MeshAdjacency;

namespace clod {

// The quanta and their inverses, the inverses as F32 as the chunk uses them.
struct Quanta {
  F32 step[ClodState::kQuantumCount];
  F32 inverse[ClodState::kQuantumCount];
};

struct ClodChange {
  U32 mesh = 0;
  const ClodMeshView* view = nullptr;
  HooksVector<U32> faces;  // D: the touched faces, each once, ascending
  U32 firstNewVertex = 0;  // V, the vertex count before the change
  U32 newVertices = 0;
  U32 firstNewFace = 0;  // F, the face count before the change
  MeshAdjacency* adjacency = nullptr;  // null when the group has none
  IFXSkeleton* skeleton = nullptr;     // null when the chain has none
  const Quanta* quanta = nullptr;
};

// Truncation toward zero as a 32-bit integer; values outside its range
// (and NaN) give 0x80000000.
inline U32 Truncate(F64 value) {
  if (!(value > -2147483649.0 && value < 2147483648.0)) return 0x80000000u;
  return static_cast<U32>(static_cast<I32>(value));
}

}  // namespace clod
