/*
 * Checks that the rings of neighbour links around mesh edges stay correct while a group moves
 * between resolutions, and that the link changes recorded for each step can be replayed up and
 * down. BuildAll sets up adjacency, controller and builder in that order. A test then moves the
 * controller, which edits the faces, and after it the builder, which edits the links, so both
 * stand at the same resolution when CheckRings compares them. Other tests compare raw link bytes
 * with freshly built records, replay copied lists in a second builder, or supply bad input,
 * exhausted memory and damaged links.
 */
#include "ResolutionUpdateBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include "IFXMesh.h"
#include "MeshAdjacency.h"
#include "NeighborBuilder.h"
#include "ProgressiveFixture.h"
#include "ReferenceAdjacency.h"
#include "ResolutionController.h"
#include "TestAllocators.h"
#include "UpdateRecordTable.h"

namespace resolution_update_builder_test {

namespace {

// Members are destroyed in reverse order, so the builder and the controller go before the fixture
// that owns the group and the records they were given.
struct Built {
  std::unique_ptr<ProgressiveFixture> fixture;
  MeshAdjacency* adjacency = nullptr;  // owned by the fixture's group
  ResolutionController controller;
  ResolutionUpdateBuilder builder;
};

// Adjacency, controller at the highest resolution, builder built: the order
// in which the geometry compiler makes them.
std::unique_ptr<Built> BuildAll(std::unique_ptr<ProgressiveFixture> fixture,
                                ResolutionUpdateBuilder::BuildEnd end = ResolutionUpdateBuilder::BuildEnd::kHighest) {
  auto built = std::make_unique<Built>();
  built->fixture = std::move(fixture);
  ProgressiveFixture& f = *built->fixture;
  built->adjacency = new MeshAdjacency();
  f.group->SetMeshAdjacency(built->adjacency);
  EXPECT_EQ(built->adjacency->Allocate(f.group.get()), IFX_SUCCESS);
  EXPECT_EQ(NeighborBuilder::Build(built->adjacency, f.group.get(), f.vertexMap.get()), IFX_SUCCESS);
  EXPECT_EQ(built->controller.Initialize(f.group.get(), f.records.get()), IFX_SUCCESS);
  EXPECT_EQ(
      built->builder.Build(f.group.get(), &built->controller, built->adjacency, f.records.get(), f.vertexMap.get(), end),
      IFX_SUCCESS);
  return built;
}

// The link bytes (all but the face byte) of every record of every mesh.
std::vector<U8> LinkBytes(MeshAdjacency& adjacency) {
  std::vector<U8> bytes;
  for (U32 m = 0; m < adjacency.GetMeshCount(); ++m) {
    for (U32 f = 0; f < adjacency.GetFaceCount(m); ++f) {
      const U8* record = reinterpret_cast<const U8*>(adjacency.GetFaceRecord(m, f));
      // The first 27 bytes stop short of the face byte. Its entry corner bits are filled in by the
      // builder, so records that only NeighborBuilder has written could differ there even when the
      // links agree.
      bytes.insert(bytes.end(), record, record + 27);
    }
  }
  return bytes;
}

// Builds a second adjacency from the group as it stands and does not attach it, so the one under
// test is left alone. Callers have the meshes at full resolution at this point, because the result
// serves as the reference for the links there.
std::vector<U8> FreshLinkBytes(ProgressiveFixture& fixture) {
  MeshAdjacency fresh;
  EXPECT_EQ(fresh.Allocate(fixture.group.get()), IFX_SUCCESS);
  EXPECT_EQ(NeighborBuilder::Build(&fresh, fixture.group.get(), fixture.vertexMap.get()), IFX_SUCCESS);
  return LinkBytes(fresh);
}

// A plain function pointer is enough because the lambdas in the table capture nothing. Each call
// makes a new fixture, which matters since the tests move its meshes.
struct FixtureCase {
  const char* name;
  std::unique_ptr<ProgressiveFixture> (*make)();
};

const FixtureCase kFixtures[] = {
    {"grid 4x4, one mesh", [] { return MakeGridFixture(4, 4, 1, 1); }},
    {"grid 5x4, two meshes", [] { return MakeGridFixture(5, 4, 2, 7); }},
    {"grid 6x6, two meshes", [] { return MakeGridFixture(6, 6, 2, 3); }},
    {"closed, one mesh", [] { return MakeClosedFixture(1, 5); }},
    {"closed, three meshes", [] { return MakeClosedFixture(3, 11); }},
};

TEST(ResolutionUpdateBuilderTest, EveryRingMatchesItsEdgeAtEveryResolution) {
  for (const FixtureCase& c : kFixtures) {
    SCOPED_TRACE(c.name);
    auto built = BuildAll(c.make());
    ProgressiveFixture& f = *built->fixture;
    EXPECT_EQ(built->builder.GetResolution(), f.resolutions);
    EXPECT_EQ(CheckRings(f, *built->adjacency), "");
    // Down one step at a time, then up, then in jumps.
    for (U32 r = f.resolutions + 1; r-- > 0;) {
      // With 3 resolutions the loop condition yields 3, 2, 1, 0 and ends before the wrapped value
      // of the unsigned r is used. The first round moves nothing, since both objects already stand
      // at the top.
      built->controller.SetResolution(r);
      ASSERT_EQ(built->builder.SetResolution(r), IFX_SUCCESS);
      ASSERT_EQ(CheckRings(f, *built->adjacency), "") << "at resolution " << r;
    }
    for (U32 r = 0; r <= f.resolutions; ++r) {
      built->controller.SetResolution(r);
      ASSERT_EQ(built->builder.SetResolution(r), IFX_SUCCESS);
      ASSERT_EQ(CheckRings(f, *built->adjacency), "") << "at resolution " << r;
    }
    for (U32 r : {3u, f.resolutions - 1, 1u, f.resolutions / 2, 0u, f.resolutions}) {
      built->controller.SetResolution(r);
      ASSERT_EQ(built->builder.SetResolution(r), IFX_SUCCESS);
      ASSERT_EQ(CheckRings(f, *built->adjacency), "") << "at resolution " << r;
    }
  }
}

TEST(ResolutionUpdateBuilderTest, DownToNothingAndBackGivesTheFreshRecords) {
  for (const FixtureCase& c : kFixtures) {
    SCOPED_TRACE(c.name);
    auto built = BuildAll(c.make());
    ProgressiveFixture& f = *built->fixture;
    const std::vector<U8> fresh = FreshLinkBytes(f);
    EXPECT_EQ(LinkBytes(*built->adjacency), fresh);  // Build leaves the links as it found them
    built->controller.SetResolution(0);
    ASSERT_EQ(built->builder.SetResolution(0), IFX_SUCCESS);
    built->controller.SetResolution(f.resolutions);
    ASSERT_EQ(built->builder.SetResolution(f.resolutions), IFX_SUCCESS);
    EXPECT_EQ(LinkBytes(*built->adjacency), fresh);
  }
}

// Ending the build at the lowest resolution leaves the records and the mesh
// states the walk down would have left, and the walk up from there gives the
// fresh records back.
TEST(ResolutionUpdateBuilderTest, BuildEndingAtTheLowestEqualsTheWalkDown) {
  for (U32 seed = 0; seed < 24; ++seed) {
    SCOPED_TRACE(seed);
    // Called twice per seed to get two equal fixtures. Odd seeds make closed meshes, so seed 5
    // gives 1 + 5 % 3 = 3 of them. Even seeds make a grid of 3 or 5 by 4 in a single mesh, because
    // seed % 2 is 0 there; seed 6 gives 5 by 4.
    const auto make = [&] {
      return seed % 2 ? MakeClosedFixture(1 + seed % 3, seed) : MakeGridFixture(3 + seed % 4, 4, 1 + seed % 2, seed);
    };
    auto walked = BuildAll(make());
    auto lowest = BuildAll(make(), ResolutionUpdateBuilder::BuildEnd::kLowest);
    ProgressiveFixture& f = *lowest->fixture;
    walked->controller.SetResolution(0);
    ASSERT_EQ(walked->builder.SetResolution(0), IFX_SUCCESS);
    EXPECT_EQ(lowest->builder.GetResolution(), 0u);
    // Ending at the lowest concerns the builder alone. The controller is back at the highest
    // resolution, which is why it is lowered again before the walk up.
    EXPECT_EQ(lowest->controller.GetResolution(), f.resolutions);
    EXPECT_EQ(RecordBytes(*lowest->adjacency), RecordBytes(*walked->adjacency));
    for (U32 m = 0; m < f.group->GetNumMeshes(); ++m) {
      // Equal record bytes would not show that the next step starts from the right place, so the
      // builder's own positions and counts are compared for each mesh as well.
      const ResolutionUpdateBuilder::MeshState& a = *lowest->builder.GetMeshState(m);
      const ResolutionUpdateBuilder::MeshState& b = *walked->builder.GetMeshState(m);
      EXPECT_EQ(std::tie(a.changePosition, a.faceUpdatePosition, a.removedEnd, a.faceCount, a.active),
                std::tie(b.changePosition, b.faceUpdatePosition, b.removedEnd, b.faceCount, b.active))
          << "mesh " << m;
    }
    lowest->controller.SetResolution(0);
    for (U32 r = 0; r <= f.resolutions; ++r) {
      lowest->controller.SetResolution(r);
      ASSERT_EQ(lowest->builder.SetResolution(r), IFX_SUCCESS);
      ASSERT_EQ(CheckRings(f, *lowest->adjacency), "") << "at resolution " << r;
    }
    EXPECT_EQ(LinkBytes(*lowest->adjacency), FreshLinkBytes(f));
  }
}

TEST(ResolutionUpdateBuilderTest, ManyShuffledMeshesKeepTheirRings) {
  for (U32 seed = 0; seed < 40; ++seed) {
    SCOPED_TRACE(seed);
    auto built = BuildAll(seed % 2 ? MakeClosedFixture(1 + seed % 3, seed) : MakeGridFixture(3 + seed % 4, 4, 1 + seed % 2, seed));
    ProgressiveFixture& f = *built->fixture;
    for (U32 r = f.resolutions + 1; r-- > 0;) {
      built->controller.SetResolution(r);
      ASSERT_EQ(built->builder.SetResolution(r), IFX_SUCCESS);
      ASSERT_EQ(CheckRings(f, *built->adjacency), "") << "at resolution " << r;
    }
  }
}

TEST(ResolutionUpdateBuilderTest, BuildEndsAtTheHighestResolution) {
  auto built = BuildAll(MakeGridFixture(5, 4, 2, 7));
  ProgressiveFixture& f = *built->fixture;
  EXPECT_EQ(built->controller.GetResolution(), f.resolutions);
  EXPECT_EQ(built->builder.GetResolution(), f.resolutions);
  EXPECT_EQ(built->builder.GetResolutionCount(), f.resolutions);
  EXPECT_EQ(built->builder.GetMeshCount(), 2u);
  for (U32 m = 0; m < 2; ++m) {
    const ResolutionUpdateBuilder::MeshState& state = *built->builder.GetMeshState(m);
    const MeshUpdates& updates = *f.records->GetMeshUpdates(m);
    EXPECT_EQ(state.changePosition, updates.GetChangeCount());
    EXPECT_EQ(state.faceUpdatePosition, updates.GetFaceUpdateCount());
    EXPECT_EQ(state.faceCount, f.group->GetMesh(m)->GetMaxNumFaces());
    EXPECT_EQ(f.group->GetMesh(m)->GetNumFaces(), f.group->GetMesh(m)->GetMaxNumFaces());
  }
  EXPECT_EQ(built->builder.GetMeshState(2), nullptr);
  // Every vanishing face got an entry corner (a grid has no twins).
  for (U32 m = 0; m < 2; ++m) {
    for (U32 face = 0; face < built->adjacency->GetFaceCount(m); ++face) {
      EXPECT_LT(built->adjacency->GetFaceRecord(m, face)->faceFlags & kAdjacencyEntryMask, 3);
    }
  }
  built->controller.SetResolution(f.resolutions);
  EXPECT_EQ(built->builder.SetResolution(f.resolutions + 5), IFX_SUCCESS);  // stops at the highest
  EXPECT_EQ(built->builder.GetResolution(), f.resolutions);
}

// Author vertex 5 collapses into 0 first. It shares faces with 1 on both
// sides (faces 0 and 1), while 1 meets 0 only through face 2: the rings of
// edges (1, 5) and (1, 0) must be spliced at that step, once for vertex 1
// although two updates lead to it.
std::unique_ptr<ProgressiveFixture> MakeSpliceFixture() {
  const std::vector<F32> positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 1, -1, 0, 0, -1, 0, 2, 0, 1};
  // Moving 5 into 0 turns face 0 into 1 0 2 and face 1 into 0 1 3, while face 3 becomes 0 0 2 and
  // vanishes. The edge between 0 and 1, until then only in face 2, is now shared by faces 0, 1 and
  // 2, so two rings have to become one.
  const std::vector<AuthorTriangle> triangles = {
      {1, 5, 2, 0}, {5, 1, 3, 0}, {0, 1, 4, 0}, {5, 0, 2, 0}};
  return MakeProgressive(positions, triangles, 1);
}

TEST(ResolutionUpdateBuilderTest, OneRecordPerVertexAndStep) {
  auto built = BuildAll(MakeSpliceFixture());
  ProgressiveFixture& f = *built->fixture;
  // List 5 belongs to the step at which author vertex 5 goes or comes back. The key is the vertex
  // at the other end of the spliced edges, and the null next shows that faces 0 and 1 did not each
  // add a record for it.
  const AdjacencyUpdate* record = built->builder.GetUpdateList(5);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->key, 1u);
  EXPECT_EQ(record->next, nullptr);
  for (U32 r = f.resolutions + 1; r-- > 0;) {
    built->controller.SetResolution(r);
    ASSERT_EQ(built->builder.SetResolution(r), IFX_SUCCESS);
    ASSERT_EQ(CheckRings(f, *built->adjacency), "") << "at resolution " << r;
  }
}

TEST(ResolutionUpdateBuilderTest, StepsThatChangeNoRingHaveEmptyLists) {
  for (const FixtureCase& c : kFixtures) {
    SCOPED_TRACE(c.name);
    auto built = BuildAll(c.make());
    ProgressiveFixture& f = *built->fixture;
    for (U32 step = 0; step <= f.resolutions; ++step) {
      // Works out from the records whether this step can touch a ring at all, then demands an
      // empty list where it cannot. The reverse is not demanded: a step that changes rings may
      // have an empty list too.
      bool changesRings = false;
      for (U32 m = 0; m < f.group->GetNumMeshes(); ++m) {
        const MeshUpdates& updates = *f.records->GetMeshUpdates(m);
        U32 next = 0;
        for (U32 k = 0; k < updates.GetChangeCount(); ++k) {
          const ResolutionChange& change = updates.GetChanges()[k];
          // The threshold test sits in the loop condition, so a change that belongs to another
          // step runs no round. Its update count is still added to next below, because the updates
          // of all changes lie in one array.
          for (U32 u = next; u < next + change.updateCount && f.records->GetThresholds(m)[k] == step; ++u) {
            // Render vertices with the same author vertex count as one point in a ring, so an
            // update that swaps one for the other moves no edge.
            const FaceUpdate& update = updates.GetFaceUpdates()[u];
            changesRings |= f.authorOf[m][update.upVertex] != f.authorOf[m][update.downVertex];
          }
          changesRings |= f.records->GetThresholds(m)[k] == step && change.faceCount != 0;
          next += change.updateCount;
        }
      }
      std::vector<U32> keys;
      for (const AdjacencyUpdate* r = built->builder.GetUpdateList(step); r != nullptr; r = r->next) keys.push_back(r->key);
      EXPECT_TRUE(changesRings || keys.empty()) << "step " << step;
      // Sorting puts equal keys side by side for adjacent_find. A key found twice would mean two
      // records for one vertex in the same step.
      std::sort(keys.begin(), keys.end());
      EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << "step " << step;
    }
    EXPECT_EQ(built->builder.GetUpdateList(f.resolutions + 1), nullptr);
  }
}

TEST(ResolutionUpdateBuilderTest, InitializedBuilderReplaysListsFromElsewhere) {
  auto built = BuildAll(MakeClosedFixture(2, 4));
  ProgressiveFixture& f = *built->fixture;
  const std::vector<U8> full = LinkBytes(*built->adjacency);
  built->controller.SetResolution(0);
  ASSERT_EQ(built->builder.SetResolution(0), IFX_SUCCESS);

  ResolutionUpdateBuilder* replay = CreateResolutionUpdateBuilder();
  ASSERT_NE(replay, nullptr);
  // Initialize starts the second builder at resolution 0 without a build, so the meshes and the
  // links must already have been brought down, as the lines above do.
  ASSERT_EQ(replay->Initialize(built->adjacency, f.records.get()), IFX_SUCCESS);
  EXPECT_EQ(replay->GetResolution(), 0u);
  for (U32 step = 0; step <= f.resolutions; ++step) {
    AdjacencyUpdate* head = nullptr;
    // tail points at the link to fill next: first head, then the next field of the newest copy,
    // which keeps the order of the list. The copies are made by replay because a builder frees its
    // own records. Their next field is not set here, so the list ends properly only if a new
    // record starts with a null one.
    AdjacencyUpdate** tail = &head;
    for (const AdjacencyUpdate* r = built->builder.GetUpdateList(step); r != nullptr; r = r->next) {
      AdjacencyUpdate* copy = replay->NewUpdateRecord();
      ASSERT_NE(copy, nullptr);
      copy->key = r->key;
      copy->a = r->a;
      copy->b = r->b;
      *tail = copy;
      tail = &copy->next;
    }
    ASSERT_EQ(replay->SetUpdateList(step, head), IFX_SUCCESS);
  }
  EXPECT_EQ(replay->SetUpdateList(f.resolutions + 1, nullptr), IFX_E_OUT_OF_RANGE);
  replay->NewUpdateRecord();  // a record no list takes is freed with the builder
  for (U32 r = 0; r <= f.resolutions; ++r) {
    built->controller.SetResolution(r);
    ASSERT_EQ(replay->SetResolution(r), IFX_SUCCESS);
    ASSERT_EQ(CheckRings(f, *built->adjacency), "") << "at resolution " << r;
  }
  EXPECT_EQ(LinkBytes(*built->adjacency), full);
  DestroyResolutionUpdateBuilder(replay);
  DestroyResolutionUpdateBuilder(nullptr);
}

TEST(ResolutionUpdateBuilderTest, BuildRefusesWhatItCannotReplay) {
  auto fixture = MakeGridFixture(3, 3, 2, 1);
  ProgressiveFixture& f = *fixture;
  MeshAdjacency* adjacency = new MeshAdjacency();
  f.group->SetMeshAdjacency(adjacency);
  ASSERT_EQ(adjacency->Allocate(f.group.get()), IFX_SUCCESS);
  ASSERT_EQ(NeighborBuilder::Build(adjacency, f.group.get(), f.vertexMap.get()), IFX_SUCCESS);
  ResolutionController controller;
  ASSERT_EQ(controller.Initialize(f.group.get(), f.records.get()), IFX_SUCCESS);
  ResolutionUpdateBuilder builder;
  EXPECT_EQ(builder.Build(nullptr, &controller, adjacency, f.records.get(), f.vertexMap.get()), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(builder.Build(f.group.get(), &controller, adjacency, f.records.get(), nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(builder.SetResolution(0), IFX_E_NOT_SET_UP);
  EXPECT_EQ(builder.RaiseOne(), IFX_E_NOT_SET_UP);

  UpdateRecordTable other;
  other.Allocate(3);
  EXPECT_EQ(builder.Build(f.group.get(), &controller, adjacency, &other, f.vertexMap.get()), IFX_E_GENERAL);
  EXPECT_EQ(builder.Initialize(adjacency, &other), IFX_E_GENERAL);
  EXPECT_EQ(builder.Initialize(nullptr, &other), IFX_E_NULL_ARGUMENT);

  // Two changes of one mesh in one step cannot be replayed one step at a
  // time: refused before anything moves.
  U32* thresholds = f.records->GetThresholds(0);
  const U32 saved = thresholds[1];
  thresholds[1] = thresholds[0];
  EXPECT_EQ(builder.Build(f.group.get(), &controller, adjacency, f.records.get(), f.vertexMap.get()), IFX_E_GENERAL);
  // The threshold is put back before the last Build call, so that the empty vertex map is the only
  // thing left for it to refuse.
  thresholds[1] = saved;
  EXPECT_EQ(controller.GetResolution(), f.resolutions);

  PairListTableArray empty;
  empty.Allocate(0);
  EXPECT_EQ(builder.Build(f.group.get(), &controller, adjacency, f.records.get(), &empty), IFX_E_MISSING_DATA);
}

TEST(ResolutionUpdateBuilderTest, ExhaustionDuringBuildIsReported) {
  IFXRESULT result = IFX_E_NO_MEMORY;
  // Each round lets one more allocation through, so the failure moves along the build until a
  // round has enough. An error of another kind also ends the loop, and the limit of 200 stops it
  // if the build never succeeds; in both cases the check after the loop fails.
  for (long successes = 0; result == IFX_E_NO_MEMORY && successes < 200; ++successes) {
    auto fixture = MakeGridFixture(4, 4, 2, 9);
    ProgressiveFixture& f = *fixture;
    MeshAdjacency* adjacency = new MeshAdjacency();
    f.group->SetMeshAdjacency(adjacency);
    ASSERT_EQ(adjacency->Allocate(f.group.get()), IFX_SUCCESS);
    ASSERT_EQ(NeighborBuilder::Build(adjacency, f.group.get(), f.vertexMap.get()), IFX_SUCCESS);
    ResolutionController controller;
    ASSERT_EQ(controller.Initialize(f.group.get(), f.records.get()), IFX_SUCCESS);
    ResolutionUpdateBuilder builder;
    {
      // The inner block limits the failing allocations to Build. The setup before it and the
      // checks after it can still allocate.
      FailingAllocations failing(successes);
      result = builder.Build(f.group.get(), &controller, adjacency, f.records.get(), f.vertexMap.get());
    }
    EXPECT_EQ(controller.GetResolution(), f.resolutions);  // put back after a failure
    for (U32 m = 0; m < 2; ++m) EXPECT_EQ(f.group->GetMesh(m)->GetNumFaces(), f.group->GetMesh(m)->GetMaxNumFaces());
  }
  EXPECT_EQ(result, IFX_SUCCESS);
}

TEST(ResolutionUpdateBuilderTest, BrokenRingsEndInAFailureNotAHang) {
  struct Case {
    const char* name;
    U32 face;   // neighbour face written into a corner
    U8 corner;  // its corner bits
  };
  for (const Case& c : {Case{"a face past the records", 1000, 0}, Case{"a corner of 3", 0, 3}}) {
    SCOPED_TRACE(c.name);
    auto built = BuildAll(MakeGridFixture(4, 4, 1, 3));
    ProgressiveFixture& f = *built->fixture;
    for (U32 face = 0; face < built->adjacency->GetFaceCount(0); ++face) {
      AdjacencyFaceRecord* record = built->adjacency->GetFaceRecord(0, face);
      for (U32 k = 0; k < 3; ++k) {
        record->neighborFace[k] = c.face;
        // Only the corner bits are replaced and the other flags keep their values, so the walk
        // meets just the face or corner number under test.
        record->cornerFlags[k] = static_cast<U8>((record->cornerFlags[k] & ~kAdjacencyCornerMask) | c.corner);
      }
    }
    built->controller.SetResolution(0);
    EXPECT_LT(built->builder.SetResolution(0), 0);
    (void)f;
  }
  // A ring that never comes back to its start.
  auto built = BuildAll(MakeGridFixture(4, 4, 1, 3));
  for (U32 face = 0; face < built->adjacency->GetFaceCount(0); ++face) {
    AdjacencyFaceRecord* record = built->adjacency->GetFaceRecord(0, face);
    for (U32 k = 0; k < 3; ++k) {
      // Every link now leads to corner 0 of face 0. A walk that starts elsewhere gets there and
      // then goes round on the spot without meeting its start, so it can end only through a limit
      // on the number of steps.
      record->neighborFace[k] = 0;
      record->cornerFlags[k] = static_cast<U8>(record->cornerFlags[k] & ~kAdjacencyCornerMask);
    }
  }
  built->controller.SetResolution(0);
  EXPECT_EQ(built->builder.SetResolution(0), IFX_E_GENERAL);
}

}  // namespace

}  // namespace resolution_update_builder_test
