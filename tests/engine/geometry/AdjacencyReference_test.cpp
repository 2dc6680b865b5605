// The neighbour builder and the resolution update builder against the plain
// reference of ReferenceAdjacency: the same record bytes (links, orientation
// bits, entry corners and twin marks) and the same update lists, record by
// record, on drawn progressive meshes.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "IFXMesh.h"
#include "MeshAdjacency.h"
#include "NeighborBuilder.h"
#include "ProgressiveFixture.h"
#include "ReferenceAdjacency.h"
#include "ResolutionController.h"
#include "ResolutionUpdateBuilder.h"
#include "VertexIndexMap.h"

namespace {

std::vector<ReferenceUpdate> ListOf(const ResolutionUpdateBuilder& builder, U32 step) {
  std::vector<ReferenceUpdate> list;
  for (const AdjacencyUpdate* r = builder.GetUpdateList(step); r != nullptr && list.size() < 100000; r = r->next) {
    list.push_back(ReferenceUpdate{r->key, r->a, r->b});
  }
  return list;
}

std::unique_ptr<ProgressiveFixture> Drawn(U32 seed) {
  // Mostly the random mix; now and then a larger plain grid or the closed mesh.
  if (seed % 10 == 8) return MakeGridFixture(14, 11, 1 + seed % 3, seed);
  if (seed % 10 == 9) return MakeClosedFixture(1 + seed % 3, seed);
  return MakeRandomFixture(seed);
}

TEST(AdjacencyReferenceTest, BuildersGiveTheReferenceBytesAndLists) {
  size_t allRecords = 0, twins = 0;
  for (U32 seed = 0; seed < 120; ++seed) {
    SCOPED_TRACE(seed);
    auto fixture = Drawn(seed);
    ProgressiveFixture& f = *fixture;
    MeshAdjacency expected;
    ASSERT_EQ(expected.Allocate(f.meshes), IFX_SUCCESS);
    ASSERT_TRUE(ReferenceLinks(expected, *f.meshes, f.authorOf));

    auto* adjacency = new MeshAdjacency();
    f.meshes->SetMeshAdjacency(adjacency);
    ASSERT_EQ(adjacency->Allocate(f.meshes), IFX_SUCCESS);
    ASSERT_EQ(NeighborBuilder::Build(adjacency, f.meshes, f.vertexMap.get()), IFX_SUCCESS);
    ASSERT_EQ(RecordBytes(*adjacency), RecordBytes(expected));
    MeshAdjacency wide;
    ASSERT_EQ(wide.Allocate(f.meshes), IFX_SUCCESS);
    ASSERT_EQ(NeighborBuilder::Build(&wide, f.meshes, f.vertexMap.get(), NeighborBuilder::Entries::kWide), IFX_SUCCESS);
    ASSERT_EQ(RecordBytes(wide), RecordBytes(expected));
    // Corners listed a few at a time, in many passes; built twice, the
    // second time over links already made.
    MeshAdjacency grouped;
    ASSERT_EQ(grouped.Allocate(f.meshes), IFX_SUCCESS);
    for (const auto entries : {NeighborBuilder::Entries::kNarrowWhereTheyFit, NeighborBuilder::Entries::kWide}) {
      ASSERT_EQ(NeighborBuilder::Build(&grouped, f.meshes, f.vertexMap.get(), entries, 1 + seed % 16), IFX_SUCCESS);
      ASSERT_EQ(RecordBytes(grouped), RecordBytes(expected));
    }

    ResolutionController controller;
    ASSERT_EQ(controller.Initialize(f.meshes, f.records.get()), IFX_SUCCESS);
    const ReferenceSweepResult reference = ReferenceSweep(*f.meshes, controller, expected, *f.records, f.authorOf);
    ASSERT_TRUE(reference.ok);
    ASSERT_EQ(controller.GetResolution(), f.resolutions);

    ResolutionUpdateBuilder builder;
    ASSERT_EQ(builder.Build(f.meshes, &controller, adjacency, f.records.get(), f.vertexMap.get()), IFX_SUCCESS);
    EXPECT_EQ(RecordBytes(*adjacency), RecordBytes(expected));
    size_t records = 0;
    for (U32 step = 0; step <= f.resolutions; ++step) {
      ASSERT_EQ(ListOf(builder, step), reference.lists[step]) << "step " << step;
      records += reference.lists[step].size();
    }
    allRecords += records;
    for (U32 m = 0; m < adjacency->GetMeshCount(); ++m) {
      for (U32 face = 0; face < adjacency->GetFaceCount(m); ++face) {
        twins += (adjacency->GetFaceRecord(m, face)->faceFlags & kAdjacencyTwin) != 0;
      }
    }

    // Replaying the lists down to nothing gives what the sweep saw there.
    controller.SetResolution(0);
    ASSERT_EQ(builder.SetResolution(0), IFX_SUCCESS);
    EXPECT_EQ(RecordBytes(*adjacency), reference.recordsAtLowest);
  }
  // The fixtures do call for splices and twin marks.
  EXPECT_GT(allRecords, 300u);
  EXPECT_GT(twins, 20u);
}

// Many meshes: a record linked in an early pass names a mesh that is also a
// bucket of a later pass, and must not be taken for an edge there.
TEST(AdjacencyReferenceTest, ManyMeshesInManyPasses) {
  for (U32 seed = 0; seed < 6; ++seed) {
    SCOPED_TRACE(seed);
    auto fixture = MakeGridFixture(14, 11, 24, seed);
    ProgressiveFixture& f = *fixture;
    MeshAdjacency expected;
    ASSERT_EQ(expected.Allocate(f.meshes), IFX_SUCCESS);
    ASSERT_TRUE(ReferenceLinks(expected, *f.meshes, f.authorOf));
    MeshAdjacency adjacency;
    ASSERT_EQ(adjacency.Allocate(f.meshes), IFX_SUCCESS);
    ASSERT_EQ(NeighborBuilder::Build(&adjacency, f.meshes, f.vertexMap.get(),
                                     NeighborBuilder::Entries::kNarrowWhereTheyFit, 1 + seed),
              IFX_SUCCESS);
    EXPECT_EQ(RecordBytes(adjacency), RecordBytes(expected));
  }
}

TEST(AdjacencyReferenceTest, LinksFromPositionsMatchTheReference) {
  for (U32 seed = 0; seed < 30; ++seed) {
    SCOPED_TRACE(seed);
    auto fixture = MakeRandomFixture(seed);
    ProgressiveFixture& f = *fixture;
    VertexIndexMap positions;
    ASSERT_EQ(positions.BuildFromPositions(f.meshes), IFX_SUCCESS);
    AuthorTable authors(f.meshes->GetNumMeshes());
    for (U32 m = 0; m < authors.size(); ++m) {
      for (U32 v = 0; v < positions.GetVertexCount(m); ++v) {
        U32 author = 0;
        ASSERT_EQ(positions.GetAuthorIndex(m, v, author), IFX_SUCCESS);
        authors[m].push_back(author);
      }
    }
    MeshAdjacency expected;
    ASSERT_EQ(expected.Allocate(f.meshes), IFX_SUCCESS);
    ASSERT_TRUE(ReferenceLinks(expected, *f.meshes, authors));
    MeshAdjacency adjacency;
    ASSERT_EQ(adjacency.Allocate(f.meshes), IFX_SUCCESS);
    ASSERT_EQ(NeighborBuilder::Build(&adjacency, f.meshes, nullptr), IFX_SUCCESS);
    EXPECT_EQ(RecordBytes(adjacency), RecordBytes(expected));
  }
}

}  // namespace
