#include "ProgressiveMeshCompile.h"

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

F32 CreaseCosine(F32 angle) {
  if (!(angle >= 0.0f && angle <= 180.0f)) angle = 180.0f;
  return static_cast<F32>(std::cos(static_cast<double>(angle) * 0.017453292519444445));
}

}  // namespace

IFXRESULT ProgressiveMeshCompile::Run(F32 creaseAngle, U32 minimumMaterials, MeshFactory& factory,
                                      IFXMeshGroup& meshes, UpdateRecordTable& updates,
                                      PairListTableArray** vertexMap) {
  m_positions = m_mesh.GetPositionCount();
  m_faces = m_mesh.GetFaceCount();
  updates.SetHighestResolution(m_positions);
  updates.SetResolutionCount(m_positions);
  m_creaseCosine = CreaseCosine(creaseAngle);
  AuthorMeshDesc desc;
  IFXRESULT result = m_mesh.GetDescriptor(&desc);
  if (IFXFAILURE(result)) return result;
  m_normalCount = desc.normalCount;
  m_hasTexCoords = desc.texCoordLayerCount > 0;
  m_texCoordCount = m_hasTexCoords ? desc.texCoordCounts[0] : 0;

  result = ReadMaterials(minimumMaterials);
  if (IFXFAILURE(result)) return result;
  if (m_positions != m_records.GetResolutionCount() || m_materials == 0) return IFX_E_GENERAL;
  result = meshes.Allocate(m_materials);
  if (IFXSUCCESS(result)) result = updates.Allocate(m_materials);
  if (IFXSUCCESS(result)) result = m_outputs.Allocate(m_materials);
  if (IFXSUCCESS(result)) result = m_heads.Allocate(m_positions);
  if (IFXSUCCESS(result)) result = m_cornerRecord.Allocate(3 * static_cast<U64>(m_faces));
  if (IFXSUCCESS(result)) result = m_renderFace.Allocate(m_faces);
  if (IFXFAILURE(result)) return result;
  for (U32& head : m_heads) head = kNone;
  // About one record per position and a few more where normals or texture
  // coordinates split; growth covers the rest.
  result = m_vertexRecords.Reserve(static_cast<U64>(m_positions) + m_positions / 4);
  if (IFXFAILURE(result)) return result;

  result = FullResolutionPass();
  for (U32 m = 0; m < m_materials && IFXSUCCESS(result); ++m) {
    result = m_outputs[m].faces.Reserve(3 * static_cast<U64>(m_outputs[m].faceCount));
  }
  if (IFXSUCCESS(result)) result = BackwardPass();
  if (IFXSUCCESS(result)) result = ForwardPass();
  if (IFXSUCCESS(result)) result = WriteMeshes(factory, meshes);
  if (IFXSUCCESS(result)) result = WriteUpdates(updates);
  if (IFXSUCCESS(result)) result = WriteVertexMap(vertexMap);
  return result;
}

IFXRESULT ProgressiveMeshCompile::ReadMaterials(U32 minimumMaterials) {
  IFXRESULT result = m_faceMaterial.Allocate(m_faces);
  U32 count = 0;
  for (U32 f = 0; f < m_faces && IFXSUCCESS(result); ++f) {
    AuthorFaceRef face;
    result = m_mesh.GetFace(f, &face);
    if (IFXFAILURE(result)) break;
    const U32 material = face.MaterialIndex();
    if (material >= AuthorMeshDesc::kMaxMaterials) return IFX_E_OUT_OF_RANGE;
    m_faceMaterial[f] = material;
    if (material + 1 > count) count = material + 1;
  }
  m_materials = count > minimumMaterials ? count : minimumMaterials;
  if (m_materials > AuthorMeshDesc::kMaxMaterials) return IFX_E_OUT_OF_RANGE;
  return result;
}

IFXRESULT ProgressiveMeshCompile::CheckState(const CornerState& state) const {
  if (state.position >= m_positions) return IFX_E_OUT_OF_RANGE;
  if (m_normalCount != 0 && state.normal >= m_normalCount) return IFX_E_OUT_OF_RANGE;
  if (m_hasTexCoords && state.texCoord >= m_texCoordCount) return IFX_E_OUT_OF_RANGE;
  return IFX_SUCCESS;
}

IFXRESULT ProgressiveMeshCompile::Normal(U32 index, F32 out[3]) {
  out[0] = out[1] = out[2] = 0.0f;
  if (m_normalCount == 0) return IFX_SUCCESS;
  const F32* normal = m_mesh.GetNormal(index);
  if (normal == nullptr) return IFX_E_OUT_OF_RANGE;
  std::memcpy(out, normal, 3 * sizeof(F32));
  return IFX_SUCCESS;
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
  IFXRESULT result = m_records.ApplyToMeshes(&m_group, m_positions);
  if (IFXSUCCESS(result) && m_mesh.GetFaceCount() != m_faces) result = IFX_E_GENERAL;
  for (U32 f = 0; f < m_faces && IFXSUCCESS(result); ++f) {
    const U32 material = m_faceMaterial[f];
    m_renderFace[f] = m_outputs[material].faceCount++;
    for (U32 c = 0; c < 3 && IFXSUCCESS(result); ++c) {
      CornerState state;
      F32 normal[3];
      result = ReadCornerState(m_mesh, f, c, state);
      if (IFXSUCCESS(result)) result = CheckState(state);
      if (IFXSUCCESS(result)) result = Normal(state.normal, normal);
      if (IFXFAILURE(result)) break;
      U32 record = FindShared(state.position, material, state.texCoord, normal);
      if (record == kNone) result = AddRecord(state.position, material, state.texCoord, normal, record);
      m_cornerRecord[3 * static_cast<U64>(f) + c] = record;
    }
  }
  return result;
}

// Going down from the full resolution, every state a corner takes below an
// update gets a record: one within the crease angle is reused, else a new one
// is made. Each corner ends pointing at the record of the state it is born in.
IFXRESULT ProgressiveMeshCompile::BackwardPass() {
  IFXRESULT result = IFX_SUCCESS;
  for (U32 r = m_positions; r-- > 0 && IFXSUCCESS(result);) {
    const AuthorResolutionRecord* step = m_records.GetResolutionRecord(r);
    if (step == nullptr) return IFX_E_GENERAL;
    result = m_states.Collect(m_mesh, *step, m_mesh.GetFaceCount());
    for (const StepState& entry : m_states.States()) {
      if (IFXFAILURE(result)) break;
      // Later entries for the same corner see the same state and make the
      // same choice.
      if (!entry.first) continue;
      const AuthorUpdateEntry& update = step->updates[entry.entry];
      const U32 material = m_faceMaterial[update.face];
      F32 normal[3];
      result = CheckState(entry.state);
      if (IFXSUCCESS(result)) result = Normal(entry.state.normal, normal);
      if (IFXFAILURE(result)) break;
      F32 best = 0.0f;
      U32 record = FindBest(entry.state.position, material, entry.state.texCoord, normal, best);
      if (record == kNone || best < m_creaseCosine) {
        result = AddRecord(entry.state.position, material, entry.state.texCoord, normal, record);
      }
      m_cornerRecord[3 * static_cast<U64>(update.face) + update.corner] = record;
    }
    if (IFXSUCCESS(result)) result = m_records.ApplyToMeshes(&m_group, r);
    if (IFXSUCCESS(result) && m_mesh.GetPositionCount() != r) result = IFX_E_GENERAL;
  }
  // Every face must be added by some step.
  if (IFXSUCCESS(result) && m_mesh.GetFaceCount() != 0) result = IFX_E_GENERAL;
  return result;
}

IFXRESULT ProgressiveMeshCompile::Touch(U32 material, U32 step, ResolutionChange*& change) {
  MeshOutput& output = m_outputs[material];
  if (output.touchedAt != step) {
    IFXRESULT result = output.changes.Append(ResolutionChange{0, 0, 0});
    if (IFXSUCCESS(result)) result = output.thresholds.Append(step);
    if (IFXFAILURE(result)) return result;
    output.touchedAt = step;
  }
  change = &output.changes.back();
  return IFX_SUCCESS;
}

IFXRESULT ProgressiveMeshCompile::Emit(U32 record, ResolutionChange& change) {
  VertexRecord& vertex = m_vertexRecords[record];
  if (vertex.renderIndex != kNone) return IFX_SUCCESS;
  vertex.renderIndex = m_outputs[vertex.material].vertexCount++;
  ++change.vertexCount;
  return IFX_SUCCESS;
}

// Going up, vertices and faces are numbered as they appear; every touched
// material gets one change per step, timed by the step.
IFXRESULT ProgressiveMeshCompile::ForwardPass() {
  IFXRESULT result = IFX_SUCCESS;
  for (U32 r = 0; r < m_positions && IFXSUCCESS(result); ++r) {
    const AuthorResolutionRecord* step = m_records.GetResolutionRecord(r);
    if (step == nullptr) return IFX_E_GENERAL;
    const U32 first = m_mesh.GetFaceCount();
    result = m_records.ApplyToMeshes(&m_group, r + 1);
    if (IFXSUCCESS(result) && m_mesh.GetPositionCount() != r + 1) result = IFX_E_GENERAL;
    const U32 end = m_mesh.GetFaceCount();
    if (IFXSUCCESS(result)) result = AddFaces(r, first, end);
    if (IFXSUCCESS(result)) result = m_states.Collect(m_mesh, *step, end, false);
    if (IFXSUCCESS(result)) result = AddUpdates(r, *step);
  }
  return result;
}

IFXRESULT ProgressiveMeshCompile::AddFaces(U32 step, U32 first, U32 end) {
  IFXRESULT result = IFX_SUCCESS;
  for (U32 f = first; f < end && IFXSUCCESS(result); ++f) {
    const U32 material = m_faceMaterial[f];
    MeshOutput& output = m_outputs[material];
    if (output.faces.size() != 3 * static_cast<U64>(m_renderFace[f])) return IFX_E_GENERAL;
    ResolutionChange* change = nullptr;
    result = Touch(material, step, change);
    if (IFXFAILURE(result)) break;
    ++change->faceCount;
    for (U32 c = 0; c < 3 && IFXSUCCESS(result); ++c) {
      const U32 record = m_cornerRecord[3 * static_cast<U64>(f) + c];
      result = Emit(record, *change);
      if (IFXSUCCESS(result)) result = output.faces.Append(m_vertexRecords[record].renderIndex);
    }
  }
  return result;
}

// The corners the step re-points, each once: a second entry for a corner sees
// the state the first one left and changes nothing.
IFXRESULT ProgressiveMeshCompile::AddUpdates(U32 step, const AuthorResolutionRecord& record) {
  IFXRESULT result = IFX_SUCCESS;
  for (const StepState& entry : m_states.States()) {
    if (!entry.first) continue;
    const AuthorUpdateEntry& update = record.updates[entry.entry];
    const U32 material = m_faceMaterial[update.face];
    MeshOutput& output = m_outputs[material];
    ResolutionChange* change = nullptr;
    F32 normal[3];
    result = Touch(material, step, change);
    if (IFXSUCCESS(result)) result = CheckState(entry.state);
    if (IFXSUCCESS(result)) result = Normal(entry.state.normal, normal);
    if (IFXFAILURE(result)) break;
    F32 best = 0.0f;
    const U32 chosen = FindBest(entry.state.position, material, entry.state.texCoord, normal, best);
    if (chosen == kNone) return IFX_E_GENERAL;
    result = Emit(chosen, *change);
    if (IFXFAILURE(result)) break;
    const U32 face = m_renderFace[update.face];
    U32& slot = output.faces[3 * static_cast<U64>(face) + update.corner];
    const U32 vertex = m_vertexRecords[chosen].renderIndex;
    if (vertex == slot) continue;  // nothing moves: no face update
    ++change->updateCount;
    result = output.faceUpdates.Append(FaceUpdate{face, update.corner, vertex, slot});
    slot = vertex;
  }
  return result;
}

IFXRESULT ProgressiveMeshCompile::WriteMeshes(MeshFactory& factory, IFXMeshGroup& meshes) {
  const U32 layers = m_hasTexCoords ? m_mesh.GetTexCoordLayerCount() : 0;
  const MeshAttributes attributes = kMeshPositions | (m_normalCount != 0 ? kMeshNormals : 0) |
                                    MeshLayerBits(layers < kMeshMaxLayers ? layers : kMeshMaxLayers);
  IFXRESULT result = IFX_SUCCESS;
  for (U32 m = 0; m < m_materials && IFXSUCCESS(result); ++m) {
    MeshOutput& output = m_outputs[m];
    if (output.faces.size() != 3 * static_cast<U64>(output.faceCount)) return IFX_E_GENERAL;
    std::unique_ptr<IFXMesh> made(factory.CreateMesh());
    if (made == nullptr) return IFX_E_NO_MEMORY;
    IFXMesh* mesh = made.get();
    result = meshes.SetMesh(m, mesh);
    if (IFXFAILURE(result)) break;
    made.release();  // the group's now
    result = meshes.SetMaterialIndex(m, m);
    if (IFXSUCCESS(result)) result = mesh->Allocate(attributes, output.vertexCount, output.faceCount);
    if (IFXFAILURE(result)) break;
    MeshIterator faces;
    result = mesh->GetFaceIterator(faces);
    if (IFXSUCCESS(result) && output.faceCount != 0) {
      std::memcpy(faces.GetPointer(), output.faces.data(), output.faces.size() * sizeof(U32));
    }
    output.faces.Free();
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
      if (position == nullptr) position = m_mesh.GetPosition(p);
      const Target& target = targets[record.material];
      const U64 at = target.stride * record.renderIndex;
      std::memcpy(target.position + at, position, 3 * sizeof(F32));
      if (m_normalCount != 0) std::memcpy(target.normal + at, record.normal, 3 * sizeof(F32));
      for (U32 layer = 0; layer < target.layers; ++layer) {
        std::memcpy(target.texCoord + at + 8 * layer, m_mesh.GetTexCoord(record.texCoord, layer), 2 * sizeof(F32));
      }
    }
  }
  return IFX_SUCCESS;
}

IFXRESULT ProgressiveMeshCompile::WriteUpdates(UpdateRecordTable& updates) {
  for (U32 m = 0; m < m_materials; ++m) {
    MeshOutput& output = m_outputs[m];
    const U32 changes = static_cast<U32>(output.changes.size());
    const U32 faceUpdates = static_cast<U32>(output.faceUpdates.size());
    const IFXRESULT result = updates.AllocateMesh(m, changes, faceUpdates);
    if (IFXFAILURE(result)) return result;
    MeshUpdates* mesh = updates.GetMeshUpdates(m);
    if (changes != 0) {
      std::memcpy(mesh->GetChanges(), output.changes.data(), changes * sizeof(ResolutionChange));
      std::memcpy(updates.GetThresholds(m), output.thresholds.data(), changes * sizeof(U32));
    }
    if (faceUpdates != 0) {
      std::memcpy(mesh->GetFaceUpdates(), output.faceUpdates.data(), faceUpdates * sizeof(FaceUpdate));
    }
    output.changes.Free();
    output.thresholds.Free();
    output.faceUpdates.Free();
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
