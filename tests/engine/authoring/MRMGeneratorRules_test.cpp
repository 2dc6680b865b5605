// Cost rules, the validity test, the metric switch, the jitter cursor, the
// progress callback and the mends (tiny-face areas relative to the mesh,
// material ids past the count, NaN costs).

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "ContractionTestKit.h"
#include "CostJitterTable.h"
#include "LiteralContraction.h"
#include "MRMSharedState.h"

namespace {

class RulesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetSharedMRMStateForTests(); }
};

// Centre 0 with rim 1 (1,0), 2 (0,1), 3 (-1,0), 4 (0,-1); faces counter-
// clockwise (normal +z), or clockwise when `clockwise`.
MRMMeshPtr Plus(bool clockwise = false) {
  std::vector<Corners3> faces = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}};
  if (clockwise) {
    for (Corners3& face : faces) std::swap(face[1], face[2]);
  }
  return MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}}, faces);
}

F32 Jitter(U32 read) { return static_cast<F32>(1e-12 * static_cast<F64>(CostJitterTable::Entry(read))); }

// Pair 0-1 of the plus: centre 0 (interior) and rim 1 (border). At 1 the
// error is 0 (every plane of 1 passes through it, 0 has only the face plane),
// so 1 surviving costs its jitter alone; at 0 it is 3 (1's two border planes,
// weight 3, each at squared distance 1/2).
TEST_F(RulesTest, SurvivorAndCostByMarks) {
  enum Cost { kJitter, kErrorAtFirst, kProtected };
  struct Case {
    const char* name;
    std::vector<U32> guarded;
    F32 direction;
    Cost cost;
  };
  const Case cases[] = {
      {"border keeps the border vertex", {}, 1.0f, kJitter},
      {"second protected: border rule still holds", {1}, 1.0f, kJitter},
      {"first protected: the first survives at its error", {0}, 0.0f, kErrorAtFirst},
      {"both protected: the second survives at the protected cost", {0, 1}, 1.0f, kProtected},
  };
  for (const Case& c : cases) {
    ResetSharedMRMStateForTests();
    MRMMeshPtr mesh = Plus();
    MRMAuthorParams params;
    std::vector<U32> guarded = c.guarded;
    if (!guarded.empty()) {
      params.flags |= MRMAuthorParams::kProtectedVertices;
      params.protectedVertices = guarded.data();
      params.protectedVertexCount = static_cast<U32>(guarded.size());
    }
    MRMGenerator generator(*mesh, nullptr);
    ASSERT_TRUE(generator.SetUp(&params));
    const MRMPair& pair = generator.Pair(0);  // 0-1, first in registry order
    ASSERT_EQ(pair.first, 0u);
    ASSERT_EQ(pair.second, 1u);
    EXPECT_EQ(pair.direction, c.direction) << c.name;
    const F32 expected = c.cost == kJitter ? Jitter(0) : c.cost == kProtected ? MRMGenerator::kProtectedCost : 3.0f;
    EXPECT_NEAR(pair.cost, expected, c.cost == kErrorAtFirst ? 1e-5f : 0.0f) << c.name;
  }
}

// Classify on the unit square (faces 0 (0,1,2) and 1 (0,2,3), diagonal 2-0):
// the diagonal's ends become seam vertices when the faces share a material and
// their texture coordinates do not continue across it (or there are none),
// border vertices when the materials differ, and stay unmarked when the (u, v)
// agree, even under different indices.
TEST_F(RulesTest, ClassifyMarksSeamsAndMaterialBorders) {
  const std::vector<MRMTexCoord> coords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {1, 1}, {0, 0}, {0.5f, 0.5f}};
  struct Case {
    const char* name;
    std::vector<U32> materials;
    std::vector<Corners3> tex;
    U32 diagonalFlags;
  };
  const Case cases[] = {
      {"no texture coordinates", {0, 0}, {}, MRMVertex::kSeam},
      {"same coordinates, other indices", {0, 0}, {{0, 1, 2}, {5, 4, 3}}, 0},
      {"coordinates differ across the edge", {0, 0}, {{0, 1, 2}, {6, 2, 3}}, MRMVertex::kSeam},
      {"materials differ", {0, 1}, {{0, 1, 2}, {0, 2, 3}}, MRMVertex::kBorder},
  };
  for (const Case& c : cases) {
    MRMMeshPtr mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
    AddFaceRecords(*mesh, c.materials, 2, c.tex, c.tex.empty() ? std::vector<MRMTexCoord>{} : coords);
    MRMGenerator generator(*mesh, nullptr);
    ASSERT_TRUE(generator.SetUp(nullptr));
    // Every vertex is on the outer border already; the marks show at 0 and 2.
    EXPECT_EQ(generator.VertexCost(0).flags & (MRMVertex::kSeam), c.diagonalFlags & MRMVertex::kSeam) << c.name;
    EXPECT_EQ(generator.VertexCost(2).flags & (MRMVertex::kSeam), c.diagonalFlags & MRMVertex::kSeam) << c.name;
    EXPECT_EQ(generator.VertexCost(1).flags & MRMVertex::kSeam, 0u) << c.name;
  }
  // A seam vertex against an unmarked interior vertex survives; the plus with
  // one material and no coordinates makes every spoke a seam.
  MRMMeshPtr plus = Plus();
  AddFaceRecords(*plus, {0, 0, 0, 0}, 1);
  MRMGenerator generator(*plus, nullptr);
  ASSERT_TRUE(generator.SetUp(nullptr));
  EXPECT_TRUE(generator.VertexCost(0).Is(MRMVertex::kSeam));
  EXPECT_TRUE(generator.VertexCost(1).Is(MRMVertex::kSeam));
}

// Every pop of the clockwise plus under the planar fold test is invalid (each
// contraction moves a face, and moved faces keep z <= 0): with Q pairs queued,
// Q - 1 pops are put back at 8.5070587e37 and the next is contracted all the
// same (raised as well). Postponing reads no jitter.
TEST_F(RulesTest, InvalidPairsArePostponedThenForced) {
  MRMMeshPtr mesh = Plus(true);
  mesh->flags |= MRMMesh::kPlanarFoldTest;
  U32 queued = 0;
  bool checked = false;
  LoggingRecorder recorder;
  MRMGenerator generator(*mesh, &recorder);
  recorder.onRecord = [&](const MRMGenerator& g) {
    if (checked) return;
    checked = true;
    EXPECT_EQ(g.Stats().postponed, queued - 1u);
    EXPECT_EQ(g.Stats().forced, 1u);
    EXPECT_EQ(CostJitterTable::Cursor(), queued);
    U32 raised = 0;
    for (U32 pair = 0; pair < g.PairCount(); ++pair) raised += g.Pair(pair).cost == MRMGenerator::kInvalidCost;
    EXPECT_EQ(raised, queued);  // the forced one was raised too
  };
  ASSERT_TRUE(generator.SetUp(nullptr));
  queued = generator.QueueCount();
  EXPECT_EQ(queued, 8u);
  EXPECT_TRUE(generator.Run());
  EXPECT_TRUE(checked);
}

// One step of the plus: the first pop (centre into a rim vertex, the other
// faces move) passes the dot-product test either way round, and the z test
// (flag 0x40 or 0x80) only when the faces face +z.
TEST_F(RulesTest, FoldTests) {
  struct Case {
    bool clockwise;
    U32 flags;
    U64 postponed;
  };
  const Case cases[] = {{false, 0, 0},
                        {true, 0, 0},
                        {false, MRMMesh::kPlanarFoldTest, 0},
                        {true, MRMMesh::kPlanarFoldTest, 1},
                        {true, MRMMesh::kPointQuadric, 1}};
  for (const Case& c : cases) {
    MRMMeshPtr mesh = Plus(c.clockwise);
    mesh->flags |= c.flags;
    MRMGenerator generator(*mesh, nullptr);
    ASSERT_TRUE(generator.SetUp(nullptr));
    ASSERT_TRUE(generator.Step());
    EXPECT_EQ(generator.Stats().postponed, c.postponed) << c.clockwise << " " << c.flags;
  }
}

// A pair found invalid is answered from memory when popped again with nothing
// changed around it, and tested afresh once a contraction touched it (the
// clockwise grid under the planar test: far from each forced contraction
// pairs come round again unchanged).
TEST_F(RulesTest, InvalidAnswersAreRemembered) {
  MRMMeshPtr mesh = MakeGrid(4, 4);
  for (MRMMeshFace& face : mesh->faces) std::swap(face.position[1], face.position[2]);
  mesh->flags |= MRMMesh::kPlanarFoldTest;
  MRMGenerator generator(*mesh, nullptr);
  ASSERT_TRUE(generator.SetUp(nullptr));
  EXPECT_TRUE(generator.Run());
  EXPECT_GT(generator.Stats().postponedCached, 0u);
  EXPECT_LT(generator.Stats().postponedCached, generator.Stats().postponed);
}

// A 4 x 4 grid whose columns alternate between two materials.
MRMMeshPtr TwoMaterialGrid() {
  MRMMeshPtr mesh = MakeGrid(4, 4);
  std::vector<U32> materials;
  for (U32 face = 0; face < mesh->faceCount; ++face) materials.push_back((face / 2) % 2);
  AddFaceRecords(*mesh, materials, 2);
  return mesh;
}

// Switch count K: the (K+1)-th contraction's Absorb is the first to cost by
// material area. Its Record still sees the quadric metric and every jitter read
// after it is the last one; the previous contraction's Absorb read jitter.
TEST_F(RulesTest, MetricSwitchesInsideTheNextAbsorb) {
  constexpr I32 kSwitch = 3;
  MRMMeshPtr mesh = TwoMaterialGrid();
  MRMAuthorParams params;
  params.flags |= MRMAuthorParams::kMetricSwitchCount;
  params.metricSwitchCount = kSwitch;
  struct Seen {
    U32 contractions;
    bool switched;
    U32 cursor;
  };
  std::vector<Seen> seen;
  GenerationLog log = Generate(*mesh, &params, [&](const MRMGenerator& g) {
    seen.push_back({g.ContractionCount(), g.MetricSwitched(), CostJitterTable::Cursor()});
  });
  ASSERT_TRUE(log.completed);
  ASSERT_GT(seen.size(), static_cast<size_t>(kSwitch + 2));
  EXPECT_FALSE(seen[kSwitch].switched);  // Record of contraction K + 1
  EXPECT_TRUE(seen[kSwitch + 1].switched);
  EXPECT_GT(seen[kSwitch].cursor, seen[kSwitch - 1].cursor);  // contraction K's Absorb read jitter
  EXPECT_EQ(CostJitterTable::Cursor(), seen[kSwitch].cursor);
  EXPECT_EQ(log.events, LiteralAfterReset(*TwoMaterialGrid(), &params));
}

TEST_F(RulesTest, MetricSwitchAtSetUpAndWhenOff) {
  MRMAuthorParams params;
  params.flags |= MRMAuthorParams::kMetricSwitchCount;
  params.metricSwitchCount = 0;
  {
    MRMMeshPtr mesh = TwoMaterialGrid();
    MRMGenerator generator(*mesh, nullptr);
    ASSERT_TRUE(generator.SetUp(&params));
    EXPECT_TRUE(generator.MetricSwitched());
    EXPECT_EQ(CostJitterTable::Cursor(), 0u);
    for (U32 pair = 0; pair < generator.PairCount(); ++pair) EXPECT_GE(generator.Pair(pair).cost, 1.0f);
  }
  MRMMeshPtr one = MakeGrid(4, 4);
  AddFaceRecords(*one, {}, 1);
  MRMMeshPtr noRecords = MakeGrid(4, 4);
  noRecords->materialCount = 2;
  for (MRMMesh* mesh : {one.get(), noRecords.get()}) {
    ResetSharedMRMStateForTests();
    MRMGenerator generator(*mesh, nullptr);
    ASSERT_TRUE(generator.SetUp(&params));
    EXPECT_EQ(generator.MetricSwitchCount(), -1);
    EXPECT_FALSE(generator.MetricSwitched());
    EXPECT_EQ(CostJitterTable::Cursor(), generator.PairCount());
  }
}

// On a flat grid every pair but the two corner diagonals 2-7 and 8-13 (two
// border planes of weight 3 at distance 1 each way: cost 6) costs its jitter
// alone, so the costs after set-up show which read each pair took: the k-th pair in registry order (bucket of
// the lower endpoint, then creation) takes the k-th read, entry (start + k)
// mod 2048, and the cursor runs on across generations.
TEST_F(RulesTest, JitterReadsRunOnAcrossGenerations) {
  U32 generations = 0;
  while (generations < 200) {
    const U32 start = CostJitterTable::Cursor();
    MRMMeshPtr mesh = MakeGrid(3, 3);
    MRMGenerator generator(*mesh, nullptr);
    ASSERT_TRUE(generator.SetUp(nullptr));
    std::vector<U32> order(generator.PairCount());
    for (U32 pair = 0; pair < order.size(); ++pair) order[pair] = pair;
    auto bucket = [&](U32 pair) { return std::min(generator.Pair(pair).first, generator.Pair(pair).second); };
    std::stable_sort(order.begin(), order.end(), [&](U32 a, U32 b) { return bucket(a) < bucket(b); });
    for (U32 k = 0; k < order.size(); ++k) {
      if (generator.Pair(order[k]).cost >= 1.0f) continue;
      ASSERT_EQ(generator.Pair(order[k]).cost, Jitter((start + k) % 2048)) << "pair " << order[k] << ", start " << start;
    }
    EXPECT_TRUE(generator.Run());
    ++generations;
    if (start + order.size() > 2048) break;  // this set-up wrapped
  }
  EXPECT_LT(generations, 200u);
}

void CountCall(I32 queued);
struct CallbackLog {
  std::vector<I32> arguments;
  std::vector<U32> contractions;
  MRMGenerator* generator = nullptr;
  size_t stopAt = 0;  // stop at this call (0: never)
} callbacks;
void CountCall(I32 queued) {
  callbacks.arguments.push_back(queued);
  callbacks.contractions.push_back(callbacks.generator->ContractionCount());
  if (callbacks.arguments.size() == callbacks.stopAt) callbacks.generator->Abort();
}

MRMAuthorParams CallbackParams(I32 period) {
  MRMAuthorParams params;
  params.flags |= MRMAuthorParams::kProgressCallback | MRMAuthorParams::kCallbackPeriod;
  params.progressCallback = CountCall;
  params.callbackPeriod = period;
  return params;
}

TEST_F(RulesTest, ProgressCallback) {
  // Period 1: -1 at set-up, then every contraction step with the queue size.
  callbacks = {};
  MRMMeshPtr mesh = MakeGrid(2, 2);
  MRMGenerator one(*mesh, nullptr);
  callbacks.generator = &one;
  MRMAuthorParams params = CallbackParams(1);
  ASSERT_TRUE(one.SetUp(&params));
  ASSERT_TRUE(one.Run());
  ASSERT_EQ(callbacks.arguments.size(), one.ContractionCount() + 1u);
  EXPECT_EQ(callbacks.arguments.front(), -1);
  EXPECT_EQ(callbacks.arguments.back(), 0);

  // Period 3, counter at 0: the first step, then every third.
  ResetSharedMRMStateForTests();
  callbacks = {};
  MRMMeshPtr grid = MakeGrid(3, 3);
  MRMGenerator three(*grid, nullptr);
  callbacks.generator = &three;
  params = CallbackParams(3);
  ASSERT_TRUE(three.SetUp(&params));
  ASSERT_TRUE(three.Run());
  EXPECT_EQ(callbacks.contractions, (std::vector<U32>{0, 1, 4, 7, 10, 13}));

  // The counter carries over: 15 steps without a callback leave it at 15, so
  // with period 4 the first call comes at the second step, where it is 16.
  ResetSharedMRMStateForTests();
  MRMMeshPtr quiet = MakeGrid(3, 3);
  EXPECT_TRUE(Generate(*quiet).completed);
  callbacks = {};
  MRMMeshPtr next = MakeGrid(3, 3);
  MRMGenerator carried(*next, nullptr);
  callbacks.generator = &carried;
  params = CallbackParams(4);
  EXPECT_EQ(SharedMRMState().stepCounter, 15u);
  ASSERT_TRUE(carried.SetUp(&params));
  ASSERT_TRUE(carried.Run());
  EXPECT_EQ(callbacks.contractions, (std::vector<U32>{0, 2, 6, 10, 14}));
}

// A stop set from the callback ends the run with 0 and no Finish.
TEST_F(RulesTest, StopFromTheCallback) {
  callbacks = {};
  callbacks.stopAt = 3;
  MRMMeshPtr mesh = MakeGrid(3, 3);
  LoggingRecorder recorder;
  MRMGenerator generator(*mesh, &recorder);
  callbacks.generator = &generator;
  MRMAuthorParams params = CallbackParams(1);
  ASSERT_TRUE(generator.SetUp(&params));
  EXPECT_FALSE(generator.Run());
  EXPECT_EQ(generator.ContractionCount(), 2u);
  EXPECT_EQ(recorder.events.size(), 2u);
  EXPECT_EQ(recorder.finished, 0u);
}

// Mend: at D = 0.01 every face of a grid is far below the unscaled tiny-face
// area (3.1e-6 against 1.19e-5), and at D = 0.003 every face would also end
// below the unscaled degenerate area 1e-6 once moved, so every contraction
// would be postponed; with both areas scaled by D^2 every face is kept and
// contractions go through. The strip is as fine but 1.2 long: its faces
// (5e-7) stay because only faces at the float precision of the extent
// (2^-40 x D^2) are left out, and its contractions go through because a
// moved face small from the start is measured against its own area.
TEST_F(RulesTest, SmallUnitAndFineMeshesKeepTheirFaces) {
  auto bumps = [](U32 i, U32 j) { return 0.2f * static_cast<F32>((i * 7 + j * 3) % 5); };
  const struct {
    U32 rows, columns;
    F32 spacing;
  } cases[] = {{4, 4, 0.0025f}, {4, 4, 0.0005f}, {2, 1200, 0.001f}};
  for (const auto& c : cases) {
    MRMMeshPtr mesh = MakeGrid(c.rows, c.columns, c.spacing, bumps);
    const GenerationLog log = Generate(*mesh);
    std::vector<U32> collapsed;
    for (const ContractionEvent& event : log.events) {
      collapsed.insert(collapsed.end(), event.collapsing.begin(), event.collapsing.end());
    }
    EXPECT_EQ(collapsed.size(), mesh->faceCount) << c.columns << " " << c.spacing;
    EXPECT_EQ(log.events.size(), mesh->positionCount) << c.columns << " " << c.spacing;
    EXPECT_EQ(log.stats.forced, 0u) << c.columns << " " << c.spacing;
    EXPECT_LT(log.stats.postponed, log.stats.pops / 2) << c.columns << " " << c.spacing;
  }
}

// The areas by extent: below D = 1 all three scale by D^2; above it the skip
// area is 2^-40 x D^2 until that passes the plain 1.19e-5.
TEST_F(RulesTest, AreaThresholdsFollowTheExtent) {
  const struct {
    F32 spacing;  // of a 4 x 4 grid: D^2 = 32 x spacing^2
    F64 skip, degenerate, small;
  } cases[] = {
      {0.0025f, 0.0002 / 1099511627776.0, 1e-6 * 0.0002, 25.0 / 2097152.0 * 0.0002},
      {1.0f, 32.0 / 1099511627776.0, 1e-6, 25.0 / 2097152.0},
      {1000.0f, 25.0 / 2097152.0, 1e-6, 25.0 / 2097152.0},
  };
  for (const auto& c : cases) {
    MRMMeshPtr mesh = MakeGrid(4, 4, c.spacing);
    MRMGenerator generator(*mesh, nullptr);
    ASSERT_TRUE(generator.SetUp(nullptr));
    EXPECT_NEAR(generator.SkipAreaThreshold(), c.skip, c.skip * 1e-6) << c.spacing;
    EXPECT_NEAR(generator.DegenerateAreaThreshold(), c.degenerate, c.degenerate * 1e-6) << c.spacing;
    EXPECT_NEAR(generator.SmallFaceArea(), c.small, c.small * 1e-6) << c.spacing;
  }
}

// Parameters that protect every position of the mesh (listed in `all`): all
// pairs then cost the same and pop in registry order.
MRMAuthorParams ProtectingAll(const MRMMesh& mesh, std::vector<U32>& all) {
  all.resize(mesh.positionCount);
  std::iota(all.begin(), all.end(), 0u);
  MRMAuthorParams params;
  params.flags |= MRMAuthorParams::kProtectedVertices;
  params.protectedVertices = all.data();
  params.protectedVertexCount = static_cast<U32>(all.size());
  return params;
}

// Every position protected: all pairs cost the same and pop in registry
// order, so the first pop is 0-1 of face 0 (1 survives). It moves face 1
// (0,3,4), area size^2, to (1,3,4), area r x size^2. A far position (unused)
// keeps D^2 near 2, so the plain areas hold and the skip area is 1.8e-12: a
// face of plain size may shrink to 1e-6, a face below 1.19e-5 to
// 1e-6 / 1.19e-5 (0.084) of its area, and none to the skip area.
TEST_F(RulesTest, MovedFacesMayShrinkByTheirOwnSize) {
  const struct {
    F32 size, r;
    U64 postponed;
  } cases[] = {
      {1.0f, 2e-6f, 0}, {1.0f, 5e-7f, 1},   // area 1: against 1e-6
      {1e-3f, 0.1f, 0}, {1e-3f, 0.05f, 1},  // area 1e-6: against 0.084 of it
      {4e-6f, 0.5f, 0}, {4e-6f, 0.1f, 1},   // area 1.6e-11: against the skip area
  };
  for (const auto& c : cases) {
    ResetSharedMRMStateForTests();
    const F32 s = c.size;
    MRMMeshPtr mesh =
        MakeMesh({{0, 0, 0}, {0.1f * s, (c.r - 1.0f) * s, 0}, {-s, s, 0}, {-s, -s, 0}, {s, -s, 0}, {1, 1, 0}},
                 {{0, 1, 2}, {0, 3, 4}});
    std::vector<U32> all;
    const MRMAuthorParams params = ProtectingAll(*mesh, all);
    LoggingRecorder recorder;
    MRMGenerator generator(*mesh, &recorder);
    ASSERT_TRUE(generator.SetUp(&params));
    ASSERT_EQ(generator.FaceCount(), 2u);
    ASSERT_TRUE(generator.Step());
    EXPECT_EQ(generator.Stats().postponed, c.postponed) << c.size << " " << c.r;
    if (c.postponed == 0) {
      ASSERT_EQ(recorder.events.size(), 1u);
      EXPECT_EQ(recorder.events[0], (ContractionEvent{1, 0, {0}, {1}}));
    }
  }
}

// The same order over two pops: 0-1 shrinks face 2 (0,3,4) from 1e-4 to 1e-5,
// then 3-5 (the next untouched pair) from 1e-5 to 9e-7, below 1e-6 but above
// 0.084 of 1e-5. A mesh whose input faces are all above 1.19e-5 keeps the
// plain limit and postpones the second pop, as it always did; one small face
// elsewhere lets it through.
TEST_F(RulesTest, FacesShrunkByContractionsKeepThePlainLimitInCoarseMeshes) {
  for (bool smallFace : {false, true}) {
    ResetSharedMRMStateForTests();
    std::vector<Vector3> positions = {{0, 0, 0},          {0.001f, -0.009f, 0},       {-0.01f, 0.01f, 0},
                                      {-0.01f, -0.01f, 0}, {0.01f, -0.01f, 0},         {-0.01f, -0.0079778f, 0},
                                      {-0.04f, 0, 0},      {1, 1, 0}};
    std::vector<Corners3> faces = {{0, 1, 2}, {3, 5, 6}, {0, 3, 4}};
    if (smallFace) {
      positions.insert(positions.end(), {{0.5f, 0.5f, 0}, {0.51f, 0.5f, 0}, {0.5f, 0.501f, 0}});
      faces.push_back({8, 9, 10});
    }
    MRMMeshPtr mesh = MakeMesh(positions, faces);
    std::vector<U32> all;
    const MRMAuthorParams params = ProtectingAll(*mesh, all);
    LoggingRecorder recorder;
    MRMGenerator generator(*mesh, &recorder);
    ASSERT_TRUE(generator.SetUp(&params));
    EXPECT_EQ(generator.HasSmallFaces(), smallFace);
    ASSERT_TRUE(generator.Step());
    ASSERT_TRUE(generator.Step());
    EXPECT_EQ(generator.Stats().postponed, smallFace ? 0u : 1u);
    std::vector<ContractionEvent> expected = {{1, 0, {0}, {2}}};
    if (smallFace) expected.push_back({5, 3, {1}, {2}});
    EXPECT_EQ(recorder.events, expected) << smallFace;
  }
}

// Mend: material ids past the material count cost by material area without
// writing past anything (the plain reading sizes its arrays by the largest
// id); the same contractions either way.
TEST_F(RulesTest, MaterialIdsPastTheCount) {
  MRMAuthorParams params;
  params.flags |= MRMAuthorParams::kMetricSwitchCount;
  params.metricSwitchCount = 2;
  auto build = []() {
    MRMMeshPtr mesh = MakeGrid(4, 4);
    std::vector<U32> materials;
    for (U32 face = 0; face < mesh->faceCount; ++face) materials.push_back(face % 3 == 0 ? 40 : face % 2);
    AddFaceRecords(*mesh, materials, 2);
    return mesh;
  };
  MRMMeshPtr mesh = build();
  const GenerationLog log = Generate(*mesh, &params);
  ASSERT_TRUE(log.completed);
  EXPECT_EQ(log.events, LiteralAfterReset(*build(), &params));
}

// Mend: coordinates near 1e25 overflow the F32 quadrics; the NaN and infinite
// costs still order (NaN last) and the generation completes with every
// position recorded.
TEST_F(RulesTest, OverflowingCostsStillOrder) {
  MRMMeshPtr mesh = MakeGrid(3, 3, 1e25f, [](U32 i, U32 j) { return static_cast<F32>((i + 2 * j) % 3); });
  const GenerationLog log = Generate(*mesh);
  EXPECT_TRUE(log.completed);
  EXPECT_EQ(log.events.size(), mesh->positionCount);
  EXPECT_EQ(log.events, LiteralAfterReset(*MakeGrid(3, 3, 1e25f, [](U32 i, U32 j) {
    return static_cast<F32>((i + 2 * j) % 3);
  })));
}

}  // namespace
