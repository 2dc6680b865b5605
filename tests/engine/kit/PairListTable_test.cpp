/*
 * Covers a table of word-pair rows and an array of such tables. Storage is set up in stages:
 * Allocate fixes the number of rows, AllocateRow gives one row its capacity, and Append fills it
 * without growing it. The tests probe the limits of each stage, failed allocations and repeated
 * freeing.
 */
#include "PairListTable.h"

#include <gtest/gtest.h>

#include "PairListTableArray.h"
#include "TestAllocators.h"

namespace {

TEST(PairListTableTest, RowsFillUpToTheirCapacityOnly) {
  PairListTable table;
  EXPECT_EQ(table.GetRowCount(), 0u);
  ASSERT_EQ(table.Allocate(3), IFX_SUCCESS);
  ASSERT_EQ(table.AllocateRow(0, 2), IFX_SUCCESS);
  ASSERT_EQ(table.AllocateRow(1, 0), IFX_SUCCESS);
  EXPECT_EQ(table.GetRow(1), nullptr);
  struct Case {
    U32 row;
    IFXRESULT result;
  };
  // Row 0 takes two pairs and refuses the third; row 1 has zero capacity, row 2 was given no
  // storage, and row 3 is outside the table.
  const Case appends[] = {{0, IFX_SUCCESS},        {0, IFX_SUCCESS},        {0, IFX_E_OUT_OF_RANGE},
                          {1, IFX_E_OUT_OF_RANGE}, {2, IFX_E_OUT_OF_RANGE}, {3, IFX_E_OUT_OF_RANGE}};
  U32 value = 1;
  for (const Case& c : appends) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(table.Append(c.row, value, value + 1), c.result);
    // Advances after refusals too, so each attempt carries distinct values; row 0 keeps (1, 2) and
    // (3, 4).
    value += 2;
  }
  EXPECT_EQ(table.GetFillCount(0), 2u);
  const WordPair* row = table.GetRow(0);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row[0].a, 1u);
  EXPECT_EQ(row[0].b, 2u);
  EXPECT_EQ(row[1].a, 3u);
  EXPECT_EQ(row[1].b, 4u);
  EXPECT_EQ(table.GetFillCount(2), 0u);
  // An index outside the table reads as an empty row rather than an error.
  EXPECT_EQ(table.GetFillCount(7), 0u);
  EXPECT_EQ(table.AllocateRow(3, 1), IFX_E_OUT_OF_RANGE);

  table.Free();
  EXPECT_EQ(table.GetRowCount(), 0u);
  EXPECT_EQ(table.Append(0, 1, 1), IFX_E_OUT_OF_RANGE);
}

TEST(PairListTableTest, AllocationFailures) {
  PairListTable table;
  {
    FailingAllocations failing(0);
    EXPECT_EQ(table.Allocate(2), IFX_E_NO_MEMORY);
    EXPECT_EQ(table.GetRowCount(), 0u);
  }
  ASSERT_EQ(table.Allocate(2), IFX_SUCCESS);
  ASSERT_EQ(table.AllocateRow(0, 1), IFX_SUCCESS);
  table.Append(0, 5, 6);
  {
    FailingAllocations failing(0);
    // A failed enlargement must leave the row's earlier storage, capacity and pair in place.
    EXPECT_EQ(table.AllocateRow(0, 8), IFX_E_NO_MEMORY);
  }
  EXPECT_EQ(table.GetRowCapacity(0), 1u);
  EXPECT_EQ(table.GetRow(0)[0].a, 5u);
}

TEST(PairListTableArrayTest, AllocateAndFree) {
  PairListTableArray tables;
  // Asking for no tables succeeds and leaves nothing to index.
  EXPECT_EQ(tables.Allocate(0), IFX_SUCCESS);
  EXPECT_EQ(tables.GetCount(), 0u);
  EXPECT_EQ(tables.GetTable(0), nullptr);
  ASSERT_EQ(tables.Allocate(2), IFX_SUCCESS);
  ASSERT_EQ(tables.GetCount(), 2u);
  ASSERT_EQ(tables.GetTable(1)->Allocate(1), IFX_SUCCESS);
  ASSERT_EQ(tables.GetTable(1)->AllocateRow(0, 1), IFX_SUCCESS);
  EXPECT_EQ(tables.GetTable(1)->Append(0, 1, 2), IFX_SUCCESS);
  EXPECT_EQ(tables.GetTable(2), nullptr);
  tables.Free();
  EXPECT_EQ(tables.GetCount(), 0u);
  // Freeing again when no tables are left must do no harm.
  tables.Free();
}

}  // namespace
