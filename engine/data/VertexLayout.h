#pragma once
// Where each attribute lies inside one interleaved vertex of a render mesh.

#include "MeshAttributes.h"

struct VertexLayout {
  U32 stride = 0;
  U8* vertices = nullptr;
  MeshAttributes attributes = 0;
  // Byte offsets inside one vertex, then the stride again as a byte.
  U8 positionOffset = 0;
  U8 unused = 0;  // a byte no layout sets
  U8 normalOffset = 0;
  U8 diffuseOffset = 0;
  U8 specularOffset = 0;
  U8 texCoordOffset = 0;
  U8 strideByte = 0;
  U8 spare = 0;
};
