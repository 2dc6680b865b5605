#pragma once
// Where each index group of an author face record lies, in bytes from the
// record's start. Groups come in this order, each only when the description
// asks for it: positions, normals, the colour layers, the texture-coordinate
// layers, the material id (always), corner data, the face data index. A
// per-corner group takes corners x 4 bytes, a single index 4; an absent group
// keeps offset 0.

#include "AuthorMeshDesc.h"

struct AuthorFaceLayout {
  U32 positionOffset = 0;
  U32 normalOffset = 0;
  U32 colorOffsets[AuthorMeshDesc::kMaxLayers] = {};
  U32 texCoordOffsets[AuthorMeshDesc::kMaxLayers] = {};
  U32 materialOffset = 0;
  U32 cornerDataOffset = 0;
  U32 faceDataOffset = 0;
  U32 stride = 0;  // bytes per face record

  // The layout of `desc`. Layer counts above 16 are taken as 16; the mesh
  // refuses such descriptions before it gets here.
  static AuthorFaceLayout Compute(const AuthorMeshDesc& desc);
};
