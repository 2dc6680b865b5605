/*
 * Tests how components are looked up by identifier and created through IFXCreateComponent. The
 * registry is shared static state that the first create call builds from the component table,
 * placing records in buckets and chaining those that collide. The fixture shuts it down around
 * each test, so every RegistryTest starts without one, and GetStatistics tells whether it has been
 * built. A small widget with an instance counter stands in for a component where creation and
 * release must be observed. Failing allocations show that a broken build leaves no registry
 * behind.
 */
#include "ComponentRegistry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "IFXComponent.h"
#include "TestAllocators.h"

namespace {

inline constexpr IFXIID IID_ITestWidget{"22222222-0000-0000-0000-000000000001"};
inline constexpr IFXCID CID_TestWidget{"22222222-0000-0000-0000-0000000000c1"};

class ITestWidget : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_ITestWidget;
};

// Number of CTestWidget objects alive, kept by its constructor and destructor; a value above 0 at
// the end of a test would mean a leaked reference.
int g_widgets = 0;
// An interface that CTestWidget does not implement, used to make a query fail after the object has
// been created.
inline constexpr IFXIID kUnanswered{"22222222-0000-0000-0000-0000000000ff"};

class CTestWidget final : public IFXComponent<CTestWidget, ITestWidget> {
 public:
  CTestWidget() { ++g_widgets; }
  ~CTestWidget() { --g_widgets; }
};

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { ComponentRegistry::Shutdown(); }
  // The factory override is set back to null as well, so that later tests do not find the widget's
  // factory.
  void TearDown() override {
    ComponentRegistry::SetFactoryOverride(CID_TestWidget, nullptr);
    ComponentRegistry::Shutdown();
  }
};

// Works out a bucket from outside the registry: the four 32-bit words are added, wrapping on
// overflow, and reduced modulo 127.
U32 BucketOf(const IFXCID& cid) {
  U32 sum = 0;
  for (U32 word : cid.Words()) sum += word;
  return sum % 127;
}

TEST(Guid, TextFormIsStoredAsLittleEndianFields) {
  constexpr IFXGUID id{"dec1b7a0-3dc7-11d3-81f4-0004ac2edbcd"};
  // The first three fields are numbers, while data4 keeps the byte order of the text. The
  // static_asserts also require the text to be parsed at compile time.
  static_assert(id.data1 == 0xdec1b7a0u && id.data2 == 0x3dc7 && id.data3 == 0x11d3);
  static_assert(id.data4[0] == 0x81 && id.data4[1] == 0xf4 && id.data4[7] == 0xcd);
  // Bytes a0 b7 c1 de | c7 3d d3 11 | 81 f4 00 04 | ac 2e db cd read as words.
  constexpr auto words = id.Words();
  EXPECT_EQ(words[0], 0xdec1b7a0u);
  EXPECT_EQ(words[1], 0x11d33dc7u);
  EXPECT_EQ(words[2], 0x0400f481u);
  EXPECT_EQ(words[3], 0xcddb2eacu);
}

TEST_F(RegistryTest, TableHoldsEveryComponentOnceAndNoneIsMissing) {
  auto table = ComponentRegistry::Table();
  ASSERT_EQ(table.size(), 130u);
  EXPECT_STREQ(table.front().name, "CIFX3DGlyphGenerator");
  EXPECT_STREQ(table.back().name, "CIFXStatusTask");
  std::set<std::string> names;
  for (const ComponentRecord& record : table) {
    names.insert(record.name);
    for (const ComponentRecord& other : table) {
      if (&other != &record) {
        EXPECT_FALSE(other.cid == record.cid) << record.name;
      }
    }
    // Every record is reachable through its bucket and chain.
    int out = 0;
    void* slot = &out;
    // Any result other than IFX_E_NO_SUCH_COMPONENT proves that the record was found, so it does
    // not matter that the components are asked for a test interface.
    const IFXRESULT result = IFXCreateComponent(record.cid, IID_ITestWidget, &slot);
    EXPECT_NE(result, IFX_E_NO_SUCH_COMPONENT) << record.name;
    // Some factories hand out their main interface whatever is asked.
    if (IFXSUCCESS(result)) static_cast<IFXBaseInterface*>(slot)->Release();
  }
  EXPECT_EQ(names.size(), 130u);
}

TEST_F(RegistryTest, BuiltRegistryHasTheExpectedShape) {
  ComponentRegistry::Statistics statistics;
  EXPECT_FALSE(ComponentRegistry::GetStatistics(statistics));
  void* out = nullptr;
  // Called just to build the registry, so its result is not checked.
  IFXCreateComponent(IFXCID{}, IID_IFXBaseInterface, &out);
  ASSERT_TRUE(ComponentRegistry::GetStatistics(statistics));
  EXPECT_EQ(statistics.records, 130u);
  // 130 records in 82 buckets leave 130 - 82 = 48 on chains. A change to the table can alter these
  // figures and the allocation count used in FailedBuildIsRetriedOnTheNextCall.
  EXPECT_EQ(statistics.usedBuckets, 82u);
  EXPECT_EQ(statistics.longestChain, 5u);
}

TEST_F(RegistryTest, NullOutStillBuildsTheRegistry) {
  // The null argument is reported, yet the registry exists afterwards, so the build comes before
  // that check.
  EXPECT_EQ(IFXCreateComponent(CID_CIFXPalette, IID_IFXBaseInterface, nullptr), IFX_E_NULL_ARGUMENT);
  ComponentRegistry::Statistics statistics;
  EXPECT_TRUE(ComponentRegistry::GetStatistics(statistics));
}

TEST_F(RegistryTest, UnknownAndAbsentComponentsLeaveOutUntouched) {
  int marker = 0;
  void* out = &marker;
  EXPECT_EQ(IFXCreateComponent(IFXCID{}, IID_IFXBaseInterface, &out), IFX_E_NO_SUCH_COMPONENT);
  EXPECT_EQ(static_cast<unsigned>(IFX_E_NO_SUCH_COMPONENT), 0x80002000u);
  EXPECT_EQ(out, &marker);
  // This identifier is in the table but cannot be created, hence a different code from that of an
  // unknown one. In both cases the caller's pointer keeps its old value.
  EXPECT_EQ(IFXCreateComponent(CID_CIFXLoadManager, IID_IFXBaseInterface, &out), IFX_E_NOT_SUPPORTED);
  EXPECT_EQ(out, &marker);
}

TEST_F(RegistryTest, LookupComparesWholeIdentifiersNotBuckets) {
  // Same word sum as a table CID (so the same bucket) but another identifier.
  IFXCID neighbour = CID_CIFXPalette;
  // Word 0 gains 1 and word 3 loses 1, so the sum is unchanged. data4[4] is the low byte of word 3
  // and must not be 0, or it would wrap to 255; the ASSERT below would catch that.
  neighbour.data1 += 1;
  neighbour.data4[4] = static_cast<U8>(neighbour.data4[4] - 1);  // word 3 loses 1
  ASSERT_EQ(BucketOf(neighbour), BucketOf(CID_CIFXPalette));
  void* out = nullptr;
  EXPECT_EQ(IFXCreateComponent(neighbour, IID_IFXBaseInterface, &out), IFX_E_NO_SUCH_COMPONENT);

  // Two table CIDs that share a bucket are both found.
  auto table = ComponentRegistry::Table();
  int sharedPairs = 0;
  for (size_t i = 0; i < table.size(); ++i) {
    for (size_t j = i + 1; j < table.size(); ++j) {
      if (BucketOf(table[i].cid) != BucketOf(table[j].cid)) continue;
      ++sharedPairs;
      for (const IFXCID& cid : {table[i].cid, table[j].cid}) {
        // Built components answer; drop what they hand out.
        IFXPtr<IFXBaseInterface> made;
        EXPECT_NE(IFXCreateComponent(cid, IID_IFXBaseInterface, made.Receive()), IFX_E_NO_SUCH_COMPONENT);
      }
    }
  }
  // Guards against a loop that finds no shared bucket and so checks nothing.
  EXPECT_GT(sharedPairs, 0);
}

TEST_F(RegistryTest, ShutdownTwiceThenCreateAgain) {
  void* out = nullptr;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXLoadManager, IID_IFXBaseInterface, &out), IFX_E_NOT_SUPPORTED);
  EXPECT_EQ(ComponentRegistry::Shutdown(), IFX_SUCCESS);
  // The second call finds nothing to tear down and still succeeds; the create call after it builds
  // the registry again.
  EXPECT_EQ(ComponentRegistry::Shutdown(), IFX_SUCCESS);
  EXPECT_EQ(IFXCreateComponent(CID_CIFXLoadManager, IID_IFXBaseInterface, &out), IFX_E_NOT_SUPPORTED);
  ComponentRegistry::Statistics statistics;
  EXPECT_TRUE(ComponentRegistry::GetStatistics(statistics));
}

TEST_F(RegistryTest, FactoryResultsPassThroughAndFailedQueriesLeaveNothing) {
  ASSERT_EQ(ComponentRegistry::SetFactoryOverride(CID_TestWidget, IFXMakeComponent<CTestWidget>), IFX_SUCCESS);
  IFXPtr<ITestWidget> widget;
  ASSERT_EQ(IFXCreateComponent(CID_TestWidget, widget), IFX_SUCCESS);
  // A count of 2 after one AddRef means that creation handed over exactly one reference.
  EXPECT_EQ(widget->AddRef(), 2u);
  widget->Release();
  widget.Reset();

  // Starts out non-null, so the null seen below must have been written by the call.
  void* out = &out;
  EXPECT_EQ(IFXCreateComponent(CID_TestWidget, kUnanswered, &out), IFX_E_NOT_SUPPORTED);
  EXPECT_EQ(out, nullptr);
  // Covers both widgets: the one released above and the one made for the query that failed.
  EXPECT_EQ(g_widgets, 0);
}

// A failed allocation anywhere in the build fails the call as a whole, and the
// next call builds the registry afresh.
TEST_F(RegistryTest, FailedBuildIsRetriedOnTheNextCall) {
  constexpr long kBuildAllocations = 1 + 1 + (130 - 82);  // registry, buckets, chain links
  // 1 + 1 + 48 = 50 allocations make a full build. Allowing 0, 1, 2 or 49 makes the registry, the
  // buckets, the first chain link or the last link fail in turn.
  for (long successes : {0L, 1L, 2L, kBuildAllocations - 1}) {
    SCOPED_TRACE(successes);
    {
      FailingAllocations failing(successes);
      void* out = nullptr;
      EXPECT_EQ(IFXCreateComponent(CID_CIFXLoadManager, IID_IFXBaseInterface, &out), IFX_E_NO_MEMORY);
      ComponentRegistry::Statistics statistics;
      EXPECT_FALSE(ComponentRegistry::GetStatistics(statistics));
    }
    void* out = nullptr;
    EXPECT_EQ(IFXCreateComponent(CID_CIFXLoadManager, IID_IFXBaseInterface, &out), IFX_E_NOT_SUPPORTED);
    // The next round must start without a registry, or its create call would have nothing to build
    // and nothing to fail.
    ComponentRegistry::Shutdown();
  }
  FailingAllocations enough(kBuildAllocations);
  void* out = nullptr;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXLoadManager, IID_IFXBaseInterface, &out), IFX_E_NOT_SUPPORTED);
  // Exactly 50 requests: the lookup that follows the build allocates nothing for a component that
  // cannot be created.
  EXPECT_EQ(FailingAllocations::Requests(), kBuildAllocations);
}

}  // namespace
