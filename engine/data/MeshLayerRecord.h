#pragma once
// What the texture-coordinate generation keeps per mesh of a model: per
// texture layer the wrap and texture transforms and the mapping mode of the
// last generation, the mesh, a copy of its layer-0 coordinates from before
// the first generation and the vertex count of the last one.

#include "AuthorArray.h"
#include "Matrix4x4.h"

class IFXMesh;

struct MeshLayerRecord {
  static constexpr U32 kLayers = 8;
  static constexpr U32 kNoGeneration = 6;

  Matrix4x4 wrapTransforms[kLayers];     // identity
  Matrix4x4 textureTransforms[kLayers];  // identity
  U32 modes[kLayers] = {kNoGeneration, kNoGeneration, kNoGeneration, kNoGeneration,
                        kNoGeneration, kNoGeneration, kNoGeneration, kNoGeneration};
  IFXMesh* mesh = nullptr;  // not owned
  AuthorArray<F32> savedCoordinates;  // two per vertex
  U32 vertexCount = 0;

  // Back to the values above, the saved coordinates freed.
  void Reset() {
    for (U32 k = 0; k < kLayers; ++k) {
      wrapTransforms[k].MakeIdentity();
      textureTransforms[k].MakeIdentity();
      modes[k] = kNoGeneration;
    }
    mesh = nullptr;
    savedCoordinates.Free();
    vertexCount = 0;
  }
};
