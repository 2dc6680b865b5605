#pragma once
// The meshes a character skins, shared by copies of the character: the input
// (reference) mesh group, the output group that deformation writes, an
// adapter over each, the vertex map, and the group the bones manager last
// recorded as current. When the share owns its objects it destroys the group
// and the vertex map it holds.

#include "MeshAdapter.h"
#include "SharedRef.h"

class IFXMeshGroup;
class PairListTableArray;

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
  bool ownsObjects = false;
  IFXMeshGroup* currentGroup = nullptr;
};
