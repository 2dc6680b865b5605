/*
 * Validates a model's resolution changes and vertex values, derives the quantisation steps from
 * its size and queues the block that opens its CLOD sequence. CheckModel comes first, because the
 * extent it measures is what WriteDeclaration hands to ComputeQuanta together with the radius of
 * the full-resolution sphere. WriteDeclaration also fills the ClodState that the geometry chunks
 * read afterwards: mesh group, records, mesh count and quanta. Failures along the way collect in
 * the BlockFields, which is tested before the stream becomes a block, so a failed declaration
 * queues nothing.
 */
#include "ClodDeclaration.h"

#include <algorithm>
#include <cmath>

#include "BlockFields.h"
#include "BoundingSphere.h"
#include "ClodMeshView.h"
#include "ComponentRegistry.h"
#include "IFXMeshGroup.h"
#include "IFXPalette.h"
#include "IFXSkeleton.h"
#include "MeshAdjacency.h"
#include "ModifierBlocks.h"
#include "UpdateRecordTable.h"

namespace clod {

namespace {

// What the changes of one mesh add up to.
struct MeshTotals {
  // 64-bit sums, since the counts come from the records unchecked: two changes of 0x80000000
  // vertices would add up to 0 in 32 bits and pass every limit.
  U64 vertices = 0;
  U64 faces = 0;
  U64 updates = 0;
};

// With 5 resolutions, thresholds 1, 3, 4 fit, while 2, 2 and 1, 5 do not. The geometry steps write
// at most one change per mesh and step, at step threshold + 1, so a repeated threshold would come
// out a step late and one equal to the count would never fall due.
bool ThresholdsFit(const MeshUpdates& updates, const U32* thresholds, U32 resolutionCount) {
  for (U32 k = 0; k < updates.GetChangeCount(); ++k) {
    if (thresholds[k] >= resolutionCount) return false;
    if (k > 0 && thresholds[k] <= thresholds[k - 1]) return false;
  }
  return true;
}

// Sums the changes into `totals`, which must arrive zeroed, and holds the sums to the mesh's
// capacity before any face update is read.
bool UpdatesFit(const MeshUpdates& updates, IFXMesh& mesh, MeshTotals& totals) {
  for (U32 k = 0; k < updates.GetChangeCount(); ++k) {
    const ResolutionChange& change = updates.GetChanges()[k];
    totals.vertices += change.vertexCount;
    totals.faces += change.faceCount;
    totals.updates += change.updateCount;
  }
  if (totals.vertices > mesh.GetMaxNumVertices() || totals.faces > mesh.GetMaxNumFaces() ||
      totals.updates > updates.GetFaceUpdateCount()) {
    return false;
  }
  // Only the updates the changes use are looked at. Their faces and vertices are held to the
  // totals after the last change, not to the counts at the change they belong to.
  for (U64 i = 0; i < totals.updates; ++i) {
    const FaceUpdate& update = updates.GetFaceUpdates()[i];
    if (update.face >= totals.faces || update.corner > 2 || update.upVertex >= totals.vertices ||
        update.downVertex >= totals.vertices) {
      return false;
    }
  }
  return true;
}

// Adds the magnitudes of `count` values to `largest`; false for one that is
// not finite.
bool Measure(const F32* values, U32 count, F64& largest) {
  // The finite test has to come first: std::max would drop a NaN without a trace.
  for (U32 i = 0; i < count; ++i) {
    if (!std::isfinite(values[i])) return false;
    largest = std::max(largest, std::fabs(static_cast<F64>(values[i])));
  }
  return true;
}

// Widens `extent`, so one extent can gather several meshes. Normals are measured only to find
// values that are not finite; their magnitude is dropped, as the normal quantum does not depend on
// it.
bool MeasureVertices(IFXMesh& mesh, U32 vertices, ModelExtent& extent) {
  const ClodMeshView view(mesh);
  F64 normals = 0.0;
  for (U32 v = 0; v < vertices; ++v) {
    if (view.HasPositions() && !Measure(view.Position(v), 3, extent.position)) return false;
    if (view.HasNormals() && !Measure(view.Normal(v), 3, normals)) return false;
    for (U32 layer = 0; layer < view.LayerCount(); ++layer) {
      if (!Measure(view.TexCoord(v, layer), 2, extent.texCoord)) return false;
    }
  }
  return true;
}

// Writes one record per mesh. A missing mesh or missing updates, which CheckModel passes over,
// fail the declaration here.
void WriteMeshes(BlockFields& fields, ClodState& state, IFXModelData& data) {
  F32* volumes = nullptr;
  fields.Check(data.GetVolumes(&volumes));
  if (fields.Ok() && volumes == nullptr) fields.Check(IFX_E_NULL_ARGUMENT);
  for (U32 i = 0; i < state.meshCount && fields.Ok(); ++i) {
    IFXMesh* mesh = state.meshGroup->GetMesh(i);
    const MeshUpdates* updates = state.records->GetMeshUpdates(i);
    if (mesh == nullptr || updates == nullptr) {
      fields.Check(IFX_E_NULL_ARGUMENT);
      break;
    }
    MeshAttributes attributes = 0;
    fields.U32Field(mesh->GetMaxNumVertices()).U32Field(mesh->GetMaxNumFaces());
    fields.U32Field(updates->GetFaceUpdateCount()).U32Field(updates->GetChangeCount());
    // The mask keeps the low byte of the attributes without bits 2 and 3.
    fields.F32Field(volumes[i]).U32Field(mesh->GetAttributes(attributes) & 0xF3);
  }
}

void WriteStyles(BlockFields& fields, ClodState& state, IFXModelData& data) {
  IFXPtr<IFXPalette> styles;
  fields.Check(data.GetStylePalette(styles.ReceiveTyped()));
  if (!fields.Ok()) return;
  fields.U32Field(modifier_blocks::CountEntries(*styles));
  modifier_blocks::WriteStyleEntries(fields, *styles, state.meshCount);
}

// True when an element of the resource's chain answers IFXSkeleton.
bool IsSkinned(IFXModelResource& resource) {
  for (auto element = IFXPtr<IFXModifier>::Adopt(resource.GetNextModifier()); element;
       element = IFXPtr<IFXModifier>::Adopt(element->GetNextModifier())) {
    if (IFXPtr<IFXSkeleton> skeleton; IFXSUCCESS(IFXQuery(element.Get(), skeleton))) return true;
  }
  return false;
}

// The sphere at full resolution, taken while the meshes stand there (the
// model data keeps the sphere of the resolution it was last asked at). A
// skinned model keeps its first measure: measuring also puts its meshes in
// the bind pose, so a second measure would see other positions (the scene
// dump may have measured first, and must not change the file).
BoundingSphere FullResolutionSphere(BlockFields& fields, IFXModelResource& resource, IFXModelData& data) {
  BoundingSphere sphere;
  sphere.radius = 1.0f;
  fields.Check(resource.SetResolutionFactor(1.0f));
  if (!fields.Ok()) return sphere;
  if (!IsSkinned(resource)) data.InvalidateBounds();
  // Measured into a copy, so that a failed measure cannot leave a half-written sphere in the
  // result; failures other than lack of memory fall back to the default centre and radius 1.
  BoundingSphere measured = sphere;
  const IFXRESULT measure = data.GetBoundingSphere(&measured);
  if (IFXSUCCESS(measure)) sphere = measured;
  // A sphere without memory to measure it would be written as the unit one.
  if (measure == IFX_E_NO_MEMORY) fields.Check(measure);
  // Reached after a failed measure too, so the meshes do not stay at full resolution. The bounds
  // are dropped with it, as they belong to the resolution just left.
  fields.Check(resource.SetResolutionFactor(0.0f));
  data.InvalidateBounds();
  return sphere;
}

}  // namespace

IFXRESULT CheckModel(IFXMeshGroup* group, UpdateRecordTable* records, ModelExtent& extent) {
  if (group == nullptr || records == nullptr) return IFX_E_NULL_ARGUMENT;
  extent = ModelExtent{};
  if (!records->HasStrictThresholds()) return IFX_E_GENERAL;
  const U32 meshes = std::min(group->GetNumMeshes(), records->GetMeshCount());
  for (U32 m = 0; m < meshes; ++m) {
    IFXMesh* mesh = group->GetMesh(m);
    const MeshUpdates* updates = records->GetMeshUpdates(m);
    if (mesh == nullptr || updates == nullptr) continue;
    MeshTotals totals;
    if (!ThresholdsFit(*updates, records->GetThresholds(m), records->GetResolutionCount()) ||
        !UpdatesFit(*updates, *mesh, totals)) {
      return IFX_E_GENERAL;
    }
    // The cast loses nothing: UpdatesFit has already held the total to the mesh's vertex maximum.
    if (!MeasureVertices(*mesh, static_cast<U32>(totals.vertices), extent)) return IFX_E_OUT_OF_RANGE;
  }
  return IFX_SUCCESS;
}

// Each quantum is the larger of a quality step and, for positions and texture coordinates, a floor
// set by the extent. At quality 1000 and radius 1 the position step is 1/262144, about 0.0000038;
// with coordinates up to 10000 the floor 20000 / 2^30, about 0.0000186, wins.
void ComputeQuanta(U32 quality, F64 radius, const ModelExtent& extent, F32 (&quanta)[ClodState::kQuantumCount]) {
  // The nearest F32 to 48.341503, the angle steps below the top quality.
  constexpr F32 kAngleSteps = 48.341503143310546875f;
  F64 positions = 262144.0, steps = 16384.0, angles = 512.0;
  // Below 1000 the divisors grow exponentially: positions from about 64 at quality 0 to 4096 at
  // 999, steps from about 48 to 447. Quality 1000 then jumps to the fixed values above.
  if (quality < 1000) {
    const F64 q = static_cast<F64>(quality);
    positions = std::pow(1.0041759124430045, q + 997.0);
    steps = std::pow(1.002229451489052, q + 1741.0);
    angles = kAngleSteps;
  }
  constexpr F64 kMagnitudeRange = 1073741824.0;  // 2^30
  F64 position = std::max(radius / positions, 2.0 * extent.position / kMagnitudeRange);
  // The negated test also catches a NaN radius, which std::max passes through as its first
  // argument. A zero quantum would have no finite inverse for the chunks.
  if (!(position > 0.0)) position = 1.0;
  const F64 texCoord = std::max(1.0 / steps, (2.0 * extent.texCoord + 1.0) / kMagnitudeRange);
  quanta[ClodState::kPosition] = static_cast<F32>(position);
  quanta[ClodState::kTexCoord] = static_cast<F32>(texCoord);
  quanta[ClodState::kNormal] = static_cast<F32>(1.0 / steps);
  quanta[ClodState::kAngle] = static_cast<F32>(1.0 / angles);
  quanta[ClodState::kWeight] = static_cast<F32>(1.0 / steps);
}

IFXRESULT WriteDeclaration(ClodState& state, IFXModelResource& resource, IFXModelData& data, const KitString& name,
                           U32 quality, const ModelExtent& extent, IFXDataBlockQueue& queue) {
  IFXPtr<IFXBitStream> stream;
  IFXRESULT result = IFXCreateComponent(CID_CIFXBitStream, stream);
  if (IFXFAILURE(result)) return result;
  result = resource.SetResolutionFactor(0.0f);
  if (IFXFAILURE(result)) return result;

  BlockFields fields(*stream);
  fields.StringField(name);
  fields.Check(data.GetMeshGroup(&state.meshGroup));
  fields.Check(data.GetUpdateRecordGroup(&state.records));
  // A call may succeed and still give null, and both pointers are dereferenced from here on.
  if (fields.Ok() && (state.meshGroup == nullptr || state.records == nullptr)) fields.Check(IFX_E_NULL_ARGUMENT);
  if (!fields.Ok()) return fields.Result();
  U32 flags = state.meshGroup->GetMeshAdjacency() != nullptr ? 2 : 0;
  if (data.GetDeclarationOption() != 0) flags |= 4;
  // Set before the mesh and style writers run, as both take their count from the state.
  state.meshCount = state.meshGroup->GetNumMeshes();
  fields.U32Field(flags).U32Field(state.meshCount);
  WriteMeshes(fields, state, data);
  WriteStyles(fields, state, data);

  const BoundingSphere sphere = FullResolutionSphere(fields, resource, data);
  fields.F32Field(sphere.centre.x).F32Field(sphere.centre.y).F32Field(sphere.centre.z).F32Field(sphere.radius);
  F32 bias = 1.0f;
  if (fields.Ok()) fields.Check(resource.GetResolutionBias(&bias));
  fields.F32Field(bias);
  // Needs the sphere, hence the order. The F32 values written are the very ones kept in the state,
  // so the later chunks code with what the block declares.
  ComputeQuanta(quality, sphere.radius, extent, state.quanta);
  fields.F32Fields(state.quanta, ClodState::kQuantumCount);
  fields.U32Field(state.records->GetResolutionCount());
  if (!fields.Ok()) return fields.Result();
  return QueueBlock(*stream, kDeclarationBlock, 0, queue);
}

// Aligning comes before the bytes are taken, so that the last partly filled unit is complete. A
// failure up to the block type returns with nothing queued.
IFXRESULT QueueBlock(IFXBitStream& stream, U32 type, U32 priority, IFXDataBlockQueue& queue) {
  IFXRESULT result = stream.Align();
  IFXPtr<IFXDataBlock> block;
  if (IFXSUCCESS(result)) result = stream.GetDataBlock(block.ReceiveTyped());
  if (IFXSUCCESS(result)) result = block->SetBlockType(type);
  if (IFXFAILURE(result)) return result;
  block->SetPriority(priority);
  return queue.AppendBlock(block.Get());
}

}  // namespace clod
