/*
 * Gives faces normals computed from their corner positions, then lets neighbouring faces trade
 * them. The flat passes append one normal per face and point its three corners at it, while the
 * smoothing pass rewrites corner indices and leaves the normal list alone. Smoothing reads entry f
 * of the list as the normal of face f, so it needs one entry per face in face order, as
 * AssignFaceNormals builds it.
 */
#include "CreaseNormals.h"

#include <algorithm>
#include <cmath>

namespace {

Vector3 FaceNormal(const Vector3& p0, const Vector3& p1, const Vector3& p2) {
  Vector3 a = p1;
  a.Subtract(p0);
  Vector3 b = p2;
  b.Subtract(p0);
  Vector3 n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  n.Normalize();
  if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) n.z = 1.0f;
  return n;
}

// The faces at each position, in increasing face order, packed: the faces of
// position p are faces[start[p] .. start[p + 1]).
struct FacesByPosition {
  std::vector<std::size_t> start;
  std::vector<I32> faces;
};

// A counting sort: counts are kept one slot late, at p + 1, so that the running sum turns them
// into start offsets. Counts of 2, 0 and 1 give starts 0, 2, 2, 3. Position indices must lie in 0
// .. positionCount - 1.
FacesByPosition GroupFaces(const std::vector<ColladaFace>& faces, std::size_t positionCount) {
  FacesByPosition grouped;
  grouped.start.assign(positionCount + 1, 0);
  for (const ColladaFace& face : faces) {
    for (I32 p : face.position) ++grouped.start[static_cast<std::size_t>(p) + 1];
  }
  for (std::size_t p = 0; p < positionCount; ++p) grouped.start[p + 1] += grouped.start[p];
  grouped.faces.resize(grouped.start[positionCount]);
  std::vector<std::size_t> next(grouped.start.begin(), grouped.start.end() - 1);
  // Filling in face order leaves each position's list ascending, which the binary search in
  // SmoothCreases relies on.
  for (std::size_t f = 0; f < faces.size(); ++f) {
    for (I32 p : faces[f].position) grouped.faces[next[static_cast<std::size_t>(p)]++] = static_cast<I32>(f);
  }
  return grouped;
}

// Appends the face's normal and points its corners at it.
void GiveFlatNormal(ColladaFace& face, const std::vector<Vector3>& positions, std::vector<Vector3>& normals) {
  // The size before the push is the index the new normal will get, so the corners are set first.
  for (I32& n : face.normal) n = static_cast<I32>(normals.size());
  normals.push_back(FaceNormal(positions[static_cast<std::size_t>(face.position[0])],
                               positions[static_cast<std::size_t>(face.position[1])],
                               positions[static_cast<std::size_t>(face.position[2])]));
}

}  // namespace

void AssignFaceNormals(std::vector<ColladaFace>& faces, const std::vector<Vector3>& positions,
                       std::vector<Vector3>& normals) {
  normals.clear();
  normals.reserve(faces.size());
  for (ColladaFace& face : faces) GiveFlatNormal(face, positions, normals);
}

void AppendFlatNormals(std::vector<ColladaFace>& faces, const std::vector<Vector3>& positions,
                       std::vector<Vector3>& normals) {
  for (ColladaFace& face : faces) {
    if (face.flatNormal) GiveFlatNormal(face, positions, normals);
  }
}

void SmoothCreases(std::vector<ColladaFace>& faces, const std::vector<Vector3>& normals, F32 creaseAngle,
                   std::size_t positionCount) {
  // The cosine falls as the angle grows, so a wider crease angle lowers the limit and more faces
  // meet: 60 degrees gives about 0.5005.
  const double limit = std::cos(static_cast<double>(creaseAngle) * 3.14 / 180.0);
  const FacesByPosition grouped = GroupFaces(faces, positionCount);
  const auto meets = [&](I32 f, I32 g) {
    return static_cast<double>(normals[static_cast<std::size_t>(f)].DotProduct(normals[static_cast<std::size_t>(g)])) >=
           limit;
  };
  for (std::size_t fi = 0; fi < faces.size(); ++fi) {
    const I32 f = static_cast<I32>(fi);
    ColladaFace& face = faces[fi];
    for (U32 k = 0; k < 3; ++k) {
      const std::size_t p = static_cast<std::size_t>(face.position[k]);
      const I32* first = grouped.faces.data() + grouped.start[p];
      const I32* last = grouped.faces.data() + grouped.start[p + 1];
      // A face is listed at each of its own positions, so the search finds f itself; earlier faces
      // lie before it.
      const I32* self = std::lower_bound(first, last, f);
      // The pairs (f, g > f) come after every pair (g < f, f): the last one
      // met decides, so look from the largest later face down, then from the
      // largest earlier face down.
      I32 chosen = -1;
      // With the list 2, 5, 9 and f = 5, face 9 is tried first and then 2; the first hit ends both
      // loops.
      for (const I32* g = last; g != self + 1 && chosen < 0;) {
        --g;
        if (meets(f, *g)) chosen = *g;
      }
      for (const I32* g = self; g != first && chosen < 0;) {
        --g;
        if (meets(f, *g)) chosen = *g;
      }
      // A corner with no face to match keeps the normal index it came with.
      if (chosen >= 0) face.normal[k] = chosen;
    }
  }
}
