#pragma once
// The bones engine's view of a render mesh group: one mesh made current at a
// time, its counts, and the addresses of its vertices' positions, normals and
// first texture coordinates and of its faces. Addresses are checked: a vertex
// or face outside the current mesh's allocation, or an attribute the mesh
// lacks, gives null (and the setters do nothing), so a bad index never reaches
// memory outside the mesh.

#include "SharedString.h"
#include "StridedIterator.h"
#include "Vector3.h"

class IFXMesh;
class IFXMeshGroup;

// What bulk writers need to reach the current mesh's vertices directly.
struct VertexWriter {
  U32 stride = 0;
  U8* vertices = nullptr;
  U8 positionOffset = 0;
  U8 normalOffset = 0;
  U8 texCoordOffset = 0;
  U8* current = nullptr;
  // Allocated vertices, and which attributes the mesh has.
  U32 vertexCount = 0;
  bool hasPositions = false;
  bool hasNormals = false;
  bool hasTexCoords = false;
};

class MeshAdapter {
 public:
  static constexpr U32 kNoMesh = 999999999;

  MeshAdapter() = default;
  MeshAdapter(const MeshAdapter&) = delete;
  MeshAdapter& operator=(const MeshAdapter&) = delete;

  // Adapts `group` (null: none); no mesh is current afterwards.
  void SetMeshGroup(IFXMeshGroup* group);
  IFXMeshGroup* GetMeshGroup() const { return m_group; }
  U32 GetMeshCount() const { return m_meshCount; }
  U32 GetCurrentMesh() const { return m_current; }

  // Makes mesh `index` current. IFX_E_OUT_OF_RANGE (no mesh current) for an
  // index outside the group or an empty slot.
  IFXRESULT SelectMesh(U32 index);
  // The current mesh's texts 0 and 1 (empty without a current mesh).
  SharedString GetMeshName();
  SharedString GetMeshName2();

  // Counts of the current mesh (0 without one). The current vertex count is
  // never reported above the allocated count.
  U32 GetVertexCount();
  U32 GetFaceCount();
  void SetVertexCount(U32 count);
  U32 GetMaxVertexCount();
  U32 GetMaxFaceCount();

  F32* GetPosition(U32 vertex);
  F32* GetNormal(U32 vertex);
  F32* GetTexCoord(U32 vertex);
  U32* GetFace(U32 face);
  void SetPosition(U32 vertex, const Vector3& position);
  void SetNormal(U32 vertex, const Vector3& normal);
  void SetTexCoord(U32 vertex, F32 u, F32 v);
  // (0, 0, 0) for a vertex without a position or normal.
  Vector3 ReadPosition(U32 vertex);
  Vector3 ReadNormal(U32 vertex);

  VertexWriter GetVertexWriter();

 private:
  F32* Attribute(U32 vertex, bool present, U8 offset);

  IFXMeshGroup* m_group = nullptr;
  U32 m_meshCount = 0;
  U32 m_current = kNoMesh;
  IFXMesh* m_mesh = nullptr;
  VertexWriter m_writer;
  MeshIterator m_faces;
};
