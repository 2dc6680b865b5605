#pragma once
// The meshes of one model resource, owned by its model data; a plain object
// (no reference count). Only the operations the scene nodes call are declared
// here; the rest come with the mesh group.

#include "IFXDataTypes.h"

class IFXMesh;

class IFXMeshGroup {
 public:
  virtual ~IFXMeshGroup() = default;

  virtual U32 GetNumMeshes() = 0;
  // Mesh `index` (below GetNumMeshes), no reference.
  virtual IFXMesh* GetMesh(U32 index) = 0;
};
