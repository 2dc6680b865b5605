#pragma once
// The first CLOD block of a compiled model resource: the meshes, their
// styles, the bounds and the quanta every later CLOD block codes with. Also
// the checks the whole CLOD sequence makes before it queues any block.

#include "ClodState.h"
#include "IFXBitStream.h"
#include "IFXDataBlockQueue.h"
#include "IFXModelData.h"
#include "IFXModelResource.h"
#include "KitString.h"

namespace clod {

inline constexpr U32 kDeclarationBlock = 0xFFFFFF45;
inline constexpr U32 kMeshIndexBlock = 0xFFFFFF47;
inline constexpr U32 kUpdateRecordBlock = 0xFFFFFF48;
inline constexpr U32 kProgressiveGeometryBlock = 0xFFFFFF49;

// The largest magnitudes among the attributes the chunks will send.
struct ModelExtent {
  F64 position = 0.0;  // of any coordinate
  F64 texCoord = 0.0;  // of any u or v of any layer
};

// Checks a model before anything of it is written. IFX_E_NULL_ARGUMENT
// without mesh group or records; IFX_E_GENERAL for a mesh whose thresholds do
// not rise strictly or reach the resolution count, or whose records ask for
// more vertices, faces or face updates than it holds (a missing mesh is left
// to the declaration); IFX_E_OUT_OF_RANGE for a position, normal or texture
// coordinate that is not finite.
IFXRESULT CheckModel(IFXMeshGroup* group, UpdateRecordTable* records, ModelExtent& extent);

// The five quanta at `quality` (0 to 1000) for a sphere of `radius`. The
// position and texture-coordinate quanta are raised so that no quantised
// difference of the extent's values passes 2^30; a position quantum that
// would be 0 is 1.
void ComputeQuanta(U32 quality, F64 radius, const ModelExtent& extent, F32 (&quanta)[ClodState::kQuantumCount]);

// Queues the declaration block and leaves the meshes, records and quanta in
// `state`; the resource is left at resolution factor 0. IFX_E_NULL_ARGUMENT
// for a missing mesh group, records, mesh, mesh updates or volumes; the
// failures of the resource, the stream and the queue.
IFXRESULT WriteDeclaration(ClodState& state, IFXModelResource& resource, IFXModelData& data, const KitString& name,
                           U32 quality, const ModelExtent& extent, IFXDataBlockQueue& queue);

// Aligns the stream and queues its bytes as a block of `type` and `priority`.
IFXRESULT QueueBlock(IFXBitStream& stream, U32 type, U32 priority, IFXDataBlockQueue& queue);

}  // namespace clod
