#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <utility>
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

// A queue several levels deep under inserts, requeues, erases and pops, with
// costs drawn from a few values so that most comparisons are ties, against an
// ordered map of (cost key, insertion count); renumbering happens on the way.
TEST_F(PairQueueTest, DeepQueueMatchesAnOrderedMap) {
  const F32 values[] = {0.0f, -0.0f, 1.0f, 2.5f, std::numeric_limits<F32>::quiet_NaN(), 1e30f};
  std::mt19937 random(7);
  const U32 count = 3000;
  pairs.resize(count);
  queue.Attach(pairs.data());
  std::map<std::pair<U32, U64>, U32> expected;
  std::vector<std::pair<U32, U64>> keyOf(count);
  std::vector<bool> queued(count, false);
  U64 inserted = 0;
  // Insertion numbers run out half way: the queue renumbers itself while deep.
  queue.SetNextInsertionNumberForTests((1ull << 32) - 15000);
  auto enqueue = [&](U32 pair) {
    if (queued[pair]) expected.erase(keyOf[pair]);
    keyOf[pair] = {PairQueue::CostKey(pairs[pair].cost), inserted++};
    expected[keyOf[pair]] = pair;
    queued[pair] = true;
  };
  for (U32 step = 0; step < 40000; ++step) {
    const U32 pair = static_cast<U32>(random() % count);
    pairs[pair].cost = values[random() % 6];
    switch (random() % 8) {
      case 0:
      case 1:
      case 2:
        ASSERT_TRUE(queue.Requeue(pair));
        enqueue(pair);
        break;
      case 3:
        if (!queued[pair]) {
          ASSERT_TRUE(queue.Insert(pair));
          enqueue(pair);
        }
        break;
      case 4:
        queue.Erase(pair);
        if (queued[pair]) expected.erase(keyOf[pair]);
        queued[pair] = false;
        break;
      default:
        if (expected.empty()) {
          ASSERT_EQ(queue.Pop(), MRMPair::kNone);
        } else {
          ASSERT_EQ(queue.Pop(), expected.begin()->second) << "step " << step;
          queued[expected.begin()->second] = false;
          expected.erase(expected.begin());
        }
    }
    ASSERT_EQ(queue.Count(), expected.size());
  }
  for (const auto& entry : expected) ASSERT_EQ(queue.Pop(), entry.second);
  EXPECT_TRUE(queue.Empty());
}

}  // namespace
