/*
 * Follows the reference counts of meshes stored in a mesh group, from the first allocation of its
 * slot table to the end of the group. Each test reads a mesh's count around a group call, so a
 * reference that leaked or was dropped too early shows up as a wrong number. Slots outside the
 * table and a failed allocation are judged the same way, by what they leave in the count.
 */
#include "CIFXAuthorMeshGroup.h"

#include <gtest/gtest.h>

#include "AuthorTestMeshes.h"
#include "ComponentRegistry.h"
#include "TestAllocators.h"

namespace {

IFXPtr<IFXAuthorMesh> NewEmptyMesh() {
  IFXPtr<IFXAuthorMesh> mesh;
  IFXCreateComponent(CID_CIFXAuthorMesh, mesh);
  return mesh;
}

// Release returns the count left after undoing the AddRef, so the call changes nothing overall; a
// mesh held by a single smart pointer reads 1.
U32 CountOf(IFXAuthorMesh* mesh) {
  mesh->AddRef();
  return mesh->Release();
}

TEST(AuthorMeshGroupTest, HoldsOneReferencePerStoredMesh) {
  IFXPtr<IFXAuthorMeshGroup> group;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXAuthorMeshGroup, group), IFX_SUCCESS);
  EXPECT_EQ(group->GetMeshCount(), 0u);
  EXPECT_EQ(group->GetMesh(0), nullptr);
  ASSERT_EQ(group->Allocate(2), IFX_SUCCESS);
  EXPECT_EQ(group->GetMeshCount(), 2u);
  EXPECT_EQ(group->GetMesh(0), nullptr);
  EXPECT_EQ(group->GetMesh(1), nullptr);

  IFXPtr<IFXAuthorMesh> mesh = NewEmptyMesh();
  ASSERT_EQ(CountOf(mesh.Get()), 1u);
  EXPECT_EQ(group->SetMesh(1, mesh.Get()), mesh.Get());
  EXPECT_EQ(CountOf(mesh.Get()), 2u);
  {
    // GetMesh passes a reference to the caller, so Adopt takes it over without adding another. The
    // inner block ends its life and brings the count from 3 back to 2.
    IFXPtr<IFXAuthorMesh> fetched = IFXPtr<IFXAuthorMesh>::Adopt(group->GetMesh(1));
    EXPECT_EQ(fetched, mesh);
    EXPECT_EQ(CountOf(mesh.Get()), 3u);  // one for the group, one for the caller
  }
  EXPECT_EQ(CountOf(mesh.Get()), 2u);

  ASSERT_EQ(group->Allocate(1), IFX_SUCCESS);  // a new table releases the old meshes
  EXPECT_EQ(CountOf(mesh.Get()), 1u);
  group->SetMesh(0, mesh.Get());
  group.Reset();  // so does the group's end
  EXPECT_EQ(CountOf(mesh.Get()), 1u);
}

TEST(AuthorMeshGroupTest, SlotsOutsideTheTableAreRefused) {
  IFXPtr<IFXAuthorMeshGroup> group;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXAuthorMeshGroup, group), IFX_SUCCESS);
  IFXPtr<IFXAuthorMesh> mesh = NewEmptyMesh();
  EXPECT_EQ(group->SetMesh(0, mesh.Get()), nullptr);  // no table yet
  ASSERT_EQ(group->Allocate(2), IFX_SUCCESS);
  EXPECT_EQ(group->SetMesh(2, mesh.Get()), nullptr);
  // Adding 1 to this index wraps to 0, which would slip past a bounds test written that way.
  EXPECT_EQ(group->SetMesh(0xFFFFFFFFu, mesh.Get()), nullptr);
  EXPECT_EQ(group->GetMesh(2), nullptr);
  EXPECT_EQ(CountOf(mesh.Get()), 1u);
}

TEST(AuthorMeshGroupTest, ReplacingAMeshReleasesTheOldOne) {
  IFXPtr<IFXAuthorMesh> first = NewEmptyMesh();
  IFXPtr<IFXAuthorMesh> second = NewEmptyMesh();
  IFXPtr<IFXAuthorMeshGroup> group = NewGroup({first.Get()});
  ASSERT_TRUE(group);
  EXPECT_EQ(CountOf(first.Get()), 2u);
  EXPECT_EQ(group->SetMesh(0, second.Get()), second.Get());
  EXPECT_EQ(CountOf(first.Get()), 1u);
  EXPECT_EQ(CountOf(second.Get()), 2u);
  EXPECT_EQ(group->SetMesh(0, second.Get()), second.Get());  // the same mesh again
  EXPECT_EQ(CountOf(second.Get()), 2u);
  // Null is also what a refused slot returns, so the count and GetMesh below confirm that the slot
  // was really emptied.
  EXPECT_EQ(group->SetMesh(0, nullptr), nullptr);  // emptying the slot
  EXPECT_EQ(CountOf(second.Get()), 1u);
  EXPECT_EQ(group->GetMesh(0), nullptr);
}

TEST(AuthorMeshGroupTest, FailedAllocateLeavesTheGroupEmpty) {
  IFXPtr<IFXAuthorMesh> mesh = NewEmptyMesh();
  IFXPtr<IFXAuthorMeshGroup> group = NewGroup({mesh.Get()});
  ASSERT_TRUE(group);
  {
    FailingAllocations failing(0);
    EXPECT_EQ(group->Allocate(3), IFX_E_NO_MEMORY);
  }
  EXPECT_EQ(group->GetMeshCount(), 0u);
  EXPECT_EQ(CountOf(mesh.Get()), 1u);
  EXPECT_EQ(group->Deallocate(), IFX_SUCCESS);
}

}  // namespace
