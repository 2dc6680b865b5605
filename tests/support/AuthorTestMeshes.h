#pragma once
// Small author meshes for the authoring tests.

#include <initializer_list>

#include "IFXAuthorMeshGroup.h"
#include "IFXPtr.h"

struct TestFace {
  U32 position[3];
  U32 normal[3];
  U32 texCoord[3];
  U32 material;
  friend bool operator==(const TestFace&, const TestFace&) = default;
};

// A fresh CIFXAuthorMesh, allocated with `desc` (null when either step fails).
IFXPtr<IFXAuthorMesh> NewAuthorMesh(const AuthorMeshDesc& desc);

// Triangles with `positions` positions (position i at (i, 10 i, 100 i)),
// `normals` normals, one texture layer of `texCoords` coordinates when that is
// non-zero, and the faces given.
IFXPtr<IFXAuthorMesh> NewTriangleMesh(U32 positions, U32 normals, U32 texCoords,
                                      std::initializer_list<TestFace> faces);

// Writes every index of the face.
void WriteFace(IFXAuthorMesh& mesh, U32 index, const TestFace& face);
// Reads back the layer-0 indices of the face.
TestFace ReadFace(IFXAuthorMesh& mesh, U32 index);

// A CIFXAuthorMeshGroup holding the meshes in order.
IFXPtr<IFXAuthorMeshGroup> NewGroup(std::initializer_list<IFXAuthorMesh*> meshes);
