/*
 * Checks that the mesh links kept by ResolutionUpdateBuilder stay right while the resolution
 * moves. BuildAll takes a generated fixture through adjacency, controller and builder; the tests
 * then drive the controller and after it the builder to the same resolution before they look at
 * the adjacency. One test checks the rings after the moves, the other compares link bytes with
 * those of an adjacency built from scratch. Both run over the same table of grid and closed
 * meshes.
 */
#include "ResolutionUpdateBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "IFXMesh.h"
#include "MeshAdjacency.h"
#include "NeighborBuilder.h"
#include "ProgressiveFixture.h"
#include "ResolutionController.h"
#include "TestAllocators.h"
#include "UpdateRecordTable.h"

namespace {

struct Built {
  // Members are destroyed in reverse order, so the builder and the controller go before the
  // fixture whose group, records and vertex map they were built on.
  std::unique_ptr<ProgressiveFixture> fixture;
  MeshAdjacency* adjacency = nullptr;  // owned by the fixture's group
  ResolutionController controller;
  ResolutionUpdateBuilder builder;
};

// Adjacency, controller at the highest resolution, builder built: the order
// in which the geometry compiler makes them.
std::unique_ptr<Built> BuildAll(std::unique_ptr<ProgressiveFixture> fixture) {
  // Filled in place on the heap, so the addresses handed out below still hold after the return.
  auto built = std::make_unique<Built>();
  built->fixture = std::move(fixture);
  ProgressiveFixture& f = *built->fixture;
  built->adjacency = new MeshAdjacency();
  f.group.SetMeshAdjacency(built->adjacency);
  EXPECT_EQ(built->adjacency->Allocate(&f.group), IFX_SUCCESS);
  EXPECT_EQ(NeighborBuilder::Build(built->adjacency, &f.group, &f.vertexMap), IFX_SUCCESS);
  EXPECT_EQ(built->controller.Initialize(&f.group, &f.records), IFX_SUCCESS);
  EXPECT_EQ(built->builder.Build(&f.group, &built->controller, built->adjacency, &f.records, &f.vertexMap),
            IFX_SUCCESS);
  return built;
}

// The link bytes (all but the face byte) of every record of every mesh.
std::vector<U8> LinkBytes(MeshAdjacency& adjacency) {
  std::vector<U8> bytes;
  for (U32 m = 0; m < adjacency.GetMeshCount(); ++m) {
    for (U32 f = 0; f < adjacency.GetFaceCount(m); ++f) {
      const U8* record = reinterpret_cast<const U8*>(adjacency.GetFaceRecord(m, f));
      // The range stops before offset 27: bytes 0 to 26 are compared.
      bytes.insert(bytes.end(), record, record + 27);
    }
  }
  return bytes;
}

// Builds a second adjacency from the same group and vertex map, so the expected bytes owe nothing
// to the builder under test.
std::vector<U8> FreshLinkBytes(ProgressiveFixture& fixture) {
  MeshAdjacency fresh;
  EXPECT_EQ(fresh.Allocate(&fixture.group), IFX_SUCCESS);
  EXPECT_EQ(NeighborBuilder::Build(&fresh, &fixture.group, &fixture.vertexMap), IFX_SUCCESS);
  return LinkBytes(fresh);
}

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
      // The loop tests r before it decrements it, so the unsigned counter covers f.resolutions
      // down to 0: with 3 resolutions the body sees 3, 2, 1, 0.
      built->controller.SetResolution(r);
      ASSERT_EQ(built->builder.SetResolution(r), IFX_SUCCESS);
      ASSERT_EQ(CheckRings(f, *built->adjacency), "") << "at resolution " << r;
    }
    // Starts at 0, where the downward loop stopped, so a move of no steps is covered too.
    for (U32 r = 0; r <= f.resolutions; ++r) {
      built->controller.SetResolution(r);
      ASSERT_EQ(built->builder.SetResolution(r), IFX_SUCCESS);
      ASSERT_EQ(CheckRings(f, *built->adjacency), "") << "at resolution " << r;
    }
    for (U32 r : {3u, f.resolutions - 1, 1u, f.resolutions / 2, 0u, f.resolutions}) {
      // With 8 resolutions the jumps go to 3, 7, 1, 4, 0 and 8.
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

}  // namespace
