/*
 * Takes a pool of fixed-size units through its whole life and checks the free, used and block
 * counters after each stage. Initialize sets the unit size, the first count and the grow count;
 * TakeUnit then hands out units and adds a block once none is free. Outside the span from
 * Initialize to Destroy there is nothing to take from, so Destroy answers IFX_E_GENERAL there.
 */
#include "UnitAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "TestAllocators.h"

namespace {

TEST(UnitAllocatorTest, InitializeWithoutGrowCountGrowsByTheFirstCount) {
  UnitAllocator pool;
  ASSERT_EQ(pool.Initialize(24, 100, 0), IFX_SUCCESS);
  EXPECT_EQ(pool.GetFreeUnits(), 100u);
  EXPECT_EQ(pool.GetUsedUnits(), 0u);
  EXPECT_EQ(pool.GetGrowCount(), 100u);
  EXPECT_EQ(pool.GetGrowBlockCount(), 0u);
}

TEST(UnitAllocatorTest, UnitsAreDistinctWritableAndGrowInBlocks) {
  UnitAllocator pool;
  ASSERT_EQ(pool.Initialize(24, 100, 25), IFX_SUCCESS);
  std::set<void*> seen;
  for (int i = 0; i < 100; ++i) {
    void* unit = pool.TakeUnit();
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(unit) % sizeof(void*), 0u);
    std::memset(unit, i, 24);  // a write past the unit would show under ASan
    seen.insert(unit);
  }
  EXPECT_EQ(pool.GetGrowBlockCount(), 0u);
  EXPECT_EQ(pool.GetFreeUnits(), 0u);
  void* grown = pool.TakeUnit();
  ASSERT_NE(grown, nullptr);
  seen.insert(grown);
  EXPECT_EQ(seen.size(), 101u);
  EXPECT_EQ(pool.GetGrowBlockCount(), 1u);
  // The 101st unit opens a block of 25, which leaves 125 - 101 = 24 free.
  EXPECT_EQ(pool.GetFreeUnits(), 24u);
  EXPECT_EQ(pool.GetUsedUnits(), 101u);

  pool.ReturnUnit(grown);
  // The unit returned last is handed out first, ahead of the 24 others that are free.
  EXPECT_EQ(pool.TakeUnit(), grown);
  EXPECT_EQ(pool.Destroy(), IFX_SUCCESS);
  EXPECT_EQ(pool.GetGrowBlockCount(), 0u);
  EXPECT_EQ(pool.Destroy(), IFX_E_GENERAL);
}

TEST(UnitAllocatorTest, RefusalsAndExhaustion) {
  UnitAllocator pool;
  EXPECT_EQ(pool.Destroy(), IFX_E_GENERAL);
  EXPECT_EQ(pool.TakeUnit(), nullptr);
  EXPECT_EQ(pool.Grow(), nullptr);
  EXPECT_EQ(pool.Initialize(0, 4, 4), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(pool.Initialize(8, 0, 4), IFX_E_OUT_OF_RANGE);
  {
    FailingAllocations failing(0);
    EXPECT_EQ(pool.Initialize(8, 4, 4), IFX_E_NO_MEMORY);
  }
  // The failed Initialize above must leave the pool fit for this one.
  ASSERT_EQ(pool.Initialize(1, 2, 0), IFX_SUCCESS);  // units hold at least a link
  void* first = pool.TakeUnit();
  void* second = pool.TakeUnit();
  EXPECT_GE(reinterpret_cast<char*>(second) - reinterpret_cast<char*>(first),
            static_cast<std::ptrdiff_t>(sizeof(void*)));
  FailingAllocations failing(0);
  // Both units are out, so this call needs a new block; the refused allocation gives null and
  // leaves the counters alone.
  EXPECT_EQ(pool.TakeUnit(), nullptr);
  EXPECT_EQ(pool.GetUsedUnits(), 2u);
  EXPECT_EQ(pool.GetFreeUnits(), 0u);
}

}  // namespace
