#pragma once
// Bounded reads of a render mesh for the code that walks its geometry: counts
// never past the allocated ones, faces and positions only inside the buffers.

#include "IFXDataTypes.h"

class IFXMesh;
struct Vector3;

// The current vertex count, never more than the allocated one.
U32 ReadableVertexCount(IFXMesh& mesh);
// The current face count, never more than the allocated one.
U32 ReadableFaceCount(IFXMesh& mesh);
// The three vertex indices of `face`; false for a face past the allocated ones.
bool ReadFace(IFXMesh& mesh, U32 face, U32 (&corners)[3]);
// The position of `vertex`; false for a vertex past the allocated ones. A
// mesh without positions reads (0, 0, 0).
bool ReadPosition(IFXMesh& mesh, U32 vertex, Vector3& position);
