#pragma once
// Reads and writes the vertex attributes and faces of one render mesh for the
// CLOD encoder, every access checked against the allocated counts.

#include <cstring>

#include "IFXMesh.h"
#include "MeshAccess.h"

class ClodMeshView {
 public:
  static constexpr U32 kMaxLayers = kMeshMaxLayers;

  explicit ClodMeshView(IFXMesh& mesh) : m_faces(GetFaceBuffer(mesh)), m_vertexCount(mesh.GetMaxNumVertices()) {
    MeshAttributes attributes = 0;
    mesh.GetAttributes(attributes);
    MeshIterator it;
    if ((attributes & kMeshPositions) != 0 && IFXSUCCESS(mesh.GetPositionIterator(it))) m_positions = Base(it);
    if ((attributes & kMeshNormals) != 0 && IFXSUCCESS(mesh.GetNormalIterator(it))) m_normals = Base(it);
    m_layers = MeshLayerCount(attributes);
    for (U32 layer = 0; layer < m_layers; ++layer) {
      if (IFXSUCCESS(mesh.GetTexCoordIterator(it, layer))) m_texCoords[layer] = Base(it);
    }
  }

  bool HasPositions() const { return m_positions != nullptr; }
  bool HasNormals() const { return m_normals != nullptr; }
  U32 LayerCount() const { return m_layers; }
  U32 VertexCount() const { return m_vertexCount; }

  // Null for a vertex past the allocated ones or an attribute the mesh lacks.
  F32* Position(U32 vertex) const { return At(m_positions, vertex); }
  F32* Normal(U32 vertex) const { return At(m_normals, vertex); }
  F32* TexCoord(U32 vertex, U32 layer) const { return layer < m_layers ? At(m_texCoords[layer], vertex) : nullptr; }
  // False for a face past the allocated ones.
  bool Face(U32 face, U32 (&corners)[3]) const { return m_faces.Read(face, corners); }

 private:
  U8* Base(const MeshIterator& it) {
    m_stride = it.GetStride();
    return static_cast<U8*>(it.GetPointer());
  }
  F32* At(U8* base, U32 vertex) const {
    if (base == nullptr || vertex >= m_vertexCount) return nullptr;
    return reinterpret_cast<F32*>(base + static_cast<U64>(vertex) * m_stride);
  }

  FaceBuffer m_faces;
  U32 m_vertexCount;
  U32 m_stride = 0;
  U8* m_positions = nullptr;
  U8* m_normals = nullptr;
  U32 m_layers = 0;
  U8* m_texCoords[kMaxLayers] = {};
};
