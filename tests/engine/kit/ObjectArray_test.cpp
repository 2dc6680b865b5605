/*
 * Checks a growable array that reaches its elements through a table, so growth moves the table and
 * not the elements. Elements can come from a block built ahead by Preallocate or be created one at
 * a time as the array grows. The tests follow capacity, addresses and initial values while arrays
 * grow, shrink and grow again, for words, word pairs and owning lists. The last one makes
 * allocation fail and expects the earlier contents to remain.
 */
#include "ObjectArray.h"

#include <gtest/gtest.h>

#include "List.h"
#include "PairListTable.h"
#include "TestAllocators.h"

namespace object_array_test {

namespace {

struct Counted {
  Counted() { ++live; }
  ~Counted() { --live; }
  static inline int live = 0;
};

TEST(ObjectArrayTest, ReserveDoublesAtLeastToTheNeedAndFour) {
  struct Step {
    U32 request;
    U32 capacity;
  };
  // The steps run on one array, so each starts from the capacity before it. From 4, a request for
  // 5 doubles to 8; from 8, doubling gives only 16, so 20 is used as asked; from 20, a request for
  // 21 gives 40.
  const Step steps[] = {{0, 4}, {1, 4}, {3, 4}, {5, 8}, {20, 20}, {21, 40}, {40, 40}};
  ObjectArray<U32> array;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.request);
    EXPECT_EQ(array.Reserve(step.request), IFX_SUCCESS);
    EXPECT_EQ(array.GetCapacity(), step.capacity);
  }
}

TEST(ObjectArrayTest, ElementsKeepTheirAddressAndStartAtZero) {
  ObjectArray<U32> words;
  U32* first = words.AddElement().Get<U32>();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(*first, 0u);
  *first = 7;
  // Far more elements than the minimum capacity of 4, so the table must grow while the first
  // element stays where it was.
  for (int i = 0; i < 100; ++i) ASSERT_FALSE(words.AddElement().IsEmpty());
  EXPECT_EQ(words.GetElement(0), first);
  EXPECT_EQ(*first, 7u);
  EXPECT_EQ(words.GetCount(), 101u);
  EXPECT_EQ(words.GetElement(101), nullptr);
  EXPECT_TRUE(words.Get(101).IsEmpty());

  // Shrinking and growing again gives fresh zeroed words.
  for (U32 i = 0; i < words.GetCount(); ++i) *words.GetElement(i) = 9;
  ASSERT_EQ(words.Resize(0), IFX_SUCCESS);
  ASSERT_EQ(words.Resize(5), IFX_SUCCESS);
  for (U32 i = 0; i < 5; ++i) EXPECT_EQ(*words.GetElement(i), 0u);

  ObjectArray<WordPair> pairs;
  WordPair* pair = pairs.AddElement().Get<WordPair>();
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->a, 0u);
  EXPECT_EQ(pair->b, 0u);
  ObjectArray<void*> pointers;
  EXPECT_EQ(pointers.ConstructWordElement(0), IFX_E_OUT_OF_RANGE);  // beyond the table
  EXPECT_EQ(pointers.Reserve(1), IFX_SUCCESS);
  EXPECT_EQ(pointers.ConstructWordElement(0), IFX_SUCCESS);
}

TEST(ObjectArrayTest, PrebuiltElementsShareOneBlockAndAreReinitialised) {
  ObjectArray<U32> words;
  // Building elements ahead leaves the count at zero; they join the array only as elements are
  // added.
  ASSERT_EQ(words.Preallocate(3), IFX_SUCCESS);
  EXPECT_EQ(words.GetCount(), 0u);
  // The first three come from the block and are adjacent; the fourth lies beyond the prebuilt
  // count.
  for (int i = 0; i < 4; ++i) words.AddElement();
  EXPECT_EQ(words.GetElement(1), words.GetElement(0) + 1);
  EXPECT_EQ(words.GetElement(2), words.GetElement(0) + 2);
  *words.GetElement(1) = 5;
  ASSERT_EQ(words.Resize(1), IFX_SUCCESS);
  U32* again = words.AddElement().Get<U32>();
  EXPECT_EQ(again, words.GetElement(0) + 1);  // back in the block
  EXPECT_EQ(*again, 0u);

  words.Deallocate();
  EXPECT_EQ(words.GetCount(), 0u);
  EXPECT_EQ(words.GetCapacity(), 0u);
  EXPECT_EQ(words.GetPrebuiltCount(), 0u);
}

TEST(ObjectArrayTest, ListElementsStartEmptyAndOwning) {
  {
    ObjectArray<List<Counted>> lists;
    ASSERT_EQ(lists.Preallocate(1), IFX_SUCCESS);
    // List 0 is the prebuilt one and list 1 is created separately; each receives one owned item.
    for (int i = 0; i < 2; ++i) {
      List<Counted>* list = lists.AddElement().Get<List<Counted>>();
      ASSERT_NE(list, nullptr);
      EXPECT_TRUE(list->OwnsItems());
      EXPECT_EQ(list->GetCount(), 0);
      list->AddNew();
    }
    EXPECT_EQ(Counted::live, 2);
    // Shrinking destroys list 1 with its item, but list 0 stays in the block and keeps its item
    // until the slot is used again.
    ASSERT_EQ(lists.Resize(0), IFX_SUCCESS);
    EXPECT_EQ(Counted::live, 1);  // the pre-built list is emptied when rebuilt
    lists.AddElement();
    EXPECT_EQ(Counted::live, 0);
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST(ObjectArrayTest, AFailedReserveKeepsTheOldTable) {
  ObjectArray<U32> words;
  for (U32 i = 0; i < 4; ++i) *words.AddElement().Get<U32>() = i + 1;
  ASSERT_EQ(words.GetCapacity(), 4u);
  // In force until the test ends; the table is full, so each growing call below needs memory it
  // cannot get.
  FailingAllocations failing(0);
  EXPECT_EQ(words.Reserve(5), IFX_E_NO_MEMORY);
  EXPECT_TRUE(words.AddElement().IsEmpty());
  EXPECT_EQ(words.Resize(6), IFX_E_NO_MEMORY);
  EXPECT_EQ(words.GetCapacity(), 4u);
  EXPECT_EQ(words.GetCount(), 4u);
  for (U32 i = 0; i < 4; ++i) EXPECT_EQ(*words.GetElement(i), i + 1);
}

}  // namespace

}  // namespace object_array_test
