/*
 * Holds a mesh, a material index and two texts per slot in parallel tables that Allocate sizes
 * together, so one index addresses all of them. Callers size the group first and then fill its
 * slots; the setters refuse an index outside the tables, and the getters answer null or 0 for one.
 * Meshes and the adjacency handed in are owned from then on, and deleted when replaced or when the
 * group is emptied.
 */
#include "IFXMeshGroup.h"

#include <cstring>

#include "IFXMesh.h"
#include "MeshAdjacency.h"

IFXMeshGroup::IFXMeshGroup() = default;

IFXMeshGroup::~IFXMeshGroup() { Deallocate(); }

IFXRESULT IFXMeshGroup::Allocate(U32 count) {
  Deallocate();
  IFXRESULT result = m_meshes.Allocate(count);
  if (IFXSUCCESS(result)) result = m_materials.Allocate(count);
  for (AuthorArray<SharedString>& texts : m_texts) {
    if (IFXSUCCESS(result)) result = texts.Allocate(count);
  }
  // A failure in one table empties all of them, so m_count never promises slots that only some
  // tables have.
  if (IFXFAILURE(result)) {
    Deallocate();
    return IFX_E_NO_MEMORY;
  }
  m_count = count;
  return IFX_SUCCESS;
}

void IFXMeshGroup::Deallocate() {
  m_materials.Free();
  for (AuthorArray<SharedString>& texts : m_texts) texts.Free();
  SetMeshAdjacency(nullptr);
  m_meshes.Free();
  m_count = 0;
}

U32 IFXMeshGroup::GetNumMeshes() { return m_count; }

IFXMesh* IFXMeshGroup::GetMesh(U32 index) {
  const std::unique_ptr<IFXMesh>* slot = m_meshes.At(index);
  return slot ? slot->get() : nullptr;
}

IFXRESULT IFXMeshGroup::SetMesh(U32 index, IFXMesh* mesh) {
  std::unique_ptr<IFXMesh>* slot = m_meshes.At(index);
  if (slot == nullptr) return IFX_E_OUT_OF_RANGE;
  // Resetting a unique_ptr to the pointer it already holds would delete the mesh and keep a
  // dangling pointer, so storing the same mesh again does nothing.
  if (slot->get() != mesh) slot->reset(mesh);
  return IFX_SUCCESS;
}

U32 IFXMeshGroup::GetMaterialIndex(U32 index) const {
  const U32* material = m_materials.At(index);
  return material ? *material : 0;
}

IFXRESULT IFXMeshGroup::SetMaterialIndex(U32 index, U32 material) {
  U32* slot = m_materials.At(index);
  if (slot == nullptr) return IFX_E_OUT_OF_RANGE;
  *slot = material;
  return IFX_SUCCESS;
}

SharedString* IFXMeshGroup::GetMeshText(U32 array, U32 index) {
  return array < kTextArrays ? m_texts[array].At(index) : nullptr;
}

void IFXMeshGroup::SetMeshAdjacency(MeshAdjacency* adjacency) {
  if (m_adjacency.get() != adjacency) m_adjacency.reset(adjacency);
}

void DestroyMeshGroup(IFXMeshGroup* group) { delete group; }

void FlipMeshGroupNormals(IFXMeshGroup* group) {
  if (group == nullptr) return;
  for (U32 m = 0; m < group->GetNumMeshes(); ++m) {
    IFXMesh* mesh = group->GetMesh(m);
    MeshAttributes attributes = 0;
    if (mesh == nullptr || (mesh->GetAttributes(attributes) & kMeshNormals) == 0) continue;
    MeshIterator normals;
    mesh->GetNormalIterator(normals);
    const U32 current = mesh->GetNumVertices();
    const U32 allocated = mesh->GetMaxNumVertices();
    // The smaller number bounds the walk: 120 current vertices with room for 100 flips 100.
    const U32 count = current < allocated ? current : allocated;
    for (U32 v = 0; v < count; ++v) {
      U8* normal = normals.NextAs<U8>();
      if (normal == nullptr) break;
      F32 xyz[3];
      // The normal is reached as bytes and copied through a local array, so the stream need not be
      // aligned for F32.
      std::memcpy(xyz, normal, sizeof xyz);
      for (F32& c : xyz) c = -c;
      std::memcpy(normal, xyz, sizeof xyz);
    }
  }
}
