// The MemoryHooks-backed containers: a growable array, chained lists over
// one node pool, a hash map of 64-bit keys, and the author's zeroed arrays.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "AuthorArray.h"
#include "ChainedLists.h"
#include "HooksVector.h"
#include "LineArray.h"
#include "TestAllocators.h"
#include "WordHashMap.h"

namespace {

// Records laid out on cache lines start on a line, zeroed, and keep their
// values through a resize; freeing returns the whole block (ASan checks).
TEST(AuthorArrayTest, OverAlignedElementsStartOnTheirAlignment) {
  // 4 + 60 bytes fill one 64-byte line, an alignment beyond what a plain allocation promises.
  struct alignas(64) Line {
    U32 value;
    U8 rest[60];
  };
  for (U64 count : {1u, 3u, 1000u}) {
    AuthorArray<Line> lines;
    ASSERT_EQ(lines.Allocate(count), IFX_SUCCESS);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(lines.Data()) % 64, 0u);
    for (U64 k = 0; k < count; ++k) {
      EXPECT_EQ(lines[k].value, 0u);
      lines[k].value = static_cast<U32>(k + 1);
    }
    // Resizing may move the elements to a new block, so the alignment is tested again, with the
    // last old value and the last added one. For 3 elements these are lines[2] = 3 and lines[7] =
    // 0.
    ASSERT_EQ(lines.Resize(count + 5), IFX_SUCCESS);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(lines.Data()) % 64, 0u);
    EXPECT_EQ(lines[count - 1].value, count);
    EXPECT_EQ(lines[count + 4].value, 0u);
  }
}

// A line array of small elements starts on a line, zeroed, and a moved one
// leaves its source empty.
TEST(LineArrayTest, ElementsStartOnALineZeroed) {
  for (U64 count : {1u, 17u, 4096u}) {
    LineArray<U64> keys;
    ASSERT_TRUE(keys.Allocate(count));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(keys.Data()) % 64, 0u);
    for (U64 k = 0; k < count; ++k) EXPECT_EQ(keys[k], 0u);
    keys[count - 1] = 7;
    LineArray<U64> moved = std::move(keys);
    // Reading the moved-from array is intended: it must have given up its block, or both would
    // free it.
    EXPECT_EQ(keys.Data(), nullptr);
    EXPECT_EQ(moved[count - 1], 7u);
  }
  LineArray<U64> huge;
  // 2^62 elements of 8 bytes are 2^65 bytes, which wraps to 0 in 64 bits, so the count has to be
  // tested before the multiplication.
  EXPECT_FALSE(huge.Allocate(U64{1} << 62));
  EXPECT_EQ(huge.Data(), nullptr);
}

TEST(HooksVectorTest, GrowsByDoublingAndKeepsItsElements) {
  HooksVector<U32> values;
  // Capacity after each Append: the first takes room for 4, the fifth doubles it to 8 and the
  // ninth to 16.
  const U64 capacities[] = {4, 4, 4, 4, 8, 8, 8, 8, 16};
  for (U32 i = 0; i < 9; ++i) {
    ASSERT_EQ(values.Append(i), IFX_SUCCESS);
    EXPECT_EQ(values.capacity(), capacities[i]);
  }
  // An element of the array itself is appended by value, even when the
  // storage moves under it.
  while (values.size() < values.capacity()) ASSERT_EQ(values.Append(values[0]), IFX_SUCCESS);
  // The array is full at 16, so this Append grows while its argument still refers to the old
  // storage. The value has to be read before that storage is freed.
  ASSERT_EQ(values.Append(values[1]), IFX_SUCCESS);
  EXPECT_EQ(values.back(), 1u);
  ASSERT_EQ(values.Resize(40), IFX_SUCCESS);
  // Elements gained by Resize are zero.
  EXPECT_EQ(values[39], 0u);
  values.Truncate(3);
  EXPECT_EQ(std::vector<U32>(values.begin(), values.end()), (std::vector<U32>{0, 1, 2}));
  ASSERT_EQ(values.Assign({5, 6}), IFX_SUCCESS);
  EXPECT_EQ(std::vector<U32>(values.begin(), values.end()), (std::vector<U32>{5, 6}));
  // A count and a value, unlike the braced list above: three copies of 9.
  ASSERT_EQ(values.Assign(3, 9u), IFX_SUCCESS);
  EXPECT_EQ(std::vector<U32>(values.begin(), values.end()), (std::vector<U32>{9, 9, 9}));
  HooksVector<U32> moved = std::move(values);
  EXPECT_TRUE(values.empty());
  EXPECT_EQ(moved.size(), 3u);
}

TEST(HooksVectorTest, AFailedGrowthLeavesTheArrayAsItWas) {
  HooksVector<U32> values;
  // Four values leave no spare room, so the next Append needs a larger block.
  ASSERT_EQ(values.Assign({1, 2, 3, 4}), IFX_SUCCESS);
  {
    FailingAllocations failing(0);
    EXPECT_EQ(values.Append(5), IFX_E_NO_MEMORY);
    EXPECT_EQ(values.Resize(10), IFX_E_NO_MEMORY);
    EXPECT_EQ(values.Reserve(100), IFX_E_NO_MEMORY);
    EXPECT_EQ(values.Append(6), IFX_E_NO_MEMORY);
  }
  EXPECT_EQ(std::vector<U32>(values.begin(), values.end()), (std::vector<U32>{1, 2, 3, 4}));
  // 2^62 elements of 4 bytes are 2^64 bytes, one more than 64 bits can express. That is a range
  // error, not a lack of memory.
  EXPECT_EQ(values.Reserve(U64{1} << 62), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(values.size(), 4u);
}

// Collects the items from First along Next up to kEnd. An empty list starts at kEnd and gives an
// empty vector.
std::vector<int> Walk(const ChainedLists<int>& lists, U64 list) {
  std::vector<int> items;
  for (U32 node = lists.First(list); node != lists.kEnd; node = lists.Next(node)) items.push_back(lists.Item(node));
  return items;
}

// Zeroed whether the runtime's calloc or a replacement allocator (whose
// blocks may be reused, dirty ones) gives the storage.
TEST(AuthorArrayTest, StorageComesZeroedUnderEitherAllocator) {
  constexpr U64 kCount = 1 << 16;
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced);
    for (U32 round = 0; round < 3; ++round) {
      // Fills a block of the same size with 0xAB and frees it, so that the allocator may hand it
      // out again. Storage that was not zeroed would then show the pattern.
      void* dirty = MemoryHooks::Allocate(kCount * sizeof(U32));
      ASSERT_NE(dirty, nullptr);
      std::memset(dirty, 0xAB, kCount * sizeof(U32));
      MemoryHooks::Free(dirty);
      AuthorArray<U32> values;
      if (replaced) {
        // Puts the replacement allocator in place, with one allocation allowed, just enough for
        // the array.
        FailingAllocations one(1);
        ASSERT_EQ(values.Allocate(kCount), IFX_SUCCESS);
      } else {
        ASSERT_EQ(values.Allocate(kCount), IFX_SUCCESS);
      }
      for (U64 i = 0; i < kCount; ++i) ASSERT_EQ(values[i], 0u) << i;
    }
  }
  AuthorArray<U32> refused;
  FailingAllocations none(0);
  EXPECT_EQ(refused.Allocate(kCount), IFX_E_NO_MEMORY);
  EXPECT_TRUE(refused.Empty());
}

TEST(ChainedListsTest, EachListKeepsItsOrder) {
  ChainedLists<int> lists;
  ASSERT_EQ(lists.Reset(3), IFX_SUCCESS);
  // A fixed seed gives the same mix of lists on each run. The appends interleave, so neighbouring
  // nodes of the pool belong to different lists.
  std::mt19937 random(7);
  std::vector<std::vector<int>> expected(3);
  for (int i = 0; i < 200; ++i) {
    const U64 list = random() % 3;
    ASSERT_EQ(lists.Append(list, i), IFX_SUCCESS);
    expected[list].push_back(i);
  }
  for (U64 list = 0; list < 3; ++list) EXPECT_EQ(Walk(lists, list), expected[list]);
  EXPECT_EQ(lists.Append(3, 1), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(lists.First(3), lists.kEnd);
  // A walk sees what is appended to its own list while it runs.
  std::vector<int> seen;
  // Items below 1000 append a copy raised by 1000, and the copies append nothing, so the walk ends
  // after twice the original length. `node` is an index, not a pointer, and Next is read after the
  // append, so it sees the new node.
  for (U32 node = lists.First(0); node != lists.kEnd; node = lists.Next(node)) {
    seen.push_back(lists.Item(node));
    if (lists.Item(node) < 1000) {
      ASSERT_EQ(lists.Append(0, lists.Item(node) + 1000), IFX_SUCCESS);
    }
  }
  EXPECT_EQ(seen.size(), 2 * expected[0].size());
  ASSERT_EQ(lists.Reset(2), IFX_SUCCESS);
  EXPECT_EQ(lists.GetItemCount(), 0u);
  EXPECT_TRUE(Walk(lists, 0).empty());
}

TEST(ChainedListsTest, AFailedAppendChangesNothing) {
  ChainedLists<int> lists;
  ASSERT_EQ(lists.Reset(2), IFX_SUCCESS);
  // The first node brings room for four, so three more fit without memory and the one after them
  // does not.
  ASSERT_EQ(lists.Append(1, 5), IFX_SUCCESS);
  {
    FailingAllocations failing(0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(lists.Append(0, i), IFX_SUCCESS);  // room already there
    EXPECT_EQ(lists.Append(0, 9), IFX_E_NO_MEMORY);
    EXPECT_EQ(lists.Reset(100), IFX_E_NO_MEMORY);
  }
  // A failed Reset leaves no lists at all, so another Reset has to succeed before anything can be
  // appended.
  EXPECT_EQ(lists.GetListCount(), 0u);
  ASSERT_EQ(lists.Reset(1), IFX_SUCCESS);
  ASSERT_EQ(lists.Append(0, 1), IFX_SUCCESS);
  EXPECT_EQ(Walk(lists, 0), std::vector<int>{1});
}

TEST(WordHashMapTest, StoresEachKeyOnceAndGrows) {
  WordHashMap<U32> map;
  // emplace keeps the first value of a key, the same rule Insert has to follow for duplicates.
  std::map<U64, U32> model;
  std::mt19937_64 random(3);
  for (U32 i = 0; i < 5000; ++i) {
    // The remainder is taken first, then copied into both halves of the key: 5 becomes
    // 0x0000000500000005. With 3000 possible keys and 5000 draws, duplicates are certain.
    const U64 key = random() % 3000 * 0x100000001ull;
    bool inserted = false;
    ASSERT_EQ(map.Insert(key, i, &inserted), IFX_SUCCESS);
    EXPECT_EQ(inserted, model.emplace(key, i).second);
  }
  EXPECT_EQ(map.Size(), model.size());
  for (const auto& [key, value] : model) {
    const U32* found = map.Find(key);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, value);
  }
  // Apart from 0, the smallest key drawn is 0x100000001, so 1 cannot be present.
  EXPECT_EQ(map.Find(1), nullptr);
  // Starts as true so that the refusal of the reserved key is seen to clear it.
  bool inserted = true;
  EXPECT_EQ(map.Insert(WordHashMap<U32>::kNoKey, 1, &inserted), IFX_E_OUT_OF_RANGE);
  EXPECT_FALSE(inserted);
  map.Free();
  EXPECT_EQ(map.Find(model.begin()->first), nullptr);
}

TEST(WordHashMapTest, AFailedGrowthKeepsTheKeys) {
  WordHashMap<U32> map;
  bool inserted = false;
  for (U64 key = 0; key < 8; ++key) ASSERT_EQ(map.Insert(key, U32(key), &inserted), IFX_SUCCESS);
  {
    FailingAllocations failing(0);
    // Inserts until the first refusal. How many keys still fit depends on the spare room of the
    // table.
    for (U64 key = 8; key < 100 && IFXSUCCESS(map.Insert(key, U32(key), &inserted)); ++key) {
    }
    EXPECT_EQ(map.Insert(1000, 1, &inserted), IFX_E_NO_MEMORY);
    EXPECT_FALSE(inserted);
  }
  // The keys went in upwards from 0 and stopped at the first failure, so those present are exactly
  // 0 to Size() - 1.
  for (U64 key = 0; key < map.Size(); ++key) {
    ASSERT_NE(map.Find(key), nullptr);
    EXPECT_EQ(*map.Find(key), U32(key));
  }
}

}  // namespace
