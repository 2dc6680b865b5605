#pragma once
// The author vertex behind every current render vertex of a mesh group: per
// mesh one index per current vertex. Edges of a mesh adjacency are matched by
// these indices, so that render vertices split from one author vertex (by
// normals or texture coordinates) still join their faces.

#include "AuthorArray.h"

class IFXMeshGroup;
class PairListTableArray;

class VertexIndexMap {
 public:
  // From the compiler's vertex map: row k of the tables, counted across them
  // in order, is author vertex k and lists its (mesh, vertex) pairs.
  // IFX_E_NULL_ARGUMENT; IFX_E_OUT_OF_RANGE for a pair outside the group's
  // current vertices or more author vertices than indices can name;
  // IFX_E_MISSING_DATA when a current vertex is named by no pair;
  // IFX_E_NO_MEMORY. The map is empty after a failure.
  IFXRESULT Build(IFXMeshGroup* group, const PairListTableArray* vertexMap);
  // From positions: vertices at one position (each coordinate within 2^-125)
  // share an author vertex, numbered by a uniform grid of about one position
  // per cell. IFX_E_NULL_ARGUMENT, IFX_E_OUT_OF_RANGE (too many vertices),
  // IFX_E_NO_MEMORY.
  IFXRESULT BuildFromPositions(IFXMeshGroup* group);
  void Free();

  U32 GetMeshCount() const { return static_cast<U32>(m_meshes.Count()); }
  U32 GetVertexCount(U32 mesh) const;
  // The number of author vertices.
  U32 GetAuthorIndexCount() const { return m_authorCount; }
  // IFX_E_OUT_OF_RANGE for a mesh or vertex outside the map.
  IFXRESULT GetAuthorIndex(U32 mesh, U32 vertex, U32& authorIndex) const;
  // The author indices of a mesh's vertices (GetVertexCount of them); null
  // outside the map or for a mesh without vertices.
  const U32* GetAuthorIndices(U32 mesh) const {
    const AuthorArray<U32>* indices = m_meshes.At(mesh);
    return indices ? indices->Data() : nullptr;
  }

 private:
  IFXRESULT AllocateMeshes(IFXMeshGroup& group, U64& vertexCount);

  AuthorArray<AuthorArray<U32>> m_meshes;
  U32 m_authorCount = 0;
};
