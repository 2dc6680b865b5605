/*
 * Copies faces and positions out of a mesh's raw buffers, after checking the index against the
 * allocated count rather than the current one. The index is widened to 64 bits before it is
 * multiplied by the stride, so a large mesh cannot wrap the byte offset.
 */
#include "MeshAccess.h"

#include <algorithm>
#include <cstring>

#include "IFXMesh.h"
#include "Vector3.h"

U32 ReadableVertexCount(IFXMesh& mesh) { return std::min(mesh.GetNumVertices(), mesh.GetMaxNumVertices()); }

U32 ReadableFaceCount(IFXMesh& mesh) { return std::min(mesh.GetNumFaces(), mesh.GetMaxNumFaces()); }

bool ReadFace(IFXMesh& mesh, U32 face, U32 (&corners)[3]) {
  MeshIterator faces;
  mesh.GetFaceIterator(faces);
  if (face >= mesh.GetMaxNumFaces() || faces.GetPointer() == nullptr) return false;
  std::memcpy(corners, static_cast<U8*>(faces.GetPointer()) + static_cast<U64>(face) * faces.GetStride(),
              sizeof corners);
  return true;
}

FaceBuffer GetFaceBuffer(IFXMesh& mesh) {
  MeshIterator faces;
  mesh.GetFaceIterator(faces);
  FaceBuffer buffer;
  if (faces.GetPointer() == nullptr) return buffer;
  buffer.data = static_cast<const U8*>(faces.GetPointer());
  buffer.stride = faces.GetStride();
  buffer.allocated = mesh.GetMaxNumFaces();
  return buffer;
}

bool ReadPosition(IFXMesh& mesh, U32 vertex, Vector3& position) {
  if (vertex >= mesh.GetMaxNumVertices()) return false;
  MeshAttributes attributes = 0;
  MeshIterator positions;
  mesh.GetPositionIterator(positions);
  // The range check comes first, so even a mesh without positions refuses a vertex past its
  // allocated ones; only then does the zero default apply.
  if ((mesh.GetAttributes(attributes) & kMeshPositions) == 0 || positions.GetPointer() == nullptr) {
    position = Vector3{};
    return true;
  }
  F32 xyz[3];
  std::memcpy(xyz, static_cast<U8*>(positions.GetPointer()) + static_cast<U64>(vertex) * positions.GetStride(),
              sizeof xyz);
  position.Set(xyz[0], xyz[1], xyz[2]);
  return true;
}
