/*
 * Blocks appended in any order leave by rising unsigned priority, and within one priority in the
 * order they were appended. Ahead of each priority's blocks the queue puts out a priority update
 * block it makes itself, so a drain gives more blocks than went in. The first block handed out
 * starts the draining, after which appends are refused until Clear. DrainAll turns a whole drain
 * into a list of short names, which the tests compare with the expected order, also after failed
 * allocations and a failed update.
 */
#include "CIFXBlockPriorityQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ComponentRegistry.h"
#include "TestAllocators.h"
#include "W3dFileReader.h"
#include "WriterTestKit.h"

namespace cifx_block_priority_queue_test {

namespace {

using writer_test::Describe;
using writer_test::DrainedBlock;

IFXPtr<IFXDataBlockQueue> MakeQueue() {
  IFXPtr<IFXDataBlockQueue> queue;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXBlockPriorityQueue, queue), IFX_SUCCESS);
  return queue;
}

// A block whose one payload byte names it.
IFXPtr<IFXDataBlock> Block(char name, U32 priority) {
  IFXPtr<IFXDataBlock> block;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXDataBlock, block), IFX_SUCCESS);
  block->SetBlockType(0xFFFFFF10);
  block->SetPriority(priority);
  // The size has to be set before GetData, since a block without a size has no storage to point
  // at.
  block->SetSize(1);
  U8* data = nullptr;
  block->GetData(&data);
  data[0] = static_cast<U8>(name);
  return block;
}

// "A", "B", ... for the test blocks, "update(p)" for a priority update block
// (whose payload is checked to be the one U32 p); the last entry is the
// result of the last call when it is not IFX_SUCCESS.
std::vector<std::string> DrainAll(IFXDataBlockQueue& queue) {
  std::vector<std::string> names;
  for (;;) {
    IFXPtr<IFXDataBlock> block;
    const IFXRESULT result = queue.GetNextBlock(block.ReceiveTyped());
    // The block is recorded before the result is looked at, because the last block arrives
    // together with IFX_W_LAST_BLOCK.
    if (block) {
      const DrainedBlock got = Describe(*block);
      if (got.type == CIFXBlockPriorityQueue::kPriorityUpdateType) {
        EXPECT_EQ(got.payload.size(), 4u);
        w3d_test::PayloadReader payload(got.payload);
        names.push_back("update(" + std::to_string(payload.U32()) + ")");
        EXPECT_EQ(got.priority, 256u);  // the data block's own
      } else {
        names.push_back(std::string(1, static_cast<char>(got.payload.at(0))));
      }
    }
    if (result != IFX_SUCCESS) {
      // Any result but IFX_SUCCESS ends the drain, so a failure in the middle shows up as the
      // final entry.
      names.push_back(result == IFX_W_LAST_BLOCK ? "last" : "failed " + std::to_string(result));
      return names;
    }
  }
}

using Names = std::vector<std::string>;

TEST(BlockPriorityQueue, BlocksLeaveByPriorityThenInOrderOfAppending) {
  struct Case {
    const char* what;
    std::vector<std::pair<char, U32>> appended;
    Names drained;
  };
  // Each distinct priority costs one extra entry: the five blocks of the first case have three
  // priorities and drain as eight blocks and "last". In the unsigned case a signed comparison
  // would take 0xFFFFFFFF for -1 and put A first.
  const Case cases[] = {
      {"mixed",
       {{'A', 0}, {'B', 256}, {'C', 0}, {'D', 512}, {'E', 256}},
       {"update(0)", "A", "C", "update(256)", "B", "E", "update(512)", "D", "last"}},
      {"priority 0 only", {{'A', 0}, {'B', 0}}, {"update(0)", "A", "B", "last"}},
      {"unsigned order",
       {{'A', 0xFFFFFFFF}, {'B', 0x80000000}, {'C', 7}},
       {"update(7)", "C", "update(2147483648)", "B", "update(4294967295)", "A", "last"}},
      {"a lower priority appended later",
       {{'A', 300}, {'B', 200}, {'C', 100}, {'D', 200}},
       {"update(100)", "C", "update(200)", "B", "D", "update(300)", "A", "last"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IFXPtr<IFXDataBlockQueue> queue = MakeQueue();
    for (const auto& [name, priority] : c.appended) {
      // The temporary pointer is gone after this statement, so from here on the queue's own
      // reference keeps the block alive.
      ASSERT_EQ(queue->AppendBlock(Block(name, priority).Get()), IFX_SUCCESS);
    }
    EXPECT_EQ(DrainAll(*queue), c.drained);
  }
}

TEST(BlockPriorityQueue, EmptyQueueDrainingAndClear) {
  IFXPtr<IFXDataBlockQueue> queue = MakeQueue();
  // A marker address that is never dereferenced; it shows that an empty queue leaves the caller's
  // pointer unwritten.
  IFXDataBlock* untouched = reinterpret_cast<IFXDataBlock*>(0x1);
  EXPECT_EQ(queue->GetNextBlock(&untouched), IFX_E_QUEUE_EMPTY);
  EXPECT_EQ(untouched, reinterpret_cast<IFXDataBlock*>(0x1));
  EXPECT_EQ(queue->GetNextBlock(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(queue->AppendBlock(nullptr), IFX_E_NULL_ARGUMENT);
  IFXPtr<IFXDataBlockQueue> clone;
  EXPECT_EQ(queue->Clone(clone.ReceiveTyped()), IFX_E_NOT_SUPPORTED);

  // An empty queue may still be filled; draining begins with the first block.
  ASSERT_EQ(queue->AppendBlock(Block('A', 5).Get()), IFX_SUCCESS);
  ASSERT_EQ(queue->AppendBlock(Block('B', 5).Get()), IFX_SUCCESS);
  IFXPtr<IFXDataBlock> first;
  // What comes out here is the update for priority 5, not A, and that is enough to start the
  // draining.
  ASSERT_EQ(queue->GetNextBlock(first.ReceiveTyped()), IFX_SUCCESS);
  IFXPtr<IFXDataBlock> late = Block('C', 0);
  // Priority 0 would belong before the update already handed out, but the refusal depends on the
  // draining, not on the priority.
  EXPECT_EQ(queue->AppendBlock(late.Get()), IFX_E_GENERAL);
  EXPECT_EQ(late->AddRef(), 2u);  // the queue kept no reference
  late->Release();

  // Clear drops the rest and fills again.
  EXPECT_EQ(queue->Clear(), IFX_SUCCESS);
  IFXPtr<IFXDataBlock> none;
  EXPECT_EQ(queue->GetNextBlock(none.ReceiveTyped()), IFX_E_QUEUE_EMPTY);
  ASSERT_EQ(queue->AppendBlock(late.Get()), IFX_SUCCESS);
  EXPECT_EQ(DrainAll(*queue), (Names{"update(0)", "C", "last"}));
  // Drained to the end it stays refusing until Clear.
  EXPECT_EQ(queue->AppendBlock(late.Get()), IFX_E_GENERAL);
}

TEST(BlockPriorityQueue, QueuedBlocksAreHeldOnceAndReleasedWithTheQueue) {
  IFXPtr<IFXDataBlock> block = Block('A', 9);
  {
    IFXPtr<IFXDataBlockQueue> queue = MakeQueue();
    ASSERT_EQ(queue->AppendBlock(block.Get()), IFX_SUCCESS);
    // `block`, the queue and this AddRef make three; after the queue is gone the same call gives
    // two.
    EXPECT_EQ(block->AddRef(), 3u);
    block->Release();
  }
  EXPECT_EQ(block->AddRef(), 2u);
  block->Release();
}

TEST(BlockPriorityQueue, AFailedAppendLeavesTheQueueAsItWasSaveAnEmptyGroup) {
  IFXPtr<IFXDataBlockQueue> queue = MakeQueue();
  ASSERT_EQ(queue->AppendBlock(Block('A', 0).Get()), IFX_SUCCESS);
  IFXPtr<IFXDataBlock> b = Block('B', 256);
  IFXPtr<IFXDataBlock> c = Block('C', 512);
  {
    FailingAllocations exhausted(0);
    EXPECT_EQ(queue->AppendBlock(b.Get()), IFX_E_NO_MEMORY);  // no group is made
  }
  {
    FailingAllocations exhausted(1);
    EXPECT_EQ(queue->AppendBlock(c.Get()), IFX_E_NO_MEMORY);  // the group is made, its blocks are not
  }
  EXPECT_EQ(b->AddRef(), 2u);
  b->Release();
  // Priority 256 left no trace, but the empty group for 512 still puts out its update, and being
  // last it carries IFX_W_LAST_BLOCK.
  EXPECT_EQ(DrainAll(*queue), (Names{"update(0)", "A", "update(512)", "last"}));
}

TEST(BlockPriorityQueue, AFailedPriorityUpdateIsReturnedAndItsBlocksFollowWithoutIt) {
  IFXPtr<IFXDataBlockQueue> queue = MakeQueue();
  ASSERT_EQ(queue->AppendBlock(Block('A', 0).Get()), IFX_SUCCESS);
  ASSERT_EQ(queue->AppendBlock(Block('B', 1).Get()), IFX_SUCCESS);
  // The update's payload is built with a bit stream, so making that component's creation fail
  // makes the update fail while the queued blocks stay intact.
  ComponentRegistry::SetFactoryOverride(CID_CIFXBitStream, writer_test::FailingFactory<IFX_E_NO_MEMORY>);
  IFXPtr<IFXDataBlock> block;
  const IFXRESULT result = queue->GetNextBlock(block.ReceiveTyped());
  // The override is set on the registry itself and not on the queue, so it has to be lifted before
  // the drain below can build update(1).
  ComponentRegistry::SetFactoryOverride(CID_CIFXBitStream, nullptr);
  EXPECT_EQ(result, IFX_E_NO_MEMORY);
  EXPECT_FALSE(block);
  // The failed update for priority 0 is not tried again: A follows without it, and the next
  // priority is announced as usual.
  EXPECT_EQ(DrainAll(*queue), (Names{"A", "update(1)", "B", "last"}));
}

TEST(BlockPriorityQueue, ManyPrioritiesInAnyOrder) {
  IFXPtr<IFXDataBlockQueue> queue = MakeQueue();
  // Priorities 1000 down to 1, each twice, the second round in rising order.
  for (U32 p = 1000; p >= 1; --p) ASSERT_EQ(queue->AppendBlock(Block('x', p).Get()), IFX_SUCCESS);
  for (U32 p = 1; p <= 1000; ++p) ASSERT_EQ(queue->AppendBlock(Block('y', p).Get()), IFX_SUCCESS);
  const Names drained = DrainAll(*queue);
  // 1000 priorities give an update, an x and a y each, and "last" makes 3001.
  ASSERT_EQ(drained.size(), 3001u);
  for (U32 p = 1; p <= 1000; ++p) {
    // The three entries of priority p start at 3 * (p - 1), so those of priority 2 are at 3, 4 and
    // 5.
    ASSERT_EQ(drained[3 * (p - 1)], "update(" + std::to_string(p) + ")");
    ASSERT_EQ(drained[3 * (p - 1) + 1], "x");
    ASSERT_EQ(drained[3 * (p - 1) + 2], "y");
  }
}

}  // namespace

}  // namespace cifx_block_priority_queue_test
