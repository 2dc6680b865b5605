#pragma once
// Normals for COLLADA geometry that brings none: one flat normal per face,
// then corners shared by faces whose normals lie within the crease angle
// exchange normals.

#include <cstddef>
#include <vector>

#include "ColladaRecords.h"
#include "Vector3.h"

// normals := the unit normal of each face ((p1 - p0) x (p2 - p0); (0, 0, 1)
// for a face too small to have one); every corner of face i takes normal i.
// The faces' position indices must lie inside `positions`.
void AssignFaceNormals(std::vector<ColladaFace>& faces, const std::vector<Vector3>& positions,
                       std::vector<Vector3>& normals);

// Appends the unit normal of each face marked `flatNormal` and gives its
// corners that normal; the other faces keep theirs.
void AppendFlatNormals(std::vector<ColladaFace>& faces, const std::vector<Vector3>& positions,
                       std::vector<Vector3>& normals);

// With limit = cos(creaseAngle x 3.14 / 180) in double precision: taking every
// pair of faces i < j in order (i, then j), when normal i . normal j >= limit,
// each corner of face i at a position that face j also has takes normal j,
// and that corner of face j takes normal i; a later pair overwrites an
// earlier one. Works from each position's list of faces, so the cost grows
// with the faces around each position, not with the square of the face count.
// `normals` holds the faces' flat normals (AssignFaceNormals).
void SmoothCreases(std::vector<ColladaFace>& faces, const std::vector<Vector3>& normals, F32 creaseAngle,
                   std::size_t positionCount);
