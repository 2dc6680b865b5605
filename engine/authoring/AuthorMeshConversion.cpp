/*
 * Copies geometry between an author mesh and a record of flat arrays, with one chain of helpers
 * for each direction. Towards the record, the counts are set first, the arrays are allocated from
 * them, the elements are copied, and the faces come last because their corner indices are checked
 * against those counts. Towards the author mesh, the array lengths are checked up front, a
 * description is derived from the counts, and the copy then trusts the corner values as they
 * stand. Each direction hands out its product only after the steps that can fail.
 */
#include "AuthorMeshConversion.h"

#include <cstring>

#include "ComponentRegistry.h"

namespace {

bool Below(U32 index, U32 count) { return index < count; }

void CopyAuthorArrays(IFXAuthorMesh& mesh, MRMMesh& record) {
  for (U32 i = 0; i < record.positionCount; ++i) {
    const F32* p = mesh.GetPosition(i);
    record.positions[i].Set(p[0], p[1], p[2]);
  }
  for (U32 i = 0; i < record.normalCount; ++i) {
    const F32* n = mesh.GetNormal(i);
    record.normals[i].Set(n[0], n[1], n[2]);
  }
  for (U32 i = 0; i < record.texCoordCount; ++i) {
    const F32* t = mesh.GetTexCoord(i, 0);
    record.texCoords[i] = MRMTexCoord{t[0], t[1]};
  }
}

// Needs the counts and arrays of the record in place. A failure can leave the face half written,
// which the caller answers by destroying the whole record.
IFXRESULT CopyAuthorFace(IFXAuthorMesh& mesh, U32 index, MRMMesh& record) {
  AuthorFaceRef face;
  IFXRESULT result = mesh.GetFace(index, &face);
  if (IFXFAILURE(result)) return result;
  MRMMeshFace& out = record.faces[index];
  MRMFaceAttributes& attributes = record.faceAttributes[index];
  attributes.materialId = face.MaterialIndex();
  for (U32 corner = 0; corner < 3; ++corner) {
    out.position[corner] = face.PositionIndex(corner);
    if (!Below(out.position[corner], record.positionCount)) return IFX_E_OUT_OF_RANGE;
    U32 normal = face.NormalIndex(corner);
    // Without normals there is no array to check against, so the index is stored as read;
    // CopyRecordFace skips it again when normalCount is 0.
    if (record.normalCount != 0 && !Below(normal, record.normalCount)) return IFX_E_OUT_OF_RANGE;
    attributes.normal[corner] = normal;
    U32 texCoord = MRMFaceAttributes::kNoTexCoord;
    if (record.texCoordCount != 0) {
      texCoord = face.TexCoordIndex(corner, 0);
      if (!Below(texCoord, record.texCoordCount)) return IFX_E_OUT_OF_RANGE;
    }
    attributes.texCoord[corner] = texCoord;
  }
  return IFX_SUCCESS;
}

IFXRESULT FillMRMMesh(IFXAuthorMesh& mesh, MRMMesh& record) {
  record.positionCount = mesh.GetPositionCount();
  record.normalCount = mesh.GetNormalCount();
  record.faceCount = mesh.GetFaceCount();
  // The layer count is asked first, so layer 0 is queried only when it exists. No layer and an
  // empty layer 0 both end as 0 here and are treated alike from then on.
  record.texCoordCount = mesh.GetTexCoordLayerCount() > 0 ? mesh.GetTexCoordCount(0) : 0;
  record.flags = MRMMesh::kFaceAttributes;
  record.entryCount = 0;
  IFXRESULT result = mesh.GetMaterialCount(&record.materialCount);
  // The allocation gets its sizes from the record, so each count above has to be set before this
  // call.
  if (IFXSUCCESS(result)) result = AllocateMRMMeshArrays(record, true);
  if (IFXSUCCESS(result)) CopyAuthorArrays(mesh, record);
  // An earlier failure keeps this loop from starting, so no face is written into arrays that were
  // not allocated.
  for (U32 i = 0; i < record.faceCount && IFXSUCCESS(result); ++i) result = CopyAuthorFace(mesh, i, record);
  return result;
}

AuthorMeshDesc DescribeRecord(const MRMMesh& record, U8 hasBoneWeights) {
  AuthorMeshDesc desc;
  desc.cornersPerFace = 3;
  desc.positionCount = record.positionCount;
  desc.faceCount = record.faceCount;
  desc.normalCount = record.normalCount;
  if (record.texCoordCount != 0) {
    desc.texCoordLayerCount = 1;
    desc.texCoordCounts[0] = record.texCoordCount;
  }
  desc.hasBoneWeights = hasBoneWeights;
  return desc;
}

void CopyRecordFace(const MRMMesh& record, U32 index, IFXAuthorMesh& mesh) {
  AuthorFaceRef face;
  if (IFXFAILURE(mesh.GetFace(index, &face))) return;
  // With the flag clear, MRMMeshIsWhole has not checked the attribute array, so it must not be
  // indexed; only the position indices are copied then.
  const MRMFaceAttributes* attributes =
      (record.flags & MRMMesh::kFaceAttributes) ? &record.faceAttributes[index] : nullptr;
  for (U32 corner = 0; corner < 3; ++corner) {
    face.PositionIndex(corner) = record.faces[index].position[corner];
    if (attributes == nullptr) continue;
    if (record.normalCount != 0) face.NormalIndex(corner) = attributes->normal[corner];
    if (record.texCoordCount != 0) face.TexCoordIndex(corner, 0) = attributes->texCoord[corner];
  }
  if (attributes) face.MaterialIndex() = attributes->materialId;
}

void CopyRecord(const MRMMesh& record, IFXAuthorMesh& mesh) {
  for (U32 i = 0; i < record.positionCount; ++i) {
    // Relies on the record's vector type starting with three packed F32 values.
    std::memcpy(mesh.GetPosition(i), &record.positions[i], 3 * sizeof(F32));
  }
  for (U32 i = 0; i < record.normalCount; ++i) std::memcpy(mesh.GetNormal(i), &record.normals[i], 3 * sizeof(F32));
  for (U32 i = 0; i < record.texCoordCount; ++i) {
    F32* t = mesh.GetTexCoord(i, 0);
    t[0] = record.texCoords[i].u;
    t[1] = record.texCoords[i].v;
  }
  for (U32 i = 0; i < record.faceCount; ++i) CopyRecordFace(record, i, mesh);
}

}  // namespace

// Compares array lengths with counts and does not look at the corner indices inside the faces.
// Spare room is accepted: 10 slots for a count of 8 pass, 7 slots fail.
bool MRMMeshIsWhole(const MRMMesh& record) {
  bool attributes = (record.flags & MRMMesh::kFaceAttributes) != 0;
  return record.positions.Count() >= record.positionCount && record.normals.Count() >= record.normalCount &&
         record.texCoords.Count() >= record.texCoordCount && record.faces.Count() >= record.faceCount &&
         (!attributes || record.faceAttributes.Count() >= record.faceCount);
}

IFXRESULT ConvertAuthorMeshToMRMMesh(IFXAuthorMeshGroup* group, MRMMesh** out) {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  *out = nullptr;
  // Tested after the output is cleared, so a null group also leaves the caller with a null record.
  if (group == nullptr) return IFX_E_NULL_ARGUMENT;
  IFXPtr<IFXAuthorMesh> mesh = IFXPtr<IFXAuthorMesh>::Adopt(group->GetMesh(0));
  if (!mesh) return IFX_E_NULL_ARGUMENT;
  MRMMesh* record = NewMRMMesh();
  if (record == nullptr) return IFX_E_NO_MEMORY;
  IFXRESULT result = FillMRMMesh(*mesh, *record);
  if (IFXFAILURE(result)) {
    DestroyMRMMesh(record, false);
    return result;
  }
  *out = record;
  return IFX_SUCCESS;
}

IFXRESULT ConvertMRMMeshToAuthorMeshGroup(const MRMMesh* record, IFXPtr<IFXAuthorMeshGroup>& out, U8 hasBoneWeights) {
  out.Reset();
  if (record == nullptr) return IFX_E_NULL_ARGUMENT;
  if (!MRMMeshIsWhole(*record)) return IFX_E_OUT_OF_RANGE;
  IFXPtr<IFXAuthorMeshGroup> group;
  IFXPtr<IFXAuthorMesh> mesh;
  IFXRESULT result = IFXCreateComponent(CID_CIFXAuthorMeshGroup, group);
  if (IFXSUCCESS(result)) result = group->Allocate(1);
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXAuthorMesh, mesh);
  // Reads only the record, so it can run even if a step above failed; the result is then not used.
  const AuthorMeshDesc desc = DescribeRecord(*record, hasBoneWeights);
  if (IFXSUCCESS(result)) result = mesh->Allocate(&desc);
  if (IFXFAILURE(result)) return result;
  group->SetMesh(0, mesh.Get());
  // The copy reports no result, so the creating and allocating has to be settled before it.
  CopyRecord(*record, *mesh);
  out = std::move(group);
  return IFX_SUCCESS;
}
