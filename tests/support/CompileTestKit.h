#pragma once
// Author meshes, progressive runs and triangle comparisons for the compiler
// tests.

#include <string>
#include <vector>

#include "AuthorTestMeshes.h"
#include "IFXAuthorUpdateRecordGroup.h"
#include "IFXMeshGroup.h"
#include "MRMAuthorParams.h"

// A full-resolution author mesh written out: xyz per position and normal, uv
// per texture coordinate (none: no texture layer), faces.
struct MeshShape {
  std::vector<F32> positions;
  std::vector<F32> normals;
  std::vector<F32> texCoords;
  std::vector<TestFace> faces;
};

IFXPtr<IFXAuthorMesh> BuildMesh(const MeshShape& shape);
// A unit cube: 8 positions, 6 normals (one per side), 4 texture coordinates,
// 12 faces of material 0.
MeshShape CubeShape();
// A (w+1) x (h+1) grid of positions in z = bump(x, y), a smooth normal and a
// texture coordinate per position, two faces per cell with material
// materialOf(cell).
MeshShape GridShape(U32 w, U32 h, U32 (*materialOf)(U32 cell), bool bumpy);

// The progressive author's run on the group (merged first when it has several
// meshes): the output as a one-mesh group at full resolution and its records.
struct Progressive {
  IFXPtr<IFXAuthorMeshGroup> group;
  IFXPtr<IFXAuthorUpdateRecordGroup> records;
};
Progressive RunAuthor(IFXAuthorMeshGroup* input, const MRMAuthorParams* params = nullptr);

// One step of a hand-made progression.
struct StepPlan {
  U32 faces = 0;
  U32 normals = 0;
  U32 texCoords = 0;
  std::vector<AuthorUpdateEntry> updates;
};
IFXPtr<IFXAuthorUpdateRecordGroup> BuildRecords(const std::vector<StepPlan>& steps);
// Steps that add one position each, with every face, normal and texture
// coordinate in the last step.
std::vector<StepPlan> AllAtLastStep(const MeshShape& shape);

struct TriangleCorner {
  F32 position[3];
  F32 texCoord[2];
  F32 normal[3];
};
struct Triangle {
  U32 material;
  TriangleCorner corner[3];
};
// The current faces of mesh 0 (layer-0 texture coordinates, zero without).
std::vector<Triangle> AuthorTriangles(IFXAuthorMeshGroup& group);
// The current faces of every mesh, mesh i counting as material i.
std::vector<Triangle> RenderTriangles(IFXMeshGroup& group);
// Empty when both hold the same triangles (any order): positions, texture
// coordinates and materials exactly, normals with a dot product of at least
// minDot; else the first difference.
std::string CompareTriangles(std::vector<Triangle> a, std::vector<Triangle> b, F32 minDot);
