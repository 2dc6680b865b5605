/*
 * Tests a ring of words that is popped from its newest end, so words come back in reverse order of
 * pushing. Base marks the oldest word and top the newest; both wrap around the capacity, which
 * doubles when a push finds the ring full. The cases follow these indices through growth and
 * wrapping, then check early use and failed allocation.
 */
#include "RingQueue.h"

#include <gtest/gtest.h>

#include <vector>

#include "TestAllocators.h"

namespace {

// Drains the ring, newest word first, until Pop reports failure, so it can be used only as a
// test's last look at the contents.
std::vector<U32> PopAll(RingQueue& ring) {
  std::vector<U32> out;
  U32 word = 0;
  while (IFXSUCCESS(ring.Pop(&word))) out.push_back(word);
  return out;
}

TEST(RingQueueTest, GrowthKeepsTheOrderOfAWrappedRing) {
  RingQueue ring;
  ASSERT_EQ(ring.Reset(), IFX_SUCCESS);
  // State after each push, worked out by hand: the ring grows at the fifth
  // push (4 -> 8 slots, words moved to 4..7) and at the ninth (8 -> 16, the
  // wrapped part 4..7 moved to 12..15, slots 0..3 stay).
  struct After {
    U32 pushes;
    U32 capacity;
    U32 base;
    U32 top;
  };
  const After states[] = {{1, 4, 0, 0}, {4, 4, 0, 3}, {5, 8, 4, 0}, {8, 8, 4, 3}, {9, 16, 12, 4}};
  // Runs on across the states, so each one adds only the pushes still missing; push n stores n *
  // 10.
  U32 pushed = 0;
  for (const After& state : states) {
    SCOPED_TRACE(state.pushes);
    while (pushed < state.pushes) ASSERT_EQ(ring.Push(++pushed * 10), IFX_SUCCESS);
    EXPECT_EQ(ring.GetCapacity(), state.capacity);
    EXPECT_EQ(ring.GetBase(), state.base);
    EXPECT_EQ(ring.GetTop(), state.top);
  }
  EXPECT_EQ(ring.GetSlot(12), 10u);
  EXPECT_EQ(ring.GetSlot(15), 40u);
  EXPECT_EQ(ring.GetSlot(0), 50u);
  EXPECT_EQ(PopAll(ring), (std::vector<U32>{90, 80, 70, 60, 50, 40, 30, 20, 10}));
}

TEST(RingQueueTest, PopsAndPushesInterleave) {
  RingQueue ring;
  ring.Reset();
  for (U32 w = 1; w <= 5; ++w) ring.Push(w);  // grown: wraps from slot 7 to 0
  U32 word = 0;
  ASSERT_EQ(ring.Pop(&word), IFX_SUCCESS);
  EXPECT_EQ(word, 5u);
  EXPECT_EQ(ring.GetTop(), 7u);  // stepped back across the wrap
  // Goes forward across the wrap again into slot 0, replacing the popped 5.
  ring.Push(6);
  EXPECT_TRUE(ring.Contains(6));
  EXPECT_TRUE(ring.Contains(1));
  EXPECT_FALSE(ring.Contains(5));
  EXPECT_EQ(PopAll(ring), (std::vector<U32>{6, 4, 3, 2, 1}));
  EXPECT_EQ(ring.Pop(&word), IFX_E_NOT_FOUND);
  // The ring is empty as well, yet the null argument is what gets reported.
  EXPECT_EQ(ring.Pop(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(ring.GetSize(), 0u);
}

// The first push obtains the initial four slots by itself.
TEST(RingQueueTest, WorksWithoutReset) {
  RingQueue ring;
  ring.Push(3);
  ring.Push(4);
  EXPECT_EQ(ring.GetCapacity(), 4u);
  EXPECT_EQ(PopAll(ring), (std::vector<U32>{4, 3}));
}

TEST(RingQueueTest, AFailedGrowthChangesNothing) {
  RingQueue ring;
  ring.Reset();
  // Fills the four slots exactly, so the next push cannot succeed without growing.
  for (U32 w = 1; w <= 4; ++w) ring.Push(w);
  {
    FailingAllocations failing(0);
    EXPECT_EQ(ring.Push(5), IFX_E_NO_MEMORY);
    EXPECT_EQ(ring.Grow(), IFX_E_NO_MEMORY);
  }
  EXPECT_EQ(ring.GetSize(), 4u);
  EXPECT_EQ(ring.GetCapacity(), 4u);
  EXPECT_EQ(PopAll(ring), (std::vector<U32>{4, 3, 2, 1}));
}

}  // namespace
