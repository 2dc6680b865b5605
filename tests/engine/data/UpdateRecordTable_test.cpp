/*
 * Checks a table that keeps, for each mesh, its updates and a row of thresholds with one entry per
 * change. The table is first allocated for a number of meshes; each mesh is then sized, through
 * the table or through its own updates object, and the thresholds have to follow either way. Their
 * values are finally judged against the highest resolution set.
 */
#include "UpdateRecordTable.h"

#include <gtest/gtest.h>

#include "TestAllocators.h"

namespace {

TEST(UpdateRecordTableTest, MeshesAreSizedOneByOne) {
  UpdateRecordTable table;
  ASSERT_EQ(table.Allocate(2), IFX_SUCCESS);
  EXPECT_EQ(table.GetMeshCount(), 2u);
  EXPECT_EQ(table.GetMeshUpdates(1)->GetChangeCount(), 0u);
  EXPECT_EQ(table.GetThresholds(1), nullptr);
  ASSERT_EQ(table.AllocateMesh(1, 3, 5), IFX_SUCCESS);
  MeshUpdates& updates = *table.GetMeshUpdates(1);
  EXPECT_EQ(updates.GetChangeCount(), 3u);
  EXPECT_EQ(updates.GetFaceUpdateCount(), 5u);
  EXPECT_EQ(updates.GetChanges()[2].updateCount, 0u);
  EXPECT_EQ(updates.GetFaceUpdates()[4].downVertex, 0u);
  EXPECT_EQ(table.GetThresholds(1)[2], 0u);
  // The compiler sizes first and counts while it fills.
  ASSERT_EQ(updates.SetChangeCount(1), IFX_SUCCESS);
  // Lowering the count to 1 keeps the room for 3, so 4 is refused because of the capacity, and the
  // refused call leaves the count at 1.
  EXPECT_EQ(updates.GetChangeCapacity(), 3u);
  EXPECT_EQ(updates.SetChangeCount(4), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(updates.SetFaceUpdateCount(6), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(updates.GetChangeCount(), 1u);
  EXPECT_EQ(table.AllocateMesh(2, 1, 1), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(table.GetMeshUpdates(2), nullptr);
  {
    // One allocation is let through and the next fails, so mesh 0 has to end up empty and not half
    // sized.
    FailingAllocations failing(1);
    EXPECT_EQ(table.AllocateMesh(0, 2, 2), IFX_E_NO_MEMORY);
  }
  EXPECT_EQ(table.GetMeshUpdates(0)->GetChangeCount(), 0u);
  EXPECT_EQ(table.GetThresholds(0), nullptr);
}

// Resizing a mesh's updates directly must resize its thresholds too, or the
// controller would read past them.
TEST(UpdateRecordTableTest, ThresholdsFollowTheChangesWhereverTheyAreSized) {
  UpdateRecordTable table;
  ASSERT_EQ(table.Allocate(1), IFX_SUCCESS);
  ASSERT_EQ(table.AllocateMesh(0, 2, 2), IFX_SUCCESS);
  ASSERT_EQ(table.GetMeshUpdates(0)->Allocate(6, 1), IFX_SUCCESS);
  U32* thresholds = table.GetThresholds(0);
  ASSERT_NE(thresholds, nullptr);
  for (U32 k = 0; k < 6; ++k) {
    EXPECT_EQ(thresholds[k], 0u);
    thresholds[k] = k;
  }
  table.SetHighestResolution(7);
  EXPECT_TRUE(table.HasStrictThresholds());
  table.GetMeshUpdates(0)->Free();
  EXPECT_EQ(table.GetThresholds(0), nullptr);
}

TEST(UpdateRecordTableTest, StrictThresholdsRiseAndStayBelowTheHighest) {
  struct Case {
    U32 thresholds[3];
    U32 highest;
    bool strict;
  };
  const Case cases[] = {
      {{0, 1, 3}, 4, true}, {{0, 0, 1}, 4, false}, {{2, 1, 3}, 4, false}, {{0, 1, 4}, 4, false}, {{5, 6, 7}, 8, true}};
  for (const Case& c : cases) {
    UpdateRecordTable table;
    ASSERT_EQ(table.Allocate(2), IFX_SUCCESS);
    // Mesh 0 stays unsized, so a mesh without thresholds must not turn the answer to false.
    ASSERT_EQ(table.AllocateMesh(1, 3, 0), IFX_SUCCESS);
    for (U32 k = 0; k < 3; ++k) table.GetThresholds(1)[k] = c.thresholds[k];
    table.SetHighestResolution(c.highest);
    EXPECT_EQ(table.HasStrictThresholds(), c.strict) << c.thresholds[0] << c.thresholds[1] << c.thresholds[2];
  }
}

}  // namespace
