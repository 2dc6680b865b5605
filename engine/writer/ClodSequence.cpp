/*
 * Encodes one model resource by running the block writers in a fixed order over a shared
 * ClodState. Each writer runs only while the one before it succeeded, because later ones read what
 * earlier ones stored in the state. The resource's resolution factor is read up front and set
 * again at the end.
 */
#include "ClodSequence.h"

#include "ClodDeclaration.h"
#include "ClodGeometry.h"
#include "ClodIndexBlocks.h"
#include "IFXMarker.h"
#include "IFXModelData.h"
#include "IFXModelResource.h"
#include "IFXPtr.h"

namespace clod {

namespace {

constexpr U32 kDefaultPriority = 256;

IFXRESULT CheckData(IFXModelData& data, ModelExtent& extent) {
  IFXMeshGroup* group = nullptr;
  UpdateRecordTable* records = nullptr;
  IFXRESULT result = data.GetMeshGroup(&group);
  if (IFXSUCCESS(result)) result = data.GetUpdateRecordGroup(&records);
  if (IFXSUCCESS(result)) result = CheckModel(group, records, extent);
  return result;
}

}  // namespace

IFXRESULT EncodeModelResource(ClodState& state, IFXModifier& element, const KitString& name, U32 quality,
                              IFXDataBlockQueue& queue) {
  IFXPtr<IFXModelResource> resource;
  IFXRESULT result = IFXQuery(&element, resource);
  if (IFXFAILURE(result)) return result;
  IFXPtr<IFXMarker> marker;
  // Chunk k gets k times this base as its priority, so an element without a marker starts at 256
  // and goes on with 512.
  const U32 base = IFXSUCCESS(IFXQuery(&element, marker)) ? marker->GetPriority() : kDefaultPriority;
  F32 factor = 1.0f;
  result = resource->GetResolutionFactor(&factor);
  if (IFXFAILURE(result)) return result;
  IFXPtr<IFXModelData> data;
  if (IFXFAILURE(IFXQuery(IFXPtr<IFXBaseInterface>::Adopt(resource->GetDataSource()).Get(), data))) {
    return IFX_E_NULL_ARGUMENT;
  }

  state = ClodState{};
  ModelExtent extent;
  result = CheckData(*data, extent);
  if (IFXSUCCESS(result)) result = WriteDeclaration(state, *resource, *data, name, quality, extent, queue);
  if (IFXSUCCESS(result)) result = WriteMeshIndex(state, name, queue);
  if (IFXSUCCESS(result)) result = WriteUpdateRecords(state, *resource, name, queue);
  if (IFXSUCCESS(result)) result = WriteChunks(state, *resource, name, base, queue);
  // The chunks end with the warning IFX_W_LAST_BLOCK, which counts as success here, so the factor
  // is set again.
  if (result != IFX_W_LAST_BLOCK && result != IFX_SUCCESS) return result;
  return resource->SetResolutionFactor(factor);
}

}  // namespace clod
