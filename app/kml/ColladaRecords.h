#pragma once
// The records the COLLADA reader fills while it reads one document.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "IFXDataTypes.h"

// The triangles groups a geometry can bind shaders to; later groups share
// the last group's material index and have no entry.
inline constexpr U32 kMaxTriangleGroups = 256;

// One per "geometry" element of a document, in document order: the shader
// id of each triangles group (-1 where unset), and the group's "material"
// symbol, by which an instance binds shaders to it.
struct GeometryShaderTable {
  U32 count = 0;
  std::array<I32, kMaxTriangleGroups> shaderIds;
  std::vector<std::string> groupMaterials;  // `count` symbols

  GeometryShaderTable() { shaderIds.fill(-1); }
};

// The kinds of face groups a mesh holds; lines are no faces and are not read.
enum class SurfaceKind { kNone, kTriangles, kPolylist, kPolygons, kTrifans, kTristrips };

// One corner as read from a "p" list: vertex, normal and texture-coordinate
// index, each -1 until set.
struct IndexTriple {
  I32 vertex = -1;
  I32 normal = -1;
  I32 texCoord = -1;
};

// A triangle: per corner its position, normal and texture-coordinate index,
// and the face's material (its triangles group). Where it was read, for the
// lines about faces left out: its triangles group and its number there.
struct ColladaFace {
  I32 position[3] = {-1, -1, -1};
  I32 normal[3] = {-1, -1, -1};
  I32 texCoord[3] = {-1, -1, -1};
  I32 material = 0;
  bool flatNormal = false;  // its group has no NORMAL input: it takes its face normal
  U32 group = 0;
  U32 triangle = 0;
};

// Faces of a geometry left out for one reason: how many, and where the
// first was read.
struct FacesLeftOut {
  std::size_t count = 0;
  U32 group = 0;
  U32 triangle = 0;

  void Add(const ColladaFace& face) {
    if (count++ == 0) group = face.group, triangle = face.triangle;
  }
};

// The texts of an element that are not wholly numbers (a decimal comma,
// say), which the parsers read as their leading number or 0: how many, and
// the first.
struct NonNumbers {
  std::size_t count = 0;
  std::string first;
};

struct TexCoordPair {
  F32 u = 0.0f;
  F32 v = 0.0f;
};
