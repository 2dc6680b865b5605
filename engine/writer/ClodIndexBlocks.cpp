/*
 * Turns the model's update records into two blocks, each built in its own bit stream and queued at
 * priority 0 once its last field is in. The mesh index also prepares the shared state: it gives
 * every mesh a cursor pointing at its thresholds and updates and resets the global resolution, so
 * it has to run before the chunks are written. The adjacency records come from the resource's
 * update builder instead and leave the state alone.
 */
#include "ClodIndexBlocks.h"

#include "BlockFields.h"
#include "ClodDeclaration.h"
#include "ComponentRegistry.h"
#include "IFXMeshGroup.h"
#include "MeshAdjacency.h"
#include "ResolutionUpdateBuilder.h"
#include "UpdateRecordTable.h"

namespace clod {

IFXRESULT WriteMeshIndex(ClodState& state, const KitString& name, IFXDataBlockQueue& queue) {
  if (state.records == nullptr) return IFX_E_NULL_ARGUMENT;
  IFXPtr<IFXBitStreamCompressed> stream;
  IFXRESULT result = IFXCreateComponent(CID_CIFXBitStream, stream);
  if (IFXFAILURE(result)) return result;
  if (state.meshCount != state.records->GetMeshCount()) return IFX_E_GENERAL;
  result = state.meshes.Allocate(state.meshCount);
  if (IFXFAILURE(result)) return IFX_E_NO_MEMORY;
  for (U32 m = 0; m < state.meshCount; ++m) {
    state.meshes[m].thresholds = state.records->GetThresholds(m);
    state.meshes[m].updates = state.records->GetMeshUpdates(m);
  }
  state.resolution = 0;

  BlockFields fields(*stream);
  fields.StringField(name);
  for (const ClodMeshCursor& mesh : state.meshes) {
    U32 previous = 0;
    const U32 changes = mesh.updates != nullptr ? mesh.updates->GetChangeCount() : 0;
    for (U32 k = 0; k < changes; ++k) {
      // Thresholds 0, 2 and 5 become resolutions 1, 3 and 6 and go out as the differences 1, 2 and
      // 3. The unsigned subtraction relies on thresholds that do not decrease within a mesh.
      const U32 sync = mesh.thresholds[k] + 1;
      fields.CompressedU32Field(1, sync - previous);
      previous = sync;
    }
  }
  fields.U32Field(0);
  if (!fields.Ok()) return fields.Result();
  return QueueBlock(*stream, kMeshIndexBlock, 0, queue);
}

IFXRESULT WriteUpdateRecords(ClodState& state, IFXModelResource& resource, const KitString& name,
                             IFXDataBlockQueue& queue) {
  if (state.meshGroup == nullptr || state.meshGroup->GetMeshAdjacency() == nullptr) return IFX_SUCCESS;
  IFXPtr<IFXBitStreamCompressed> stream;
  IFXRESULT result = IFXCreateComponent(CID_CIFXBitStream, stream);
  if (IFXFAILURE(result)) return result;
  ResolutionUpdateBuilder* builder = nullptr;
  result = resource.GetUpdateBuilder(&builder);
  if (IFXFAILURE(result)) return result;

  BlockFields fields(*stream);
  fields.StringField(name);
  const U32 steps = state.records != nullptr ? state.records->GetResolutionCount() : 0;
  fields.U32Field(steps);
  for (U32 step = 0; step < steps && fields.Ok(); ++step) {
    U32 count = 0;
    // The list is walked twice because its length goes out ahead of its records; a step without
    // updates writes a count of 0.
    for (const AdjacencyUpdate* at = builder->GetUpdateList(step); at != nullptr; at = at->next) ++count;
    fields.CompressedU32Field(1, count);
    for (const AdjacencyUpdate* at = builder->GetUpdateList(step); at != nullptr && fields.Ok(); at = at->next) {
      fields.CompressedU32Field(2, at->a.mesh).U32Field(at->a.face).CompressedU32Field(3, at->a.corner);
      fields.CompressedU32Field(4, at->b.mesh).U32Field(at->b.face).CompressedU32Field(5, at->b.corner);
    }
  }
  fields.U32Field(0);
  if (!fields.Ok()) return fields.Result();
  return QueueBlock(*stream, kUpdateRecordBlock, 0, queue);
}

}  // namespace clod
