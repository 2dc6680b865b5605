#pragma once
// Hand-made progressive meshes for the resolution tests: an author mesh
// (positions and triangles with a material each) is collapsed vertex by
// vertex, the highest author index first, each into its lowest neighbour;
// the steps become the update records of one render mesh per material, as a
// compiler would write them, with the vertex map from author to render
// vertices. Triangles of different charts meet at seams: an author vertex
// gets one render vertex per chart (and mesh) that uses it.

#include <memory>
#include <string>
#include <vector>

#include "IFXMeshGroup.h"
#include "MeshFactory.h"
#include "PairListTableArray.h"
#include "UpdateRecordTable.h"

struct AuthorTriangle {
  U32 a, b, c;
  U32 material;
  U32 chart = 0;
};

struct ProgressiveFixture {
  MeshFactory factory{0};
  // Held here until a model data takes them (release() them then).
  std::unique_ptr<IFXMeshGroup> group = std::make_unique<IFXMeshGroup>();
  std::unique_ptr<UpdateRecordTable> records = std::make_unique<UpdateRecordTable>();
  std::unique_ptr<PairListTableArray> vertexMap = std::make_unique<PairListTableArray>();
  // The group, also after a model data took it.
  IFXMeshGroup* meshes = group.get();
  U32 resolutions = 0;
  // Per mesh, per render vertex: its author vertex.
  std::vector<std::vector<U32>> authorOf;
};

// Builds the fixture at full resolution. Positions are x, y, z per author
// vertex; materials must be 0 .. meshes - 1.
std::unique_ptr<ProgressiveFixture> MakeProgressive(const std::vector<F32>& positions,
                                                    const std::vector<AuthorTriangle>& triangles, U32 meshes);

// A w x h grid of vertices split into triangles, materials alternating by
// cell when `meshes` is 2; author indices shuffled by `seed`.
std::unique_ptr<ProgressiveFixture> MakeGridFixture(U32 w, U32 h, U32 meshes, U32 seed);
// A closed octahedron with every face split into four, materials by face.
std::unique_ptr<ProgressiveFixture> MakeClosedFixture(U32 meshes, U32 seed);
// Drawn from `seed`: a grid of 3 to 16 by 3 to 12 vertices in 1 to 3 meshes
// (materials by cell), often cut by a seam, often with a fan of 12 to 60
// triangles round one vertex, sometimes with a flap (a third face on a grid
// edge), a book (ten more faces on one edge) or a twin (a grid face repeated
// with the other winding); collapsed in a shuffled order.
std::unique_ptr<ProgressiveFixture> MakeRandomFixture(U32 seed);

// Checks every current corner's ring against the set of current corners on
// the same author edge; returns an empty string or the first difference.
class MeshAdjacency;
std::string CheckRings(ProgressiveFixture& fixture, MeshAdjacency& adjacency);
