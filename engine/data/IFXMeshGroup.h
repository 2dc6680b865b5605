#pragma once
// The render meshes of one model resource (one per material after a compile)
// with a per-mesh material index, two per-mesh texts and the group's mesh
// adjacency. A plain object (no reference count) owned by its model data; it
// owns its meshes and its adjacency.

#include <memory>

#include "AuthorArray.h"
#include "SharedString.h"

class IFXMesh;
class MeshAdjacency;

class IFXMeshGroup {
 public:
  // The number of per-mesh texts.
  static constexpr U32 kTextArrays = 2;

  IFXMeshGroup();
  virtual ~IFXMeshGroup();
  IFXMeshGroup(const IFXMeshGroup&) = delete;
  IFXMeshGroup& operator=(const IFXMeshGroup&) = delete;

  // Frees what the group held, then makes `count` empty slots (no meshes,
  // material indices 0, empty texts). IFX_E_NO_MEMORY leaves the group empty.
  IFXRESULT Allocate(U32 count);
  // Deletes every mesh and the adjacency and frees the tables; count 0.
  void Deallocate();

  virtual U32 GetNumMeshes();
  // Mesh `index`, no ownership passed; null for an empty slot or an index at
  // or past the count.
  virtual IFXMesh* GetMesh(U32 index);
  // The group takes `mesh` (deleting the one the slot held).
  // IFX_E_OUT_OF_RANGE, taking nothing, for an index at or past the count.
  IFXRESULT SetMesh(U32 index, IFXMesh* mesh);
  // 0 outside the group.
  U32 GetMaterialIndex(U32 index) const;
  // IFX_E_OUT_OF_RANGE.
  IFXRESULT SetMaterialIndex(U32 index, U32 material);
  // Text `array` (0 or 1) of mesh `index`; null outside the group.
  SharedString* GetMeshText(U32 array, U32 index);

  MeshAdjacency* GetMeshAdjacency() const { return m_adjacency.get(); }
  // The group takes `adjacency`, deleting a different one it held; null
  // detaches and deletes the held one.
  void SetMeshAdjacency(MeshAdjacency* adjacency);

 private:
  U32 m_count = 0;
  AuthorArray<std::unique_ptr<IFXMesh>> m_meshes;
  AuthorArray<U32> m_materials;
  AuthorArray<SharedString> m_texts[kTextArrays];
  std::unique_ptr<MeshAdjacency> m_adjacency;
};

// Deletes the group with its meshes and adjacency; null is ignored.
void DestroyMeshGroup(IFXMeshGroup* group);
struct MeshGroupDeleter {
  void operator()(IFXMeshGroup* group) const { DestroyMeshGroup(group); }
};
using MeshGroupPtr = std::unique_ptr<IFXMeshGroup, MeshGroupDeleter>;
// Negates the normal of every current vertex of every mesh that has normals.
void FlipMeshGroupNormals(IFXMeshGroup* group);
