/*
 * Compares an open-addressing hash map with std::map over a long mix of stores and removals, then
 * checks that running out of memory loses no entry. A deliberately poor hash makes keys collide,
 * so lookups must keep working across removed neighbours.
 */
#include "OpenHashMap.h"

#include <gtest/gtest.h>

#include <map>

#include "TestAllocators.h"

namespace {

struct Hash {
  U64 operator()(U32 key) const { return MixHashWord(key) & 0x7; }  // many collisions
};

TEST(OpenHashMapTest, BehavesAsAMapThroughGrowthAndRemoval) {
  OpenHashMap<U32, U32, Hash> map;
  std::map<U32, U32> expected;
  EXPECT_EQ(map.Find(1), nullptr);
  EXPECT_FALSE(map.Remove(1));
  for (U32 round = 0; round < 2000; ++round) {
    // The multiplier shares no factor with 301, so keys repeat every 301 rounds. As 301 leaves 1
    // when divided by 3, a key's turn shifts between storing and removing.
    const U32 key = (round * 7919u) % 301u;
    if (round % 3 == 2) {
      EXPECT_EQ(map.Remove(key), expected.erase(key) == 1);
    } else {
      bool inserted = false;
      ASSERT_EQ(map.Store(key, round, round % 5 == 0, &inserted), IFX_SUCCESS);
      EXPECT_EQ(inserted, expected.count(key) == 0);
      // With the third argument true, Store keeps the value of a key already present, so the model
      // changes only for a new key or an overwriting round.
      if (inserted || round % 5 != 0) expected[key] = round;
    }
  }
  EXPECT_EQ(map.Size(), expected.size());
  for (U32 key = 0; key < 301; ++key) {
    const U32* value = map.Find(key);
    ASSERT_EQ(value != nullptr, expected.count(key) == 1) << key;
    if (value != nullptr) {
      EXPECT_EQ(*value, expected[key]);
    }
  }
}

TEST(OpenHashMapTest, ExhaustionLeavesTheMapAsItWas) {
  OpenHashMap<U32, U32, Hash> map;
  ASSERT_EQ(map.Store(1, 10), IFX_SUCCESS);
  U32 key = 2;
  {
    FailingAllocations failing(0);
    IFXRESULT result = IFX_SUCCESS;
    while (IFXSUCCESS(result)) result = map.Store(key++, 0);
    EXPECT_EQ(result, IFX_E_NO_MEMORY);
    EXPECT_EQ(map.Reserve(1000), IFX_E_NO_MEMORY);
  }
  // key has also moved past the refused one. If key 5 fails, keys 1 to 4 are stored and key is 6,
  // so the size is 4 and key - 1 is the absent 5.
  EXPECT_EQ(map.Size(), key - 2);
  EXPECT_EQ(*map.Find(1), 10u);
  EXPECT_EQ(map.Find(key - 1), nullptr);
}

}  // namespace
