/*
 * Checks that Release destroys the buffers of an array's records from the last to the first and
 * leaves the array empty, using elements that log their tag when destroyed.
 */
#include "BufferRecordArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Logged {
  ~Logged() {
    if (tag != 0) order.push_back(tag);
  }
  int tag = 0;
  static inline std::vector<int> order;
};

TEST(BufferRecordArrayTest, ReleaseFreesBuffersFromTheLastRecordToTheFirst) {
  Logged::order.clear();
  BufferRecordArray<BufferRecord<Logged, 3>> records;
  records.Release();  // harmless without records
  ASSERT_EQ(records.Allocate(3), IFX_SUCCESS);
  for (U32 i = 0; i < 3; ++i) {
    auto* record = records.Get(i);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->words[2], 0u);
    ASSERT_EQ(record->AllocateBuffer(1), IFX_SUCCESS);
    // Tags start at 1 because the destructor does not log a tag of 0.
    record->buffer[0].tag = static_cast<int>(i) + 1;
  }
  EXPECT_EQ(records.Get(3), nullptr);
  records.Release();
  EXPECT_EQ(Logged::order, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(records.GetCount(), 0u);
  EXPECT_EQ(records.Get(0), nullptr);
}

}  // namespace
