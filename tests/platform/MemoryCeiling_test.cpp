#include "MemoryCeiling.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// Reserves and touches `bytes`, then gives the watcher `look` to see it.
// The volatile read keeps the block from being optimised away.
void Take(std::uint64_t bytes, std::chrono::milliseconds look = std::chrono::milliseconds(200)) {
  std::unique_ptr<char[]> block(new char[bytes]);
  std::memset(block.get(), 1, bytes);
  const volatile char* seen = block.get();
  (void)seen[bytes - 1];
  std::this_thread::sleep_for(look);
}

TEST(MemoryCeilingDeathTest, GrowingPastTheLimitEndsTheProcessWithItsLine) {
  EXPECT_EXIT(
      {
        const platform::MemoryCeiling ceiling(32 * kMiB, "w3dconv: reading x.off needs more memory than 32 MB");
        // A loaded machine may starve the watcher: wait long, it ends the process at once.
        Take(128 * kMiB, std::chrono::seconds(30));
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
