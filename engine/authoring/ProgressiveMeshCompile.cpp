#include "ProgressiveMeshCompile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "MeshFactory.h"
#include "PairListTableArray.h"
#include "Vector3.h"
#include "VertexMapRows.h"

namespace {

// Normals at least this close share a render vertex at full resolution.
constexpr F32 kShareDot = 0.999f;
constexpr U32 kStepsBetweenReleases = 256;

F32 CreaseCosine(F32 angle) {
  if (!(angle >= 0.0f && angle <= 180.0f)) angle = 180.0f;
  return static_cast<F32>(std::cos(static_cast<double>(angle) * 0.017453292519444445));
}

}  // namespace

IFXRESULT ProgressiveMeshCompile::Run(F32 creaseAngle, U32 minimumMaterials, MeshFactory& factory,
                                      IFXMeshGroup& meshes, UpdateRecordTable& updates,
                                      PairListTableArray** vertexMap) {
  IFXRESULT result = m_source.GetShape(m_shape);
  if (IFXFAILURE(result)) return result;
  m_positions = m_shape.positions;
  m_faces = m_shape.faces;
  updates.SetHighestResolution(m_positions);
  updates.SetResolutionCount(m_positions);
  m_creaseCosine = CreaseCosine(creaseAngle);
  m_normalCount = m_shape.normalSlots;
  m_hasTexCoords = m_shape.texLayers > 0;
  m_texCoordCount = m_hasTexCoords ? m_shape.texCoordSlots : 0;

  result = ReadMaterials(minimumMaterials);
  if (IFXFAILURE(result)) return result;
  if (m_positions != m_source.GetStepCount() || m_materials == 0) return IFX_E_GENERAL;
  result = meshes.Allocate(m_materials);
  if (IFXSUCCESS(result)) result = updates.Allocate(m_materials);
  if (IFXSUCCESS(result)) result = m_outputs.Allocate(m_materials);
  if (IFXSUCCESS(result)) result = m_heads.Allocate(m_positions);
  if (IFXFAILURE(result)) return result;
  for (U32& head : m_heads) head = kNone;
  // About one record per position and a few more where normals or texture
  // coordinates split; growth covers the rest.
  result = m_vertexRecords.Reserve(static_cast<U64>(m_positions) + m_positions / 4);
  if (IFXFAILURE(result)) return result;

  result = FullResolutionPass();
  if (IFXSUCCESS(result)) result = BackwardPass();
  if (IFXSUCCESS(result)) result = PrepareUpdates(updates);
  if (IFXSUCCESS(result)) result = ForwardPass();
  // The steps are read: the source may let go of its records before the
  // meshes are made.
  if (IFXSUCCESS(result)) result = m_source.StepsRead();
  if (IFXSUCCESS(result)) result = WriteMeshes(factory, meshes);
  if (IFXSUCCESS(result)) result = WriteVertexMap(vertexMap);
  return result;
}

IFXRESULT ProgressiveMeshCompile::ReadMaterials(U32 minimumMaterials) {
  IFXRESULT result = m_corners.Read(m_source, m_shape);
  if (IFXFAILURE(result)) return result;
  U32 count = 0;
  for (U32 f = 0; f < m_faces; ++f) count = std::max(count, m_corners.Face(f).material + 1);
  m_materials = count > minimumMaterials ? count : minimumMaterials;
  if (m_materials > AuthorMeshDesc::kMaxMaterials) return IFX_E_OUT_OF_RANGE;
  return IFX_SUCCESS;
}

IFXRESULT ProgressiveMeshCompile::CheckState(const CornerState& state) const {
  if (state.position >= m_positions) return IFX_E_OUT_OF_RANGE;
  if (m_normalCount != 0 && state.normal >= m_normalCount) return IFX_E_OUT_OF_RANGE;
  if (m_hasTexCoords && state.texCoord >= m_texCoordCount) return IFX_E_OUT_OF_RANGE;
  return IFX_SUCCESS;
}

IFXRESULT ProgressiveMeshCompile::NormalAt(U32 index, const F32*& at) {
  at = nullptr;
  if (m_normalCount == 0) return IFX_SUCCESS;
  at = m_source.GetNormal(index);
  return at != nullptr ? IFX_SUCCESS : IFX_E_OUT_OF_RANGE;
}

IFXRESULT ProgressiveMeshCompile::Normal(U32 index, F32 out[3]) {
  out[0] = out[1] = out[2] = 0.0f;
  const F32* at = nullptr;
  const IFXRESULT result = NormalAt(index, at);
  if (at != nullptr) std::memcpy(out, at, 3 * sizeof(F32));
  return result;
}

U32 ProgressiveMeshCompile::FindShared(U32 position, U32 material, U32 texCoord, const F32 normal[3]) const {
  for (U32 r = m_heads[position]; r != kNone; r = m_vertexRecords[r].next) {
    const VertexRecord& record = m_vertexRecords[r];
    if (record.material != material || record.texCoord != texCoord) continue;
    if (m_normalCount == 0 || Dot(record.normal, normal) >= kShareDot) return r;
  }
  return kNone;
}

U32 ProgressiveMeshCompile::FindBest(U32 position, U32 material, U32 texCoord, const F32 normal[3],
                                     F32& best) const {
  U32 found = kNone;
  best = -1.0f;
  for (U32 r = m_heads[position]; r != kNone; r = m_vertexRecords[r].next) {
    const VertexRecord& record = m_vertexRecords[r];
    if (record.material != material || record.texCoord != texCoord) continue;
    // Without normals every record of the material and texture index is alike.
    const F32 dot = m_normalCount == 0 ? 1.0f : Dot(record.normal, normal);
    if (found == kNone || dot > best) {
      found = r;
      best = dot;
    }
    if (dot >= kShareDot) break;
  }
  return found;
}

// A lone record of the material and texture index is chosen whatever its dot
// product; the first one's is worked out only when a second one turns up.
U32 ProgressiveMeshCompile::FindChosen(U32 position, U32 material, U32 texCoord, const F32* normal) const {
  U32 found = kNone;
  F32 best = -1.0f;
  bool weighed = normal == nullptr;
  for (U32 r = m_heads[position]; r != kNone; r = m_vertexRecords[r].next) {
    const VertexRecord& record = m_vertexRecords[r];
    if (record.material != material || record.texCoord != texCoord) continue;
    if (found == kNone && !weighed) {
      found = r;
      continue;
    }
    if (!weighed) {
      weighed = true;
      best = Dot(m_vertexRecords[found].normal, normal);
      if (best >= kShareDot) break;
    }
    const F32 dot = normal == nullptr ? 1.0f : Dot(record.normal, normal);
    if (found == kNone || dot > best) {
      found = r;
      best = dot;
    }
    if (dot >= kShareDot) break;
  }
  return found;
}

// The named corners' positions lead to scattered lists and normals: each
// level is asked for before it is read.
void ProgressiveMeshCompile::PrefetchRecords() {
  const HooksVector<StepStateCollector::Named>& named = m_states.Corners();
  for (const StepStateCollector::Named& corner : named) PrefetchHead(corner.state);
  for (const StepStateCollector::Named& corner : named) PrefetchHeadRecord(corner.state);
}

// The same for the corners a step going up names, as they stand.
void ProgressiveMeshCompile::PrefetchRecords(const ProgressiveStep& step, U32 faceCount) {
  for (U32 i = 0; i < step.updateCount; ++i) {
    const AuthorUpdateEntry& update = step.updates[i];
    if (update.face < faceCount && update.corner <= 2) PrefetchHead(m_corners.Corner(update.face, update.corner));
  }
  for (U32 i = 0; i < step.updateCount; ++i) {
    const AuthorUpdateEntry& update = step.updates[i];
    if (update.face < faceCount && update.corner <= 2) PrefetchHeadRecord(m_corners.Corner(update.face, update.corner));
  }
}

void ProgressiveMeshCompile::PrefetchHead(const CornerState& state) {
  if (state.position >= m_positions) return;
  __builtin_prefetch(&m_heads[state.position]);
  if (m_normalCount != 0 && state.normal < m_normalCount) __builtin_prefetch(m_source.GetNormal(state.normal));
}

void ProgressiveMeshCompile::PrefetchHeadRecord(const CornerState& state) const {
  if (state.position >= m_positions) return;
  const U32 head = m_heads[state.position];
  if (head != kNone) __builtin_prefetch(&m_vertexRecords[head]);
}

void ProgressiveMeshCompile::PrefetchHeads(const SteppedFace& face) const {
  for (const CornerState& corner : face.corners) {
    if (corner.position < m_positions) __builtin_prefetch(&m_heads[corner.position]);
  }
}

void ProgressiveMeshCompile::PrefetchHeadRecords(const SteppedFace& face) const {
  for (const CornerState& corner : face.corners) PrefetchHeadRecord(corner);
}

void ProgressiveMeshCompile::PrefetchVertexRecords(const SteppedFace& face) const {
  for (const U32 record : face.vertex) {
    if (record < m_vertexRecords.size()) __builtin_prefetch(&m_vertexRecords[record]);
  }
}

IFXRESULT ProgressiveMeshCompile::AddRecord(U32 position, U32 material, U32 texCoord, const F32 normal[3],
                                            U32& record) {
  if (m_vertexRecords.size() >= kNone) return IFX_E_OUT_OF_RANGE;
  record = static_cast<U32>(m_vertexRecords.size());
  const IFXRESULT result = m_vertexRecords.Append(
      VertexRecord{material, {normal[0], normal[1], normal[2]}, texCoord, kNone, m_heads[position]});
  if (IFXSUCCESS(result)) m_heads[position] = record;
  return result;
}

IFXRESULT ProgressiveMeshCompile::FullResolutionPass() {
  // The faces come in order, their positions' lists do not: the heads of a
  // face some way on are asked for, and the records of a nearer one.
  constexpr U32 kHeadsAhead = 16;
  constexpr U32 kRecordsAhead = 8;
  IFXRESULT result = IFX_SUCCESS;
  for (U32 f = 0; f < m_faces && IFXSUCCESS(result); ++f) {
    if (f + kHeadsAhead < m_faces) PrefetchHeads(m_corners.Face(f + kHeadsAhead));
    if (f + kRecordsAhead < m_faces) PrefetchHeadRecords(m_corners.Face(f + kRecordsAhead));
    SteppedFace& face = m_corners.Face(f);
    face.renderFace = m_outputs[face.material].faceCount++;
    for (U32 c = 0; c < 3 && IFXSUCCESS(result); ++c) {
      const CornerState& state = face.corners[c];
      F32 normal[3];
      result = CheckState(state);
      if (IFXSUCCESS(result)) result = Normal(state.normal, normal);
      if (IFXFAILURE(result)) break;
      U32 record = FindShared(state.position, face.material, state.texCoord, normal);
      if (record == kNone) result = AddRecord(state.position, face.material, state.texCoord, normal, record);
      face.vertex[c] = record;
    }
  }
  return result;
}

// Going down from the full resolution, every state a corner takes below an
// update gets a record: one within the crease angle is reused, else a new one
// is made. Each corner ends pointing at the record of the state it is born in.
IFXRESULT ProgressiveMeshCompile::BackwardPass() {
  ProgressiveStep step, next;
  IFXRESULT result = m_positions != 0 ? m_source.GetStep(m_positions - 1, next) : IFX_SUCCESS;
  for (U32 r = m_positions; r-- > 0 && IFXSUCCESS(result);) {
    step = next;
    if (r != 0) result = ReadAhead(r - 1, next, false);
    if (IFXSUCCESS(result)) result = m_states.Collect(m_corners, step, m_corners.Faces(), true);
    PrefetchRecords();
    for (const StepStateCollector::Named& named : m_states.Corners()) {
      if (IFXFAILURE(result)) break;
      const AuthorUpdateEntry& update = step.updates[named.entry];
      SteppedFace& face = m_corners.Face(update.face);
      F32 normal[3];
      result = CheckState(named.state);
      if (IFXSUCCESS(result)) result = Normal(named.state.normal, normal);
      if (IFXFAILURE(result)) break;
      F32 best = 0.0f;
      U32 record = FindBest(named.state.position, face.material, named.state.texCoord, normal, best);
      if (record == kNone || best < m_creaseCosine) {
        result = AddRecord(named.state.position, face.material, named.state.texCoord, normal, record);
      }
      face.vertex[update.corner] = record;
      ++m_outputs[face.material].namedCorners;
      CountChange(face.material, r);
    }
    const U32 end = m_corners.Faces();
    if (IFXSUCCESS(result)) result = m_corners.Down(step);
    for (U32 f = m_corners.Faces(); f < end && IFXSUCCESS(result); ++f) CountChange(m_corners.Face(f).material, r);
  }
  // Every face must be added by some step.
  if (IFXSUCCESS(result) && m_corners.Faces() != 0) result = IFX_E_GENERAL;
  return result;
}

// The next step is read while this one is worked on (the source keeps both),
// so that the scattered faces its updates name are on their way.
IFXRESULT ProgressiveMeshCompile::ReadAhead(U32 index, ProgressiveStep& step, bool write) {
  const IFXRESULT result = m_source.GetStep(index, step);
  if (IFXFAILURE(result)) return result;
  for (U32 u = 0; u < step.updateCount; ++u) {
    const U32 face = step.updates[u].face;
    if (face >= m_faces) continue;
    if (write) {
      __builtin_prefetch(&m_corners.Face(face), 1);
    } else {
      __builtin_prefetch(&m_corners.Face(face));
    }
  }
  return IFX_SUCCESS;
}

// A step touches a material when it adds a face of it or re-points a corner
// of one, going up as going down.
void ProgressiveMeshCompile::CountChange(U32 material, U32 step) {
  MeshOutput& output = m_outputs[material];
  if (output.countedAt == step) return;
  output.countedAt = step;
  ++output.changeCount;
}

// Going up touches the materials going down counted, and names the corners
// going down named, whose count bounds the face updates: changes and face
// updates are written straight into the table, and the pages past the last
// face update written are never touched.
IFXRESULT ProgressiveMeshCompile::PrepareUpdates(UpdateRecordTable& updates) {
  for (U32 m = 0; m < m_materials; ++m) {
    MeshOutput& output = m_outputs[m];
    if (output.namedCorners > 0xFFFFFFFFu || output.changeCount > 0xFFFFFFFFu) return IFX_E_OUT_OF_RANGE;
    IFXRESULT result =
        updates.AllocateMesh(m, static_cast<U32>(output.changeCount), static_cast<U32>(output.namedCorners));
    output.updates = updates.GetMeshUpdates(m);
    if (IFXSUCCESS(result)) result = output.updates->SetChangeCount(0);
    if (IFXSUCCESS(result)) result = output.updates->SetFaceUpdateCount(0);
    if (IFXFAILURE(result)) return result;
  }
  return IFX_SUCCESS;
}

IFXRESULT ProgressiveMeshCompile::Touch(U32 material, U32 step, ResolutionChange*& change) {
  MeshOutput& output = m_outputs[material];
  MeshUpdates& updates = *output.updates;
  const U32 count = updates.GetChangeCount();
  if (output.touchedAt != step) {
    if (count >= updates.GetChangeCapacity()) return IFX_E_GENERAL;
    updates.GetChanges()[count] = ResolutionChange{0, 0, 0};
    updates.GetThresholds()[count] = step;
    updates.SetChangeCount(count + 1);
    output.touchedAt = step;
  }
  change = &updates.GetChanges()[updates.GetChangeCount() - 1];
  return IFX_SUCCESS;
}

U32 ProgressiveMeshCompile::Emit(U32 record, ResolutionChange& change) {
  VertexRecord& vertex = m_vertexRecords[record];
  if (vertex.renderIndex == kNone) {
    vertex.renderIndex = m_outputs[vertex.material].vertexCount++;
    ++change.vertexCount;
  }
  return vertex.renderIndex;
}

// Going up, vertices and faces are numbered as they appear; every touched
// material gets one change per step, timed by the step.
IFXRESULT ProgressiveMeshCompile::ForwardPass() {
  ProgressiveStep step, next;
  IFXRESULT result = m_positions != 0 ? m_source.GetStep(0, next) : IFX_SUCCESS;
  for (U32 r = 0; r < m_positions && IFXSUCCESS(result); ++r) {
    step = next;
    // Going up is the steps' last reading: the source may let them go behind.
    if (r % kStepsBetweenReleases == 0) m_source.StepsBelowRead(r);
    if (r + 1 < m_positions) result = ReadAhead(r + 1, next, true);
    if (IFXFAILURE(result)) return result;
    const U32 first = m_corners.Faces();
    result = m_corners.Up(step);
    const U32 end = m_corners.Faces();
    if (IFXSUCCESS(result)) result = AddFaces(r, first, end);
    if (IFXSUCCESS(result)) result = AddUpdates(r, step, end);
  }
  return result;
}

// A face's corners turn from vertex records into render vertices.
IFXRESULT ProgressiveMeshCompile::AddFaces(U32 step, U32 first, U32 end) {
  IFXRESULT result = IFX_SUCCESS;
  // The faces come in order, their records do not: those of a face some way
  // on are asked for.
  constexpr U32 kAhead = 8;
  for (U32 f = first; f < end && IFXSUCCESS(result); ++f) {
    if (f + kAhead < m_faces) PrefetchVertexRecords(m_corners.Face(f + kAhead));
    SteppedFace& face = m_corners.Face(f);
    MeshOutput& output = m_outputs[face.material];
    if (output.facesAdded != face.renderFace) return IFX_E_GENERAL;
    ++output.facesAdded;
    ResolutionChange* change = nullptr;
    result = Touch(face.material, step, change);
    if (IFXFAILURE(result)) break;
    ++change->faceCount;
    for (U32 c = 0; c < 3; ++c) face.vertex[c] = Emit(face.vertex[c], *change);
  }
  return result;
}

// The corners the step re-points, in the order first named, as they stand
// after the step: a second entry for a corner finds in place the vertex the
// first one chose and changes nothing.
IFXRESULT ProgressiveMeshCompile::AddUpdates(U32 step, const ProgressiveStep& record, U32 faceCount) {
  IFXRESULT result = IFX_SUCCESS;
  if (record.updates == nullptr) return result;
  PrefetchRecords(record, faceCount);
  for (U32 i = 0; i < record.updateCount; ++i) {
    const AuthorUpdateEntry& update = record.updates[i];
    if (update.face >= faceCount || update.corner > 2) continue;
    SteppedFace& face = m_corners.Face(update.face);
    const CornerState& state = face.corners[update.corner];
    MeshOutput& output = m_outputs[face.material];
    ResolutionChange* change = nullptr;
    const F32* normal = nullptr;
    result = Touch(face.material, step, change);
    if (IFXSUCCESS(result)) result = CheckState(state);
    if (IFXSUCCESS(result)) result = NormalAt(state.normal, normal);
    if (IFXFAILURE(result)) break;
    const U32 chosen = FindChosen(state.position, face.material, state.texCoord, normal);
    if (chosen == kNone) return IFX_E_GENERAL;
    const U32 vertex = Emit(chosen, *change);
    U32& slot = face.vertex[update.corner];
    if (vertex == slot) continue;  // nothing moves: no face update
    MeshUpdates& updates = *output.updates;
    const U32 count = updates.GetFaceUpdateCount();
    if (count >= updates.GetFaceUpdateCapacity()) return IFX_E_GENERAL;
    updates.GetFaceUpdates()[count] = FaceUpdate{face.renderFace, update.corner, vertex, slot};
    updates.SetFaceUpdateCount(count + 1);
    ++change->updateCount;
    slot = vertex;
  }
  return result;
}

// Each render face gets its corners' render vertices as they stand at the
// full resolution.
IFXRESULT ProgressiveMeshCompile::WriteMeshes(MeshFactory& factory, IFXMeshGroup& meshes) {
  const U32 layers = m_hasTexCoords ? m_shape.texLayers : 0;
  const MeshAttributes attributes = kMeshPositions | (m_normalCount != 0 ? kMeshNormals : 0) |
                                    MeshLayerBits(layers < kMeshMaxLayers ? layers : kMeshMaxLayers);
  AuthorArray<U32*> faces;
  IFXRESULT result = faces.Allocate(m_materials);
  for (U32 m = 0; m < m_materials && IFXSUCCESS(result); ++m) {
    MeshOutput& output = m_outputs[m];
    if (output.facesAdded != output.faceCount) return IFX_E_GENERAL;
    std::unique_ptr<IFXMesh> made(factory.CreateMesh());
    if (made == nullptr) return IFX_E_NO_MEMORY;
    IFXMesh* mesh = made.get();
    result = meshes.SetMesh(m, mesh);
    if (IFXFAILURE(result)) break;
    made.release();  // the group's now
    result = meshes.SetMaterialIndex(m, m);
    if (IFXSUCCESS(result)) result = mesh->Allocate(attributes, output.vertexCount, output.faceCount);
    MeshIterator iterator;
    if (IFXSUCCESS(result)) result = mesh->GetFaceIterator(iterator);
    faces[m] = static_cast<U32*>(iterator.GetPointer());
  }
  for (U32 f = 0; f < m_faces && IFXSUCCESS(result); ++f) {
    const SteppedFace& face = m_corners.Face(f);
    std::memcpy(faces[face.material] + 3 * static_cast<U64>(face.renderFace), face.vertex, 3 * sizeof(U32));
  }
  if (IFXSUCCESS(result)) result = WriteVertices(meshes);
  return result;
}

// One walk over the records writes the vertices of every mesh.
IFXRESULT ProgressiveMeshCompile::WriteVertices(IFXMeshGroup& meshes) {
  struct Target {
    U8* position = nullptr;
    U8* normal = nullptr;
    U8* texCoord = nullptr;
    U64 stride = 0;
    U32 layers = 0;
  };
  AuthorArray<Target> targets;
  IFXRESULT result = targets.Allocate(m_materials);
  for (U32 m = 0; m < m_materials && IFXSUCCESS(result); ++m) {
    IFXMesh* mesh = meshes.GetMesh(m);
    if (mesh == nullptr) return IFX_E_GENERAL;
    MeshIterator positions, normals, texCoords;
    MeshAttributes attributes = 0;
    targets[m].layers = MeshLayerCount(mesh->GetAttributes(attributes));
    result = mesh->GetPositionIterator(positions);
    if (IFXSUCCESS(result)) result = mesh->GetNormalIterator(normals);
    if (IFXSUCCESS(result) && targets[m].layers > 0) result = mesh->GetTexCoordIterator(texCoords, 0);
    targets[m].position = static_cast<U8*>(positions.GetPointer());
    targets[m].normal = static_cast<U8*>(normals.GetPointer());
    targets[m].texCoord = static_cast<U8*>(texCoords.GetPointer());
    targets[m].stride = positions.GetStride();
  }
  if (IFXFAILURE(result)) return result;
  for (U32 p = 0; p < m_positions; ++p) {
    const F32* position = nullptr;
    for (U32 r = m_heads[p]; r != kNone; r = m_vertexRecords[r].next) {
      const VertexRecord& record = m_vertexRecords[r];
      if (record.renderIndex == kNone) continue;
      if (position == nullptr) position = m_source.GetPosition(p);
      const Target& target = targets[record.material];
      const U64 at = target.stride * record.renderIndex;
      std::memcpy(target.position + at, position, 3 * sizeof(F32));
      if (m_normalCount != 0) std::memcpy(target.normal + at, record.normal, 3 * sizeof(F32));
      for (U32 layer = 0; layer < target.layers; ++layer) {
        std::memcpy(target.texCoord + at + 8 * layer, m_source.GetTexCoord(record.texCoord, layer), 2 * sizeof(F32));
      }
    }
  }
  return IFX_SUCCESS;
}

IFXRESULT ProgressiveMeshCompile::WriteVertexMap(PairListTableArray** vertexMap) {
  auto count = [&](U32 p) {
    U32 emitted = 0;
    for (U32 r = m_heads[p]; r != kNone; r = m_vertexRecords[r].next) {
      if (m_vertexRecords[r].renderIndex != kNone) ++emitted;
    }
    return emitted;
  };
  auto visit = [&](U32 p, auto&& append) {
    IFXRESULT result = IFX_SUCCESS;
    for (U32 r = m_heads[p]; r != kNone && IFXSUCCESS(result); r = m_vertexRecords[r].next) {
      const VertexRecord& record = m_vertexRecords[r];
      if (record.renderIndex != kNone) result = append(record.material, record.renderIndex);
    }
    return result;
  };
  return MakeVertexMap(m_positions, count, visit, vertexMap);
}
