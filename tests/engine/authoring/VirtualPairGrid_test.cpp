// Virtual pairs: close positions without a shared edge are paired during
// set-up, between separate pieces (mode 0) or between any positions.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "MRMSharedState.h"
#include "RecorderTestKit.h"
#include "VirtualPairGrid.h"

namespace virtual_pair_grid_test {

namespace {

class VirtualPairTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetSharedMRMStateForTests(); }
};

MRMAuthorParams VirtualPairs(F32 threshold, I32 mode) {
  MRMAuthorParams params;
  params.flags |= MRMAuthorParams::kVirtualPairThreshold | MRMAuthorParams::kVirtualPairMode;
  params.virtualPairThreshold = threshold;
  params.virtualPairMode = mode;
  return params;
}

// Every pair joins two different positions, and no two pairs the same ones.
void ExpectNoPairDoubled(const MRMGenerator& generator) {
  std::set<std::pair<U32, U32>> seen;
  for (U32 p = 0; p < generator.PairCount(); ++p) {
    const MRMPair& pair = generator.Pair(p);
    EXPECT_NE(pair.first, pair.second);
    EXPECT_TRUE(seen.insert({std::min(pair.first, pair.second), std::max(pair.first, pair.second)}).second);
  }
}

// Two triangles 0.5 apart, threshold 1: each position is paired with its
// twin (0.5 away; the others are 1.1 and more), so the mesh ends with one
// base position instead of two. Sharing an edge they are one piece, and mode
// 0 pairs nothing.
TEST_F(VirtualPairTest, SeparatePieces) {
  MRMMeshPtr apart = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0.5f}, {1, 0, 0.5f}, {0, 1, 0.5f}},
                              {{0, 1, 2}, {3, 4, 5}});
  {
    MRMGenerator generator(*apart, nullptr);
    MRMAuthorParams params = VirtualPairs(1.0f, 0);
    ASSERT_TRUE(generator.SetUp(&params));
    EXPECT_EQ(generator.PairCount(), 9u);
    ExpectNoPairDoubled(generator);
  }
  for (F32 threshold : {-1.0f, 1.0f}) {
    SCOPED_TRACE(threshold);
    MRMAuthorParams params = VirtualPairs(threshold, 0);
    RecordedGeneration run = RunRecorded(*apart, &params);
    ASSERT_TRUE(run.completed);
    U32 bases = 0;
    for (U32 k = 0; k < run.instance->header.recordCount; ++k) {
      bases += run.instance->header.records[k].parentPosition == static_cast<I32>(k) ? 1 : 0;
    }
    EXPECT_EQ(bases, threshold < 0 ? 2u : 1u);
  }

  MRMMeshPtr joined = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3, 2}});
  MRMGenerator generator(*joined, nullptr);
  MRMAuthorParams params = VirtualPairs(2.0f, 0);
  ASSERT_TRUE(generator.SetUp(&params));
  EXPECT_EQ(generator.PairCount(), 5u);
}

// Mode 1 on a 2 x 2 grid of unit quads with threshold 1.5: the four crossing
// diagonals (1.41 long) are added to the 16 edges, whose pairs are found
// again and not doubled.
TEST_F(VirtualPairTest, AnyPositionsInMode1) {
  MRMMeshPtr grid = MakeGrid(2, 2);
  MRMGenerator generator(*grid, nullptr);
  MRMAuthorParams params = VirtualPairs(1.5f, 1);
  ASSERT_TRUE(generator.SetUp(&params));
  EXPECT_EQ(generator.PairCount(), 20u);
  ExpectNoPairDoubled(generator);
}

// Grid sizes: a planar set has one cell across its plane and is coarsened
// with the square root; a nearly one-dimensional set of extreme extent is
// coarsened until it fits, and still finds its close couple.
TEST_F(VirtualPairTest, GridSizes) {
  {
    MRMMeshPtr plane = MakeGrid(9, 9);  // 100 positions in z = 0, 9 x 9 units
    MRMGenerator generator(*plane, nullptr);
    VirtualPairGrid grid(generator, 0.01f, 1, nullptr, 1);
    ASSERT_TRUE(generator.SetUp(nullptr));
    ASSERT_TRUE(grid.Build());
    // ceil(9 / 0.0099999998) = 901 per axis, 901 x 901 x 1 cells for 100
    // positions: factor floor(sqrt(8118.01)) = 90 (a cube root would give 20).
    EXPECT_EQ(grid.Cells(0), 11u);
    EXPECT_EQ(grid.Cells(1), 11u);
    EXPECT_EQ(grid.Cells(2), 1u);
  }
  {
    MRMMeshPtr line = MakeMesh({{0, 0, 0}, {5e-5f, 0, 0}, {1e38f, 0, 0}, {3e38f, 1, 0}}, {});
    MRMGenerator generator(*line, nullptr);
    MRMAuthorParams params = VirtualPairs(0.0f, 1);
    ASSERT_TRUE(generator.SetUp(&params));
    ASSERT_EQ(generator.PairCount(), 1u);
    EXPECT_EQ(std::min(generator.Pair(0).first, generator.Pair(0).second), 0u);
    EXPECT_EQ(std::max(generator.Pair(0).first, generator.Pair(0).second), 1u);
    VirtualPairGrid grid(generator, 0.0f, 1, nullptr, 1);
    ASSERT_TRUE(grid.Build());
    EXPECT_LE(grid.CellCount(), 1u << 20);
    EXPECT_TRUE(grid.Run());
    // The couple shares a cell and is met from it once per ordering and per
    // (y, z) neighbour, all of which wrap to the one cell: 2 x 3 x 3.
    EXPECT_EQ(grid.Found(), 18u);
    EXPECT_EQ(generator.PairCount(), 1u);
  }
}

U32 g_calls = 0;
MRMGenerator* g_generator = nullptr;
void StopAtTheFirstPair(I32 found) {
  ++g_calls;
  if (found == 1) g_generator->Abort();
}

// A stop from the callback inside the grid ends the set-up.
TEST_F(VirtualPairTest, StopInsideTheGrid) {
  MRMMeshPtr apart = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0.5f}, {1, 0, 0.5f}, {0, 1, 0.5f}},
                              {{0, 1, 2}, {3, 4, 5}});
  MRMGenerator generator(*apart, nullptr);
  g_generator = &generator;
  g_calls = 0;
  MRMAuthorParams params = VirtualPairs(1.0f, 0);
  params.flags |= MRMAuthorParams::kProgressCallback | MRMAuthorParams::kCallbackPeriod;
  params.progressCallback = StopAtTheFirstPair;
  params.callbackPeriod = 1;
  EXPECT_FALSE(generator.SetUp(&params));
  EXPECT_FALSE(generator.Run());
  EXPECT_EQ(g_calls, 1u);
  EXPECT_EQ(generator.PairCount(), 7u);
}

}  // namespace

}  // namespace virtual_pair_grid_test
