#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "PairQueue.h"

namespace {

class PairQueueTest : public ::testing::Test {
 protected:
  void Cost(std::vector<F32> costs) {
    pairs.resize(costs.size());
    for (U32 i = 0; i < costs.size(); ++i) pairs[i].cost = costs[i];
    queue.Attach(pairs.data());
  }
  std::vector<U32> Drain() {
    std::vector<U32> order;
    while (!queue.Empty()) order.push_back(queue.Pop());
    return order;
  }
  std::vector<MRMPair> pairs;
  PairQueue queue;
};

// Cheapest first; equal costs (-0 and +0 included) in insertion order; NaN
// after +infinity, NaNs in insertion order.
TEST_F(PairQueueTest, TotalOrder) {
  const F32 nan = std::numeric_limits<F32>::quiet_NaN();
  const F32 inf = std::numeric_limits<F32>::infinity();
  Cost({nan, 2.0f, 0.0f, inf, -0.0f, 2.0f, nan, 1e-12f, -1.0f});
  for (U32 pair = 0; pair < pairs.size(); ++pair) ASSERT_TRUE(queue.Insert(pair));
  EXPECT_EQ(Drain(), (std::vector<U32>{8, 2, 4, 7, 1, 5, 3, 0, 6}));
}

// Erase takes a pair out anywhere; Requeue moves it behind its new equals.
TEST_F(PairQueueTest, EraseAndRequeue) {
  Cost({1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  for (U32 pair = 0; pair < pairs.size(); ++pair) queue.Insert(pair);
  queue.Erase(3);
  queue.Erase(3);  // not queued: nothing
  EXPECT_FALSE(queue.Contains(3));
  queue.Requeue(0);  // same cost, now last
  pairs[7].cost = 0.5f;
  queue.Requeue(7);
  queue.Requeue(3);  // unqueued: inserted
  EXPECT_EQ(Drain(), (std::vector<U32>{7, 1, 2, 4, 5, 6, 8, 9, 0, 3}));
}

// Insertion numbers are renumbered before they run out; the order stays.
TEST_F(PairQueueTest, RenumberingKeepsTheOrder) {
  Cost({3, 1, 2, 1, 3, 1});
  queue.SetNextInsertionNumberForTests((1ull << 32) - 2);
  for (U32 pair = 0; pair < pairs.size(); ++pair) queue.Insert(pair);
  queue.Requeue(1);
  EXPECT_EQ(Drain(), (std::vector<U32>{3, 5, 1, 2, 0, 4}));
}

}  // namespace
