/*
 * Holds a row of author meshes with one reference to each mesh stored, released when its slot is
 * overwritten or the group is deallocated.
 */
#include "CIFXAuthorMeshGroup.h"


IFXRESULT CIFXAuthorMeshGroup_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXAuthorMeshGroup>(iid, out);
}

IFXRESULT CIFXAuthorMeshGroup::Allocate(U32 count) {
  Deallocate();
  return m_meshes.Allocate(count);
}

IFXRESULT CIFXAuthorMeshGroup::Deallocate() {
  for (IFXAuthorMesh* mesh : m_meshes) {
    if (mesh) mesh->Release();
  }
  m_meshes.Free();
  return IFX_SUCCESS;
}

// The caller receives its own reference and must release it.
IFXAuthorMesh* CIFXAuthorMeshGroup::GetMesh(U32 index) {
  IFXAuthorMesh** slot = m_meshes.At(index);
  if (slot == nullptr || *slot == nullptr) return nullptr;
  (*slot)->AddRef();
  return *slot;
}

IFXAuthorMesh* CIFXAuthorMeshGroup::SetMesh(U32 index, IFXAuthorMesh* mesh) {
  IFXAuthorMesh** slot = m_meshes.At(index);
  if (slot == nullptr) return nullptr;
  // Taken before the release, so that storing the mesh already in the slot cannot drop its last
  // reference.
  if (mesh) mesh->AddRef();
  if (*slot) (*slot)->Release();
  *slot = mesh;
  return mesh;
}
