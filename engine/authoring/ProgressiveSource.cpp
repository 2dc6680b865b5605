/*
 * Answers a compile's questions about counts, faces and steps from two kinds of input. The
 * author-mesh source passes each call on to the mesh and record group it refers to, while the
 * result source reads the result's arrays directly and converts each step's updates into one of
 * two buffers used in turn. For the result source the order matters: Check, shape, faces and steps
 * come first, and StepsRead then copies positions and texture coordinates and releases the result.
 * After that only GetPosition and GetTexCoord can be used, as the mesh and header pointers are
 * null.
 */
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
  // The counts above come from the mesh as it stands; the slots come from its description and are
  // the ceilings those counts may rise to.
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
  // The step borrows the record's update array without copying it, so the pointer is good only as
  // long as the record group keeps that record.
  step = ProgressiveStep{record->facesAdded, record->normalsAdded, record->texCoordsAdded, record->updateCount,
                         record->updates};
  return IFX_SUCCESS;
}

AuthorResultSource::AuthorResultSource(IFXMRMAuthor& author, MRMResult& result)
    : m_author(author), m_result(&result), m_mesh(result.mesh), m_header(result.header) {
  IFXQuery(&author, m_recordRelease);
}

IFXRESULT AuthorResultSource::Check() const {
  // The mesh is checked before the records are walked. The total is thrown away; only the success
  // or failure of counting matters here.
  if (!MRMMeshIsWhole(*m_mesh)) return IFX_E_OUT_OF_RANGE;
  U32 total = 0;
  return CountContractionUpdates(*m_header, total);
}

IFXRESULT AuthorResultSource::GetShape(ProgressiveShape& shape) {
  // Counts and slots are set equal because the arrays are already filled to full resolution.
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
  // The attribute array is indexed only when the flag says it is there; without it the material
  // and the normal and texture indices all read 0.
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
  PrefetchAhead(index);
  const ContractionRecord& record = m_header->records[index];
  // Two buffers alternate so that a step stays valid while the next one is read. Reading steps 9,
  // 8 and 7 puts 9 in the first buffer and 8 in the second, and 7 then overwrites 9.
  HooksVector<AuthorUpdateEntry>& updates = m_updates[m_turn];
  m_turn ^= 1;
  const IFXRESULT result = updates.Resize(record.updateCount);
  if (IFXFAILURE(result)) return result;
  for (U32 u = 0; u < record.updateCount; ++u) updates[u] = ConvertContractionUpdate(record.updates[u]);
  step = ProgressiveStep{record.facesAdded, record.normalsAdded, record.texCoordsAdded, record.updateCount,
                         record.updateCount != 0 ? updates.data() : nullptr};
  return IFX_SUCCESS;
}

// The steps are read one after the other, down or up, and each one's records
// and updates lie apart from the last ones read: those of the records a few
// steps on are on their way before they are read.
void AuthorResultSource::PrefetchAhead(U32 index) {
  constexpr U32 kUpdatesAhead = 4;
  constexpr U32 kRecordsAhead = 2 * kUpdatesAhead;
  constexpr U32 kLines = 4;  // of a record's updates
  // The last index starts at 0, so a first read at the top step counts as going up; both
  // look-ahead positions then fall past the count and nothing is fetched.
  const bool down = index < m_lastIndex;
  m_lastIndex = index;
  const U32 count = m_header->recordCount;
  // The 64-bit arithmetic makes one comparison enough at both ends. Going down from index 3, 3 - 8
  // wraps to a huge value and fails the test against the count, just as running past the top does.
  const U64 headerAt = down ? static_cast<U64>(index) - kRecordsAhead : static_cast<U64>(index) + kRecordsAhead;
  if (headerAt < count) __builtin_prefetch(&m_header->records[headerAt]);
  const U64 updatesAt = down ? static_cast<U64>(index) - kUpdatesAhead : static_cast<U64>(index) + kUpdatesAhead;
  if (updatesAt >= count) return;
  const ContractionRecord& ahead = m_header->records[updatesAt];
  const U8* bytes = reinterpret_cast<const U8*>(ahead.updates);
  const U64 size = static_cast<U64>(ahead.updateCount) * sizeof(ContractionUpdate);
  // One fetch per 64 bytes, at most 256 bytes of updates; a record without updates has size 0 and
  // its pointer is not used.
  for (U64 at = 0; at < size && at < kLines * 64; at += 64) __builtin_prefetch(bytes + at);
}

// A hint: what the author cannot free now goes with the result.
void AuthorResultSource::StepsBelowRead(U32 end) {
  if (m_recordRelease && m_result != nullptr) m_recordRelease->ReleaseUpdatesBelow(m_result, end);
}

IFXRESULT AuthorResultSource::StepsRead() {
  if (m_result == nullptr) return IFX_SUCCESS;
  // Both copies are allocated before anything changes, so on failure the result is still held and
  // the pointers still lead into it.
  IFXRESULT result = m_keptPositions.Allocate(m_mesh->positionCount);
  if (IFXSUCCESS(result)) result = m_keptTexCoords.Allocate(m_mesh->texCoordCount);
  if (IFXFAILURE(result)) return result;
  std::copy(m_positions, m_positions + m_mesh->positionCount, m_keptPositions.begin());
  std::copy(m_texCoords, m_texCoords + m_mesh->texCoordCount, m_keptTexCoords.begin());
  // The pointers must move to the copies before Release, which gives up the arrays they led into.
  m_positions = m_keptPositions.Data();
  m_texCoords = m_keptTexCoords.Data();
  for (HooksVector<AuthorUpdateEntry>& updates : m_updates) updates.Free();
  return Release();
}

IFXRESULT AuthorResultSource::Release() {
  if (m_result == nullptr) return IFX_SUCCESS;
  const IFXRESULT result = m_author.ReleaseResult(m_result);
  // The pointers are cleared even when the author reports a failure, so the destructor or a second
  // call does not hand the same result back twice.
  m_result = nullptr;
  m_mesh = nullptr;
  m_header = nullptr;
  return result;
}
