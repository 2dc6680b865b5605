/*
 * Creates meshes without throwing and binds each to its factory.
 */
#include "MeshFactory.h"

#include <new>

#include "IFXMesh.h"

IFXMesh* MeshFactory::CreateMesh() {
  IFXMesh* mesh = new (std::nothrow) IFXMesh();
  if (mesh != nullptr) mesh->SetMeshFactory(this);
  return mesh;
}
