/*
 * Keeps one record array per mesh, with a null mesh holding an empty one so that indices match the
 * group's.
 */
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

U64 MeshAdjacency::GetCornerCount() const {
  U64 corners = 0;
  // Counts allocated faces, present or not: two meshes of 2 and 4 give 18.
  for (const AuthorArray<AdjacencyFaceRecord>& records : m_meshes) corners += 3 * records.Count();
  return corners;
}
