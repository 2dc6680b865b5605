/*
 * Checks polygon storage, vertex normals and deformer lookup of a mesh built in memory. A mesh is
 * filled by sizing its control points, then opening each polygon and appending corner indices to
 * it. ComputeVertexNormals turns that data into a normal layer, which does not exist before the
 * call. Expected normals are worked out from shapes simple enough to verify by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "KFbxMesh.h"

namespace {

// A unit cube around the origin, faces wound counter-clockwise seen from
// outside.
std::unique_ptr<KFbxMesh> UnitCube() {
  auto cube = std::make_unique<KFbxMesh>("cube");
  KFbxMesh& mesh = *cube;
  // Bits 0, 1 and 2 of the index choose the positive side in x, y and z, so point 5 is (0.5, -0.5,
  // 0.5).
  mesh.InitControlPoints(8);
  for (int i = 0; i < 8; ++i)
    mesh.ControlPoints()[static_cast<size_t>(i)] = {i & 1 ? 0.5 : -0.5, i & 2 ? 0.5 : -0.5, i & 4 ? 0.5 : -0.5, 1};
  const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& face : faces) {
    // Corners go to the polygon opened last, so this call must come before the corners of each
    // face.
    mesh.BeginPolygonAt();
    for (int corner : face) mesh.AddPolygonCorner(corner);
  }
  return cube;
}

TEST(KFbxMesh, PolygonsAndTheirCorners) {
  auto cube = UnitCube();
  KFbxMesh& mesh = *cube;
  EXPECT_EQ(mesh.ControlPointCount(), 8);
  EXPECT_EQ(mesh.ControlPoints()[0], (KFbxVector4{-0.5, -0.5, -0.5, 1}));
  EXPECT_EQ(mesh.PolygonCount(), 6);
  EXPECT_EQ(mesh.PolygonSize(5), 4);
  EXPECT_EQ(mesh.PolygonCorner(1, 2), 7);
  // An index outside the valid range, on either side, gives -1 for sizes and corners alike.
  EXPECT_EQ(mesh.PolygonSize(6), -1);
  EXPECT_EQ(mesh.PolygonSize(-1), -1);
  EXPECT_EQ(mesh.PolygonCorner(0, 4), -1);
  EXPECT_EQ(mesh.PolygonCorner(0, -1), -1);
  // Sizing again discards the cube's positions: point 2 is back at the origin with w = 1.
  mesh.InitControlPoints(3);
  EXPECT_EQ(mesh.ControlPoints()[2], (KFbxVector4{0, 0, 0, 1}));
  EXPECT_EQ(mesh.LayerCount(), 0);
  EXPECT_EQ(mesh.LayerAt(0), nullptr);
}

TEST(KFbxMesh, VertexNormalsOfACubePointOutAlongTheDiagonals) {
  auto cube = UnitCube();
  KFbxMesh& mesh = *cube;
  mesh.ComputeVertexNormals(false);
  ASSERT_NE(mesh.LayerAt(0), nullptr);
  const KFbxLayerElementNormal* normals = mesh.LayerAt(0)->Normals();
  ASSERT_NE(normals, nullptr);
  EXPECT_EQ(normals->MappingMode(), kMappingByControlPoint);
  EXPECT_EQ(normals->ReferenceMode(), kReferenceDirect);
  ASSERT_EQ(normals->DirectArray().size(), 8u);
  // Three faces of equal area meet at each corner, so their normals sum to (±1, ±1, ±1), of length
  // sqrt(3). Doubling a coordinate of ±0.5 gives the matching sign.
  const double third = 1.0 / std::sqrt(3.0);
  for (int i = 0; i < 8; ++i) {
    const KFbxVector4& n = normals->DirectArray()[static_cast<size_t>(i)];
    const KFbxVector4& p = mesh.ControlPoints()[static_cast<size_t>(i)];
    EXPECT_NEAR(n.x, p.x * 2 * third, 1e-15);
    EXPECT_NEAR(n.y, p.y * 2 * third, 1e-15);
    EXPECT_NEAR(n.z, p.z * 2 * third, 1e-15);
  }
  // True turns the normals around, so point 7, at the all-positive corner, now has negative
  // components. The layer count staying at 1 shows that a second run adds no further layer.
  mesh.ComputeVertexNormals(true);
  EXPECT_NEAR(mesh.LayerAt(0)->Normals()->DirectArray()[7].x, -third, 1e-15);
  EXPECT_EQ(mesh.LayerCount(), 1);
}

// Sums are weighted by polygon area (Newell normals); a point repeated in
// one polygon counts that polygon once; unused points get a zero normal.
TEST(KFbxMesh, VertexNormalsWeighPolygonsByAreaOnce) {
  KFbxMesh mesh("fold");
  mesh.InitControlPoints(5);
  mesh.ControlPoints() = {{0, 0, 0, 1}, {2, 0, 0, 1}, {0, 2, 0, 1}, {0, 0, 1, 1}, {9, 9, 9, 1}};
  // The -1 is filler for the shorter polygon and is skipped when corners are added.
  const int polygons[2][4] = {{0, 1, 2, 2}, {0, 3, 1, -1}};  // area 2 facing +z; area 1 facing +y
  for (const auto& polygon : polygons) {
    mesh.BeginPolygonAt();
    for (int corner : polygon)
      if (corner >= 0) mesh.AddPolygonCorner(corner);
  }
  mesh.ComputeVertexNormals(false);
  const auto& n = mesh.LayerAt(0)->Normals()->DirectArray();
  // Point 0 lies in both polygons: area 2 along z and area 1 along y sum to (0, 1, 2), whose
  // length is sqrt(5).
  const double length = std::sqrt(4.0 + 1.0);
  EXPECT_NEAR(n[0].y, 1 / length, 1e-15);
  EXPECT_NEAR(n[0].z, 2 / length, 1e-15);
  // Point 2 touches only the first polygon, so its normal is exactly +z. Point 4 is in none and
  // keeps zeros instead of being divided by a zero length.
  EXPECT_EQ(n[2], (KFbxVector4{0, 0, 1, 0}));
  EXPECT_EQ(n[4], (KFbxVector4{}));
}

TEST(KFbxGeometry, DeformersByType) {
  KFbxMesh mesh("m");
  EXPECT_EQ(mesh.DeformerCount(KFbxDeformer::kSkin), 0);
  EXPECT_EQ(mesh.DeformerAt(0, KFbxDeformer::kSkin), nullptr);
  // The mesh takes ownership and returns a reference to the stored deformer. The cast is valid
  // because a KFbxSkin was passed in.
  auto& skin = static_cast<KFbxSkin&>(mesh.AddDeformer(std::make_unique<KFbxSkin>("skin")));
  KFbxCluster& cluster = skin.AddCluster();
  cluster.AddControlPoint(3, 0.25);
  EXPECT_EQ(mesh.DeformerCount(KFbxDeformer::kSkin), 1);
  EXPECT_EQ(mesh.DeformerCount(2), 0);
  EXPECT_EQ(mesh.DeformerAt(0, KFbxDeformer::kSkin), &skin);
  // An index past the last deformer of the type gives null, as does a cluster index past the end
  // below.
  EXPECT_EQ(mesh.DeformerAt(1, KFbxDeformer::kSkin), nullptr);
  EXPECT_EQ(skin.ClusterAt(0)->IndexCount(), 1);
  EXPECT_EQ(skin.ClusterAt(0)->Weights()[0], 0.25);
  EXPECT_EQ(skin.ClusterAt(1), nullptr);
}

}  // namespace
