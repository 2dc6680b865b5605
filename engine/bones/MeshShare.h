#pragma once
// The meshes a character skins, shared by copies of the character: the input
// (reference) mesh group, the output group that deformation writes, an
// adapter over each, the vertex map, and the group the bones manager last
// recorded as current. When the share owns its objects it destroys the group
// and the vertex map it holds.

#include "MeshAdapter.h"
#include "SharedRef.h"
#include "VertexLists.h"

class IFXMeshGroup;
class PairListTableArray;

// Where the vertex map lists a render vertex: the map entry and the author
// vertex's index for the first copy of an author vertex, the index's bitwise
// complement (a negative number) for every later copy; (0, 0) for a vertex
// the map does not list.
struct AuthorVertex {
  I32 entry = 0;
  I32 index = 0;
};

struct MeshShare : SharedCount {
  MeshShare() = default;
  MeshShare(const MeshShare&) = delete;
  MeshShare& operator=(const MeshShare&) = delete;
  ~MeshShare() { ReleaseMesh(); }

  // Destroys the held group and vertex map when the share owns them, and
  // clears the ownership mark; otherwise nothing.
  void ReleaseMesh();

  IFXMeshGroup* inputGroup = nullptr;
  IFXMeshGroup* outputGroup = nullptr;
  MeshAdapter input;
  MeshAdapter output;
  PairListTableArray* vertexMap = nullptr;
  // One author pair per vertex of the input meshes, numbered by authorSlots;
  // written by adopting the vertex map.
  VertexSlots authorSlots;
  HooksVector<AuthorVertex> authorVertices;
  bool ownsObjects = false;
  IFXMeshGroup* currentGroup = nullptr;
};
