#include "ProgressiveSource.h"

#include <algorithm>

#include "AuthorMeshConversion.h"
#include "CreateUpdateRecordGroup.h"

IFXRESULT AuthorMeshSource::GetShape(ProgressiveShape& shape) {
  AuthorMeshDesc desc;
  const IFXRESULT result = m_mesh.GetDescriptor(&desc);
  if (IFXFAILURE(result)) return result;
  shape.positions = m_mesh.GetPositionCount();
  shape.faces = m_mesh.GetFaceCount();
  shape.normals = m_mesh.GetNormalCount();
  shape.texLayers = m_mesh.GetTexCoordLayerCount();
  shape.texCoords = shape.texLayers > 0 ? m_mesh.GetTexCoordCount(0) : 0;
  shape.positionSlots = desc.positionCount;
  shape.faceSlots = desc.faceCount;
  shape.normalSlots = desc.normalCount;
  shape.texCoordSlots = desc.texCoordLayerCount > 0 ? desc.texCoordCounts[0] : 0;
  shape.corners = desc.cornersPerFace;
  return IFX_SUCCESS;
}

IFXRESULT AuthorMeshSource::GetFace(U32 face, U32& material, CornerState corners[3]) {
  AuthorFaceRef ref;
  const IFXRESULT result = m_mesh.GetFace(face, &ref);
  if (IFXFAILURE(result)) return result;
  material = ref.MaterialIndex();
  const bool texCoords = m_mesh.GetTexCoordLayerCount() > 0;
  for (U32 c = 0; c < 3; ++c) {
    corners[c] = CornerState{ref.PositionIndex(c), ref.NormalIndex(c), texCoords ? ref.TexCoordIndex(c, 0) : 0};
  }
  return IFX_SUCCESS;
}

IFXRESULT AuthorMeshSource::GetStep(U32 index, ProgressiveStep& step) {
  const AuthorResolutionRecord* record = m_records.GetResolutionRecord(index);
  if (record == nullptr) return IFX_E_GENERAL;
  step = ProgressiveStep{record->facesAdded, record->normalsAdded, record->texCoordsAdded, record->updateCount,
                         record->updates};
  return IFX_SUCCESS;
}

AuthorResultSource::AuthorResultSource(IFXMRMAuthor& author, MRMResult& result)
    : m_author(author), m_result(&result), m_mesh(result.mesh), m_header(result.header) {
  IFXQuery(&author, m_recordRelease);
}

IFXRESULT AuthorResultSource::Check() const {
  if (!MRMMeshIsWhole(*m_mesh)) return IFX_E_OUT_OF_RANGE;
  U32 total = 0;
  return CountContractionUpdates(*m_header, total);
}

IFXRESULT AuthorResultSource::GetShape(ProgressiveShape& shape) {
  shape.positions = shape.positionSlots = m_mesh->positionCount;
  shape.faces = shape.faceSlots = m_mesh->faceCount;
  shape.normals = shape.normalSlots = m_mesh->normalCount;
  shape.texCoords = shape.texCoordSlots = m_mesh->texCoordCount;
  shape.texLayers = m_mesh->texCoordCount != 0 ? 1 : 0;
  shape.corners = 3;
  return IFX_SUCCESS;
}

// As the author mesh made from the record holds it: normal and texture
// indices (and the material) only from attribute records, and only when the
// mesh has normals or texture coordinates.
IFXRESULT AuthorResultSource::GetFace(U32 face, U32& material, CornerState corners[3]) {
  const MRMMesh& mesh = *m_mesh;
  if (face >= mesh.faceCount) return IFX_E_OUT_OF_RANGE;
  const MRMFaceAttributes* attributes = (mesh.flags & MRMMesh::kFaceAttributes) ? &mesh.faceAttributes[face] : nullptr;
  material = attributes != nullptr ? attributes->materialId : 0;
  for (U32 c = 0; c < 3; ++c) {
    corners[c].position = mesh.faces[face].position[c];
    corners[c].normal = attributes != nullptr && mesh.normalCount != 0 ? attributes->normal[c] : 0;
    corners[c].texCoord = attributes != nullptr && mesh.texCoordCount != 0 ? attributes->texCoord[c] : 0;
  }
  return IFX_SUCCESS;
}

IFXRESULT AuthorResultSource::GetStep(U32 index, ProgressiveStep& step) {
  if (index >= m_header->recordCount) return IFX_E_GENERAL;
  const ContractionRecord& record = m_header->records[index];
  const IFXRESULT result = m_updates.Resize(record.updateCount);
  if (IFXFAILURE(result)) return result;
  for (U32 u = 0; u < record.updateCount; ++u) m_updates[u] = ConvertContractionUpdate(record.updates[u]);
  step = ProgressiveStep{record.facesAdded, record.normalsAdded, record.texCoordsAdded, record.updateCount,
                         record.updateCount != 0 ? m_updates.data() : nullptr};
  return IFX_SUCCESS;
}

// A hint: what the author cannot free now goes with the result.
void AuthorResultSource::StepsBelowRead(U32 end) {
  if (m_recordRelease && m_result != nullptr) m_recordRelease->ReleaseUpdatesBelow(m_result, end);
}

IFXRESULT AuthorResultSource::StepsRead() {
  if (m_result == nullptr) return IFX_SUCCESS;
  IFXRESULT result = m_keptPositions.Allocate(m_mesh->positionCount);
  if (IFXSUCCESS(result)) result = m_keptTexCoords.Allocate(m_mesh->texCoordCount);
  if (IFXFAILURE(result)) return result;
  std::copy(m_positions, m_positions + m_mesh->positionCount, m_keptPositions.begin());
  std::copy(m_texCoords, m_texCoords + m_mesh->texCoordCount, m_keptTexCoords.begin());
  m_positions = m_keptPositions.Data();
  m_texCoords = m_keptTexCoords.Data();
  m_updates.Free();
  return Release();
}

IFXRESULT AuthorResultSource::Release() {
  if (m_result == nullptr) return IFX_SUCCESS;
  const IFXRESULT result = m_author.ReleaseResult(m_result);
  m_result = nullptr;
  m_mesh = nullptr;
  m_header = nullptr;
  return result;
}
