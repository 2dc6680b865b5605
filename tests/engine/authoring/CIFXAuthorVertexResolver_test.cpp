/*
 * Tests of the lookup between author vertices and render vertices. Resolve takes the author
 * meshes, the render meshes and a list of remap levels, and follows each author vertex through
 * level 0 into a merged mesh and through level 1 to render vertices; afterwards it answers in both
 * directions. The helpers read back one vertex's whole list through the count and item calls, so a
 * test compares complete lists, order included.
 */
#include "CIFXAuthorVertexResolver.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "AuthorTestMeshes.h"
#include "ComponentRegistry.h"
#include "IFXAuthorBones.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "MeshFactory.h"

namespace {

using Pairs = std::vector<std::pair<U32, U32>>;

// Render meshes of the given vertex counts.
void FillRenderGroup(IFXMeshGroup& group, std::initializer_list<U32> vertexCounts) {
  // Static, so the factory is still there for as long as a group uses the meshes it made.
  static MeshFactory factory(0);
  group.Allocate(static_cast<U32>(vertexCounts.size()));
  U32 m = 0;
  for (U32 count : vertexCounts) {
    IFXMesh* mesh = factory.CreateMesh();
    mesh->Allocate(kMeshPositions, count, 0);
    group.SetMesh(m++, mesh);
  }
}

Pairs RenderOf(IFXAuthorVertexResolver& resolver, U32 a, U32 v) {
  Pairs out;
  for (U32 k = 0; k < resolver.GetMeshVertexCount(a, v); ++k) {
    U32 m = 0, x = 0;
    EXPECT_EQ(resolver.GetMeshVertex(a, v, k, &m, &x), IFX_SUCCESS);
    out.push_back({m, x});
  }
  return out;
}

Pairs AuthorsOf(IFXAuthorVertexResolver& resolver, U32 m, U32 x) {
  Pairs out;
  for (U32 k = 0; k < resolver.GetAuthorVertexCount(m, x); ++k) {
    U32 a = 0, v = 0;
    EXPECT_EQ(resolver.GetAuthorVertex(m, x, k, &a, &v), IFX_SUCCESS);
    out.push_back({a, v});
  }
  return out;
}

TEST(CIFXAuthorVertexResolver, FollowsEveryLevelBothWays) {
  IFXPtr<IFXAuthorMesh> first = NewTriangleMesh(3, 1, 0, {});
  IFXPtr<IFXAuthorMesh> second = NewTriangleMesh(4, 1, 0, {});
  IFXPtr<IFXAuthorMeshGroup> authors = NewGroup({first.Get(), second.Get()});
  IFXMeshGroup meshes;
  FillRenderGroup(meshes, {3, 400});

  // Level 0 merges the two meshes (3 + 4 positions); level 1 sends merged 0
  // to two render vertices, merged 1 nowhere, merged 4 to 300 vertices and
  // to one past its mesh, merged 5 onto the same render vertex as merged 6.
  VertexRemap levels[2];
  levels[0].Allocate(2);
  levels[0].AllocateMesh(0, 3);
  levels[0].AllocateMesh(1, 4);
  for (U32 v = 0; v < 3; ++v) levels[0].AddPair(0, v, 0, v);
  // The second mesh follows the first one's 3 positions in the merged mesh: its vertices 0 to 3
  // become merged 3 to 6.
  for (U32 v = 0; v < 4; ++v) levels[0].AddPair(1, v, 0, 3 + v);
  levels[1].Allocate(1);
  levels[1].AllocateMesh(0, 6);  // merged 6 lies outside the level
  levels[1].AddPair(0, 0, 0, 2);
  levels[1].AddPair(0, 0, 1, 7);
  levels[1].AddPair(0, 2, 0, 0);
  levels[1].AddPair(0, 3, 0, 1);
  for (U32 x = 0; x < 300; ++x) levels[1].AddPair(0, 4, 1, 10 + x);
  // Render mesh 1 has vertices 0 to 399, so this pair is dropped and the 300 from 10 to 309
  // remain, more than an 8-bit count could hold.
  levels[1].AddPair(0, 4, 1, 400);
  levels[1].AddPair(0, 5, 1, 7);

  IFXPtr<IFXAuthorVertexResolver> resolver;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXAuthorVertexResolver, resolver), IFX_SUCCESS);
  ASSERT_EQ(resolver->Resolve(authors.Get(), &meshes, 2, levels), IFX_SUCCESS);
  EXPECT_EQ(RenderOf(*resolver, 0, 0), (Pairs{{0, 2}, {1, 7}}));
  EXPECT_EQ(RenderOf(*resolver, 0, 1), Pairs{});
  EXPECT_EQ(RenderOf(*resolver, 0, 2), (Pairs{{0, 0}}));
  EXPECT_EQ(RenderOf(*resolver, 1, 0), (Pairs{{0, 1}}));
  EXPECT_EQ(RenderOf(*resolver, 1, 1).size(), 300u);
  EXPECT_EQ(RenderOf(*resolver, 1, 1).back(), (std::pair<U32, U32>{1, 309}));
  // Author vertex (1, 3) becomes merged 6, for which level 1 has no entry (it holds 0 to 5), so
  // the path ends with an empty list instead of failing Resolve.
  EXPECT_EQ(RenderOf(*resolver, 1, 3), Pairs{});
  // Render vertex (1, 7) is reached from merged 0 and merged 5, which are author vertices (0, 0)
  // and (1, 5 - 3 = 2).
  EXPECT_EQ(AuthorsOf(*resolver, 1, 7), (Pairs{{0, 0}, {1, 2}}));
  EXPECT_EQ(AuthorsOf(*resolver, 1, 150), (Pairs{{1, 1}}));
  EXPECT_EQ(AuthorsOf(*resolver, 0, 2), (Pairs{{0, 0}}));

  // Outside the resolved sizes.
  EXPECT_EQ(resolver->GetMeshVertexCount(2, 0), 0u);
  EXPECT_EQ(resolver->GetMeshVertexCount(0, 3), 0u);
  EXPECT_EQ(resolver->GetAuthorVertexCount(1, 400), 0u);
  EXPECT_EQ(resolver->GetAuthorVertexCount(2, 0), 0u);
  // The largest index is asked for as well: a bounds test that first adds 1 would wrap to 0 and
  // let it through.
  EXPECT_EQ(resolver->GetAuthorVertexCount(0xFFFFFFFFu, 0), 0u);
  EXPECT_EQ(resolver->GetMeshVertexCount(0xFFFFFFFFu, 0), 0u);
  U32 m = 0, x = 0;
  EXPECT_EQ(resolver->GetMeshVertex(0, 0, 2, &m, &x), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(resolver->GetMeshVertex(5, 0, 0, &m, &x), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(resolver->GetMeshVertex(0, 0, 0, nullptr, &x), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(resolver->GetAuthorVertex(1, 7, 2, &m, &x), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(resolver->GetAuthorVertex(1, 7, 0, &m, nullptr), IFX_E_NULL_ARGUMENT);

  EXPECT_EQ(resolver->Resolve(nullptr, &meshes, 2, levels), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(resolver->Resolve(authors.Get(), nullptr, 2, levels), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(resolver->Resolve(authors.Get(), &meshes, 2, nullptr), IFX_E_NULL_ARGUMENT);
}

TEST(CIFXAuthorVertexResolver, AnswersTheBonesIdentifierWithItsOwnInterface) {
  IFXPtr<IFXBaseInterface> object;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXAuthorVertexResolver, object), IFX_SUCCESS);
  IFXPtr<IFXAuthorVertexResolver> resolver;
  // QueryInterface has an untyped output, so the compiler cannot tell which interface comes back:
  // under IID_IFXAuthorBones this component hands out IFXAuthorVertexResolver, and the caller has
  // to receive it as that type.
  ASSERT_EQ(object->QueryInterface(IID_IFXAuthorBones, resolver.Receive()), IFX_SUCCESS);
  EXPECT_EQ(resolver->GetMeshVertexCount(0, 0), 0u);  // nothing resolved yet
}

}  // namespace
