/*
 * Exercises an intrusively counted linked list through its iterators, its insertion and removal
 * calls and its optional ownership of items. Most cases build a short list of addresses, place an
 * iterator with SeekFirst or SeekLast, change the list and then step on to see where the iterator
 * lands. StepForward and StepBackward hand back the item under the iterator and then move, so a
 * null result can mean either end or a first move onto the list. Removed nodes stay alive while an
 * iterator refers to them and lead it on to nodes still in the list.
 */
#include "List.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace list_test {

namespace {

// Counts live instances, so ownership shows.
struct Counted {
  Counted() { ++live; }
  explicit Counted(int v) : value(v) { ++live; }
  ~Counted() { --live; }
  int value = 0;
  // Shared by the ownership tests in this process, so the absolute counts they check hold only if
  // each test destroys what it creates.
  static inline int live = 0;
};

class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int& item : items) list.Append(&item);
  }
  // Reads by index rather than by iterator, so the check does not depend on the stepping under
  // test; GetAt returns null past the end and stops the loop.
  std::vector<int> Contents() const {
    std::vector<int> out;
    for (U32 i = 0; int* item = list.GetAt(i); ++i) out.push_back(*item);
    return out;
  }

  int items[3] = {1, 2, 3};
  // Holds addresses into items and does not own them. Being declared after items, it is destroyed
  // first, while those addresses are still valid.
  List<int> list;
};

TEST_F(ListTest, IterationSurvivesRemovalOfTheCurrentNode) {
  // Each case stands an iterator on the second node, removes the listed items
  // and then steps forward until the end.
  struct Case {
    const char* name;
    std::vector<int> removed;
    std::vector<int> visited;
  };
  // Removal order matters. For {2, 3}, removing 2 leaves 1 and 3, so 3 has no successor when it
  // goes and leads back to 1; the walk then yields 1. For {2, 1}, both removed nodes lead on to 3.
  const Case cases[] = {
      {"nothing removed", {}, {2, 3}},
      {"current removed", {2}, {3}},
      {"current and next removed", {2, 3}, {1}},  // the removed tail pointed back at the first
      {"current and previous removed", {2, 1}, {3}},
      {"all removed", {2, 1, 3}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    List<int> local;
    for (int& item : items) local.Append(&item);
    ListIterator it;
    local.SeekFirst(it);
    local.StepForward(it);
    ASSERT_EQ(*it.CurrentAs<int>(), 2);
    // Remove matches by address, so value 2 is turned back into &items[1].
    for (int value : c.removed) EXPECT_TRUE(local.Remove(&items[value - 1]));
    std::vector<int> visited;
    while (int* item = local.StepForward(it)) visited.push_back(*item);
    EXPECT_EQ(visited, c.visited);
    // The empty case is left out because an iterator with no node left to reach goes before the
    // first node, where AtEnd is false; the next test covers it.
    if (!c.visited.empty()) {
      EXPECT_EQ(it.Node(), nullptr);
      EXPECT_TRUE(it.AtEnd());  // after the last node
    }
  }
}

TEST_F(ListTest, ARemovedChainLeadingNowhereLeavesTheIteratorBeforeTheFirstNode) {
  ListIterator it;
  list.SeekFirst(it);
  list.StepForward(it);
  list.RemoveAll();
  EXPECT_EQ(it.Current(), nullptr);
  EXPECT_EQ(it.Node(), nullptr);
  EXPECT_FALSE(it.AtEnd());
  int fresh = 9;
  list.Append(&fresh);
  EXPECT_EQ(list.StepForward(it), nullptr);  // moves onto the head
  EXPECT_EQ(list.StepForward(it), &fresh);
}

// A default iterator stands before the first node, so its first null does not mean the list is
// finished. A loop that stops on null must call SeekFirst beforehand.
TEST_F(ListTest, StepForwardFromAFreshIteratorFirstMovesOntoTheHead) {
  ListIterator it;
  EXPECT_EQ(list.StepForward(it), nullptr);
  EXPECT_EQ(it.Node(), list.Head());
  EXPECT_EQ(*list.StepForward(it), 1);
}

TEST(ListEdgeTest, SeekLastThenStepForwardReturnsTheLastItemOnceMore) {
  int only = 5;
  List<int> list;
  list.Append(&only);
  ListIterator it;
  EXPECT_EQ(list.SeekLast(it), &only);
  // AtEnd is already true while the iterator still stands on the last node, so it does not imply
  // that Node is null or that no item is left to return.
  EXPECT_TRUE(it.AtEnd());
  EXPECT_EQ(list.StepForward(it), &only);
  EXPECT_EQ(it.Node(), nullptr);
  EXPECT_TRUE(it.AtEnd());
  EXPECT_EQ(list.StepForward(it), nullptr);  // stays after the last node
  EXPECT_TRUE(it.AtEnd());
}

TEST_F(ListTest, StepBackwardWalksToBeforeTheFirstNode) {
  ListIterator it;
  list.SeekLast(it);
  list.StepForward(it);  // after the last node
  EXPECT_EQ(list.StepBackward(it), nullptr);
  EXPECT_EQ(it.Node(), list.Tail());
  // The iterator is on the tail here too, yet AtEnd is false, unlike straight after SeekLast: the
  // flag depends on how the node was reached.
  EXPECT_FALSE(it.AtEnd());
  std::vector<int> visited;
  while (int* item = list.StepBackward(it)) visited.push_back(*item);
  EXPECT_EQ(visited, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(it.Node(), nullptr);
  EXPECT_FALSE(it.AtEnd());
  EXPECT_EQ(list.StepBackward(it), nullptr);  // stays before the first node
}

// The flag chooses the side of the iterator's position: true inserts before it, false after it.
// Hence false at the position before the first node gives a new head, and true at the position
// after the last gives a new tail.
TEST_F(ListTest, InsertNodeByPosition) {
  int extra[4] = {10, 20, 30, 40};
  ListIterator fresh;
  EXPECT_NE(list.InsertNode(false, &fresh, &extra[0]), nullptr);  // before the first: at the head
  ListIterator afterLast;
  list.SeekLast(afterLast);
  list.StepForward(afterLast);
  EXPECT_NE(list.InsertNode(true, &afterLast, &extra[1]), nullptr);  // after the last: at the tail
  ListIterator onTwo;
  list.SeekFirst(onTwo);
  list.StepForward(onTwo);
  list.StepForward(onTwo);
  ASSERT_EQ(*onTwo.CurrentAs<int>(), 2);
  // The iterator stays on 2 through both calls, so 30 lands before it and 40 after it.
  list.InsertNode(true, &onTwo, &extra[2]);
  list.InsertNode(false, &onTwo, &extra[3]);
  EXPECT_EQ(Contents(), (std::vector<int>{10, 1, 30, 2, 40, 3, 20}));
  EXPECT_EQ(list.GetCount(), 7);

  List<int> empty;
  // An empty list accepts a null iterator. The returned slot is the place where the new node keeps
  // its item pointer.
  void** slot = empty.InsertNode(true, nullptr, &extra[0]);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(*slot, &extra[0]);
  EXPECT_EQ(empty.Head(), empty.Tail());
}

TEST_F(ListTest, RemoveAndLookUp) {
  int other = 7;
  EXPECT_FALSE(list.Remove(&other));
  EXPECT_TRUE(list.Remove(&items[0]));
  EXPECT_EQ(Contents(), (std::vector<int>{2, 3}));
  EXPECT_EQ(list.GetAt(2), nullptr);
  EXPECT_FALSE(list.RemoveNode(nullptr));

  // A node removed once cannot be unlinked a second time.
  ListIterator it;
  list.SeekFirst(it);
  // The iterator keeps its reference to this node, so the raw pointer remains valid for the second
  // RemoveNode after the list has let go.
  ListNode* node = it.Node();
  EXPECT_TRUE(list.RemoveNode(node));
  EXPECT_FALSE(list.RemoveNode(node));
  EXPECT_EQ(Contents(), (std::vector<int>{3}));
  EXPECT_EQ(list.GetCount(), 1);
}

TEST(ListOwnershipTest, AnOwningListDeletesItsItemsAndAnotherDoesNot) {
  Counted kept(1);
  {
    List<Counted> borrowed;
    borrowed.Append(&kept);
    List<Counted> owned(true);
    owned.Append(new Counted(2));
    owned.Append(new Counted(3));
    // One borrowed instance and two owned ones; leaving the block deletes just the owned pair.
    EXPECT_EQ(Counted::live, 3);
  }
  EXPECT_EQ(Counted::live, 1);
  EXPECT_EQ(kept.value, 1);
}

TEST(ListOwnershipTest, DeleteAllUnderAnIteratorLeavesItPointingAtNothing) {
  List<Counted> owned(true);
  owned.Append(new Counted(1));
  owned.Append(new Counted(2));
  ListIterator it;
  owned.SeekFirst(it);
  // The items are destroyed as well as unlinked, so the iterator must not return the pointer its
  // node used to hold.
  owned.DeleteAll();
  EXPECT_EQ(Counted::live, 0);
  EXPECT_EQ(it.Current(), nullptr);
  EXPECT_EQ(owned.StepForward(it), nullptr);
}

TEST(ListOwnershipTest, AddNewAndGetHandOutTypedHandles) {
  {
    List<Counted> owned(true);
    ElementHandle added = owned.AddNew();
    ASSERT_FALSE(added.IsEmpty());
    added.Get<Counted>()->value = 42;
    EXPECT_EQ(added.Reference()->Container(), &ContainerKind::list);
    EXPECT_EQ(owned.Get(0).Get<Counted>()->value, 42);
    // A handle remembers its element kind, and asking for a different type yields null instead of
    // a reinterpreted pointer.
    EXPECT_EQ(owned.Get(0).Get<int>(), nullptr);  // another element kind
    EXPECT_TRUE(owned.Get(1).IsEmpty());
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST(ListIteratorTest, CopiesHoldTheirOwnReference) {
  int a = 1, b = 2;
  ListIterator copy;
  {
    List<int> list;
    list.Append(&a);
    list.Append(&b);
    ListIterator it;
    list.SeekFirst(it);
    copy = it;
    ListIterator second(it);
    EXPECT_EQ(it.Node()->refCount, 4u);  // the list and three iterators
    list.Remove(&a);
    EXPECT_EQ(second.Current(), &b);
  }
  // The list is gone; the copy still holds its removed node safely.
  EXPECT_EQ(copy.Current(), nullptr);
}

// Each removed node keeps the next one alive, and the iterator holds the first. Releasing them
// recursively would take a stack frame per node, 200000 deep, which could exhaust the stack.
TEST(ListIteratorTest, ALongChainOfRemovedNodesIsFreedWithoutRecursion) {
  std::vector<int> values(200000);
  List<int> list;
  for (int& value : values) list.Append(&value);
  ListIterator it;
  list.SeekFirst(it);
  list.RemoveAll();  // every node now points forward at the next
  EXPECT_EQ(list.GetCount(), 0);
  it.SetNode(nullptr);  // frees the whole chain
  EXPECT_EQ(it.Current(), nullptr);
}

}  // namespace

}  // namespace list_test
