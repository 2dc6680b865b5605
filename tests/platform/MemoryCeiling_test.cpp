#include "MemoryCeiling.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// Reserves and touches `bytes`, then gives the watcher time to look.
void Take(std::uint64_t bytes) {
  std::unique_ptr<char[]> block(new char[bytes]);
  std::memset(block.get(), 1, bytes);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

TEST(MemoryCeilingDeathTest, GrowingPastTheLimitEndsTheProcessWithItsLine) {
  EXPECT_EXIT(
      {
        const platform::MemoryCeiling ceiling(32 * kMiB, "w3dconv: reading x.off needs more memory than 32 MB");
        Take(128 * kMiB);
      },
      ::testing::ExitedWithCode(255), "w3dconv: reading x.off needs more memory than 32 MB\n");
}

// Below the limit, and once the ceiling is gone, nothing happens.
TEST(MemoryCeiling, WithinTheLimitOrAfterItNothingHappens) {
  ASSERT_TRUE(platform::DataSize());
  {
    const platform::MemoryCeiling ceiling(64 * kMiB, "over");
    Take(8 * kMiB);
  }
  Take(128 * kMiB);
  SUCCEED();
}

}  // namespace
