/*
 * Pins down the element order of a set with inline room for N elements through adding, removing,
 * difference and union, and when it holds a heap block.
 */
#include <gtest/gtest.h>

#include <vector>

#include "InlineSet.h"

namespace {

template <U32 N>
std::vector<U32> Items(const InlineSet<U32, N>& set) {
  return std::vector<U32>(set.begin(), set.end());
}

TEST(InlineSetTest, OrderRules) {
  // Room for two inline, so five elements move to the heap.
  InlineSet<U32, 2> a;
  for (U32 v : {1, 2, 3, 4, 5, 3}) ASSERT_TRUE(a.Add(v));  // 3 again: nothing
  EXPECT_EQ(Items(a), (std::vector<U32>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(a.OnHeap());
  EXPECT_TRUE(a.Remove(2));  // the last element fills the gap
  EXPECT_EQ(Items(a), (std::vector<U32>{1, 5, 3, 4}));
  EXPECT_FALSE(a.Remove(9));

  InlineSet<U32, 2> b;
  for (U32 v : {4, 1, 7}) b.Add(v);
  InlineSet<U32, 10> difference, both;
  ASSERT_TRUE((InlineSet<U32, 10>::Difference(a, b, difference)));
  EXPECT_EQ(Items(difference), (std::vector<U32>{3, 5}));  // {1,5,3,4} -4 -> {1,5,3}, -1 -> {3,5}
  // Keeps the order of `a` and appends what only `b` has, here 7.
  ASSERT_TRUE((InlineSet<U32, 10>::Union(a, b, both)));
  EXPECT_EQ(Items(both), (std::vector<U32>{1, 5, 3, 4, 7}));

  InlineSet<U32, 2> moved(std::move(a));
  EXPECT_EQ(Items(moved), (std::vector<U32>{1, 5, 3, 4}));
  EXPECT_TRUE(a.Empty());
  moved.Clear();  // keeps its block
  EXPECT_TRUE(moved.OnHeap());
  // Unlike Clear, gives the block back.
  moved.Release();
  EXPECT_FALSE(moved.OnHeap());
}

}  // namespace
