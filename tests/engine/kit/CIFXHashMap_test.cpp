#include "CIFXHashMap.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "ComponentRegistry.h"
#include "TestAllocators.h"

namespace {

class HashMapTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(IFXCreateComponent(CID_CIFXHashMap, map), IFX_SUCCESS); }
  IFXRESULT Find(const char* key, U32* value) {
    KitString k(key);
    return map->Find(&k, value);
  }
  IFXRESULT Add(const char* key, U32 value) {
    KitString k(key);
    return map->Add(&k, value);
  }
  IFXRESULT Delete(const char* key) {
    KitString k(key);
    return map->Delete(&k);
  }
  IFXPtr<IFXHashMap> map;
};

TEST(HashMapBucketTest, TheTerminatorTakesPart) {
  // Worked by hand for "a" among 50 buckets: h = 97 mod 50 = 47; a = 31415 x
  // 27183 mod 49 = 26; then the terminator: h = 47 x 26 mod 50 = 22. Over
  // the characters alone the bucket would be 47.
  struct Case {
    const char* key;
    U32 buckets;
    U32 bucket;
  };
  const Case cases[] = {{"a", 50, 22}, {"world", 50, 20}, {"World", 50, 20}, {"ab", 7, 5},
                        {"", 50, 0},   {"abc", 1, 0},     {"abc", 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " in " + std::to_string(c.buckets));
    EXPECT_EQ(CIFXHashMap::BucketOf(KitString(c.key), c.buckets), c.bucket);
  }
  EXPECT_EQ(CIFXHashMap::BucketOf(KitString(nullptr), 50), 0u);
}

TEST_F(HashMapTest, KeysCompareExactly) {
  ASSERT_EQ(map->Initialize(50), IFX_SUCCESS);
  ASSERT_EQ(Add("world", 6), IFX_SUCCESS);
  U32 value = 99;
  EXPECT_EQ(Find("world", &value), IFX_SUCCESS);
  EXPECT_EQ(value, 6u);
  value = 99;
  EXPECT_EQ(Find("World", &value), IFX_E_NOT_FOUND);  // same bucket, other bytes
  EXPECT_EQ(value, 0u);
}

TEST_F(HashMapTest, ANewerEntryShadowsTheOlderOne) {
  ASSERT_EQ(map->Initialize(1), IFX_SUCCESS);  // one chain for everything
  ASSERT_EQ(Add("key", 1), IFX_SUCCESS);
  ASSERT_EQ(Add("other", 5), IFX_SUCCESS);
  ASSERT_EQ(Add("key", 2), IFX_SUCCESS);
  U32 value = 0;
  EXPECT_EQ(Find("key", &value), IFX_SUCCESS);
  EXPECT_EQ(value, 2u);
  EXPECT_EQ(Delete("key"), IFX_SUCCESS);  // the head of the chain
  EXPECT_EQ(Find("key", &value), IFX_SUCCESS);
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(Delete("key"), IFX_SUCCESS);  // behind another entry
  EXPECT_EQ(Delete("key"), IFX_E_NOT_FOUND);
  EXPECT_EQ(Find("other", &value), IFX_SUCCESS);
  EXPECT_EQ(value, 5u);
}

// The table grows past the bucket count it was given; every key stays
// findable and a newer entry still shadows the older one of the same key.
TEST_F(HashMapTest, ManyKeysOutgrowTheFirstTable) {
  ASSERT_EQ(map->Initialize(2), IFX_SUCCESS);
  ASSERT_EQ(Add("twice", 1), IFX_SUCCESS);
  for (U32 i = 0; i < 5000; ++i) ASSERT_EQ(Add(("node" + std::to_string(i)).c_str(), i), IFX_SUCCESS);
  ASSERT_EQ(Add("twice", 2), IFX_SUCCESS);
  for (U32 i = 5000; i < 10000; ++i) ASSERT_EQ(Add(("node" + std::to_string(i)).c_str(), i), IFX_SUCCESS);
  U32 value = 0;
  for (U32 i = 0; i < 10000; ++i) {
    ASSERT_EQ(Find(("node" + std::to_string(i)).c_str(), &value), IFX_SUCCESS);
    ASSERT_EQ(value, i);
  }
  EXPECT_EQ(Find("twice", &value), IFX_SUCCESS);
  EXPECT_EQ(value, 2u);
  EXPECT_EQ(Delete("twice"), IFX_SUCCESS);
  EXPECT_EQ(Find("twice", &value), IFX_SUCCESS);
  EXPECT_EQ(value, 1u);
}

// Growing is only for speed: without memory for a larger table the entry is
// still added to the one in place.
TEST_F(HashMapTest, AGrowthWithoutMemoryKeepsTheTable) {
  ASSERT_EQ(map->Initialize(1), IFX_SUCCESS);
  ASSERT_EQ(Add("a", 1), IFX_SUCCESS);
  ASSERT_EQ(Add("b", 2), IFX_SUCCESS);
  {
    FailingAllocations failing(2);  // the key and its copy, not the larger table
    EXPECT_EQ(Add("c", 3), IFX_SUCCESS);
  }
  U32 value = 0;
  for (const auto& [key, expected] : {std::pair{"a", 1u}, {"b", 2u}, {"c", 3u}}) {
    EXPECT_EQ(Find(key, &value), IFX_SUCCESS);
    EXPECT_EQ(value, expected);
  }
}

TEST_F(HashMapTest, ArgumentsAreTestedInOrder) {
  KitString key("k");
  U32 value = 0;
  EXPECT_EQ(map->Add(nullptr, 1), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(map->Add(&key, 1), IFX_E_NOT_SET_UP);
  EXPECT_EQ(map->Delete(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(map->Delete(&key), IFX_E_NOT_SET_UP);
  EXPECT_EQ(map->Find(nullptr, &value), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(map->Find(&key, nullptr), IFX_E_NOT_SET_UP);
  EXPECT_EQ(map->Initialize(0), IFX_E_OUT_OF_RANGE);
  ASSERT_EQ(map->Initialize(3), IFX_SUCCESS);
  EXPECT_EQ(map->Find(&key, nullptr), IFX_E_NULL_ARGUMENT);
}

TEST_F(HashMapTest, InitializeAgainEmptiesTheMap) {
  ASSERT_EQ(map->Initialize(8), IFX_SUCCESS);
  ASSERT_EQ(Add("a", 1), IFX_SUCCESS);
  ASSERT_EQ(map->Initialize(4), IFX_SUCCESS);
  U32 value = 0;
  EXPECT_EQ(Find("a", &value), IFX_E_NOT_FOUND);
  {
    FailingAllocations failing(0);
    EXPECT_EQ(map->Initialize(4), IFX_E_NO_MEMORY);
  }
  EXPECT_EQ(Add("a", 1), IFX_E_NOT_SET_UP);
}

TEST_F(HashMapTest, AKeyCopyThatCannotBeMadeLeavesTheMapUnchanged) {
  ASSERT_EQ(map->Initialize(8), IFX_SUCCESS);
  KitString key("name");
  {
    FailingAllocations failing(0);
    EXPECT_EQ(map->Add(&key, 3), IFX_E_NO_MEMORY);
  }
  U32 value = 0;
  EXPECT_EQ(map->Find(&key, &value), IFX_E_NOT_FOUND);
  // A key without buffer is a key of its own, in bucket 0.
  KitString none(nullptr);
  ASSERT_EQ(map->Add(&none, 4), IFX_SUCCESS);
  EXPECT_EQ(map->Find(&none, &value), IFX_SUCCESS);
  EXPECT_EQ(value, 4u);
  KitString empty("");
  EXPECT_EQ(map->Find(&empty, &value), IFX_E_NOT_FOUND);
}

}  // namespace
