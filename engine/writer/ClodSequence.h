#pragma once
// The CLOD blocks of a compiled model resource, in order: the declaration,
// the mesh index, the update records (with an adjacency) and the
// progressive-geometry chunks.

#include "ClodState.h"
#include "IFXDataBlockQueue.h"
#include "IFXModifier.h"
#include "KitString.h"

namespace clod {

// Queues every CLOD block of `element` at `quality` and restores its
// resolution factor. The model is checked before any block is queued (see
// CheckModel). The element's IFX_E_NOT_SUPPORTED when it is no model
// resource; IFX_E_NULL_ARGUMENT without model data; the first failure of a
// block, after which the factor is left as it was.
IFXRESULT EncodeModelResource(ClodState& state, IFXModifier& element, const KitString& name, U32 quality,
                              IFXDataBlockQueue& queue);

}  // namespace clod
