/*
 * Checks a group that holds meshes, material indices, texts and one adjacency object in slots
 * sized by Allocate. Meshes handed to SetMesh belong to the group from then on, so the tests
 * create them with a shared factory and delete only the one that was refused. The last test flips
 * normals and reads them back from the raw vertex data.
 */
#include "IFXMeshGroup.h"

#include <gtest/gtest.h>

#include <cstring>

#include "IFXMesh.h"
#include "MeshAdjacency.h"
#include "MeshFactory.h"
#include "TestAllocators.h"

namespace ifx_mesh_group_test {

namespace {

MeshFactory g_factory(0);

IFXMesh* MeshWithNormals(MeshAttributes attributes, U32 vertices) {
  IFXMesh* mesh = g_factory.CreateMesh();
  mesh->Allocate(attributes, vertices, 1);
  MeshIterator normals;
  mesh->GetNormalIterator(normals);
  // With attributes 0x11 a vertex is 20 bytes and its layer fills bytes 12 to 19. Writing 12 bytes
  // there would run 4 bytes past the end of the last vertex.
  const size_t bytes = (attributes & kMeshNormals) ? 12 : 8;  // without normals: the layer there
  for (U32 v = 0; v < vertices; ++v) {
    const F32 normal[3] = {1.0f + v, -2.0f, 0.0f};
    std::memcpy(normals.Next(), normal, bytes);
  }
  return mesh;
}

F32 NormalX(IFXMesh& mesh, U32 vertex) {
  MeshIterator normals;
  mesh.GetNormalIterator(normals);
  F32 x;
  // Steps by the stride, so it reads the first float at the normal offset even in a mesh without
  // normals.
  std::memcpy(&x, static_cast<U8*>(normals.GetPointer()) + vertex * normals.GetStride(), 4);
  return x;
}

TEST(IFXMeshGroupTest, AllocateMakesEmptySlots) {
  IFXMeshGroup group;
  EXPECT_EQ(group.GetNumMeshes(), 0u);
  ASSERT_EQ(group.Allocate(3), IFX_SUCCESS);
  EXPECT_EQ(group.GetNumMeshes(), 3u);
  for (U32 i = 0; i < 3; ++i) {
    EXPECT_EQ(group.GetMesh(i), nullptr);
    EXPECT_EQ(group.GetMaterialIndex(i), 0u);
    ASSERT_NE(group.GetMeshText(1, i), nullptr);
    EXPECT_STREQ(group.GetMeshText(1, i)->GetNarrow(), "");
  }
  EXPECT_EQ(group.GetMeshAdjacency(), nullptr);
  ASSERT_EQ(group.SetMaterialIndex(2, 2), IFX_SUCCESS);
  EXPECT_EQ(group.GetMaterialIndex(2), 2u);
}

TEST(IFXMeshGroupTest, IndicesPastTheCountAreRefused) {
  IFXMeshGroup group;
  ASSERT_EQ(group.Allocate(2), IFX_SUCCESS);
  IFXMesh* mesh = g_factory.CreateMesh();
  EXPECT_EQ(group.SetMesh(2, mesh), IFX_E_OUT_OF_RANGE);
  delete mesh;  // not taken
  EXPECT_EQ(group.GetMesh(2), nullptr);
  // The largest index would wrap to 0 in a check that adds one to it.
  EXPECT_EQ(group.GetMesh(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(group.SetMaterialIndex(2, 1), IFX_E_OUT_OF_RANGE);
  // An index out of range reads as 0, the same as a fresh slot, so the value alone does not tell
  // them apart.
  EXPECT_EQ(group.GetMaterialIndex(7), 0u);
  EXPECT_EQ(group.GetMeshText(0, 2), nullptr);
  EXPECT_EQ(group.GetMeshText(2, 0), nullptr);
}

TEST(IFXMeshGroupTest, TheGroupOwnsItsMeshesAndAdjacency) {
  // Every owned object must be freed exactly once (checked under ASan):
  // replacing a mesh, reallocating the group and destroying it.
  IFXMeshGroup* group = new IFXMeshGroup();
  ASSERT_EQ(group->Allocate(2), IFX_SUCCESS);
  group->SetMesh(0, g_factory.CreateMesh());
  IFXMesh* second = g_factory.CreateMesh();
  group->SetMesh(1, second);
  group->SetMesh(1, second);  // the same mesh again is kept
  group->SetMesh(1, g_factory.CreateMesh());
  group->SetMeshAdjacency(new MeshAdjacency());
  // Setting the adjacency already held must not free it.
  group->SetMeshAdjacency(group->GetMeshAdjacency());
  group->SetMeshAdjacency(new MeshAdjacency());

  ASSERT_EQ(group->Allocate(1), IFX_SUCCESS);  // earlier contents released
  EXPECT_EQ(group->GetMesh(0), nullptr);
  EXPECT_EQ(group->GetMeshAdjacency(), nullptr);
  group->SetMesh(0, g_factory.CreateMesh());
  group->SetMeshAdjacency(new MeshAdjacency());
  DestroyMeshGroup(group);
  DestroyMeshGroup(nullptr);
}

TEST(IFXMeshGroupTest, AllocateFailureLeavesTheGroupEmpty) {
  // The failure moves one allocation later in each round. The group already holds a mesh each
  // time, and that must be gone as well.
  for (long successes : {0L, 1L, 2L, 3L}) {
    IFXMeshGroup group;
    ASSERT_EQ(group.Allocate(1), IFX_SUCCESS);
    group.SetMesh(0, g_factory.CreateMesh());
    FailingAllocations failing(successes);
    EXPECT_EQ(group.Allocate(4), IFX_E_NO_MEMORY);
    EXPECT_EQ(group.GetNumMeshes(), 0u);
    EXPECT_EQ(group.GetMesh(0), nullptr);
  }
}

TEST(IFXMeshGroupTest, FlipNegatesTheNormalsOfCurrentVertices) {
  IFXMeshGroup group;
  ASSERT_EQ(group.Allocate(3), IFX_SUCCESS);
  IFXMesh* withNormals = MeshWithNormals(0x13, 3);
  // All three normals were written, with x values 1, 2 and 3. Only the first two are current, so
  // they become -1 and -2 while the third stays 3.
  withNormals->SetNumVertices(2);
  IFXMesh* without = MeshWithNormals(0x11, 2);  // its "normals" alias the layer
  group.SetMesh(0, withNormals);
  group.SetMesh(1, without);  // slot 2 stays empty
  FlipMeshGroupNormals(&group);
  FlipMeshGroupNormals(nullptr);
  EXPECT_EQ(NormalX(*withNormals, 0), -1.0f);
  EXPECT_EQ(NormalX(*withNormals, 1), -2.0f);
  EXPECT_EQ(NormalX(*withNormals, 2), 3.0f);  // not current
  EXPECT_EQ(NormalX(*without, 0), 1.0f);
  EXPECT_EQ(NormalX(*without, 1), 2.0f);
}

}  // namespace

}  // namespace ifx_mesh_group_test
