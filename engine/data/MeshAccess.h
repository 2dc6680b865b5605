#pragma once
// Bounded reads of a render mesh for the code that walks its geometry: counts
// never past the allocated ones, faces and positions only inside the buffers.

#include <cstring>

#include "IFXDataTypes.h"

class IFXMesh;
struct Vector3;

// The current vertex count, never more than the allocated one.
U32 ReadableVertexCount(IFXMesh& mesh);
// The current face count, never more than the allocated one.
U32 ReadableFaceCount(IFXMesh& mesh);
// The three vertex indices of `face`; false for a face past the allocated ones.
bool ReadFace(IFXMesh& mesh, U32 face, U32 (&corners)[3]);
// A mesh's face buffer, read without a call per face; valid until the mesh
// is allocated again. Empty (every read false) for a mesh without faces.
struct FaceBuffer {
  const U8* data = nullptr;
  U64 stride = 0;
  U32 allocated = 0;

  // As ReadFace.
  bool Read(U32 face, U32 (&corners)[3]) const {
    if (face >= allocated) return false;
    const U8* at = data + face * stride;
    std::memcpy(corners, at, sizeof corners);
    return true;
  }
};
FaceBuffer GetFaceBuffer(IFXMesh& mesh);
// The position of `vertex`; false for a vertex past the allocated ones. A
// mesh without positions reads (0, 0, 0).
bool ReadPosition(IFXMesh& mesh, U32 vertex, Vector3& position);
