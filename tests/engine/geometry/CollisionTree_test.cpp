/*
 * Tests a collision tree from the bottom up: first the exact triangle and ray routines on chosen
 * numbers, then building, then the queries against brute force that reuses those routines. Hand
 * meshes fill a mesh group, a tree is built over it, a placement may be set per side, and a query
 * leaves contact records in a list per side. The tree a query is called on acts as side 0 and the
 * tree passed in as side 1, so placements and records must use the matching side. Random input
 * comes from fixed seeds.
 */
#include "CollisionTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "CollisionGeometry.h"
#include "IFXMeshGroup.h"
#include "MeshTestKit.h"
#include "Pi.h"
#include "TestAllocators.h"

namespace collision_tree_test {

namespace {

using collision_geometry::RayHit;

struct TreeDeleter {
  void operator()(CollisionTree* tree) const { delete tree; }
};
using TreePtr = std::unique_ptr<CollisionTree, TreeDeleter>;

// A group of hand meshes and the tree over it.
struct Built {
  // Members are destroyed in reverse order, so with the group declared first the tree goes before
  // the group it was built over.
  std::unique_ptr<IFXMeshGroup> group = std::make_unique<IFXMeshGroup>();
  TreePtr tree;
};

// A failed build is reported without stopping the test, so the returned tree may be null. A group
// without faces also gives a null tree, with success, so pass at least one valid face if the
// result is to be dereferenced.
Built Build(const std::vector<HandMesh>& meshes) {
  Built built;
  FillGroup(*built.group, meshes);
  CollisionTree* tree = nullptr;
  EXPECT_EQ(CollisionTree::Build(&tree, 0, built.group.get()), IFX_SUCCESS);
  built.tree.reset(tree);
  return built;
}

// A right triangle of legs `size` in the plane z, its corner at (x, y).
void AddTriangle(HandMesh& mesh, F32 x, F32 y, F32 z, F32 size = 1.0f) {
  // Positions are flat triples, so a third of their number is the vertex count: after one triangle
  // there are 9 floats and the next one starts at vertex 3. It must be read before the new corners
  // are appended.
  const U32 base = static_cast<U32>(mesh.positions.size() / 3);
  const F32 corners[3][3] = {{x, y, z}, {x + size, y, z}, {x, y + size, z}};
  for (const auto& c : corners) mesh.positions.insert(mesh.positions.end(), c, c + 3);
  mesh.faces.insert(mesh.faces.end(), {base, base + 1, base + 2});
}

// Random triangles of edge up to `size` inside the cube [-extent, extent]^3,
// none sharing a vertex.
HandMesh RandomSoup(std::mt19937& random, U32 count, F32 extent, F32 size) {
  std::uniform_real_distribution<F32> place(-extent, extent);
  std::uniform_real_distribution<F32> offset(-size, size);
  HandMesh mesh;
  for (U32 t = 0; t < count; ++t) {
    const F32 x = place(random), y = place(random), z = place(random);
    for (U32 k = 0; k < 3; ++k) {
      // The corners scatter around the drawn centre, so a triangle may reach beyond the cube by up
      // to `size` along an axis.
      mesh.positions.insert(mesh.positions.end(), {x + offset(random), y + offset(random), z + offset(random)});
    }
    mesh.faces.insert(mesh.faces.end(), {3 * t, 3 * t + 1, 3 * t + 2});
  }
  return mesh;
}

// A rotation about a random axis, a scale of at least `smallestScale` per
// axis and a translation within `reach`: no shear.
Matrix4x4 RandomPlacement(std::mt19937& random, F32 reach, F32 smallestScale) {
  std::uniform_real_distribution<F32> unit(-1.0f, 1.0f);
  std::uniform_real_distribution<F32> scale(smallestScale, smallestScale + 1.5f);
  Matrix4x4 m;
  m.Scale(scale(random), scale(random), scale(random));
  m.RotateAxis({unit(random), unit(random), unit(random) + 0.01f}, 3.14159f * unit(random));
  // Column 3 holds the translation. Written last, it is touched by neither the scale nor the
  // rotation, which keeps each component within `reach`.
  m.SetColumn(3, {reach * unit(random), reach * unit(random), reach * unit(random)});
  return m;
}

// The fourth component of 1 is what makes the translation count; with 0 the point would only be
// scaled and rotated.
Vector3 Place(const Matrix4x4& m, const Vector3& p) {
  const Vector4 placed = m.TransformVector4({p.x, p.y, p.z, 1.0f});
  return {placed.x, placed.y, placed.z};
}

// Gives the corner in the mesh's own coordinates. The brute force passes it through Place before
// comparing with a placed tree.
Vector3 Vertex(const HandMesh& mesh, U32 face, U32 corner) {
  const U32 v = mesh.faces[3 * face + corner];
  return {mesh.positions[3 * v], mesh.positions[3 * v + 1], mesh.positions[3 * v + 2]};
}

// Keeps the order of the linked list, which the ray test relies on when it compares the records
// one by one with the hits sorted by distance.
std::vector<const ContactRecord*> Records(const CollisionTree& tree, U32 side) {
  std::vector<const ContactRecord*> records;
  for (const ContactRecord* r = tree.GetContacts(side); r; r = r->next) records.push_back(r);
  return records;
}

// A set hides repeats, so a face recorded twice would not show here. Tests that need one record
// per face must compare the contact count too.
std::set<U32> Faces(const CollisionTree& tree, U32 side) {
  std::set<U32> faces;
  for (const ContactRecord* r : Records(tree, side)) faces.insert(r->face);
  return faces;
}

// ---------------------------------------------------------------------------
// The exact tests

TEST(CollisionGeometry, TrianglesAgainstTriangles) {
  const Vector3 a0{0, 0, 0}, a1{2, 0, 0}, a2{0, 2, 0};
  const struct {
    const char* what;
    // Each case is set against the triangle (0, 0, 0), (2, 0, 0), (0, 2, 0). The piercing one has
    // an edge through (0.5, 0.5, 0), which is inside since 0.5 + 0.5 < 2. The one beside it also
    // crosses z = 0, but only where x and y are 3 or more, so a test of the planes alone would not
    // tell the two apart.
    Vector3 b0, b1, b2;
    bool meet;
  } cases[] = {
      {"pierces", {0.5f, 0.5f, -1}, {0.5f, 0.5f, 1}, {1.5f, 0.5f, 1}, true},
      {"above", {0.5f, 0.5f, 1}, {1.5f, 0.5f, 1}, {0.5f, 1.5f, 2}, false},
      {"crosses the plane beside it", {3, 3, -1}, {3, 4, 1}, {4, 3, 1}, false},
      {"coplanar, overlapping", {0.2f, 0.2f, 0}, {3, 0.2f, 0}, {0.2f, 3, 0}, true},
      {"coplanar, inside", {0.2f, 0.2f, 0}, {0.4f, 0.2f, 0}, {0.2f, 0.4f, 0}, true},
      {"coplanar, apart", {3, 3, 0}, {4, 3, 0}, {3, 4, 0}, false},
      {"a corner within 1e-6 of the plane", {0.5f, 0.5f, 2e-7f}, {0.5f, 0.5f, 2}, {1, 0.5f, 2}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Vector3 n1, n2;
    EXPECT_EQ(collision_geometry::TrianglesIntersect(a0, a1, a2, c.b0, c.b1, c.b2, &n1, &n2), c.meet);
    // Swapping the triangles must not change the answer, and both normal pointers may be null.
    EXPECT_EQ(collision_geometry::TrianglesIntersect(c.b0, c.b1, c.b2, a0, a1, a2, nullptr, nullptr), c.meet);
    // This is expected of the pairs that do not meet as well, so the first normal has to be
    // written whatever the answer is.
    EXPECT_EQ(n1, (Vector3{0, 0, 4}));  // (a1 - a0) x (a2 - a0), not normalised
  }
}

TEST(CollisionGeometry, ARayMeetsOnlyTheFrontFace) {
  const Vector3 v0{0, 0, 0}, v1{1, 0, 0}, v2{0, 1, 0};  // counter-clockwise seen from +z
  RayHit hit;
  ASSERT_TRUE(collision_geometry::RayHitsTriangle({0.25f, 0.5f, 4}, {0, 0, -2}, v0, v1, v2, &hit));
  // The values u and v weigh the edges to v1 and v2: the ray meets z = 0 at (0.25, 0.5, 0), which
  // is v0 + 0.25 (v1 - v0) + 0.5 (v2 - v0). The height 4 divided by the step of 2 gives the
  // distance 2.
  EXPECT_FLOAT_EQ(hit.u, 0.25f);
  EXPECT_FLOAT_EQ(hit.v, 0.5f);
  EXPECT_FLOAT_EQ(hit.distance, 2.0f);  // in units of the direction
  EXPECT_FALSE(collision_geometry::RayHitsTriangle({0.25f, 0.5f, -4}, {0, 0, 1}, v0, v1, v2, &hit));  // behind
  EXPECT_FALSE(collision_geometry::RayHitsTriangle({0.25f, 0.5f, 4}, {0, 0, 1}, v0, v1, v2, &hit));  // away
  EXPECT_FALSE(collision_geometry::RayHitsTriangle({0.8f, 0.8f, 4}, {0, 0, -1}, v0, v1, v2, &hit));  // u + v > 1
  EXPECT_FALSE(collision_geometry::RayHitsTriangle({0, 0, 4}, {1, 0, 0}, v0, v1, v2, &hit));  // parallel
}

// ---------------------------------------------------------------------------
// Building

TEST(CollisionTree, BuildRefusesNullsAndGivesNoTreeWithoutFaces) {
  IFXMeshGroup group;
  FillGroup(group, {HandMesh{{0, 0, 0, 1, 0, 0}, {}}});
  // Starts as a non-null junk pointer, so the null at the end proves that Build wrote it. The mesh
  // has two vertices but no face, which counts as success.
  CollisionTree* tree = reinterpret_cast<CollisionTree*>(&tree);
  EXPECT_EQ(CollisionTree::Build(nullptr, 0, &group), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(CollisionTree::Build(&tree, 0, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(CollisionTree::Build(&tree, 0, &group), IFX_SUCCESS);
  EXPECT_EQ(tree, nullptr);
}

// Vertex indices count across the meshes; a face naming a vertex its mesh
// does not have is left out, keeping the others' face numbers.
TEST(CollisionTree, TrianglesCountAcrossMeshes) {
  HandMesh first, second;
  AddTriangle(first, 0, 0, 0);
  AddTriangle(second, 5, 0, 0);
  AddTriangle(second, 7, 0, 0);
  second.faces[3] = 99;  // face 1 of the second mesh names no vertex
  const Built built = Build({first, second});
  ASSERT_TRUE(built.tree);
  // Of three faces one is dropped, but all 3 + 6 vertices still count. The second mesh's indices
  // are shifted by the first one's 3 vertices, so its vertex 1 is number 4, at (5 + 1, 0, 0). The
  // centroid's x is (5 + 6 + 5) / 3.
  EXPECT_EQ(built.tree->GetFaceCount(), 2u);
  EXPECT_EQ(built.tree->GetVertexCount(), 9u);
  const CollisionTriangle& shifted = built.tree->GetNodeTriangle(0, 1);
  EXPECT_EQ(shifted.mesh, 1u);
  EXPECT_EQ(shifted.face, 0u);
  EXPECT_EQ(shifted.vertices[0], 3u);
  EXPECT_EQ(built.tree->GetPosition(shifted.vertices[1]), (Vector3{6, 0, 0}));
  EXPECT_FLOAT_EQ(shifted.centroid.x, 16.0f / 3.0f);
}

TEST(CollisionTree, AnExhaustedBuildLeavesNoTree) {
  HandMesh soup;
  for (U32 t = 0; t < 40; ++t) AddTriangle(soup, static_cast<F32>(t), 0, 0);
  IFXMeshGroup group;
  FillGroup(group, {soup});
  // Each round lets one more allocation succeed before the failure, so the build is broken off at
  // a later point each time until it gets through. Forty triangles are more than a leaf holds, so
  // the splitting is part of it.
  for (long successes = 0; successes < 6; ++successes) {
    SCOPED_TRACE(successes);
    CollisionTree* tree = reinterpret_cast<CollisionTree*>(&tree);
    IFXRESULT result = IFX_SUCCESS;
    {
      // The inner scope ends the forced failure before the result is checked and the tree is
      // deleted.
      FailingAllocations failing(successes);
      result = CollisionTree::Build(&tree, 0, &group);
    }
    if (result == IFX_SUCCESS) {
      delete tree;
      break;
    }
    EXPECT_EQ(result, IFX_E_NO_MEMORY);
    EXPECT_EQ(tree, nullptr);
  }
}

// The edge cases of the splitting, the ray and the placement.
TEST(CollisionTree, EdgeCases) {
  const struct {
    const char* what;
    std::function<void()> check;
  } cases[] = {
      {"30000 faces split by the longest axis, 30001 by count",
       [] {
         for (U32 faces : {30000u, 30001u}) {
           // Three quarters of the triangles in the left tenth: by axis the
           // first child gets them, by count half.
           HandMesh mesh;
           for (U32 t = 0; t < faces; ++t) AddTriangle(mesh, t < 3 * faces / 4 ? t * 1e-4f : 100.0f + t, 0, 0);
           const Built built = Build({mesh});
           EXPECT_EQ(built.tree->GetSplitMode(), faces > 30000 ? 1u : 0u);
           const U32 first = built.tree->GetNodeTriangleCount(built.tree->GetChild(0, 0));
           // With 30000 faces the first child gets the 22500 crowded near x = 0. With 30001 it
           // gets half, rounded up: 15001. The two counts lie far enough apart to show which rule
           // was used.
           EXPECT_EQ(first, faces > 30000 ? (faces + 1) / 2 : 3 * faces / 4);
         }
       }},
      {"a node of 9 triangles is split, one of 8 is a leaf",
       [] {
         for (U32 faces : {8u, 9u}) {
           HandMesh mesh;
           for (U32 t = 0; t < faces; ++t) AddTriangle(mesh, 2.0f * t, 0, 0);
           const Built built = Build({mesh});
           // Eight triangles stay in the root alone; nine give the root and two leaves.
           EXPECT_EQ(built.tree->GetNodeCount(), faces == 8 ? 1u : 3u);
         }
       }},
      {"triangles sharing one centroid split by count",
       [] {
         HandMesh mesh;
         // Nine equal triangles leave no axis along which their centroids differ, so no plane
         // could part them. Halving by count still does, with the odd one going to the first
         // child: 5 and 4.
         for (U32 t = 0; t < 9; ++t) AddTriangle(mesh, 0, 0, 0);
         const Built built = Build({mesh});
         EXPECT_EQ(built.tree->GetNodeTriangleCount(built.tree->GetChild(0, 0)), 5u);
         EXPECT_EQ(built.tree->GetNodeTriangleCount(built.tree->GetChild(0, 1)), 4u);
       }},
      {"a ray from behind misses",
       [] {
         HandMesh mesh;
         AddTriangle(mesh, 0, 0, 0);
         const Built built = Build({mesh});
         // A junk pointer again: a miss has to set it to null and not leave it as it was.
         ContactRecord* hit = reinterpret_cast<ContactRecord*>(&hit);
         const Vector3 below{0.2f, 0.2f, -5}, up{0, 0, 1};
         EXPECT_EQ(built.tree->IntersectRay(&below, &up, &hit), 0);
         EXPECT_EQ(hit, nullptr);
         EXPECT_FALSE(built.tree->GetHitFlag());
         const Vector3 above{0.2f, 0.2f, 5}, down{0, 0, -1};
         EXPECT_EQ(built.tree->IntersectRay(&above, &down, &hit), 1);
         EXPECT_EQ(built.tree->GetNodeTriangle(0, 0).mark, 1u);
       }},
      {"a triangle met twice has one record on its side",
       [] {
         HandMesh flat, walls;
         AddTriangle(flat, -1, -1, 0, 4);  // in z = 0
         for (F32 x : {0.5f, 1.0f}) {      // two walls through it
           const U32 base = static_cast<U32>(walls.positions.size() / 3);
           // Each wall runs from z = -1 to z = 1 and cuts z = 0 from y = 0.2 to 0.4, inside the
           // flat triangle. That makes two touching pairs but only one face on the flat side,
           // hence one record there and two for the walls.
           walls.positions.insert(walls.positions.end(), {x, 0.2f, -1, x, 0.2f, 1, x, 0.6f, 1});
           walls.faces.insert(walls.faces.end(), {base, base + 1, base + 2});
         }
         const Built a = Build({flat});
         const Built b = Build({walls});
         EXPECT_EQ(a.tree->TestTriangles(b.tree.get()), 1);
         EXPECT_EQ(a.tree->GetContactCount(0), 1u);
         EXPECT_EQ(b.tree->GetContactCount(1), 2u);
         // The record's point is the sum of the first tree's triangle's
         // corners, in both lists; each normal is its own triangle's.
         const ContactRecord* mine = a.tree->GetContacts(0);
         // The corners (-1, -1, 0), (3, -1, 0) and (-1, 3, 0) add up to (1, 1, 0), and the edges
         // (4, 0, 0) and (0, 4, 0) give the normal (0, 0, 16).
         EXPECT_EQ(mine->points[0], (Vector3{1, 1, 0}));
         EXPECT_EQ(mine->normal, (Vector3{0, 0, 16}));
         EXPECT_EQ(mine->value, 1.0f);
         EXPECT_EQ(b.tree->GetContacts(1)->points[0], (Vector3{1, 1, 0}));
         // One tree on both sides, the second turned upright through the
         // first.
         Matrix4x4 upright;
         upright.RotateX(kPi / 2);
         // A tree holds a separate placement for each side, so one object can be both operands:
         // side 0 stays in z = 0 while side 1 stands in y = 0, and they cross along the x axis.
         a.tree->SetTransform(1, &upright);
         EXPECT_EQ(a.tree->TestTriangles(a.tree.get()), 1);
         EXPECT_EQ(a.tree->GetContactCount(0), 1u);
         EXPECT_EQ(a.tree->GetContactCount(1), 1u);
       }},
      {"a placement column of length 0.5 has scale factor 1",
       [] {
         HandMesh cube;  // a triangle spanning the unit cube's box
         cube.positions = {0, 0, 0, 1, 0, 1, 0, 1, 1};
         cube.faces = {0, 1, 2};
         const Built a = Build({cube});
         const Built b = Build({cube});
         Matrix4x4 half;
         half.SetElements(0.5f, 0, 0, 1.15f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
         // With half extent 0.5 the placed box covers x from 0.9 to 1.9 and overlaps the other's
         // [0, 1]. With 0.25 it would start at 1.15 and miss, so the answer 1 tells the two apart.
         b.tree->SetTransform(1, &half);  // centre x 1.4; half extent 0.5, not 0.25
         CollisionBox boxes[2];
         EXPECT_EQ(a.tree->TestBoxes(b.tree.get(), boxes), 1);
         EXPECT_EQ(boxes[1].maximum, (Vector4{1, 1, 1, 1}));  // own coordinates
         // Element 12 is the x translation. The centre moves to 0.25 + 1.55 = 1.8 and the box
         // starts at 1.3, clear of the other box even with the larger half extent.
         half.m[12] = 1.55f;
         b.tree->SetTransform(1, &half);
         EXPECT_EQ(a.tree->TestBoxes(b.tree.get(), boxes), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.check();
  }
}

// ---------------------------------------------------------------------------
// Against brute force

TEST(CollisionTree, IntersectRayFindsWhatEveryTriangleWouldInTheSameOrder) {
  std::mt19937 random(2024);
  std::uniform_real_distribution<F32> unit(-1.0f, 1.0f);
  for (U32 round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const HandMesh soup = RandomSoup(random, 300, 4.0f, 1.0f);
    const Built built = Build({soup});
    const Matrix4x4 placement = RandomPlacement(random, 5.0f, 0.3f);
    // A ray query uses the placement of side 0 and leaves its records on that side.
    built.tree->SetTransform(0, &placement);
    for (U32 ray = 0; ray < 20; ++ray) {
      // Through a point near the placed mesh, from outside it.
      const Vector3 target = Place(placement, {3 * unit(random), 3 * unit(random), 3 * unit(random)});
      const Vector3 direction{unit(random), unit(random), unit(random)};
      // Distances count in units of the direction, which is not normalised, so the target lies at
      // distance 20 however long the direction is.
      const Vector3 origin{target.x - 20 * direction.x, target.y - 20 * direction.y, target.z - 20 * direction.z};

      struct Hit {
        U32 face;
        F32 distance;
      };
      std::vector<Hit> expected;
      for (U32 f = 0; f < soup.faces.size() / 3; ++f) {
        RayHit hit;
        // The brute force moves the corners into the ray's space, so its distances can be compared
        // directly with those the tree reports.
        if (collision_geometry::RayHitsTriangle(origin, direction, Place(placement, Vertex(soup, f, 0)),
                                                Place(placement, Vertex(soup, f, 1)),
                                                Place(placement, Vertex(soup, f, 2)), &hit)) {
          expected.push_back({f, hit.distance});
        }
      }
      // The tree's list is compared by position, so the expected hits need the same order, nearest
      // first. Equal distances would keep the order of the face numbers.
      std::stable_sort(expected.begin(), expected.end(),
                       [](const Hit& a, const Hit& b) { return a.distance < b.distance; });

      ContactRecord* first = nullptr;
      ASSERT_EQ(built.tree->IntersectRay(&origin, &direction, &first), expected.empty() ? 0 : 1);
      const std::vector<const ContactRecord*> found = Records(*built.tree, 0);
      // This has to stop the test on a mismatch, since the lines below index both lists by the
      // same number.
      ASSERT_EQ(found.size(), expected.size());
      EXPECT_EQ(first, expected.empty() ? nullptr : found[0]);
      for (U32 i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i]->face, expected[i].face);
        EXPECT_NEAR(found[i]->distance, expected[i].distance, 1e-5f);
        EXPECT_EQ(found[i]->points[1], Vertex(soup, expected[i].face, 1));  // own coordinates
      }
    }
  }
}

TEST(CollisionTree, TestTrianglesFindsEveryTouchingPair) {
  std::mt19937 random(77);
  U32 touching = 0;
  for (U32 round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const HandMesh soupA = RandomSoup(random, 120, 2.0f, 0.8f);
    const HandMesh soupB = RandomSoup(random, 80, 2.0f, 0.8f);
    const Built a = Build({soupA});
    const Built b = Build({soupB});
    const Matrix4x4 placeA = RandomPlacement(random, 1.0f, 0.5f);
    const Matrix4x4 placeB = RandomPlacement(random, 1.0f, 0.5f);
    a.tree->SetTransform(0, &placeA);
    b.tree->SetTransform(1, &placeB);
    // Sets, because a face touching several others is still expected only once on its side.
    std::set<U32> facesA, facesB;
    for (U32 i = 0; i < soupA.faces.size() / 3; ++i) {
      for (U32 j = 0; j < soupB.faces.size() / 3; ++j) {
        if (collision_geometry::TrianglesIntersect(
                Place(placeA, Vertex(soupA, i, 0)), Place(placeA, Vertex(soupA, i, 1)),
                Place(placeA, Vertex(soupA, i, 2)), Place(placeB, Vertex(soupB, j, 0)),
                Place(placeB, Vertex(soupB, j, 1)), Place(placeB, Vertex(soupB, j, 2)), nullptr, nullptr)) {
          facesA.insert(i);
          facesB.insert(j);
        }
      }
    }
    EXPECT_EQ(a.tree->TestTriangles(b.tree.get()), facesA.empty() ? 0 : 1);
    EXPECT_EQ(Faces(*a.tree, 0), facesA);
    EXPECT_EQ(Faces(*b.tree, 1), facesB);
    // Together with the set comparison above, this shows that no face was recorded twice.
    EXPECT_EQ(a.tree->GetContactCount(0), facesA.size());
    // Boxes of touching meshes always overlap.
    if (!facesA.empty()) {
      EXPECT_EQ(a.tree->TestBoxes(b.tree.get(), nullptr), 1);
    }
    touching += facesA.empty() ? 0 : 1;
  }
  // Without this the test could pass on rounds where nothing touched, comparing empty sets only.
  EXPECT_GT(touching, 5u);  // the placements were close enough to matter
}

// The root boxes placed as oriented boxes, compared on the six face axes by
// projecting their corners.
TEST(CollisionTree, TestBoxesAgreesWithTheCornersProjected) {
  std::mt19937 random(5);
  U32 overlapping = 0;
  for (U32 round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const HandMesh soups[2] = {RandomSoup(random, 4, 1.0f, 0.5f), RandomSoup(random, 4, 1.0f, 0.5f)};
    const Built a = Build({soups[0]});
    const Built b = Build({soups[1]});
    // The scale is at least 1 here. The tree takes a column of length 0.5 as factor 1, as
    // EdgeCases shows, and the projected corners would not match that.
    const Matrix4x4 placeA = RandomPlacement(random, 2.5f, 1.0f);
    const Matrix4x4 placeB = RandomPlacement(random, 2.5f, 1.0f);
    a.tree->SetTransform(0, &placeA);
    b.tree->SetTransform(1, &placeB);
    const IFXRESULT tree = a.tree->TestBoxes(b.tree.get(), nullptr);
    const Matrix4x4* placements[2] = {&placeA, &placeB};
    std::vector<Vector3> corners[2];
    for (U32 k = 0; k < 2; ++k) {
      // The bounds start inside out, so the first vertex sets both of them.
      Vector3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
      const std::vector<F32>& p = soups[k].positions;
      for (U32 i = 0; i < p.size(); i += 3) {
        lo.Set(std::min(lo.x, p[i]), std::min(lo.y, p[i + 1]), std::min(lo.z, p[i + 2]));
        hi.Set(std::max(hi.x, p[i]), std::max(hi.y, p[i + 1]), std::max(hi.z, p[i + 2]));
      }
      for (U32 c = 0; c < 8; ++c) {
        // The three bits of c choose the high or low bound per axis: c = 5 gives high x, low y,
        // high z.
        corners[k].push_back(Place(*placements[k], {c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z}));
      }
    }
    bool separated = false;
    for (U32 k = 0; k < 2 && !separated; ++k) {
      for (U32 axis = 0; axis < 3 && !separated; ++axis) {
        // Without shear the placement's columns stay perpendicular and point along the box's axes,
        // so they serve as the face normals. Axes from crossed edges are not tried, so boxes
        // parted only along such an axis are expected to count as overlapping.
        Vector3 n = placements[k]->GetColumn(axis);
        n.Normalize();
        F32 range[2][2] = {{1e30f, -1e30f}, {1e30f, -1e30f}};
        for (U32 box = 0; box < 2; ++box) {
          for (const Vector3& c : corners[box]) {
            range[box][0] = std::min(range[box][0], c.DotProduct(n));
            range[box][1] = std::max(range[box][1], c.DotProduct(n));
          }
        }
        // The comparison is strict, so boxes that just touch count as overlapping. The loops stop
        // at the first axis that parts the boxes, so a later axis cannot overwrite the result.
        separated = range[0][1] < range[1][0] || range[1][1] < range[0][0];
      }
    }
    EXPECT_EQ(tree, separated ? 0 : 1);
    overlapping += separated ? 0 : 1;
  }
  // Both answers must come up in at least a tenth of the 300 rounds, so a tree that gave one fixed
  // answer could not pass.
  EXPECT_GT(overlapping, 30u);
  EXPECT_LT(overlapping, 270u);
}

// ---------------------------------------------------------------------------
// Records

TEST(CollisionTree, RecordAccessors) {
  HandMesh mesh;
  AddTriangle(mesh, 0, 0, 0);
  const Built built = Build({mesh});
  ContactRecord* hit = nullptr;
  const Vector3 origin{0.5f, 0.25f, 3}, down{0, 0, -1};
  ASSERT_EQ(built.tree->IntersectRay(&origin, &down, &hit), 1);
  EXPECT_FLOAT_EQ(hit->u, 0.5f);
  EXPECT_FLOAT_EQ(hit->v, 0.25f);
  EXPECT_FLOAT_EQ(hit->distance, 3.0f);
  // The sevens show whether the accessor wrote anything: they are replaced for corner 2 and must
  // survive the refused corner 3.
  Vector3 out{7, 7, 7};
  EXPECT_EQ(hit->GetVertex(2, &out), IFX_SUCCESS);
  EXPECT_EQ(out, (Vector3{0, 1, 0}));
  out = {7, 7, 7};
  EXPECT_EQ(hit->GetVertex(3, &out), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(out, (Vector3{7, 7, 7}));  // nothing copied
  U32 meshNumber = 9, face = 9;
  EXPECT_EQ(hit->GetTriangle(&meshNumber, &face), IFX_SUCCESS);
  // Both started at 9, so a sum of 0 shows that both were written.
  EXPECT_EQ(meshNumber + face, 0u);
  EXPECT_EQ(hit->GetTriangle(nullptr, &face), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(hit->GetPoint(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(hit->GetNormal(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(hit->GetVertex(0, nullptr), IFX_E_NULL_ARGUMENT);

  // The argument checks run while the tree is still set up, because after Clear the queries answer
  // with IFX_E_NOT_SET_UP.
  EXPECT_EQ(built.tree->IntersectRay(nullptr, &down, &hit), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(built.tree->TestBoxes(nullptr, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(built.tree->TestTriangles(nullptr), IFX_E_NULL_ARGUMENT);
  F32 distance = 0;
  EXPECT_EQ(built.tree->TestSphere(built.tree.get(), 1.0f, nullptr), IFX_E_NULL_ARGUMENT);
  // Sides are numbered 0 and 1, so 2 is the first one refused.
  EXPECT_EQ(built.tree->SetTransform(2, &Matrix4x4::Identity()), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(built.tree->SetTransform(0, nullptr), IFX_E_NULL_ARGUMENT);
  built.tree->Clear();
  EXPECT_EQ(built.tree->IntersectRay(&origin, &down, &hit), IFX_E_NOT_SET_UP);
  EXPECT_EQ(built.tree->TestSphere(built.tree.get(), 1.0f, &distance), IFX_E_NOT_SET_UP);
}

// The sphere about the other root box's centre against this root box; an
// axis without extent counts as [-10, 10].
TEST(CollisionTree, TestSphereMeasuresFromTheBox) {
  HandMesh flat;  // the box [0, 1] x [0, 1] x [0, 0]
  AddTriangle(flat, 0, 0, 0);
  const Built box = Build({flat});
  const Built ball = Build({flat});  // its centre (0.5, 0.5, 0)
  Matrix4x4 away;
  away.SetColumn(3, {2.5f, 0, 11});  // centre at (3, 0.5, 11)
  ball.tree->SetTransform(1, &away);
  F32 distance = 0;
  // The value reported is the sum of the squared gaps, 2 * 2 + 1 * 1 = 5, not its root, and the
  // radius is held against that sum: 5.0 just reaches it and 4.9 does not. The y gap is 0, as 0.5
  // lies within [0, 1].
  EXPECT_EQ(box.tree->TestSphere(ball.tree.get(), 5.0f, &distance), 1);
  EXPECT_FLOAT_EQ(distance, 4.0f + 1.0f);  // 2 beyond x, 1 beyond z's [-10, 10]
  EXPECT_EQ(box.tree->TestSphere(ball.tree.get(), 4.9f, &distance), 0);
}

}  // namespace

}  // namespace collision_tree_test
