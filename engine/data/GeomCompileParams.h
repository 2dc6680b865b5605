#pragma once
// The geometry compiler's parameter record.

#include "IFXDataTypes.h"

struct GeomCompileParams {
  I32 buildAdjacency = 1;  // non-zero: an adjacency and its update builder for the compiled meshes
  F32 creaseAngle = 135.0f;  // degrees: normals at one position closer than this share a vertex
};
