#pragma once
// Small render-mesh groups written by hand for the adjacency tests.

#include <cstring>
#include <initializer_list>
#include <vector>

#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "MeshFactory.h"
#include "PairListTableArray.h"

struct HandMesh {
  std::vector<F32> positions;  // x, y, z per vertex
  std::vector<U32> faces;      // three vertex indices per face
};

// A group with one positions-only mesh per hand mesh, at full counts.
inline void FillGroup(IFXMeshGroup& group, const std::vector<HandMesh>& meshes) {
  static MeshFactory factory(0);
  group.Allocate(static_cast<U32>(meshes.size()));
  for (U32 m = 0; m < meshes.size(); ++m) {
    const HandMesh& hand = meshes[m];
    IFXMesh* mesh = factory.CreateMesh();
    mesh->Allocate(kMeshPositions, static_cast<U32>(hand.positions.size() / 3), static_cast<U32>(hand.faces.size() / 3));
    MeshIterator it;
    mesh->GetPositionIterator(it);
    if (!hand.positions.empty()) std::memcpy(it.GetPointer(), hand.positions.data(), 4 * hand.positions.size());
    mesh->GetFaceIterator(it);
    if (!hand.faces.empty()) std::memcpy(it.GetPointer(), hand.faces.data(), 4 * hand.faces.size());
    group.SetMesh(m, mesh);
  }
}

// A vertex map of one table: row k lists the (mesh, vertex) pairs of author
// vertex k.
inline void FillVertexMap(PairListTableArray& map, const std::vector<std::vector<WordPair>>& rows) {
  map.Allocate(1);
  PairListTable& table = *map.GetTable(0);
  table.Allocate(static_cast<U32>(rows.size()));
  for (U32 k = 0; k < rows.size(); ++k) {
    table.AllocateRow(k, static_cast<U32>(rows[k].size()));
    for (const WordPair& pair : rows[k]) table.Append(k, pair.a, pair.b);
  }
}

// The identity map of one mesh of `vertices` vertices.
inline void FillIdentityMap(PairListTableArray& map, U32 vertices) {
  std::vector<std::vector<WordPair>> rows;
  for (U32 v = 0; v < vertices; ++v) rows.push_back({WordPair{0, v}});
  FillVertexMap(map, rows);
}
