#include <gtest/gtest.h>

#include "PairRegistry.h"

namespace {

// Set-up frees the lookup table: a pair is still found afterwards (by a
// scan), and a later Add makes the table again, large enough for every pair.
TEST(PairRegistryTest, LookupAfterRelease) {
  PairRegistry registry;
  ASSERT_TRUE(registry.Reserve(4));
  for (U32 k = 0; k < 40; ++k) ASSERT_EQ(registry.Add(k, k + 1), k);
  registry.ReleaseLookup();
  EXPECT_EQ(registry.Find(6, 5), 5u);
  EXPECT_EQ(registry.Find(0, 2), MRMPair::kNone);
  EXPECT_EQ(registry.Add(50, 7), 40u);
  for (U32 k = 0; k < 40; ++k) EXPECT_EQ(registry.Find(k + 1, k), k);
  EXPECT_EQ(registry.Find(7, 50), 40u);
  EXPECT_EQ(registry.Count(), 41u);
  registry.Release();
  EXPECT_EQ(registry.Count(), 0u);
  EXPECT_EQ(registry.Find(6, 5), MRMPair::kNone);
}

}  // namespace
