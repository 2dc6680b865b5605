#pragma once
// One level of the chain that remembers where every vertex went during a
// compile: per mesh, per vertex, a list of (mesh, vertex) pairs it became.

#include "AuthorArray.h"

struct VertexRemapPair {
  U32 mesh = 0;
  U32 vertex = 0;
};

class VertexRemap {
 public:
  // Frees the level, then makes `meshCount` meshes without vertices.
  // IFX_E_NO_MEMORY leaves it empty.
  IFXRESULT Allocate(U32 meshCount);
  // Frees the mesh's lists, then makes `vertexCount` empty ones.
  // IFX_E_OUT_OF_RANGE for a mesh past the count; IFX_E_NO_MEMORY leaves the
  // mesh with no vertices.
  IFXRESULT AllocateMesh(U32 mesh, U32 vertexCount);
  // Appends (toMesh, toVertex) to the list of (mesh, vertex).
  // IFX_E_OUT_OF_RANGE for a mesh or vertex outside the level, adding nothing;
  // IFX_E_NO_MEMORY leaves the list as it was.
  IFXRESULT AddPair(U32 mesh, U32 vertex, U32 toMesh, U32 toVertex);
  // Frees every list.
  void Free() { m_meshes.Free(); }

  U32 GetMeshCount() const { return static_cast<U32>(m_meshes.Count()); }
  // 0 for a mesh past the count.
  U32 GetVertexCount(U32 mesh) const;
  // 0 for a mesh or vertex outside the level.
  U32 GetPairCount(U32 mesh, U32 vertex) const;
  // The list's pairs in the order added; null for a mesh, vertex or pair
  // outside the level.
  const VertexRemapPair* GetPair(U32 mesh, U32 vertex, U32 pair) const;

 private:
  struct List {
    AuthorArray<VertexRemapPair> pairs;  // capacity; the first `count` are used
    U32 count = 0;
  };
  using Mesh = AuthorArray<List>;

  const List* FindList(U32 mesh, U32 vertex) const;

  AuthorArray<Mesh> m_meshes;
};
