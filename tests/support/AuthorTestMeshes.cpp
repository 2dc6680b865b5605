/*
 * Builds small author meshes and groups through the component registry and moves whole faces in
 * and out of them. The builders return null when creation or allocation fails, so a caller tests
 * the pointer first. Coordinates are derived from their index, which lets a test tell from a value
 * which element it came from.
 */
#include "AuthorTestMeshes.h"

#include "ComponentRegistry.h"

IFXPtr<IFXAuthorMesh> NewAuthorMesh(const AuthorMeshDesc& desc) {
  IFXPtr<IFXAuthorMesh> mesh;
  if (IFXFAILURE(IFXCreateComponent(CID_CIFXAuthorMesh, mesh))) return nullptr;
  if (IFXFAILURE(mesh->Allocate(&desc))) return nullptr;
  return mesh;
}

IFXPtr<IFXAuthorMesh> NewTriangleMesh(U32 positions, U32 normals, U32 texCoords,
                                      std::initializer_list<TestFace> faces) {
  AuthorMeshDesc desc;
  desc.positionCount = positions;
  desc.normalCount = normals;
  desc.faceCount = static_cast<U32>(faces.size());
  // With no coordinates the layer count keeps the default of the description.
  if (texCoords != 0) {
    desc.TexCoordLayerCount() = 1;
    desc.TexCoordCount(0) = texCoords;
  }
  IFXPtr<IFXAuthorMesh> mesh = NewAuthorMesh(desc);
  if (!mesh) return mesh;
  for (U32 i = 0; i < positions; ++i) {
    F32* p = mesh->GetPosition(i);
    p[0] = static_cast<F32>(i);
    p[1] = 10.0f * static_cast<F32>(i);
    p[2] = 100.0f * static_cast<F32>(i);
  }
  // Just the third component is set, so normal i is recognised by z equal to i.
  for (U32 i = 0; i < normals; ++i) mesh->GetNormal(i)[2] = static_cast<F32>(i);
  for (U32 i = 0; i < texCoords; ++i) mesh->GetTexCoord(i, 0)[0] = static_cast<F32>(i);
  // Faces are written in list order, so list position and face index agree.
  U32 index = 0;
  for (const TestFace& face : faces) WriteFace(*mesh, index++, face);
  return mesh;
}

void WriteFace(IFXAuthorMesh& mesh, U32 index, const TestFace& face) {
  AuthorFaceRef ref;
  // GetFace ties the reference to the mesh's own face, so the assignments below need no separate
  // store.
  mesh.GetFace(index, &ref);
  for (U32 c = 0; c < 3; ++c) {
    ref.PositionIndex(c) = face.position[c];
    ref.NormalIndex(c) = face.normal[c];
    ref.TexCoordIndex(c, 0) = face.texCoord[c];
  }
  ref.MaterialIndex() = face.material;
}

TestFace ReadFace(IFXAuthorMesh& mesh, U32 index) {
  AuthorFaceRef ref;
  mesh.GetFace(index, &ref);
  TestFace face{};
  for (U32 c = 0; c < 3; ++c) {
    face.position[c] = ref.PositionIndex(c);
    face.normal[c] = ref.NormalIndex(c);
    face.texCoord[c] = ref.TexCoordIndex(c, 0);
  }
  face.material = ref.MaterialIndex();
  return face;
}

IFXPtr<IFXAuthorMeshGroup> NewGroup(std::initializer_list<IFXAuthorMesh*> meshes) {
  IFXPtr<IFXAuthorMeshGroup> group;
  if (IFXFAILURE(IFXCreateComponent(CID_CIFXAuthorMeshGroup, group))) return nullptr;
  if (IFXFAILURE(group->Allocate(static_cast<U32>(meshes.size())))) return nullptr;
  U32 index = 0;
  // The order of the list becomes the mesh index within the group.
  for (IFXAuthorMesh* mesh : meshes) group->SetMesh(index++, mesh);
  return group;
}
