#pragma once
// A compiled, renderable mesh: interleaved vertices and triangles. A plain
// object (no reference count) owned by its mesh group. Only the operations
// the scene nodes call are declared here; the rest come with the mesh.

#include "IFXDataTypes.h"

class IFXMesh {
 public:
  virtual ~IFXMesh() = default;

  // The current face count.
  virtual U32 GetNumFaces() = 0;
};
