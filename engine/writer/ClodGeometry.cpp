#include "ClodGeometry.h"

#include <algorithm>
#include <memory>

#include "BlockFields.h"
#include "ClodChange.h"
#include "ClodDeclaration.h"
#include "ClodFaces.h"
#include "ClodVertices.h"
#include "ComponentRegistry.h"
#include "IFXMeshGroup.h"
#include "IFXModelData.h"
#include "IFXSkeleton.h"
#include "IFXSkeletonModifier.h"
#include "MeshAccess.h"
#include "MeshAdjacency.h"
#include "ResolutionController.h"
#include "ResolutionUpdateBuilder.h"
#include "UpdateRecordTable.h"

namespace clod {

namespace {

struct ControllerDeleter {
  void operator()(ResolutionController* controller) const { DestroyResolutionController(controller); }
};
using ControllerHolder = std::unique_ptr<ResolutionController, ControllerDeleter>;

Quanta InverseQuanta(const ClodState& state) {
  Quanta quanta;
  for (U32 i = 0; i < ClodState::kQuantumCount; ++i) {
    quanta.step[i] = state.quanta[i];
    quanta.inverse[i] = static_cast<F32>(1.0 / static_cast<F64>(state.quanta[i]));
  }
  return quanta;
}

// The first element after the resource that answers IFXSkeleton: it gives
// the bone weights.
IFXPtr<IFXSkeleton> FindSkeleton(IFXModelResource& resource) {
  IFXPtr<IFXSkeleton> skeleton;
  for (auto element = IFXPtr<IFXModifier>::Adopt(resource.GetNextModifier()); element && !skeleton;
       element = IFXPtr<IFXModifier>::Adopt(element->GetNextModifier())) {
    IFXQuery(element.Get(), skeleton);
  }
  return skeleton;
}

// The skeleton poses the meshes before they are written; whether it could is
// not the writer's concern.
void DeformBySkeleton(IFXSkeleton* skeleton, IFXMeshGroup& group) {
  IFXPtr<IFXSkeletonModifier> modifier;
  if (skeleton != nullptr && IFXSUCCESS(IFXQuery(skeleton, modifier))) modifier->DeformMeshes(&group);
}

// D: the faces of the change's updates, each once, ascending.
IFXRESULT CollectFaces(const ClodMeshCursor& cursor, U32 updateCount, HooksVector<U32>& faces) {
  const IFXRESULT result = faces.Reserve(updateCount);
  if (IFXFAILURE(result)) return result;
  const FaceUpdate* updates = cursor.updates->GetFaceUpdates() + cursor.faceUpdateCursor;
  for (U32 i = 0; i < updateCount; ++i) faces.Append(updates[i].face);
  std::sort(faces.begin(), faces.end());
  faces.Truncate(static_cast<U64>(std::unique(faces.begin(), faces.end()) - faces.begin()));
  return IFX_SUCCESS;
}

void WriteFaceList(BlockFields& fields, const HooksVector<U32>& faces, U32 faceCount) {
  fields.CompressedU32Field(4, static_cast<U32>(faces.size()));
  for (U32 k = 0; k < faces.size(); ++k) {
    if (k == 0) {
      fields.CompressedU32Field(faceCount + 1024, faces[0]);
    } else {
      fields.CompressedU32Field(faceCount - faces[k - 1] + 1024, faces[k] - faces[k - 1]);
    }
  }
}

// Everything one chunk shares across its steps.
struct ChunkContext {
  ClodState& state;
  BlockFields& fields;
  MeshAdjacency* adjacency;
  IFXSkeleton* skeleton;
  const Quanta& quanta;
};

IFXRESULT WriteMeshChange(ChunkContext& chunk, U32 m) {
  ClodMeshCursor& cursor = chunk.state.meshes[m];
  const ResolutionChange& step = cursor.updates->GetChanges()[cursor.changeCursor];
  BlockFields& fields = chunk.fields;
  fields.CompressedU32Field(1, step.vertexCount).CompressedU32Field(3, step.updateCount);
  fields.CompressedU32Field(2, step.faceCount);
  ClodChange change;
  IFXRESULT result = CollectFaces(cursor, step.updateCount, change.faces);
  if (IFXFAILURE(result)) return result;
  WriteFaceList(fields, change.faces, cursor.faceCount);
  IFXMesh* mesh = chunk.state.meshGroup->GetMesh(m);
  if (mesh == nullptr) return IFX_E_GENERAL;
  const ClodMeshView view(*mesh);
  change.mesh = m;
  change.view = &view;
  change.firstNewVertex = cursor.vertexCount;
  change.newVertices = step.vertexCount;
  change.firstNewFace = cursor.faceCount;
  change.adjacency = chunk.adjacency;
  change.skeleton = chunk.skeleton;
  change.quanta = &chunk.quanta;
  for (U32 i = 0; i < step.vertexCount && fields.Ok(); ++i, ++cursor.vertexCount) {
    result = WriteVertex(fields, change, cursor.vertexCount);
    if (IFXFAILURE(result)) return result;
  }
  result = WriteFaceUpdates(fields, change, cursor, step.updateCount);
  if (IFXSUCCESS(result)) result = WriteNewFaces(fields, change, cursor, step.faceCount);
  return IFXSUCCESS(result) ? fields.Result() : result;
}

bool IsDue(const ClodMeshCursor& cursor, U32 global) {
  return cursor.updates != nullptr && cursor.changeCursor < cursor.updates->GetChangeCount() &&
         cursor.thresholds[cursor.changeCursor] + 1 <= global;
}

// Mesh m's change due at `global`: false when none is.
struct DueChange {
  IFXMesh* mesh = nullptr;
  const ResolutionChange* change = nullptr;
  const FaceUpdate* updates = nullptr;  // the change's face updates
  U32 firstNewFace = 0;
};

bool FindDueChange(const ClodState& state, U32 m, U32 global, DueChange& due) {
  const ClodMeshCursor& cursor = state.meshes[m];
  if (!IsDue(cursor, global)) return false;
  due.mesh = state.meshGroup->GetMesh(m);
  due.change = &cursor.updates->GetChanges()[cursor.changeCursor];
  due.updates = cursor.updates->GetFaceUpdates() + cursor.faceUpdateCursor;
  due.firstNewFace = cursor.faceCount;
  return due.mesh != nullptr;
}

// A change first reads its touched faces, scattered over the meshes and the
// adjacency, then their corners' values and their neighbours, and the walks
// go on from there; its new faces' records lie past those read last. Each
// level is asked for a step before it is read: the faces and their records a
// step ahead, their corners' values and their neighbours' records before the
// meshes are stepped. Hints only.
void FetchTouchedFaces(const ChunkContext& chunk, U32 global) {
  MeshAdjacency* adjacency = chunk.adjacency;
  DueChange due;
  for (U32 m = 0; m < chunk.state.meshCount; ++m) {
    if (!FindDueChange(chunk.state, m, global, due)) continue;
    const FaceBuffer faces = GetFaceBuffer(*due.mesh);
    for (U32 i = 0; i < due.change->updateCount; ++i) {
      const U32 face = due.updates[i].face;
      if (face < faces.allocated) __builtin_prefetch(faces.data + face * faces.stride);
      if (adjacency == nullptr) continue;
      if (const AdjacencyFaceRecord* record = adjacency->GetFaceRecord(m, face)) __builtin_prefetch(record);
    }
    for (U32 k = 0; k < due.change->faceCount && adjacency != nullptr; ++k) {
      if (const AdjacencyFaceRecord* record = adjacency->GetFaceRecord(m, due.firstNewFace + k)) {
        __builtin_prefetch(record);
      }
    }
  }
}

void FetchCornersAndNeighbours(const ChunkContext& chunk, U32 global) {
  MeshAdjacency* adjacency = chunk.adjacency;
  DueChange due;
  for (U32 m = 0; m < chunk.state.meshCount; ++m) {
    if (!FindDueChange(chunk.state, m, global, due)) continue;
    const ClodMeshView view(*due.mesh);
    for (U32 i = 0; i < due.change->updateCount; ++i) {
      U32 corners[3];
      if (!view.Face(due.updates[i].face, corners)) continue;
      for (U32 vertex : corners) {
        if (const F32* position = view.Position(vertex)) __builtin_prefetch(position);
        if (const F32* normal = view.Normal(vertex)) __builtin_prefetch(normal);
        if (const F32* texCoord = view.TexCoord(vertex, 0)) __builtin_prefetch(texCoord);
      }
      const AdjacencyFaceRecord* record = adjacency ? adjacency->GetFaceRecord(m, due.updates[i].face) : nullptr;
      for (U32 k = 0; k < 3 && record != nullptr; ++k) {
        const U32 mesh = record->neighborMesh[k], face = record->neighborFace[k];
        if (const AdjacencyFaceRecord* neighbour = adjacency->GetFaceRecord(mesh, face)) __builtin_prefetch(neighbour);
      }
    }
  }
}

// One resolution step: G rises by one; the meshes (and the adjacency) stand
// at G - 1 while the due changes are written.
IFXRESULT WriteStep(ChunkContext& chunk, ResolutionController& controller, ResolutionUpdateBuilder* builder) {
  ClodState& state = chunk.state;
  const U32 global = ++state.resolution;
  FetchCornersAndNeighbours(chunk, global);
  controller.SetResolution(global - 1);
  if (builder != nullptr) {
    const IFXRESULT result = builder->SetResolution(global - 1);
    if (IFXFAILURE(result)) return result;
  }
  for (U32 m = 0; m < state.meshCount; ++m) {
    ClodMeshCursor& cursor = state.meshes[m];
    if (!IsDue(cursor, global)) continue;
    const IFXRESULT result = WriteMeshChange(chunk, m);
    if (IFXFAILURE(result)) return result;
    ++cursor.changeCursor;
  }
  FetchTouchedFaces(chunk, global + 1);
  return IFX_SUCCESS;
}

// The meshes and the adjacency as the steps move them: at resolution 0 when
// started, brought back there by Lower.
struct Walker {
  ControllerHolder controller;
  ResolutionUpdateBuilder* builder = nullptr;

  IFXRESULT Start(ClodState& state, IFXModelResource& resource) {
    if (state.records == nullptr || state.meshGroup == nullptr) return IFX_E_NULL_ARGUMENT;
    controller.reset(CreateResolutionController());
    if (!controller) return IFX_E_NO_MEMORY;
    IFXRESULT result = controller->InitializeAtLowest(state.meshGroup, state.records);
    if (IFXSUCCESS(result) && state.meshGroup->GetMeshAdjacency() != nullptr) {
      result = resource.GetUpdateBuilder(&builder);
    }
    return result;
  }
  IFXRESULT Lower() {
    if (controller) controller->SetResolution(0);
    return builder != nullptr ? builder->SetResolution(0) : IFX_SUCCESS;
  }
};

// One chunk from the walker's resolution on; `lower` brings the meshes back
// to resolution 0 before the block is queued.
IFXRESULT WriteChunkOn(Walker& walker, ClodState& state, IFXModelResource& resource, const KitString& name,
                       U32 priority, U32 limit, bool lower, IFXDataBlockQueue& queue) {
  const Quanta quanta = InverseQuanta(state);
  IFXPtr<IFXSkeleton> skeleton = FindSkeleton(resource);
  IFXPtr<IFXModelData> data;
  IFXRESULT result = IFXQuery(IFXPtr<IFXBaseInterface>::Adopt(resource.GetDataSource()).Get(), data);
  if (IFXFAILURE(result) || state.records == nullptr || state.meshGroup == nullptr) return IFX_E_NULL_ARGUMENT;
  if (state.meshes.Count() != state.meshCount) return IFX_E_GENERAL;
  // Only before the first chunk: posing again would rewrite the vertices
  // already sent, which later steps predict from.
  if (state.resolution == 0) DeformBySkeleton(skeleton.Get(), *state.meshGroup);

  IFXPtr<IFXBitStreamCompressed> stream;
  result = IFXCreateComponent(CID_CIFXBitStream, stream);
  if (IFXFAILURE(result)) return result;
  const U32 count = state.records->GetResolutionCount();
  const U32 steps = std::min(count - std::min(count, state.resolution), limit);
  BlockFields fields(*stream);
  fields.StringField(name).U32Field(steps);
  if (!fields.Ok()) return fields.Result();

  ChunkContext chunk{state, fields, state.meshGroup->GetMeshAdjacency(), skeleton.Get(), quanta};
  for (U32 i = 0; i < steps && IFXSUCCESS(result); ++i) result = WriteStep(chunk, *walker.controller, walker.builder);
  if (lower) {
    const IFXRESULT lowered = walker.Lower();
    if (IFXSUCCESS(result)) result = lowered;
  }
  if (IFXFAILURE(result)) return result;
  fields.U32Field(0);
  if (!fields.Ok()) return fields.Result();
  result = QueueBlock(*stream, kProgressiveGeometryBlock, priority, queue);
  if (IFXFAILURE(result)) return result;
  return state.resolution >= count ? IFX_W_LAST_BLOCK : IFX_SUCCESS;
}

}  // namespace

IFXRESULT WriteChunk(ClodState& state, IFXModelResource& resource, const KitString& name, U32 priority, U32 limit,
                     IFXDataBlockQueue& queue) {
  Walker walker;
  const IFXRESULT result = walker.Start(state, resource);
  if (IFXFAILURE(result)) {
    walker.Lower();
    return result;
  }
  return WriteChunkOn(walker, state, resource, name, priority, limit, true, queue);
}

// The chunks share one walk through the resolutions: bringing the meshes
// back to 0 after every chunk and up again for the next would cost the
// steps already written once per chunk. Nothing sees the meshes between two
// chunks, and they end at resolution 0 all the same.
IFXRESULT WriteChunks(ClodState& state, IFXModelResource& resource, const KitString& name, U32 base,
                      IFXDataBlockQueue& queue) {
  Walker walker;
  IFXRESULT result = walker.Start(state, resource);
  U32 priority = 0;
  U32 limit = 0;
  while (result == IFX_SUCCESS) {
    priority += base;
    result = WriteChunkOn(walker, state, resource, name, priority, kChunkLimits[limit], false, queue);
    if (limit < 4) ++limit;
  }
  const IFXRESULT lowered = walker.Lower();
  return IFXFAILURE(result) || IFXSUCCESS(lowered) ? result : lowered;
}

}  // namespace clod
