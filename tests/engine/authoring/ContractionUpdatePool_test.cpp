// The records' update store: updates come back from their compact form as
// they went in, whatever their values, record sizes and block boundaries.

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "ContractionUpdatePool.h"
#include "TestAllocators.h"

namespace {

constexpr I32 kMin = std::numeric_limits<I32>::min();
constexpr I32 kMax = std::numeric_limits<I32>::max();

// One contraction as it is fed to the pool, kept aside as the expected value for what Expand later
// hands back.
struct PlannedRecord {
  I32 survivor = 0;
  I32 removed = 0;
  std::vector<ContractionUpdate> updates;
};

bool operator==(const ContractionUpdate& a, const ContractionUpdate& b) {
  return a.face == b.face && a.kind == b.kind && a.afterContraction == b.afterContraction &&
         a.beforeContraction == b.beforeContraction;
}

// Stores the plan, then hands Expand the records in the reverse order, as
// the recorder's record slots hold them.
struct Stored {
  ContractionUpdatePool pool;
  std::vector<ContractionRecord> records;
  bool appended = true;
};

// Begin opens a record and the Append calls after it belong to that record, so the two loops must
// stay nested. After a first failed Append the && skips the remaining ones, and `appended` stays
// false for the caller to check.
void Store(Stored& stored, const std::vector<PlannedRecord>& plan) {
  for (const PlannedRecord& planned : plan) {
    stored.pool.Begin(planned.survivor, planned.removed);
    for (const ContractionUpdate& u : planned.updates) {
      stored.appended = stored.appended && stored.pool.Append(u.face, u.kind, u.afterContraction, u.beforeContraction);
    }
  }
  for (auto planned = plan.rbegin(); planned != plan.rend(); ++planned) {
    ContractionRecord record;
    record.parentPosition = planned->survivor;
    record.addedPosition = planned->removed;
    record.updateCount = static_cast<U32>(planned->updates.size());
    stored.records.push_back(record);
  }
}

void ExpectRoundTrip(const std::vector<PlannedRecord>& plan) {
  Stored stored;
  Store(stored, plan);
  ASSERT_TRUE(stored.appended);
  // Counts the visits to each slot, so a record that is skipped or handed over twice shows up in
  // the final comparison.
  std::vector<U32> done(plan.size(), 0);
  const ContractionRecord* first = stored.records.data();
  ASSERT_TRUE(stored.pool.Expand(stored.records.data(), stored.records.size(), [&](ContractionRecord& record) {
    // The records vector no longer grows here, so the distance from its first element is the slot
    // number.
    const size_t slot = static_cast<size_t>(&record - first);
    ++done[slot];
    // Slots run against the plan: with five planned records, slot 0 belongs to plan[4] and slot 3
    // to plan[1].
    const PlannedRecord& planned = plan[plan.size() - 1 - slot];
    // A failed ASSERT leaves only this lambda, not the test, so Expand still goes on to the other
    // records.
    ASSERT_EQ(record.updateCount, planned.updates.size());
    if (planned.updates.empty()) {
      EXPECT_EQ(record.updates, nullptr);
      return;
    }
    for (U32 k = 0; k < record.updateCount; ++k) ASSERT_TRUE(record.updates[k] == planned.updates[k]) << k;
  }));
  EXPECT_EQ(done, std::vector<U32>(plan.size(), 1));
}

// Draws between 0 and `largest` updates per record. The seed fixes the whole plan, so a failure
// can be repeated.
std::vector<PlannedRecord> RandomPlan(U32 records, U32 largest, U32 seed) {
  std::mt19937 random(seed);
  std::vector<PlannedRecord> plan(records);
  for (PlannedRecord& planned : plan) {
    planned.survivor = static_cast<I32>(random() % 1000000);
    planned.removed = static_cast<I32>(random() % 1000000);
    const U32 count = random() % (largest + 1);
    for (U32 k = 0; k < count; ++k) {
      const I32 near = planned.survivor + static_cast<I32>(random() % 2000) - 1000;
      // Mixes the record's own two vertices, a value from 1000 below to 999 above the survivor,
      // and an arbitrary one, so that near and far values meet in one record.
      const I32 values[] = {planned.survivor, planned.removed, near, static_cast<I32>(random())};
      planned.updates.push_back(ContractionUpdate{static_cast<I32>(random() % 2000000), static_cast<I32>(1 + random() % 9),
                                                  values[random() % 4], values[random() % 4]});
    }
  }
  return plan;
}

TEST(ContractionUpdatePool, ExtremeValuesComeBackUnchanged) {
  // Pairs such as kMin and kMax differ by more than an I32 can hold, and kinds 0 and 15 are the
  // two ends of the range that Append takes.
  const std::vector<PlannedRecord> plan = {
      {5, 9, {{0, 1, 5, 9}, {kMax, 2, 9, 5}, {kMin, 3, 5, 5}, {7, 7, 9, 9}}},
      {0, 0, {}},  // a base position
      {kMax, kMin, {{-1, 0, kMin, kMax}, {kMin, 15, kMax, kMin}, {kMax, 4, 0, -1}, {0, 9, kMax, kMax}}},
      {kMin, kMax, {{kMin, 8, kMin + 1, kMax - 1}}},
      {-3, -3, {{3, 6, -3, -3}}},
  };
  ExpectRoundTrip(plan);
}

TEST(ContractionUpdatePool, RecordsAcrossBlocks) {
  // A largest count of 0 gives nothing but empty records. At 3000 the plan has a tenth of the
  // records, as each carries about 1500 updates on average.
  for (const U32 largest : {0u, 40u, 3000u}) {
    SCOPED_TRACE(largest);
    ExpectRoundTrip(RandomPlan(largest > 1000 ? 300 : 3000, largest, largest + 1));
  }
  // One record far larger than the blocks before it.
  std::vector<PlannedRecord> plan = RandomPlan(50, 20, 7);
  plan[30] = RandomPlan(1, 200000, 8)[0];
  // The drawn count may be anything up to 200000; the resize fills the record up to exactly that
  // size.
  plan[30].updates.resize(200000, ContractionUpdate{1, 1, 2, 3});
  ExpectRoundTrip(plan);
}

// A reader going through the records in order frees whole blocks behind it:
// never one holding an array it has not passed, and the arrays it has not
// passed stay as they were.
TEST(ContractionUpdatePool, ReleasesBlocksBehindAReader) {
  const std::vector<PlannedRecord> plan = RandomPlan(3000, 40, 11);
  Stored stored;
  Store(stored, plan);
  EXPECT_EQ(stored.pool.ReleaseBelow(10), 0u);  // nothing before Expand
  ASSERT_TRUE(stored.pool.Expand(stored.records.data(), stored.records.size(), [](ContractionRecord&) {}));
  const U64 count = stored.records.size();
  U64 released = 0;
  for (U64 end = 0; end <= count; end += 97) {
    released = stored.pool.ReleaseBelow(end);
    ASSERT_LE(released, end);
    // Every 13th slot from the first unreleased one is compared. Slots below `released` must not
    // be read, since their arrays are gone.
    for (U64 slot = released; slot < count; slot += 13) {
      const PlannedRecord& planned = plan[plan.size() - 1 - slot];
      for (U32 k = 0; k < stored.records[slot].updateCount; ++k) {
        ASSERT_TRUE(stored.records[slot].updates[k] == planned.updates[k]) << slot << " " << k;
      }
    }
  }
  EXPECT_GT(released, 0u);  // the plan fills more than one block
  // The loop's last end is 30 * 97 = 2910, so this is the first call to pass all 3000 records.
  EXPECT_EQ(stored.pool.ReleaseBelow(count), count);
}

TEST(ContractionUpdatePool, RefusesWhatDoesNotMatch) {
  const std::vector<PlannedRecord> plan = RandomPlan(200, 30, 3);
  for (const I32 change : {1, -1}) {
    SCOPED_TRACE(change);
    Stored stored;
    Store(stored, plan);
    for (ContractionRecord& record : stored.records) {
      // Only the first record with at least two updates is altered, so taking one away still
      // leaves it non-empty. The total then differs from what was stored by a single update.
      if (record.updateCount > 1) {
        record.updateCount = static_cast<U32>(static_cast<I32>(record.updateCount) + change);
        break;
      }
    }
    EXPECT_FALSE(stored.pool.Expand(stored.records.data(), stored.records.size(), [](ContractionRecord&) {}));
  }
  ContractionUpdatePool pool;
  pool.Begin(0, 1);
  // 16 and -1 lie just outside the kinds 0 to 15.
  EXPECT_FALSE(pool.Append(0, 16, 0, 1));
  EXPECT_FALSE(pool.Append(0, -1, 0, 1));
}

TEST(ContractionUpdatePool, OutOfMemory) {
  {
    // Begin comes before the failing allocator, so the refusal is Append's. The braces end that
    // allocator before the second pool is filled, which needs memory.
    ContractionUpdatePool pool;
    pool.Begin(0, 1);
    FailingAllocations none(0);
    EXPECT_FALSE(pool.Append(0, 1, 0, 1));
  }
  Stored stored;
  Store(stored, RandomPlan(100, 30, 5));
  FailingAllocations none(0);
  EXPECT_FALSE(stored.pool.Expand(stored.records.data(), stored.records.size(), [](ContractionRecord&) {}));
}

}  // namespace
