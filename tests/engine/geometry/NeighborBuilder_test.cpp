/*
 * Links small hand-made meshes through NeighborBuilder::Build and compares the resulting face
 * records with values worked out by hand. The usual path is to fill a group, call Allocate on the
 * adjacency for that group, then Build with either a vertex map or null. With a map, its pairs say
 * which vertices are one; with null, equal positions do. Results are read as raw bytes, as decoded
 * links, or through a CornerIterator walking a ring. The last tests make allocations run out at
 * successive points and check the result code and the state of the records.
 */
#include "NeighborBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "CornerIterator.h"
#include "MeshAdjacency.h"
#include "MeshTestKit.h"
#include "TestAllocators.h"

namespace neighbor_builder_test {

namespace {

// The 28 bytes of a record, written out by hand.
std::vector<U8> RecordBytes(U32 m0, U32 m1, U32 m2, U32 f0, U32 f1, U32 f2, U8 c0, U8 c1, U8 c2, U8 face) {
  std::vector<U8> bytes(28);
  const U32 words[6] = {m0, m1, m2, f0, f1, f2};
  // The words are copied in the machine's own byte order, so they compare equal to the U32 fields
  // of a real record.
  std::memcpy(bytes.data(), words, 24);
  bytes[24] = c0;
  bytes[25] = c1;
  bytes[26] = c2;
  bytes[27] = face;
  return bytes;
}

// Copies the record as raw bytes, so a comparison covers the flags as well as the links. The
// record must exist, because the pointer is read without a check.
std::vector<U8> BytesOf(MeshAdjacency& adjacency, U32 mesh, U32 face) {
  const U8* record = reinterpret_cast<const U8*>(adjacency.GetFaceRecord(mesh, face));
  return std::vector<U8>(record, record + 28);
}

// Equality is memberwise, so a link matches only when mesh, face and corner all do.
struct Link {
  U32 mesh, face, corner;
  friend bool operator==(const Link&, const Link&) = default;
};

// Masks the orientation bit away. A flag byte of 0x05 therefore reads as corner 1, and tests using
// this need not know which way an edge runs.
Link LinkOf(MeshAdjacency& adjacency, U32 mesh, U32 face, U32 corner) {
  const AdjacencyFaceRecord* record = adjacency.GetFaceRecord(mesh, face);
  return Link{record->neighborMesh[corner], record->neighborFace[corner],
              static_cast<U32>(record->cornerFlags[corner] & kAdjacencyCornerMask)};
}

// Four corners of a unit square. The faces share edge 1-2 and run along it in opposite directions,
// and the other four edges belong to one face each.
const HandMesh kTwoTriangles{{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {0, 1, 2, 2, 1, 3}};

TEST(NeighborBuilderTest, TwoTrianglesShareOneEdge) {
  IFXMeshGroup group;
  FillGroup(group, {kTwoTriangles});
  PairListTableArray map;
  FillIdentityMap(map, 4);
  MeshAdjacency adjacency;
  ASSERT_EQ(adjacency.Allocate(&group), IFX_SUCCESS);
  ASSERT_EQ(NeighborBuilder::Build(&adjacency, &group, &map), IFX_SUCCESS);
  // Face 0 corner 0 (edge 1 -> 2) links to face 1 corner 2 (edge 2 -> 1),
  // which links back; bit 2 marks an edge running from larger to smaller.
  EXPECT_EQ(BytesOf(adjacency, 0, 0), RecordBytes(0, 0, 0, 1, 0, 0, 0x02, 0x05, 0x02, 0));
  // Corner 1 lies opposite edge 3 -> 2, which no other face has. It links to itself, and the
  // falling direction adds 4, giving 4 + 1 = 0x05.
  EXPECT_EQ(BytesOf(adjacency, 0, 1), RecordBytes(0, 0, 0, 1, 1, 0, 0x00, 0x05, 0x04, 0));
}

TEST(NeighborBuilderTest, FacesOnOneEdgeFormARingInFaceOrder) {
  IFXMeshGroup group;
  // Edge 0-1 lies opposite corner 2 in all three faces, and the middle face runs along it
  // backwards. Direction does not affect the ring order, so the links go 0, 1, 2 and back to 0.
  FillGroup(group, {{{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1}, {0, 1, 2, 1, 0, 3, 0, 1, 4}}});
  MeshAdjacency adjacency;
  ASSERT_EQ(adjacency.Allocate(&group), IFX_SUCCESS);
  ASSERT_EQ(NeighborBuilder::Build(&adjacency, &group, nullptr), IFX_SUCCESS);
  EXPECT_EQ(LinkOf(adjacency, 0, 0, 2), (Link{0, 1, 2}));
  EXPECT_EQ(LinkOf(adjacency, 0, 1, 2), (Link{0, 2, 2}));
  EXPECT_EQ(LinkOf(adjacency, 0, 2, 2), (Link{0, 0, 2}));

  CornerIterator it;
  it.Begin(&adjacency, 0, 0, 2);
  // The result tells whether the step entered another mesh. Here the ring stays in mesh 0, so it
  // is false although the face changes.
  EXPECT_FALSE(it.MoveAcross());
  EXPECT_EQ(it.GetFace(), 1u);
  it.MoveAcross();
  it.MoveAcross();
  EXPECT_EQ(it.GetFace(), 0u);
  EXPECT_EQ(it.GetCorner(), 2u);
}

TEST(NeighborBuilderTest, PositionsJoinFacesOfDifferentMeshes) {
  // Mesh 1 repeats two positions of mesh 0 as its own vertices (as a split
  // by normals would): the faces still meet across the meshes.
  IFXMeshGroup group;
  // Face {2, 1, 0} of mesh 1 has its corners at (0,0,0), (1,0,0) and (5,5,5). Its corner 2
  // therefore lies opposite the same edge as corner 2 of the face in mesh 0.
  FillGroup(group, {{{0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}},
                    {{5, 5, 5, 1, 0, 0, 0, 0, 0}, {2, 1, 0}}});
  MeshAdjacency adjacency;
  ASSERT_EQ(adjacency.Allocate(&group), IFX_SUCCESS);
  ASSERT_EQ(NeighborBuilder::Build(&adjacency, &group, nullptr), IFX_SUCCESS);
  EXPECT_EQ(LinkOf(adjacency, 0, 0, 2), (Link{1, 0, 2}));
  EXPECT_EQ(LinkOf(adjacency, 1, 0, 2), (Link{0, 0, 2}));
  // The edge that touches (5,5,5) has no partner, so it links to itself.
  EXPECT_EQ(LinkOf(adjacency, 1, 0, 1), (Link{1, 0, 1}));

  CornerIterator it;
  it.Begin(&adjacency, 0, 0, 2);
  EXPECT_TRUE(it.MoveAcross());
  EXPECT_EQ(it.GetMesh(), 1u);
  ASSERT_NE(it.GetFaceRecord(), nullptr);
  EXPECT_EQ(it.GetFaceRecord(), adjacency.GetFaceRecord(1, 0));
}

TEST(NeighborBuilderTest, PositionsOneStepApartAreDifferentVertices) {
  // The smallest F32 above 1. If positions were matched with a tolerance, vertices 1 and 3 would
  // become one, and face 0 corner 0 would link to face 1 corner 2 instead of to itself.
  const F32 next = std::nextafter(1.0f, 2.0f);
  IFXMeshGroup group;
  FillGroup(group, {{{0, 0, 0, 1, 0, 0, 0, 1, 0, next, 0, 0, 1, 1, 0}, {0, 1, 2, 2, 3, 4}}});
  MeshAdjacency adjacency;
  ASSERT_EQ(adjacency.Allocate(&group), IFX_SUCCESS);
  ASSERT_EQ(NeighborBuilder::Build(&adjacency, &group, nullptr), IFX_SUCCESS);
  for (U32 f = 0; f < 2; ++f) {
    for (U32 k = 0; k < 3; ++k) EXPECT_EQ(LinkOf(adjacency, 0, f, k), (Link{0, f, k}));
  }
}

// No meshes is valid input and gives zero counts, while a null group or null adjacency is an
// error.
TEST(NeighborBuilderTest, AnEmptyGroupBuildsAnEmptyAdjacency) {
  IFXMeshGroup group;
  ASSERT_EQ(group.Allocate(0), IFX_SUCCESS);
  MeshAdjacency adjacency;
  ASSERT_EQ(adjacency.Allocate(&group), IFX_SUCCESS);
  ASSERT_EQ(NeighborBuilder::Build(&adjacency, &group, nullptr), IFX_SUCCESS);
  EXPECT_EQ(adjacency.GetMeshCount(), 0u);
  EXPECT_EQ(adjacency.GetCornerCount(), 0u);
  EXPECT_EQ(adjacency.GetMeshGroup(), &group);
  EXPECT_EQ(adjacency.Allocate(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(NeighborBuilder::Build(nullptr, &group, nullptr), IFX_E_NULL_ARGUMENT);
}

TEST(NeighborBuilderTest, OnlyCurrentFacesAreLinked) {
  IFXMeshGroup group;
  FillGroup(group, {kTwoTriangles});
  // Face 1 stays allocated but is no longer current. Face 0 corner 0, which would otherwise link
  // to it, must link to itself, and the record of face 1 must keep its zero bytes.
  group.GetMesh(0)->SetNumFaces(1);
  PairListTableArray map;
  FillIdentityMap(map, 4);
  MeshAdjacency adjacency;
  ASSERT_EQ(adjacency.Allocate(&group), IFX_SUCCESS);
  EXPECT_EQ(adjacency.GetFaceCount(0), 2u);  // records for every allocated face
  ASSERT_EQ(NeighborBuilder::Build(&adjacency, &group, &map), IFX_SUCCESS);
  EXPECT_EQ(LinkOf(adjacency, 0, 0, 0), (Link{0, 0, 0}));
  EXPECT_EQ(BytesOf(adjacency, 0, 1), std::vector<U8>(28, 0));
}

TEST(NeighborBuilderTest, BadVertexMapsAndFacesFail) {
  // Each row holds the (mesh, vertex) pairs that make up one shared vertex. The mesh has four
  // vertices, so {0, 4} is one past the end, and {1, 0} names a second mesh that the group lacks.
  // Those two cases use only vertices 0 to 2 in their face, so the map itself must be checked and
  // not just the entries a face reaches.
  struct Case {
    const char* name;
    std::vector<std::vector<WordPair>> rows;
    std::vector<U32> faces;
    IFXRESULT expected;
  };
  const Case cases[] = {
      {"a vertex no pair names", {{{0, 0}}, {{0, 1}}, {{0, 2}}}, {0, 1, 2, 2, 1, 3}, IFX_E_MISSING_DATA},
      {"a pair past the vertices", {{{0, 0}}, {{0, 1}}, {{0, 2}}, {{0, 3}, {0, 4}}}, {0, 1, 2}, IFX_E_OUT_OF_RANGE},
      {"a pair past the meshes", {{{0, 0}}, {{0, 1}}, {{0, 2}}, {{0, 3}, {1, 0}}}, {0, 1, 2}, IFX_E_OUT_OF_RANGE},
      {"a face corner past the vertices", {{{0, 0}}, {{0, 1}}, {{0, 2}}, {{0, 3}}}, {0, 1, 9}, IFX_E_OUT_OF_RANGE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IFXMeshGroup group;
    FillGroup(group, {{kTwoTriangles.positions, c.faces}});
    PairListTableArray map;
    FillVertexMap(map, c.rows);
    MeshAdjacency adjacency;
    ASSERT_EQ(adjacency.Allocate(&group), IFX_SUCCESS);
    EXPECT_EQ(NeighborBuilder::Build(&adjacency, &group, &map), c.expected);
  }
}

TEST(NeighborBuilderTest, ExhaustionIsReportedAtEveryStep) {
  IFXMeshGroup group;
  FillGroup(group, {kTwoTriangles, kTwoTriangles});
  for (bool withMap : {false, true}) {
    PairListTableArray map;
    FillVertexMap(map, {{{0, 0}, {1, 0}}, {{0, 1}, {1, 1}}, {{0, 2}, {1, 2}}, {{0, 3}, {1, 3}}});
    IFXRESULT result = IFX_E_NO_MEMORY;
    // Each round lets one more allocation succeed, until a whole run gets through. Any error other
    // than IFX_E_NO_MEMORY ends the loop and fails the check after it, and the limit of 100 keeps
    // the loop finite.
    for (long successes = 0; result == IFX_E_NO_MEMORY && successes < 100; ++successes) {
      MeshAdjacency adjacency;
      FailingAllocations failing(successes);
      result = adjacency.Allocate(&group);
      if (IFXSUCCESS(result)) result = NeighborBuilder::Build(&adjacency, &group, withMap ? &map : nullptr);
    }
    EXPECT_EQ(result, IFX_SUCCESS);
  }
}

// A build that runs out of memory leaves each current record either as it
// was or with its links cleared (its face flags kept), never half linked.
TEST(NeighborBuilderTest, ExhaustionLeavesNoHalfLinkedRecords) {
  IFXMeshGroup group;
  FillGroup(group, {kTwoTriangles, kTwoTriangles});
  PairListTableArray map;
  FillVertexMap(map, {{{0, 0}, {1, 0}}, {{0, 1}, {1, 1}}, {{0, 2}, {1, 2}}, {{0, 3}, {1, 3}}});
  // The pattern 0xAB differs from both zeroed and linked records, so an untouched record can be
  // told from a cleared one.
  const std::vector<U8> before(28, 0xAB);
  std::vector<U8> cleared(28, 0);
  // Byte 27 holds the face flags, which clearing must leave alone.
  cleared[27] = 0xAB;
  IFXRESULT result = IFX_E_NO_MEMORY;
  int clearedRuns = 0;
  for (long successes = 0; result == IFX_E_NO_MEMORY && successes < 100; ++successes) {
    SCOPED_TRACE(successes);
    MeshAdjacency adjacency;
    ASSERT_EQ(adjacency.Allocate(&group), IFX_SUCCESS);
    for (U32 m = 0; m < 2; ++m) {
      for (U32 f = 0; f < 2; ++f) std::memset(adjacency.GetFaceRecord(m, f), 0xAB, 28);
    }
    {
      // The inner block limits the failures to Build, since they end before the records are
      // compared.
      FailingAllocations failing(successes);
      result = NeighborBuilder::Build(&adjacency, &group, &map);
    }
    // A successful run leaves linked records, which match neither pattern.
    if (result != IFX_E_NO_MEMORY) break;
    // The first record decides which pattern all four must show, so a mix of untouched and cleared
    // records fails as well.
    const bool untouched = BytesOf(adjacency, 0, 0) == before;
    clearedRuns += untouched ? 0 : 1;
    for (U32 m = 0; m < 2; ++m) {
      for (U32 f = 0; f < 2; ++f) EXPECT_EQ(BytesOf(adjacency, m, f), untouched ? before : cleared);
    }
  }
  EXPECT_EQ(result, IFX_SUCCESS);
  // Without this the test could pass with every failure falling before the clearing, leaving the
  // cleared state unchecked.
  EXPECT_GT(clearedRuns, 0);
}

}  // namespace

}  // namespace neighbor_builder_test
