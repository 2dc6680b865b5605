// Contraction sequences worked out by hand from the cost rules. The meshes lie
// in z = 0 (or are a unit tetrahedron) with axis-aligned borders, so every
// quadric element is exact and equal errors tie exactly; the jitter (about
// 1e-12) is lost in costs of 1 and more.

#include <gtest/gtest.h>

#include "ContractionTestKit.h"
#include "CostJitterTable.h"
#include "MRMSharedState.h"

namespace {

using Events = std::vector<ContractionEvent>;

class SequenceTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetSharedMRMStateForTests(); }
};

// Right triangle 0 (0,0,0), 1 (1,0,0), 2 (0,1,0). Every vertex is on the
// border; with the border planes y = 0 (weight 3), x = 0 and x + y = 1:
// pair 0-1 costs 1.5 at vertex 0, pair 2-0 1.5 at vertex 0, pair 1-2 3 at
// either end. 0-1 goes first (queued first among the equal costs), the face
// collapses, 1-2 merges into 2-0, which then has no faces: vertex 2 is loose
// and goes at cost 0, and vertex 0 is the base. Four jitter reads: three at
// set-up, one for 2-0 in the first contraction; none for the loose rule.
TEST_F(SequenceTest, SingleTriangle) {
  MRMMeshPtr mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  const GenerationLog log = Generate(*mesh);
  EXPECT_TRUE(log.setUp);
  EXPECT_TRUE(log.completed);
  EXPECT_EQ(log.misordered, 0u);
  EXPECT_EQ(log.events, (Events{{0, 1, {0}, {}}, {0, 2, {}, {}}, Base(0)}));
  EXPECT_EQ(CostJitterTable::Cursor(), 4u);
}

// The unit square 0 (0,0), 1 (1,0), 2 (1,1), 3 (0,1) as faces 0 (0,1,2) and
// 1 (0,2,3). Pairs in registry order 0-1, 2-0, 3-0, 1-2, 2-3; the four border
// pairs cost 3 with equal errors (second vertex survives), the diagonal 6.
// 0-1 goes (1 survives, face 1 moves), 2-0 merges into 1-2, which takes face
// 1; 1-2 now costs 6 and 3-1 9, so 2-3 is next (3 survives, face 1
// collapses); 3-1 is left without faces and vertex 3 is loose.
TEST_F(SequenceTest, Quad) {
  MRMMeshPtr mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
  const GenerationLog log = Generate(*mesh);
  EXPECT_EQ(log.events, (Events{{1, 0, {0}, {1}}, {3, 2, {1}, {}}, {1, 3, {}, {}}, Base(1)}));
}

// The corner of the unit cube: 0 at the origin, 1, 2, 3 on the axes; faces
// 0 (0,2,1), 1 (0,1,3), 2 (0,3,2), 3 (1,2,3). The vertex quadrics are sums of
// squared distances to the face planes; the three pairs at 0 cost 1/3 (the
// slanted plane at 0) and tie, the others cost 1. Registry order puts 0-2
// first: faces 0 and 2 collapse, face 3 moves (2 -> 0). The pairs 3-0 and 1-0
// (each now with faces 1 and 3) tie at 2/3; 3-0 goes with both faces, and 1-0
// is left loose.
TEST_F(SequenceTest, Tetrahedron) {
  MRMMeshPtr mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}});
  const GenerationLog log = Generate(*mesh);
  EXPECT_EQ(log.events, (Events{{0, 2, {0, 2}, {3}}, {0, 3, {1, 3}, {}}, {0, 1, {}, {}}, Base(0)}));
}

// Two separate triangles: the one above and the same scaled by 4 (every cost
// times 16, exactly). Each ends in its own base position.
TEST_F(SequenceTest, TwoSeparateTriangles) {
  MRMMeshPtr mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, {{0, 1, 2}, {3, 4, 5}});
  const GenerationLog log = Generate(*mesh);
  EXPECT_EQ(log.events,
            (Events{{0, 1, {0}, {}}, {0, 2, {}, {}}, Base(0), {3, 4, {1}, {}}, {3, 5, {}, {}}, Base(3)}));
}

// In a mesh of D^2 = 2 a face of area 5e-13 (legs near 1e-6) is at the float
// precision of the extent and is left out; positions 3 and 4, used only by
// it, never appear. A face of 5e-7 (legs 0.001) is kept. A mesh of faces
// left out (or with a repeated corner) records nothing and completes.
TEST_F(SequenceTest, FacesBelowTheThreshold) {
  MRMMeshPtr mesh =
      MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1e-6f, 0}, {1.000001f, 0, 0}}, {{0, 1, 2}, {1, 3, 4}});
  EXPECT_EQ(Generate(*mesh).events, (Events{{0, 1, {0}, {}}, {0, 2, {}, {}}, Base(0)}));

  MRMMeshPtr kept = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0.001f, 0}, {1.001f, 0, 0}}, {{0, 1, 2}, {1, 3, 4}});
  U32 collapsed = 0;
  for (const ContractionEvent& event : Generate(*kept).events) collapsed += static_cast<U32>(event.collapsing.size());
  EXPECT_EQ(collapsed, 2u);

  MRMMeshPtr tiny = MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1e-6f, 0}, {1.000001f, 0, 0}}, {{1, 2, 3}, {0, 1, 1}});
  const GenerationLog log = Generate(*tiny);
  EXPECT_TRUE(log.completed);
  EXPECT_TRUE(log.events.empty());
}

// Flat 3 x 3 quads (4 x 4 positions): every pair but the corner diagonals
// 2-7 and 8-13 (cost 6) costs its jitter alone (zero error at the survivor the
// rules pick), so the first contraction is the pair that read the smallest of
// entries 0..32: entry 32 (0.038422), the last pair
// in registry order, 15-14 on the top border. Vertex 15 is the corner (its
// error 0, 14's 3 from the border x = 3), so 14 goes into 15: face 17
// collapses, faces 14 and 15 move and stay upright. The rest of the sequence
// is checked against the plain reading.
TEST_F(SequenceTest, FlatGridFirstContraction) {
  MRMMeshPtr mesh = MakeGrid(3, 3);
  const GenerationLog log = Generate(*mesh);
  ASSERT_EQ(log.events.size(), 16u);
  EXPECT_EQ(log.events[0], (ContractionEvent{15, 14, {17}, {14, 15}}));
  EXPECT_EQ(log.events.back().survivor, log.events.back().removed);
  U32 bases = 0;
  for (const ContractionEvent& event : log.events) bases += event.survivor == event.removed;
  EXPECT_EQ(bases, 1u);
}

// Faces 0 (0,1,2) and 1 (0,2,3) meet at the edge 2-0 in opposite directions:
// one pair. After 0-1 contracts, 2 is a neighbour of both 0 and 1: the merged
// pair 1-2 carries face 1, and 1 has exactly one pair to 2.
TEST_F(SequenceTest, SharedEdgesAreOnePair) {
  MRMMeshPtr mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
  MRMGenerator generator(*mesh, nullptr);
  ASSERT_TRUE(generator.SetUp(nullptr));
  ASSERT_EQ(generator.PairCount(), 5u);
  EXPECT_EQ(generator.Pair(2).faces.Count(), 2u);  // pair 2-0 holds both faces
  ASSERT_TRUE(generator.Step());
  std::vector<U32> neighbours;
  for (U32 pair : generator.Vertex(1).pairs) neighbours.push_back(generator.Pair(pair).Other(1));
  EXPECT_EQ(neighbours, (std::vector<U32>{2, 3}));
  const MRMPair& toTwo = generator.Pair(generator.Vertex(1).pairs[0]);
  ASSERT_EQ(toTwo.faces.Count(), 1u);
  EXPECT_EQ(generator.Face(toTwo.faces[0]).faceIndex, 1u);
  U32 corners[3];
  generator.Corners(toTwo.faces[0], corners);
  EXPECT_EQ(std::vector<U32>(corners, corners + 3), (std::vector<U32>{1, 2, 3}));
}

}  // namespace
