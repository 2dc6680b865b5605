/*
 * Checks the pair lists that VertexRemap keeps per mesh and vertex. Each test follows the order
 * the class needs: Allocate sets the number of meshes, AllocateMesh the vertices of one mesh, and
 * AddPair then appends to one vertex's list. Queries outside those sizes return zero or null,
 * while calls that would change something return an error code.
 */
#include "VertexRemap.h"

#include <gtest/gtest.h>

#include "TestAllocators.h"

namespace {

TEST(VertexRemapTest, ListsKeepTheirPairsInOrder) {
  VertexRemap remap;
  EXPECT_EQ(remap.GetMeshCount(), 0u);
  ASSERT_EQ(remap.Allocate(2), IFX_SUCCESS);
  EXPECT_EQ(remap.GetVertexCount(1), 0u);
  ASSERT_EQ(remap.AllocateMesh(1, 3), IFX_SUCCESS);
  EXPECT_EQ(remap.GetVertexCount(1), 3u);
  // Alternating meshes and rising vertices make each entry distinct, so a lost or reordered pair
  // shows: entry 5 must read back as mesh 1, vertex 105.
  for (U32 i = 0; i < 9; ++i) ASSERT_EQ(remap.AddPair(1, 2, i % 2, 100 + i), IFX_SUCCESS);
  ASSERT_EQ(remap.GetPairCount(1, 2), 9u);
  for (U32 i = 0; i < 9; ++i) {
    const VertexRemapPair* pair = remap.GetPair(1, 2, i);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->mesh, i % 2);
    EXPECT_EQ(pair->vertex, 100 + i);
  }
  EXPECT_EQ(remap.GetPair(1, 2, 9), nullptr);
  EXPECT_EQ(remap.GetPairCount(1, 0), 0u);

  ASSERT_EQ(remap.AllocateMesh(1, 1), IFX_SUCCESS);  // fresh, empty lists
  EXPECT_EQ(remap.GetPairCount(1, 0), 0u);
  EXPECT_EQ(remap.GetVertexCount(1), 1u);
  remap.Free();
  EXPECT_EQ(remap.GetMeshCount(), 0u);
}

TEST(VertexRemapTest, OutsideTheLevelNothingIsAdded) {
  VertexRemap remap;
  ASSERT_EQ(remap.Allocate(1), IFX_SUCCESS);
  ASSERT_EQ(remap.AllocateMesh(0, 2), IFX_SUCCESS);
  EXPECT_EQ(remap.AllocateMesh(1, 2), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(remap.AddPair(1, 0, 0, 0), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(remap.AddPair(0, 2, 0, 0), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(remap.GetPairCount(0, 2), 0u);
  EXPECT_EQ(remap.GetPair(3, 0, 0), nullptr);
  EXPECT_EQ(remap.GetVertexCount(5), 0u);
}

TEST(VertexRemapTest, ExhaustionIsReported) {
  VertexRemap remap;
  ASSERT_EQ(remap.Allocate(1), IFX_SUCCESS);
  ASSERT_EQ(remap.AllocateMesh(0, 2), IFX_SUCCESS);
  ASSERT_EQ(remap.AddPair(0, 1, 0, 7), IFX_SUCCESS);
  FailingAllocations failing(0);
  EXPECT_EQ(remap.AddPair(0, 1, 0, 8), IFX_E_NO_MEMORY);  // the list must grow
  // The failed append must leave the existing pair intact; this is checked before the next call,
  // whose failure drops the mesh's lists.
  EXPECT_EQ(remap.GetPairCount(0, 1), 1u);
  EXPECT_EQ(remap.GetPair(0, 1, 0)->vertex, 7u);
  EXPECT_EQ(remap.AllocateMesh(0, 4), IFX_E_NO_MEMORY);
  EXPECT_EQ(remap.GetVertexCount(0), 0u);
  // A failed Allocate leaves no meshes at all, not the previous single one.
  EXPECT_EQ(remap.Allocate(2), IFX_E_NO_MEMORY);
  EXPECT_EQ(remap.GetMeshCount(), 0u);
}

}  // namespace
