/*
 * Checks the two steps that give faces their normals. AssignFaceNormals makes one flat normal per
 * face and points the face's corners at it; SmoothCreases then lets corners at a shared position
 * take each other's normals where the faces meet within the crease angle. The second step needs
 * the normals of the first, so the tests call them in that order. Small folds with known angles
 * pin the limit, and random meshes are compared with a plain pass over every pair of faces.
 */
#include "CreaseNormals.h"
#include "Pi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Sets the positions only; the tests leave the normal indices to AssignFaceNormals.
ColladaFace Face(I32 a, I32 b, I32 c) {
  ColladaFace face;
  face.position[0] = a;
  face.position[1] = b;
  face.position[2] = c;
  return face;
}

std::vector<std::array<I32, 3>> NormalIndices(const std::vector<ColladaFace>& faces) {
  std::vector<std::array<I32, 3>> indices;
  for (const ColladaFace& face : faces) indices.push_back({face.normal[0], face.normal[1], face.normal[2]});
  return indices;
}

// Two triangles on the edge from (0, 0, 0) to (1, 0, 0): the first flat
// (normal +z), the second folded up by `degrees` about that edge.
struct Fold {
  std::vector<Vector3> positions;
  std::vector<ColladaFace> faces{Face(0, 2, 1), Face(0, 1, 3)};
  explicit Fold(double degrees) {
    const double a = degrees * kPi64 / 180.0;
    // The second face gets the normal (0, -sin a, cos a). Its dot product with the first face's +z
    // is cos a, so the fold angle is exactly the angle that the crease limit is compared with.
    positions = {{0, 0, 0}, {1, 0, 0}, {0.5f, -1, 0}, {0.5f, static_cast<F32>(std::cos(a)), static_cast<F32>(std::sin(a))}};
  }
};

TEST(CreaseNormals, FlatNormalsOnePerFace) {
  Fold fold(90.0);
  fold.faces.push_back(Face(0, 1, 1));  // no area: (0, 0, 1)
  fold.positions.push_back({2, 0, 0});
  fold.faces.push_back(Face(0, 1, 4));  // on a line: no area either
  std::vector<Vector3> normals;
  // A face without area has no direction of its own and gets (0, 0, 1), so normals keep one entry
  // per face and a face's number is also the index of its normal.
  AssignFaceNormals(fold.faces, fold.positions, normals);
  ASSERT_EQ(normals.size(), 4u);
  EXPECT_EQ(normals[0], (Vector3{0, 0, 1}));
  EXPECT_NEAR(normals[1].y, -1.0f, 1e-6f);
  EXPECT_NEAR(normals[1].z, 0.0f, 1e-6f);
  EXPECT_EQ(normals[2], (Vector3{0, 0, 1}));
  EXPECT_EQ(normals[3], (Vector3{0, 0, 1}));
  EXPECT_EQ(NormalIndices(fold.faces)[1], (std::array<I32, 3>{1, 1, 1}));
}

TEST(CreaseNormals, SharedCornersExchangeNormalsWithinTheAngle) {
  // Faces 0 (corners 0, 2, 1) and 1 (corners 0, 1, 3) share positions 0 and 1.
  const std::array<I32, 3> ownA{0, 0, 0}, ownB{1, 1, 1};
  // Face 0 lists positions 0, 2, 1. Its first and last corners are shared and take normal 1, while
  // the middle one keeps 0. Face 1 lists 0, 1, 3, so only its last corner keeps its own normal.
  const std::array<I32, 3> swappedA{1, 0, 1}, swappedB{0, 0, 1};
  // The limit itself counts as smooth: with no fold and a crease of 0, the dot product 1 meets the
  // limit cos(0) = 1 and the normals are exchanged.
  struct Case {
    double fold;
    F32 crease;
    std::array<I32, 3> a, b;
  } cases[] = {
      {30.0, 60.0f, swappedA, swappedB},
      {70.0, 60.0f, ownA, ownB},
      {70.0, 80.0f, swappedA, swappedB},
      // The limit is cos(60 x 3.14 / 180) = 0.50027, not cos(60 degrees):
      // a fold of 59.99 degrees (dot 0.50015) stays creased.
      {59.99, 60.0f, ownA, ownB},
      {59.9, 60.0f, swappedA, swappedB},
      {0.0, 0.0f, swappedA, swappedB},
  };
  for (const Case& c : cases) {
    Fold fold(c.fold);
    std::vector<Vector3> normals;
    AssignFaceNormals(fold.faces, fold.positions, normals);
    SmoothCreases(fold.faces, normals, c.crease, fold.positions.size());
    EXPECT_EQ(NormalIndices(fold.faces), (std::vector<std::array<I32, 3>>{c.a, c.b})) << c.fold << " " << c.crease;
  }
}

// The pass as stated: every pair i < j in order, later pairs overwriting.
void ReferencePass(std::vector<ColladaFace>& faces, const std::vector<Vector3>& normals, F32 crease) {
  // The factor 3.14 has to match the one in SmoothCreases, or pairs close to the limit would be
  // judged differently. At 180 degrees the limit is cos(3.14), about -0.9999987, so faces that
  // point in exactly opposite directions still do not pass.
  const double limit = std::cos(static_cast<double>(crease) * 3.14 / 180.0);
  for (std::size_t i = 0; i < faces.size(); ++i) {
    for (std::size_t j = i + 1; j < faces.size(); ++j) {
      // Written as a negated >= so that a dot product that is not a number skips the pair.
      if (!(static_cast<double>(normals[i].DotProduct(normals[j])) >= limit)) continue;
      for (U32 k = 0; k < 3; ++k) {
        for (U32 l = 0; l < 3; ++l) {
          if (faces[i].position[k] != faces[j].position[l]) continue;
          // The partners of a face come up in ascending order, so a corner ends with the
          // highest-numbered other face that shares its position within the limit. If faces 0, 1
          // and 2 all meet smoothly at one position, their corners there end with 2, 2 and 1.
          faces[i].normal[k] = static_cast<I32>(j);
          faces[j].normal[l] = static_cast<I32>(i);
        }
      }
    }
  }
}

TEST(CreaseNormals, PerPositionListsGiveWhatEveryPairInOrderGives) {
  // The fixed seed gives the same sequence of draws in each run, so a failing round can be
  // repeated.
  std::mt19937 random(31);
  for (int round = 0; round < 60; ++round) {
    // At most 33 positions for up to 120 faces, so that many faces meet at one position and the
    // overwriting order matters.
    const I32 positionCount = 4 + static_cast<I32>(random() % 30);
    std::vector<Vector3> positions;
    std::uniform_real_distribution<F32> coordinate(-1.0f, 1.0f);
    for (I32 p = 0; p < positionCount; ++p) positions.push_back({coordinate(random), coordinate(random), coordinate(random)});
    std::vector<ColladaFace> faces;
    const int faceCount = 1 + static_cast<int>(random() % 120);
    // Faces with a repeated corner are drawn again. With at least 4 positions three different ones
    // can be found, so the loop ends.
    while (static_cast<int>(faces.size()) < faceCount) {
      const I32 a = static_cast<I32>(random() % positionCount), b = static_cast<I32>(random() % positionCount),
                c = static_cast<I32>(random() % positionCount);
      if (a != b && b != c && a != c) faces.push_back(Face(a, b, c));
    }
    std::vector<Vector3> normals;
    AssignFaceNormals(faces, positions, normals);
    const F32 crease = static_cast<F32>(random() % 181);
    // Copied before either pass runs, since both overwrite the normal indices and must start from
    // the flat ones.
    std::vector<ColladaFace> expected = faces;
    ReferencePass(expected, normals, crease);
    SmoothCreases(faces, normals, crease, positions.size());
    ASSERT_EQ(NormalIndices(faces), NormalIndices(expected)) << "round " << round << ", crease " << crease;
  }
}

}  // namespace
