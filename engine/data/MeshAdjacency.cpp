#include "MeshAdjacency.h"

#include "IFXMesh.h"
#include "IFXMeshGroup.h"

IFXRESULT MeshAdjacency::Allocate(IFXMeshGroup* group) {
  m_meshes.Free();
  m_group = group;
  if (group == nullptr) return IFX_E_NULL_ARGUMENT;
  IFXRESULT result = m_meshes.Allocate(group->GetNumMeshes());
  for (U32 m = 0; m < GetMeshCount() && IFXSUCCESS(result); ++m) {
    IFXMesh* mesh = group->GetMesh(m);
    if (mesh != nullptr) result = m_meshes[m].Allocate(mesh->GetMaxNumFaces());
  }
  return IFXFAILURE(result) ? IFX_E_NO_MEMORY : IFX_SUCCESS;
}

AdjacencyFaceRecord* MeshAdjacency::GetFaceRecords(U32 mesh) {
  AuthorArray<AdjacencyFaceRecord>* records = m_meshes.At(mesh);
  return records ? records->Data() : nullptr;
}

const AdjacencyFaceRecord* MeshAdjacency::GetFaceRecords(U32 mesh) const {
  const AuthorArray<AdjacencyFaceRecord>* records = m_meshes.At(mesh);
  return records ? records->Data() : nullptr;
}

U32 MeshAdjacency::GetFaceCount(U32 mesh) const {
  const AuthorArray<AdjacencyFaceRecord>* records = m_meshes.At(mesh);
  return records ? static_cast<U32>(records->Count()) : 0;
}

AdjacencyFaceRecord* MeshAdjacency::GetFaceRecord(U32 mesh, U32 face) {
  AuthorArray<AdjacencyFaceRecord>* records = m_meshes.At(mesh);
  return records ? records->At(face) : nullptr;
}

U64 MeshAdjacency::GetCornerCount() const {
  U64 corners = 0;
  for (const AuthorArray<AdjacencyFaceRecord>& records : m_meshes) corners += 3 * records.Count();
  return corners;
}
