#pragma once
// Fills a mesh adjacency from the faces of its mesh group: the faces on each
// edge (a pair of author vertices) are linked into a ring in the order they
// were met, meshes in order, faces in order, edges of a face opposite corners
// 2, 0, 1.

#include "IFXResult.h"

class IFXMeshGroup;
class MeshAdjacency;
class PairListTableArray;

class NeighborBuilder {
 public:
  // How the corners are filed by edge on the way: in entries of two words
  // where the counts fit them, else of four; or always of four. The links
  // are the same either way (tests build both).
  enum class Entries { kNarrowWhereTheyFit, kWide };

  // `adjacency` was allocated for `group`. Author vertices come from the
  // compiler's vertex map, or from positions when it is null.
  // IFX_E_NULL_ARGUMENT; IFX_E_OUT_OF_RANGE for a face corner without an
  // author vertex, a face past the adjacency's records or more than 2^29
  // meshes; the vertex index map's failures; IFX_E_NO_MEMORY.
  static IFXRESULT Build(MeshAdjacency* adjacency, IFXMeshGroup* group, const PairListTableArray* vertexMap,
                         Entries entries = Entries::kNarrowWhereTheyFit);
};
