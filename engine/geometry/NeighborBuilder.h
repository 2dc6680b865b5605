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
  // How the corners are listed by edge on the way: in one word where the
  // counts fit it, else in two; or always in two. The links are the same
  // either way (tests build both).
  enum class Entries { kNarrowWhereTheyFit, kWide };
  // The corners listed at a time between passes over the records (a bucket
  // with more is listed alone); tests ask for a few to take many passes.
  static constexpr U64 kGroupCorners = U64{1} << 20;

  // `adjacency` was allocated for `group`. Author vertices come from the
  // compiler's vertex map, or from positions when it is null.
  // IFX_E_NULL_ARGUMENT; IFX_E_OUT_OF_RANGE for a face corner without an
  // author vertex, a face past the adjacency's records or more than 2^29
  // meshes; the vertex index map's failures; IFX_E_NO_MEMORY (the current
  // faces' links then cleared).
  static IFXRESULT Build(MeshAdjacency* adjacency, IFXMeshGroup* group, const PairListTableArray* vertexMap,
                         Entries entries = Entries::kNarrowWhereTheyFit, U64 groupCorners = kGroupCorners);
};
