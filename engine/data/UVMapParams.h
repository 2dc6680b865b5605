#pragma once
// The parameters of one generated texture-coordinate layer: the mapping and
// its two transforms (the layer's settings), then what the render pass fills
// in for the mesh being drawn (world transform, layer record, view, lights,
// shininess).

#include "IFXDataTypes.h"
#include "Matrix4x4.h"

class IFXLight;
class IFXView;
class MeshFactory;
struct MeshLayerRecord;

enum UVMapperMode : U32 {
  kMapperPlanar = 0,
  kMapperSpherical = 1,
  kMapperCylindrical = 2,
  kMapperReflection = 3,
  kMapperDiffuse = 4,
  kMapperSpecular = 5,
  kMapperNone = 6,  // the coordinates the mesh had before any generation
};
inline constexpr U32 kMapperModeCount = 7;

enum UVMapSource : U32 { kMapPositions = 0, kMapNormals = 1 };

struct UVMapParams {
  U32 mapperMode = kMapperNone;
  U32 source = kMapPositions;  // what planar, spherical and cylindrical project
  U32 textureLayer = 0;        // the layer written
  MeshFactory* meshFactory = nullptr;  // makes the copy of a mesh with too few layers
  Matrix4x4 textureTransform;  // its inverse is applied to every (u, v)
  Matrix4x4 wrapTransform;     // its inverse takes model space into projection space
  // Filled for each mesh drawn.
  const Matrix4x4* worldTransform = nullptr;  // the model's world matrix
  MeshLayerRecord* layerRecord = nullptr;
  IFXView* view = nullptr;
  U32 lightCount = 0;
  IFXLight** lights = nullptr;
  F32 shininess = 0.0f;  // the specular mapper's exponent factor
};
