#pragma once
// The two fixed CLOD blocks after the declaration: the mesh index (at which
// global resolution each mesh changes) and the adjacency update records of
// every resolution step.

#include "ClodState.h"
#include "IFXDataBlockQueue.h"
#include "IFXModelResource.h"
#include "KitString.h"

namespace clod {

// Queues the mesh-index block and sets up the per-mesh cursors and the
// global resolution (0) in `state`. A change with threshold t is written as
// resolution t + 1, each mesh's values delta-coded. IFX_E_NULL_ARGUMENT
// without records; IFX_E_GENERAL when the records hold another number of
// meshes than the declaration; IFX_E_NO_MEMORY; the stream's failures.
IFXRESULT WriteMeshIndex(ClodState& state, const KitString& name, IFXDataBlockQueue& queue);

// Queues the update-record block when the mesh group has an adjacency (else
// nothing, IFX_SUCCESS): per step the records of the resource's update
// builder. The resource's IFX_E_NOT_SET_UP without a builder; the stream's
// failures.
IFXRESULT WriteUpdateRecords(ClodState& state, IFXModelResource& resource, const KitString& name,
                             IFXDataBlockQueue& queue);

}  // namespace clod
