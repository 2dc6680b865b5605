/*
 * Checks a mesh and the caller's parameters, runs the generator on them and hands out a result
 * record that points into the instance it filled. Each call goes through Run, which registers the
 * result record, lets AcceptMesh put a new instance into the table, has RunGenerator work on it
 * and copies its pointers out with FillResult. The table owns the instances, while m_results
 * stands for the small records handed out. Both release calls go through InstanceOf, which reads
 * the status flags of the last run, so a refused run also blocks the release of earlier results.
 */
#include "MRMManager.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "CatchNoMemory.h"
#include "ContractionRecorder.h"
#include "MRMGenerator.h"

namespace {

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The same sentinel marks a missing normal and a missing texture coordinate.
bool InsideOrNone(U32 index, U32 count) { return index == MRMFaceAttributes::kNoTexCoord || index < count; }

}  // namespace

MRMManager::~MRMManager() {
  // The set holds plain pointers, so its records are deleted by hand; the instances go with their
  // table.
  for (MRMResult* result : m_results) delete result;
}

U32 MRMManager::LiveInstances() const {
  U32 live = 0;
  for (const std::unique_ptr<MRMInstance>& instance : m_instances) live += instance != nullptr ? 1 : 0;
  return live;
}

IFXRESULT MRMManager::Generate(const MRMMesh* mesh, const MRMAuthorParams* params, MRMResult** result) {
  return Run(mesh, nullptr, params, result);
}

IFXRESULT MRMManager::GenerateFrom(std::unique_ptr<MRMMesh> mesh, const MRMAuthorParams* params,
                                   MRMResult** result) {
  // Taken before the move empties `mesh`; the object itself stays where it is.
  const MRMMesh* read = mesh.get();
  return Run(read, std::move(mesh), params, result);
}

IFXRESULT MRMManager::Run(const MRMMesh* mesh, std::unique_ptr<MRMMesh> adopted, const MRMAuthorParams* params,
                          MRMResult** result) {
  // A null `result` counts as success but clears both flags, so InstanceOf refuses earlier results
  // until another run completes.
  if (result == nullptr) {
    m_accepted = false;
    m_completed = false;
    return IFX_SUCCESS;
  }
  std::unique_ptr<MRMResult> owned(new (std::nothrow) MRMResult());
  *result = owned.get();
  if (owned == nullptr) return IFX_E_GENERAL;
  // The insertion may allocate. Until it succeeds `owned` keeps the record, so a failure here
  // frees it.
  const IFXRESULT kept = CatchNoMemory([&] { m_results.insert(owned.get()); });
  if (IFXFAILURE(kept)) {
    *result = nullptr;
    return kept;
  }
  // From here m_results keeps the record: the failures below leave *result pointing at a
  // registered record that FillResult has not touched.
  MRMResult* record = owned.release();
  if (!AcceptMesh(mesh, std::move(adopted), params)) {
    // m_completed keeps its old value, but InstanceOf needs both flags, so clearing this one is
    // enough.
    m_accepted = false;
    return IFX_E_GENERAL;
  }
  if (!RunGenerator()) return IFX_E_GENERAL;
  FillResult(*record);
  record->last = -1;
  const bool whole = record->mesh != nullptr && record->header != nullptr && record->vertexMap != nullptr &&
                     record->faceMap != nullptr;
  return whole ? IFX_SUCCESS : IFX_E_GENERAL;
}

bool MRMManager::AcceptMesh(const MRMMesh* mesh, std::unique_ptr<MRMMesh> adopted, const MRMAuthorParams* params) {
  if (mesh == nullptr || mesh->positionCount <= 2) return false;
  // The index never falls, so once slot 9999 is used every mesh is refused, even if earlier
  // instances were released.
  if (m_lastIndex == static_cast<I32>(kInstanceSlots) - 1) return false;
  // Reset first, so that a run without parameters does not pass on the previous run's record.
  m_paramPointer = nullptr;
  if (params != nullptr) {
    m_params = *params;
    m_paramPointer = &m_params;
    if (!AcceptParams(*params, mesh->positionCount)) return false;
  }
  // The mesh is checked inside its instance, so the data checked is the data the generator reads.
  // On refusal the instance goes, and an adopted mesh with it.
  std::unique_ptr<MRMInstance> instance(adopted ? MRMInstance::Adopt(std::move(adopted))
                                                : MRMInstance::Create(*mesh));
  if (instance == nullptr || !IsUsable(*instance->mesh)) return false;
  ++m_lastIndex;
  m_current = instance.get();
  m_instances[m_lastIndex] = std::move(instance);
  m_accepted = true;
  return true;
}

// The record's own size may be anything from 4 to 56 bytes (older, shorter
// records) or the whole typed record; its fields are read by their flags.
bool MRMManager::AcceptParams(const MRMAuthorParams& params, U32 positions) {
  if ((params.size < 4 || params.size > 56) && params.size != sizeof(MRMAuthorParams)) return false;
  // Fields are checked only when their flag is set. A protected count of 0 needs no array.
  if (params.flags & MRMAuthorParams::kProtectedVertices) {
    if (params.protectedVertexCount > positions) return false;
    if (params.protectedVertexCount > 0 && params.protectedVertices == nullptr) return false;
  }
  if ((params.flags & MRMAuthorParams::kErrorOutput) && params.errorOutput == nullptr) return false;
  return true;
}

bool MRMManager::IsUsable(const MRMMesh& mesh) {
  const U64 positions = std::min<U64>(mesh.positionCount, mesh.positions.Count());
  for (U64 i = 0; i < positions; ++i) {
    if (!Finite(mesh.positions[i])) return false;
  }
  const U64 normals = std::min<U64>(mesh.normalCount, mesh.normals.Count());
  for (U64 i = 0; i < normals; ++i) {
    if (!Finite(mesh.normals[i])) return false;
  }
  // Arrays may be longer than their counts but not shorter, as the loops here index them up to the
  // counts.
  if (mesh.faces.Count() < mesh.faceCount || mesh.positions.Count() < mesh.positionCount) return false;
  for (U32 face = 0; face < mesh.faceCount; ++face) {
    for (U32 corner : mesh.faces[face].position) {
      if (corner >= mesh.positionCount) return false;
    }
  }
  if (!(mesh.flags & MRMMesh::kFaceAttributes)) return true;
  if (mesh.faceAttributes.Count() < mesh.faceCount) return false;
  // The smaller of count and array length is the limit: with a count of 10 and 8 entries, index 8
  // is refused.
  const U32 texCoords = static_cast<U32>(std::min<U64>(mesh.texCoordCount, mesh.texCoords.Count()));
  const U32 normalLimit = static_cast<U32>(normals);
  for (U32 face = 0; face < mesh.faceCount; ++face) {
    const MRMFaceAttributes& attributes = mesh.faceAttributes[face];
    if (attributes.materialId >= kMaterialLimit) return false;
    for (U32 k = 0; k < 3; ++k) {
      if (!InsideOrNone(attributes.texCoord[k], texCoords) || !InsideOrNone(attributes.normal[k], normalLimit)) {
        return false;
      }
    }
  }
  return true;
}

bool MRMManager::RunGenerator() {
  if (!m_accepted) {
    m_completed = false;
    return false;
  }
  // Declared before the generator, so it is destroyed after the generator that holds its pointer.
  std::unique_ptr<ContractionRecorder> recorder(new (std::nothrow) ContractionRecorder(*m_current));
  std::unique_ptr<MRMGenerator> generator(
      recorder ? new (std::nothrow) MRMGenerator(*m_current->mesh, recorder.get()) : nullptr);
  if (!generator) {
    m_completed = false;
    return false;
  }
  // Set only while the generator exists, so that Abort can reach it and finds null afterwards.
  m_generator = generator.get();
  (void)generator->SetUp(m_paramPointer);
  m_completed = generator->Run();
  m_generator = nullptr;
  return m_completed;
}

// The result borrows everything from the current instance, so its pointers end with that instance.
void MRMManager::FillResult(MRMResult& result) const {
  result.instanceIndex = m_lastIndex;
  result.mesh = m_current->mesh;
  result.header = &m_current->header;
  result.vertexMap = m_current->vertexMap.Data();
  result.faceMap = m_current->faceMap.Data();
}

MRMInstance* MRMManager::InstanceOf(MRMResult* result) const {
  // Looked up before it is read, so a pointer that is not registered is refused without being
  // dereferenced.
  if (result == nullptr || m_results.find(result) == m_results.end()) return nullptr;
  const I32 index = result->instanceIndex;
  if (!m_accepted || !m_completed || index < 0 || index >= static_cast<I32>(kInstanceSlots)) return nullptr;
  return m_instances[index].get();
}

IFXRESULT MRMManager::ReleaseUpdatesBelow(MRMResult* result, U32 end) {
  MRMInstance* instance = InstanceOf(result);
  if (instance == nullptr) return IFX_E_GENERAL;
  ContractionRecordHeader& header = instance->header;
  // The returned values serve as the ends of the released range: if the first is 100 and the
  // second 250, records 100 to 249 are cleared.
  const U64 first = std::min<U64>(instance->updates.ReleaseBelow(0), header.recordCount);
  const U64 released = std::min<U64>(instance->updates.ReleaseBelow(end), header.recordCount);
  for (U64 k = first; k < released; ++k) {
    header.records[k].updates = nullptr;
    header.records[k].updateCount = 0;
  }
  return IFX_SUCCESS;
}

IFXRESULT MRMManager::ReleaseResult(MRMResult* result) {
  MRMInstance* instance = InstanceOf(result);
  if (instance == nullptr) return IFX_E_GENERAL;
  // Cleared before the reset, which would leave it dangling. The record goes last because its
  // index names the slot.
  if (m_current == instance) m_current = nullptr;
  m_instances[result->instanceIndex].reset();
  m_results.erase(result);
  delete result;
  return IFX_SUCCESS;
}

void MRMManager::Abort() {
  if (m_generator != nullptr) m_generator->Abort();
}
