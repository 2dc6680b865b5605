#pragma once
// What a primitive generator builds its meshes from: the kind of shape, its
// parameters and, while a build runs, the profiles and part meshes it makes.
// The mesh group a build hands out is not owned here: it goes to whoever
// takes it (the generator's model data).

#include <memory>

#include "AuthorArray.h"
#include "IFXDataTypes.h"
#include "IFXMesh.h"
#include "Pi.h"
#include "Vector3.h"

class IFXMeshGroup;
class MeshFactory;

enum PrimitiveKind : U32 { kPrimitiveCylinder = 2, kPrimitivePlane = 5 };

enum PrimitiveFacing : U8 { kFacingOutside = 0, kFacingInside = 1, kFacingBoth = 2 };

// A profile swept around the shape's axis: points and their normals.
struct ShapeProfile {
  AuthorArray<Vector3> positions;
  AuthorArray<Vector3> normals;
};

struct PrimitiveShape {
  // The part slots: seven for each side of the surface.
  enum Part : U32 { kSide = 0, kTopCap = 1, kBottomCap = 2 };
  static constexpr U32 kPartsPerSide = 7;
  static constexpr U32 kPartSlots = 2 * kPartsPerSide;
  static constexpr U32 Slot(U32 facing, Part part) { return (facing == kFacingInside ? kPartsPerSide : 0) + part; }

  U32 kind = kPrimitivePlane;
  MeshFactory* meshFactory = nullptr;  // the scene graph's; makes every part mesh
  U8 facing = kFacingBoth;
  U8 topCap = 1;     // cylinder: close the +z end
  U8 bottomCap = 1;  // cylinder: close the -z end
  U32 profileSegments = 2;  // cylinder: segments along the height
  ShapeProfile sideProfile;
  ShapeProfile topCapProfile;
  ShapeProfile bottomCapProfile;
  U32 sweepSteps = 22;  // cylinder: angle steps around the axis
  F32 startAngle = 0.0f;          // radians
  F32 endAngle = kTwoPi;          // radians
  std::unique_ptr<IFXMesh> parts[kPartSlots];  // the parts while a build runs; empty after it
  IFXMeshGroup* meshGroup = nullptr;  // the last build's group, not owned
  U32 orientation = 0;  // 0 to 3
  // Plane.
  F32 width = 1.0f;
  F32 length = 1.0f;
  U32 widthVertices = 2;
  U32 lengthVertices = 2;
  // Cylinder.
  F32 topRadius = 25.0f;
  F32 bottomRadius = 25.0f;
  F32 height = 50.0f;
};
