/*
 * Drives a list of reference-counted components through its interface and watches the references
 * it takes and drops. The fixture creates a new list for each test, but the tests call Initialize
 * themselves, because the list has no slots before that. `items` keeps a reference of its own to
 * what AddItems puts in the list, so an element held in one slot counts 2 and one the list let go
 * counts 1. TearDown releases the list and then the items, and a reference lost anywhere in a test
 * shows there as an item still alive.
 */
#include "CIFXSimpleList.h"

#include <gtest/gtest.h>

#include <vector>

#include "ComponentRegistry.h"
#include "TestAllocators.h"

namespace {

// A component that reports its reference count.
inline constexpr IFXIID IID_ITestItem{"22222222-0000-0000-0000-000000000001"};
class ITestItem : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_ITestItem;
};
// The constructor and destructor keep `live` equal to the number of existing items, so a value
// above 0 after the last holder is gone means a missing Release.
class CTestItem final : public IFXComponent<CTestItem, ITestItem> {
 public:
  CTestItem() { ++live; }
  ~CTestItem() { --live; }
  // Shared by the whole test program, so an item leaked in one test also fails the tests that run
  // after it.
  static inline int live = 0;
};

// The caller gets the only reference: RefCountOf answers 1 until a list takes the item.
IFXPtr<IFXBaseInterface> NewItem() {
  IFXPtr<IFXBaseInterface> item;
  IFXMakeComponent<CTestItem>(IID_IFXBaseInterface, item.Receive());
  return item;
}

// The holder's reference included.
U32 RefCountOf(const IFXPtr<IFXBaseInterface>& item) {
  // Release returns the count that remains, so the pair reads the count without changing it: 2
  // goes to 3 and back to 2.
  item->AddRef();
  return item->Release();
}

class SimpleListTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(IFXCreateComponent(CID_CIFXSimpleList, list), IFX_SUCCESS); }
  void TearDown() override {
    // The list goes first, so that clearing `items` drops the last references and destroys the
    // items.
    list.Reset();
    items.clear();
    EXPECT_EQ(CTestItem::live, 0);
  }
  // An ASSERT leaves only this helper, not the calling test, which then runs on with fewer items.
  void AddItems(int n) {
    for (int i = 0; i < n; ++i) {
      items.push_back(NewItem());
      U32 index = 0;
      ASSERT_EQ(list->Add(items.back().Get(), &index), IFX_SUCCESS);
    }
  }
  // The pointer comes back without a reference, because `out` releases its own on return. Use it
  // for comparing addresses; it stays valid only while the list or `items` holds the element.
  IFXBaseInterface* Slot(U32 index) {
    IFXPtr<IFXBaseInterface> out;
    EXPECT_EQ(list->Get(index, out.ReceiveTyped()), IFX_SUCCESS);
    return out.Get();
  }
  U32 Count() {
    U32 count = 0;
    list->GetCount(&count);
    return count;
  }
  // The downcast is unchecked and relies on CID_CIFXSimpleList creating a CIFXSimpleList.
  U32 Capacity() { return static_cast<CIFXSimpleList*>(list.Get())->GetCapacity(); }

  IFXPtr<IFXSimpleList> list;
  std::vector<IFXPtr<IFXBaseInterface>> items;
};

TEST_F(SimpleListTest, AddGrowsToCountPlusHalfPlusOne) {
  ASSERT_EQ(list->Initialize(1), IFX_SUCCESS);
  // Capacity after each Add. A full list of n slots grows to n + n/2 + 1 with integer division: 1
  // to 2, 2 to 4, 4 to 7, 7 to 11.
  const U32 capacities[] = {1, 2, 4, 4, 7, 7, 7, 11};
  for (U32 n = 0; n < 8; ++n) {
    SCOPED_TRACE(n);
    AddItems(1);
    EXPECT_EQ(Capacity(), capacities[n]);
    EXPECT_EQ(Count(), n + 1);
  }
  EXPECT_EQ(Slot(7), items[7].Get());
}

TEST_F(SimpleListTest, ArgumentsAreTestedInOrder) {
  IFXPtr<IFXBaseInterface> item = NewItem();
  IFXBaseInterface* out = nullptr;
  U32 index = 0;
  // `result` is filled while the table is built. The entries run from top to bottom, so the loops
  // below only compare outcomes.
  struct Case {
    const char* name;
    IFXRESULT result;
    IFXRESULT expected;
  };
  // Before Initialize: the index test comes first where there is one.
  const Case before[] = {
      {"add", list->Add(item.Get(), &index), IFX_E_NOT_SET_UP},
      {"delete 0", list->Delete(0), IFX_E_NOT_SET_UP},
      {"delete 1", list->Delete(1), IFX_E_OUT_OF_RANGE},
      {"get", list->Get(0, &out), IFX_E_NOT_SET_UP},
      {"set", list->Set(0, item.Get()), IFX_E_NOT_SET_UP},
      {"copy", list->CopyTo(list.Get()), IFX_E_NOT_SET_UP},
      {"count", list->GetCount(nullptr), IFX_E_NULL_ARGUMENT},
      {"initialize 0", list->Initialize(0), IFX_E_OUT_OF_RANGE},
  };
  for (const Case& c : before) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.result, c.expected);
  }
  // Two slots make index 2 the first one out of range. The limit is the number of slots, not the
  // count, which is still 0.
  ASSERT_EQ(list->Initialize(2), IFX_SUCCESS);
  const Case after[] = {
      {"initialize again", list->Initialize(2), IFX_E_ALREADY_SET_UP},
      {"add null", list->Add(nullptr, &index), IFX_E_NULL_ARGUMENT},
      {"add without index", list->Add(item.Get(), nullptr), IFX_E_NULL_ARGUMENT},
      {"delete past the last slot", list->Delete(2), IFX_E_OUT_OF_RANGE},
      {"get past the last slot", list->Get(2, &out), IFX_E_OUT_OF_RANGE},
      {"get without out", list->Get(0, nullptr), IFX_E_NULL_ARGUMENT},
      {"set past the last slot", list->Set(2, item.Get()), IFX_E_OUT_OF_RANGE},
      {"set null", list->Set(0, nullptr), IFX_E_NULL_ARGUMENT},
      {"copy to null", list->CopyTo(nullptr), IFX_E_NULL_ARGUMENT},
  };
  for (const Case& c : after) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.result, c.expected);
  }
  EXPECT_EQ(Count(), 0u);
  // The refused calls kept no reference to the item.
  EXPECT_EQ(RefCountOf(item), 1u);
}

TEST_F(SimpleListTest, DeleteMovesTheFollowingElementsDown) {
  ASSERT_EQ(list->Initialize(4), IFX_SUCCESS);
  AddItems(3);
  ASSERT_EQ(list->Delete(0), IFX_SUCCESS);
  EXPECT_EQ(Slot(0), items[1].Get());
  EXPECT_EQ(Slot(1), items[2].Get());
  // The slot vacated by the move has to be cleared, or the last element would sit in two slots.
  EXPECT_EQ(Slot(2), nullptr);
  EXPECT_EQ(Count(), 2u);
  EXPECT_EQ(RefCountOf(items[0]), 1u);
  // Moving an element down leaves its count at 2: one for the list, one for `items`.
  EXPECT_EQ(RefCountOf(items[1]), 2u);
  EXPECT_EQ(RefCountOf(items[2]), 2u);
  // An empty slot below the last index answers success and null.
  EXPECT_EQ(Slot(3), nullptr);
}

TEST_F(SimpleListTest, DeletingAnEmptySlotKeepsTheCount) {
  ASSERT_EQ(list->Initialize(4), IFX_SUCCESS);
  AddItems(2);
  // Slot 3 exists but is empty, so nothing is removed, nothing moves down and the count stays.
  EXPECT_EQ(list->Delete(3), IFX_SUCCESS);
  EXPECT_EQ(Count(), 2u);
  EXPECT_EQ(Slot(0), items[0].Get());
  EXPECT_EQ(Slot(1), items[1].Get());
}

TEST_F(SimpleListTest, SetReplacesOrFillsASlot) {
  ASSERT_EQ(list->Initialize(3), IFX_SUCCESS);
  AddItems(1);
  IFXPtr<IFXBaseInterface> other = NewItem();
  // Replacing swaps one reference for another: the old element falls to 1, the new one rises to 2,
  // and the count stays 1.
  ASSERT_EQ(list->Set(0, other.Get()), IFX_SUCCESS);
  EXPECT_EQ(Count(), 1u);
  EXPECT_EQ(RefCountOf(items[0]), 1u);
  EXPECT_EQ(RefCountOf(other), 2u);
  ASSERT_EQ(list->Set(0, other.Get()), IFX_SUCCESS);  // the same element again
  EXPECT_EQ(RefCountOf(other), 2u);
  // Filling an empty slot raises the count even though slot 1 before it stays empty.
  ASSERT_EQ(list->Set(2, items[0].Get()), IFX_SUCCESS);
  EXPECT_EQ(Count(), 2u);
}

TEST_F(SimpleListTest, AddNeverOverwritesASlotFilledBySet) {
  ASSERT_EQ(list->Initialize(3), IFX_SUCCESS);
  IFXPtr<IFXBaseInterface> placed = NewItem();
  ASSERT_EQ(list->Set(1, placed.Get()), IFX_SUCCESS);  // count 1, slot 0 a hole
  // The three Adds start with counts 1, 2 and 3. The last finds all three slots taken, so the list
  // has to grow before it can use slot 3.
  AddItems(3);
  EXPECT_EQ(Slot(1), placed.Get());
  EXPECT_EQ(RefCountOf(placed), 2u);
  EXPECT_EQ(Slot(2), items[0].Get());  // slot `count` was taken: the next free one
  EXPECT_EQ(Slot(0), items[1].Get());  // then the hole
  EXPECT_EQ(Slot(3), items[2].Get());  // then growth
  EXPECT_EQ(Count(), 4u);
}

TEST_F(SimpleListTest, AFailedGrowthIsReported) {
  ASSERT_EQ(list->Initialize(1), IFX_SUCCESS);
  AddItems(1);
  IFXPtr<IFXBaseInterface> extra = NewItem();
  // A marker value: it must still be there after the failure, as Add reports an index only on
  // success.
  U32 index = 99;
  {
    FailingAllocations failing(0);
    EXPECT_EQ(list->Add(extra.Get(), &index), IFX_E_NO_MEMORY);
  }
  EXPECT_EQ(index, 99u);
  EXPECT_EQ(Count(), 1u);
  EXPECT_EQ(RefCountOf(extra), 1u);
}

TEST_F(SimpleListTest, ReleasingTheListReleasesEverySlotUpToTheLast) {
  ASSERT_EQ(list->Initialize(4), IFX_SUCCESS);
  AddItems(1);
  IFXPtr<IFXBaseInterface> beyond = NewItem();
  // The count is now 2 while the last element sits in slot 3, so a release that stopped after
  // `count` slots would miss it.
  ASSERT_EQ(list->Set(3, beyond.Get()), IFX_SUCCESS);
  list.Reset();
  EXPECT_EQ(RefCountOf(items[0]), 1u);
  EXPECT_EQ(RefCountOf(beyond), 1u);
}

TEST_F(SimpleListTest, CopyToAddsEveryElementInSlotOrder) {
  ASSERT_EQ(list->Initialize(2), IFX_SUCCESS);
  AddItems(3);
  IFXPtr<IFXSimpleList> copy;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXSimpleList, copy), IFX_SUCCESS);
  // One slot for three elements makes the target grow during the copy.
  ASSERT_EQ(copy->Initialize(1), IFX_SUCCESS);
  ASSERT_EQ(list->CopyTo(copy.Get()), IFX_SUCCESS);
  U32 count = 0;
  copy->GetCount(&count);
  EXPECT_EQ(count, 3u);
  for (U32 i = 0; i < 3; ++i) {
    IFXPtr<IFXBaseInterface> element;
    copy->Get(i, element.ReceiveTyped());
    EXPECT_EQ(element.Get(), items[i].Get());
  }
  // Only the three elements present at the start are copied; a loop that followed the growing
  // count would not end.
  ASSERT_EQ(list->CopyTo(list.Get()), IFX_SUCCESS);  // onto itself: doubled
  EXPECT_EQ(Count(), 6u);
  EXPECT_EQ(Slot(5), items[2].Get());

  IFXPtr<IFXSimpleList> unready;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXSimpleList, unready), IFX_SUCCESS);
  // The target's refusal to Add comes back as the result of CopyTo.
  EXPECT_EQ(list->CopyTo(unready.Get()), IFX_E_NOT_SET_UP);
  IFXPtr<IFXSimpleList> empty;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXSimpleList, empty), IFX_SUCCESS);
  ASSERT_EQ(empty->Initialize(1), IFX_SUCCESS);
  // With nothing to add, the state of the target does not matter.
  EXPECT_EQ(empty->CopyTo(unready.Get()), IFX_SUCCESS);
}

}  // namespace
