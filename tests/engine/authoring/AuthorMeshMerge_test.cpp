/*
 * Joins the meshes of an author group into one mesh with MergeMeshes and checks where every
 * position, normal, texture index and material id ends up. The VertexRemap filled on the way
 * records the new place of each source position, and CollectBaseVertices reads it to turn flags
 * set on the source meshes into protected vertex numbers of the merged mesh, so the merge has to
 * come first. A lone mesh is not merged: the remap stays empty, and CollectBaseVertices then takes
 * a null remap. The failure tests fix the result codes and that a failed merge hands out no group.
 */
#include "AuthorMeshMerge.h"

#include <gtest/gtest.h>

#include "AuthorTestMeshes.h"
#include "TestAllocators.h"

namespace {

IFXPtr<IFXAuthorMesh> MeshOf(IFXAuthorMeshGroup& group, U32 index) {
  return IFXPtr<IFXAuthorMesh>::Adopt(group.GetMesh(index));
}

// Three positions with two normals and three texture coordinates, then four
// positions with three normals and no texture layer.
struct TwoMeshes {
  // The three counts are positions, normals and texture coordinates. Each face then lists its
  // position, normal and texture indices and its material id.
  IFXPtr<IFXAuthorMesh> first = NewTriangleMesh(3, 2, 3, {{{0, 1, 2}, {0, 1, 1}, {2, 1, 0}, 1}});
  IFXPtr<IFXAuthorMesh> second =
      NewTriangleMesh(4, 3, 0, {{{0, 1, 2}, {2, 1, 0}, {}, 0}, {{3, 2, 1}, {0, 0, 0}, {}, 3}});
  // Must stay below the two meshes: members are initialised in declaration order, and this
  // initialiser reads both.
  IFXPtr<IFXAuthorMeshGroup> group = NewGroup({first.Get(), second.Get()});
};

TEST(MergeMeshesTest, AppendsMeshesAndMapsTheirVertices) {
  TwoMeshes m;
  ASSERT_TRUE(m.group);
  IFXPtr<IFXAuthorMeshGroup> merged;
  VertexRemap remap;
  ASSERT_EQ(MergeMeshes(m.group.Get(), merged, &remap), IFX_SUCCESS);
  ASSERT_TRUE(merged);
  ASSERT_EQ(merged->GetMeshCount(), 1u);
  IFXPtr<IFXAuthorMesh> mesh = MeshOf(*merged, 0);
  AuthorMeshDesc desc;
  ASSERT_EQ(mesh->GetDescriptor(&desc), IFX_SUCCESS);
  EXPECT_EQ(desc.cornersPerFace, 3);
  EXPECT_EQ(desc.positionCount, 7u);
  EXPECT_EQ(desc.normalCount, 5u);
  EXPECT_EQ(desc.faceCount, 3u);
  EXPECT_EQ(desc.texCoordLayerCount, 1);
  EXPECT_EQ(desc.texCoordCounts[0], 3u);
  EXPECT_EQ(desc.colorLayerCount, 0);
  EXPECT_EQ(desc.hasBoneWeights, 0);

  // Indices move by the counts before; the mesh without a texture layer gets
  // texture index 0; material ids stay.
  EXPECT_EQ(ReadFace(*mesh, 0), (TestFace{{0, 1, 2}, {0, 1, 1}, {2, 1, 0}, 1}));
  // The first mesh brings 3 positions and 2 normals, so positions {0, 1, 2} become {3, 4, 5} and
  // normals {2, 1, 0} become {4, 3, 2}.
  EXPECT_EQ(ReadFace(*mesh, 1), (TestFace{{3, 4, 5}, {4, 3, 2}, {0, 0, 0}, 0}));
  EXPECT_EQ(ReadFace(*mesh, 2), (TestFace{{6, 5, 4}, {2, 2, 2}, {0, 0, 0}, 3}));
  for (U32 i = 0; i < 7; ++i) {
    // The source values restart at 0 with the second mesh. Merged position 4 is its position 1, so
    // x must be 1 and z 100.
    F32 source = static_cast<F32>(i < 3 ? i : i - 3);
    EXPECT_EQ(mesh->GetPosition(i)[0], source) << i;
    EXPECT_EQ(mesh->GetPosition(i)[2], 100.0f * source) << i;
  }
  // Normal 4 is normal 2 of the second mesh, after the first mesh's two.
  EXPECT_EQ(mesh->GetNormal(4)[2], 2.0f);
  EXPECT_EQ(mesh->GetTexCoord(2, 0)[0], 2.0f);

  ASSERT_EQ(remap.GetMeshCount(), 2u);
  EXPECT_EQ(remap.GetVertexCount(0), 3u);
  EXPECT_EQ(remap.GetVertexCount(1), 4u);
  for (U32 mesh = 0; mesh < 2; ++mesh) {
    for (U32 v = 0; v < remap.GetVertexCount(mesh); ++v) {
      // One pair for each vertex means that nothing is welded or split by the merge. The assertion
      // also guards the pointers that GetPair returns below.
      ASSERT_EQ(remap.GetPairCount(mesh, v), 1u);
      EXPECT_EQ(remap.GetPair(mesh, v, 0)->mesh, 0u);
      EXPECT_EQ(remap.GetPair(mesh, v, 0)->vertex, v + (mesh == 1 ? 3 : 0));
    }
  }
  EXPECT_EQ(remap.GetPair(1, 0, 0)->vertex, 3u);
}

TEST(MergeMeshesTest, OneMeshIsLeftAlone) {
  IFXPtr<IFXAuthorMesh> mesh = NewTriangleMesh(3, 1, 0, {{{0, 1, 2}, {}, {}, 0}});
  IFXPtr<IFXAuthorMeshGroup> group = NewGroup({mesh.Get()});
  IFXPtr<IFXAuthorMeshGroup> merged;
  VertexRemap remap;
  EXPECT_EQ(MergeMeshes(group.Get(), merged, &remap), IFX_SUCCESS);
  // Success does not promise a merged group, so callers have to test the pointer as well as the
  // result code.
  EXPECT_FALSE(merged);
  EXPECT_EQ(remap.GetMeshCount(), 0u);
  EXPECT_EQ(MergeMeshes(nullptr, merged, &remap), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(MergeMeshes(group.Get(), merged, nullptr), IFX_E_NULL_ARGUMENT);
}

TEST(MergeMeshesTest, RefusesIndicesOutsideTheirMesh) {
  struct Case {
    const char* what;
    TestFace face;
    IFXRESULT expected;
  };
  const Case cases[] = {
      // In range of the merged mesh, but not of the mesh it belongs to.
      {"position", {{0, 1, 3}, {0, 0, 0}, {0, 0, 0}, 0}, IFX_E_OUT_OF_RANGE},
      {"normal", {{0, 1, 2}, {2, 0, 0}, {0, 0, 0}, 0}, IFX_E_OUT_OF_RANGE},
      {"texture coordinate", {{0, 1, 2}, {0, 0, 0}, {0, 3, 0}, 0}, IFX_E_OUT_OF_RANGE},
      {"all in range", {{0, 1, 2}, {1, 1, 1}, {2, 2, 2}, 0}, IFX_SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, because WriteFace changes the mesh itself. Position 3 shows why
    // the check needs the source counts: the first mesh ends at 2, yet in the merged mesh 3 is the
    // second mesh's first position.
    TwoMeshes m;
    WriteFace(*m.first, 0, c.face);
    IFXPtr<IFXAuthorMeshGroup> merged;
    VertexRemap remap;
    EXPECT_EQ(MergeMeshes(m.group.Get(), merged, &remap), c.expected);
    EXPECT_EQ(static_cast<bool>(merged), c.expected == IFX_SUCCESS);
  }

  TwoMeshes holed;
  holed.group->SetMesh(1, nullptr);
  IFXPtr<IFXAuthorMeshGroup> merged;
  VertexRemap remap;
  EXPECT_EQ(MergeMeshes(holed.group.Get(), merged, &remap), IFX_E_NULL_ARGUMENT);
}

TEST(MergeMeshesTest, ExhaustionIsReported) {
  TwoMeshes m;
  IFXPtr<IFXAuthorMeshGroup> merged;
  VertexRemap remap;
  long needed = 0;
  {
    // A trial run with plenty of grants finds out how many allocations a merge asks for. Its scope
    // ends before the loop installs limits of its own.
    FailingAllocations counting(1000);
    ASSERT_EQ(MergeMeshes(m.group.Get(), merged, &remap), IFX_SUCCESS);
    needed = FailingAllocations::Requests();
  }
  for (long granted = 0; granted < needed; ++granted) {
    SCOPED_TRACE(granted);
    FailingAllocations failing(granted);
    EXPECT_EQ(MergeMeshes(m.group.Get(), merged, &remap), IFX_E_NO_MEMORY);
    // The successful trial run left a group in merged, so this also shows that a failing call
    // clears what the caller passed in.
    EXPECT_FALSE(merged);
  }
}

TEST(CollectBaseVerticesTest, ListsFlaggedPositions) {
  AuthorMeshDesc desc;
  desc.positionCount = 4;
  desc.HasBaseVertexFlags() = 1;
  IFXPtr<IFXAuthorMesh> flagged = NewAuthorMesh(desc);
  IFXPtr<IFXAuthorMesh> plain = NewTriangleMesh(3, 0, 0, {});
  ASSERT_TRUE(flagged && plain);
  // The flags are 1 and 2 on purpose: either nonzero value marks a position.
  flagged->SetBaseVertex(1, 1);
  flagged->SetBaseVertex(3, 2);

  // One mesh: its own indices.
  IFXPtr<IFXAuthorMeshGroup> single = NewGroup({flagged.Get()});
  MRMAuthorParams params;
  ASSERT_EQ(CollectBaseVertices(single.Get(), nullptr, &params), IFX_SUCCESS);
  ASSERT_EQ(params.protectedVertexCount, 2u);
  EXPECT_EQ(params.protectedVertices[0], 1u);
  EXPECT_EQ(params.protectedVertices[1], 3u);
  EXPECT_EQ(params.flags & MRMAuthorParams::kProtectedVertices, MRMAuthorParams::kProtectedVertices);

  // Merged: through the remap level.
  IFXPtr<IFXAuthorMeshGroup> group = NewGroup({plain.Get(), flagged.Get()});
  IFXPtr<IFXAuthorMeshGroup> merged;
  VertexRemap remap;
  ASSERT_EQ(MergeMeshes(group.Get(), merged, &remap), IFX_SUCCESS);
  ASSERT_EQ(CollectBaseVertices(group.Get(), &remap, &params), IFX_SUCCESS);
  // The same params already hold two entries from the single mesh, so a count of 2 shows that the
  // list is replaced and not extended.
  ASSERT_EQ(params.protectedVertexCount, 2u);
  // The plain mesh comes first with 3 positions, which moves flagged positions 1 and 3 to 4 and 6.
  EXPECT_EQ(params.protectedVertices[0], 4u);
  EXPECT_EQ(params.protectedVertices[1], 6u);

  // Positions the level does not hold give 0.
  VertexRemap small;
  ASSERT_EQ(small.Allocate(2), IFX_SUCCESS);
  ASSERT_EQ(CollectBaseVertices(group.Get(), &small, &params), IFX_SUCCESS);
  EXPECT_EQ(params.protectedVertices[0], 0u);
  EXPECT_EQ(params.protectedVertices[1], 0u);
}

TEST(CollectBaseVerticesTest, NothingFlaggedChangesNothing) {
  IFXPtr<IFXAuthorMesh> plain = NewTriangleMesh(3, 0, 0, {});
  IFXPtr<IFXAuthorMeshGroup> group = NewGroup({plain.Get()});
  U32 callers[1] = {2};
  MRMAuthorParams params;
  params.protectedVertices = callers;
  params.protectedVertexCount = 1;
  ASSERT_EQ(CollectBaseVertices(group.Get(), nullptr, &params), IFX_SUCCESS);
  // Compares the pointers, not the contents: with nothing flagged, the caller's own array has to
  // stay in place.
  EXPECT_EQ(params.protectedVertices, callers);
  EXPECT_EQ(params.flags, 0x180u);
  EXPECT_EQ(CollectBaseVertices(nullptr, nullptr, &params), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(CollectBaseVertices(group.Get(), nullptr, nullptr), IFX_E_NULL_ARGUMENT);
  IFXPtr<IFXAuthorMeshGroup> none = NewGroup({});
  EXPECT_EQ(CollectBaseVertices(none.Get(), nullptr, &params), IFX_SUCCESS);
}

}  // namespace
