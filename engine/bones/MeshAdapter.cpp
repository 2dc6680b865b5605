/*
 * Turns vertex and face numbers into addresses inside one selected mesh of a group. SetMeshGroup
 * records the group, then SelectMesh caches the chosen mesh's layout, attribute flags and face
 * iterator. The position, normal and texture coordinate calls all go through Attribute, which
 * works from that cache, while the counts are asked of the mesh each time. After a mesh's storage
 * or layout changes, it must be selected again before its addresses are used.
 */
#include "MeshAdapter.h"

#include <algorithm>
#include <cstring>

#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "VertexLayout.h"

void MeshAdapter::SetMeshGroup(IFXMeshGroup* group) {
  m_group = group;
  // The count is read once here, so SelectMesh refuses meshes added to the group later until the
  // group is set again.
  m_meshCount = group != nullptr ? group->GetNumMeshes() : 0;
  m_current = kNoMesh;
  m_mesh = nullptr;
  m_writer = VertexWriter{};
  m_faces = MeshIterator{};
}

IFXRESULT MeshAdapter::SelectMesh(U32 index) {
  // A missing group, an index past the count and an empty slot all end as null and share the
  // failure path below.
  IFXMesh* mesh = m_group != nullptr && index < m_meshCount ? m_group->GetMesh(index) : nullptr;
  if (mesh == nullptr) {
    // Dropping the cached state makes the accessors return null after a failed selection instead
    // of reaching into the previously selected mesh.
    m_current = kNoMesh;
    m_mesh = nullptr;
    m_writer = VertexWriter{};
    m_faces = MeshIterator{};
    return IFX_E_OUT_OF_RANGE;
  }
  m_current = index;
  m_mesh = mesh;
  VertexLayout layout;
  mesh->GetVertexLayout(layout);
  MeshAttributes attributes = 0;
  mesh->GetAttributes(attributes);
  m_writer = VertexWriter{};
  m_writer.stride = layout.stride;
  m_writer.vertices = layout.vertices;
  m_writer.current = layout.vertices;
  m_writer.positionOffset = layout.positionOffset;
  m_writer.normalOffset = layout.normalOffset;
  m_writer.texCoordOffset = layout.texCoordOffset;
  // Without vertex storage the count is 0, so Attribute refuses every vertex before it does
  // arithmetic on a null base.
  m_writer.vertexCount = layout.vertices != nullptr ? mesh->GetMaxNumVertices() : 0;
  m_writer.hasPositions = (attributes & kMeshPositions) != 0;
  m_writer.hasNormals = (attributes & kMeshNormals) != 0;
  m_writer.hasTexCoords = MeshLayerCount(attributes) > 0;
  mesh->GetFaceIterator(m_faces);
  return IFX_SUCCESS;
}

SharedString MeshAdapter::GetMeshName() {
  // Testing m_mesh also covers m_group, because a mesh is only ever set from a non-null group and
  // is cleared when the group changes.
  SharedString* text = m_mesh != nullptr ? m_group->GetMeshText(0, m_current) : nullptr;
  return text != nullptr ? *text : SharedString();
}

SharedString MeshAdapter::GetMeshName2() {
  SharedString* text = m_mesh != nullptr ? m_group->GetMeshText(1, m_current) : nullptr;
  return text != nullptr ? *text : SharedString();
}

U32 MeshAdapter::GetVertexCount() {
  return m_mesh != nullptr ? std::min(m_mesh->GetNumVertices(), m_mesh->GetMaxNumVertices()) : 0;
}
U32 MeshAdapter::GetFaceCount() { return m_mesh != nullptr ? m_mesh->GetNumFaces() : 0; }
void MeshAdapter::SetVertexCount(U32 count) {
  if (m_mesh != nullptr) m_mesh->SetNumVertices(count);
}
U32 MeshAdapter::GetMaxVertexCount() { return m_mesh != nullptr ? m_mesh->GetMaxNumVertices() : 0; }
U32 MeshAdapter::GetMaxFaceCount() { return m_mesh != nullptr ? m_mesh->GetMaxNumFaces() : 0; }

F32* MeshAdapter::Attribute(U32 vertex, bool present, U8 offset) {
  // The limit is the allocated count, not the current one, so vertices past GetVertexCount can be
  // filled before SetVertexCount raises it.
  if (!present || vertex >= m_writer.vertexCount) return nullptr;
  // Vertex 3 with stride 32 and offset 12 lies at byte 108. The product is widened to 64 bits so
  // that a large vertex number cannot wrap it.
  return reinterpret_cast<F32*>(m_writer.vertices + U64{vertex} * m_writer.stride + offset);
}

F32* MeshAdapter::GetPosition(U32 vertex) {
  return Attribute(vertex, m_writer.hasPositions, m_writer.positionOffset);
}
F32* MeshAdapter::GetNormal(U32 vertex) { return Attribute(vertex, m_writer.hasNormals, m_writer.normalOffset); }
F32* MeshAdapter::GetTexCoord(U32 vertex) {
  return Attribute(vertex, m_writer.hasTexCoords, m_writer.texCoordOffset);
}

U32* MeshAdapter::GetFace(U32 face) {
  // Like vertices, faces are bounded by the allocated count, though here it is read from the mesh
  // on each call.
  if (m_mesh == nullptr || face >= m_mesh->GetMaxNumFaces() || m_faces.GetPointer() == nullptr) return nullptr;
  return reinterpret_cast<U32*>(static_cast<U8*>(m_faces.GetPointer()) + U64{face} * m_faces.GetStride());
}

namespace {

void WriteFloats(F32* at, const F32* values, U32 count) {
  // The null test is what turns the setters into no-ops for a bad vertex or an absent attribute.
  if (at != nullptr) std::memcpy(at, values, sizeof(F32) * count);
}

Vector3 ReadFloats(const F32* at) {
  return at != nullptr ? Vector3{at[0], at[1], at[2]} : Vector3{};
}

}  // namespace

// Copies three floats starting at x, which relies on Vector3 keeping x, y and z next to each
// other.
void MeshAdapter::SetPosition(U32 vertex, const Vector3& position) { WriteFloats(GetPosition(vertex), &position.x, 3); }
void MeshAdapter::SetNormal(U32 vertex, const Vector3& normal) { WriteFloats(GetNormal(vertex), &normal.x, 3); }
void MeshAdapter::SetTexCoord(U32 vertex, F32 u, F32 v) {
  const F32 values[2] = {u, v};
  WriteFloats(GetTexCoord(vertex), values, 2);
}

Vector3 MeshAdapter::ReadPosition(U32 vertex) { return ReadFloats(GetPosition(vertex)); }
Vector3 MeshAdapter::ReadNormal(U32 vertex) { return ReadFloats(GetNormal(vertex)); }

// Returns a copy, so a caller may advance its own `current` without moving the adapter's. Writes
// through it bypass the checks in Attribute, so the caller must respect vertexCount and the has
// flags.
VertexWriter MeshAdapter::GetVertexWriter() { return m_writer; }
