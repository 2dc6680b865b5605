#pragma once
// The progressive-geometry chunks of a CLOD model resource: every resolution
// step adds, for each mesh whose next change is due, its new vertices, face
// updates and new faces. Chunks hold at most 255, 255, 511, 1023, then 2047
// steps, the k-th at priority k x base.

#include "ClodState.h"
#include "IFXDataBlockQueue.h"
#include "IFXModelResource.h"
#include "KitString.h"

namespace clod {

// The step limits of chunks 1 to 5 (later chunks keep the last).
inline constexpr U32 kChunkLimits[5] = {255, 255, 511, 1023, 2047};

// Queues chunks until every step is written, the meshes and the builder
// ending at resolution 0. IFX_W_LAST_BLOCK after the last chunk; otherwise
// the failure that ended a chunk (its steps are not queued).
IFXRESULT WriteChunks(ClodState& state, IFXModelResource& resource, const KitString& name, U32 base,
                      IFXDataBlockQueue& queue);

// Queues one chunk of at most `limit` steps from the state's resolution on.
// IFX_W_LAST_BLOCK once the resolution count is reached, IFX_SUCCESS when
// steps remain. IFX_E_NULL_ARGUMENT without model data or records;
// IFX_E_GENERAL for a missing mesh or records that do not fit the meshes;
// the failures of the controller, the builder, the skeleton and the stream.
// The meshes and the builder are left at resolution 0.
IFXRESULT WriteChunk(ClodState& state, IFXModelResource& resource, const KitString& name, U32 priority, U32 limit,
                     IFXDataBlockQueue& queue);

}  // namespace clod
