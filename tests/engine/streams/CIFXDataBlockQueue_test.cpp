/*
 * Blocks go into the queue through AppendBlock and come back through GetNextBlock in the same
 * order, and most checks read reference counts to see who owns what. NewBlocks keeps one reference
 * per block in its vector, so a count of 1 means the queue holds nothing, and each queue or taken
 * pointer adds one. Capacity looks past the interface to watch the storage grow.
 * FailingAllocations stands in for exhausted memory in the refusal test.
 */
#include "CIFXDataBlockQueue.h"

#include <gtest/gtest.h>

#include <vector>

#include "ComponentRegistry.h"
#include "ComponentTestKit.h"
#include "TestAllocators.h"

namespace cifx_data_block_queue_test {

namespace {

IFXPtr<IFXDataBlockQueue> NewQueue() {
  IFXPtr<IFXDataBlockQueue> queue;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXDataBlockQueue, queue), IFX_SUCCESS);
  return queue;
}

// Block i gets type i, so a test can tell from GetBlockType alone which block came out.
std::vector<IFXPtr<IFXDataBlock>> NewBlocks(U32 count) {
  std::vector<IFXPtr<IFXDataBlock>> blocks(count);
  for (U32 i = 0; i < count; ++i) {
    EXPECT_EQ(IFXCreateComponent(CID_CIFXDataBlock, blocks[i]), IFX_SUCCESS);
    blocks[i]->SetBlockType(i);
  }
  return blocks;
}

// The downcast holds because NewQueue creates exactly this class; the capacity is read from the
// class, not from the interface.
U32 Capacity(const IFXPtr<IFXDataBlockQueue>& queue) {
  return static_cast<CIFXDataBlockQueue*>(queue.Get())->GetCapacity();
}

IFXRESULT Take(const IFXPtr<IFXDataBlockQueue>& queue, IFXPtr<IFXDataBlock>& block) {
  return queue->GetNextBlock(block.ReceiveTyped());
}

TEST(CIFXDataBlockQueueTest, OneBlockComesWithLastBlockThenTheQueueIsEmpty) {
  IFXPtr<IFXDataBlockQueue> queue = NewQueue();
  auto blocks = NewBlocks(1);
  ASSERT_EQ(queue->AppendBlock(blocks[0].Get()), IFX_SUCCESS);
  EXPECT_EQ(References(blocks[0].Get()), 2u);
  IFXPtr<IFXDataBlock> taken;
  EXPECT_EQ(Take(queue, taken), IFX_W_LAST_BLOCK);
  EXPECT_EQ(taken, blocks[0]);
  EXPECT_EQ(References(blocks[0].Get()), 2u);  // the queue's reference moved to `taken`
  EXPECT_EQ(Take(queue, taken), IFX_E_QUEUE_EMPTY);
  EXPECT_EQ(taken, nullptr);
  // The storage is gone once the queue has run empty, so the append below has to allocate anew.
  EXPECT_EQ(Capacity(queue), 0u);

  // An emptied queue fills again.
  ASSERT_EQ(queue->AppendBlock(blocks[0].Get()), IFX_SUCCESS);
  EXPECT_EQ(Take(queue, taken), IFX_W_LAST_BLOCK);
}

TEST(CIFXDataBlockQueueTest, HandsOutInOrderAndGrowsByAHundred) {
  IFXPtr<IFXDataBlockQueue> queue = NewQueue();
  auto blocks = NewBlocks(111);
  for (U32 i = 0; i < 111; ++i) {
    ASSERT_EQ(queue->AppendBlock(blocks[i].Get()), IFX_SUCCESS);
    // The first append makes 10 slots and each later growth adds 100: the eleventh block (i = 10)
    // brings 110, the 111th (i = 110) brings 210.
    const U32 expected = i < 10 ? 10 : (i < 110 ? 110 : 210);
    EXPECT_EQ(Capacity(queue), expected) << i;
  }
  for (U32 i = 0; i < 111; ++i) {
    IFXPtr<IFXDataBlock> taken;
    EXPECT_EQ(Take(queue, taken), i == 110 ? IFX_W_LAST_BLOCK : IFX_SUCCESS);
    // 999 lies outside the types 0 to 110, so a type that was not stored would fail the
    // comparison.
    U32 type = 999;
    taken->GetBlockType(&type);
    EXPECT_EQ(type, i);
  }
}

TEST(CIFXDataBlockQueueTest, ClearReleasesOnlyTheBlocksNotTaken) {
  IFXPtr<IFXDataBlockQueue> queue = NewQueue();
  auto blocks = NewBlocks(5);
  for (auto& block : blocks) queue->AppendBlock(block.Get());
  IFXPtr<IFXDataBlock> first, second;
  ASSERT_EQ(Take(queue, first), IFX_SUCCESS);
  ASSERT_EQ(Take(queue, second), IFX_SUCCESS);
  EXPECT_EQ(queue->Clear(), IFX_SUCCESS);
  // Blocks 0 and 1 are held by the vector and by `first` or `second`, the other three by the
  // vector alone.
  for (U32 i = 0; i < 5; ++i) EXPECT_EQ(References(blocks[i].Get()), i < 2 ? 2u : 1u) << i;
  IFXPtr<IFXDataBlock> none;
  EXPECT_EQ(Take(queue, none), IFX_E_QUEUE_EMPTY);
}

TEST(CIFXDataBlockQueueTest, ReleasingTheQueueReleasesItsBlocks) {
  auto blocks = NewBlocks(3);
  {
    IFXPtr<IFXDataBlockQueue> queue = NewQueue();
    for (auto& block : blocks) queue->AppendBlock(block.Get());
  }
  for (auto& block : blocks) EXPECT_EQ(References(block.Get()), 1u);
}

TEST(CIFXDataBlockQueueTest, CloneHandsOutTheRemainingBlocksIndependently) {
  IFXPtr<IFXDataBlockQueue> queue = NewQueue();
  auto blocks = NewBlocks(3);
  for (auto& block : blocks) queue->AppendBlock(block.Get());
  IFXPtr<IFXDataBlock> taken;
  ASSERT_EQ(Take(queue, taken), IFX_SUCCESS);

  IFXPtr<IFXDataBlockQueue> clone;
  ASSERT_EQ(queue->Clone(clone.ReceiveTyped()), IFX_SUCCESS);
  EXPECT_EQ(Capacity(clone), 10u);
  // The vector, the queue and the clone each hold one reference.
  EXPECT_EQ(References(blocks[1].Get()), 3u);
  // Both queues are drained in turn; if they shared a read position, the second would find nothing
  // left.
  for (auto* q : {&queue, &clone}) {
    ASSERT_EQ(Take(*q, taken), IFX_SUCCESS);
    EXPECT_EQ(taken, blocks[1]);
    ASSERT_EQ(Take(*q, taken), IFX_W_LAST_BLOCK);
    EXPECT_EQ(taken, blocks[2]);
  }
  // `taken` still holds blocks[2], whose count would otherwise be 2 below.
  taken.Reset();
  for (auto& block : blocks) EXPECT_EQ(References(block.Get()), 1u);

  IFXPtr<IFXDataBlockQueue> emptyClone;
  // Cloning a drained queue succeeds and gives an empty one.
  ASSERT_EQ(queue->Clone(emptyClone.ReceiveTyped()), IFX_SUCCESS);
  EXPECT_EQ(Take(emptyClone, taken), IFX_E_QUEUE_EMPTY);
}

TEST(CIFXDataBlockQueueTest, Refusals) {
  IFXPtr<IFXDataBlockQueue> queue = NewQueue();
  EXPECT_EQ(queue->AppendBlock(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(queue->GetNextBlock(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(queue->Clone(nullptr), IFX_E_NULL_ARGUMENT);

  auto blocks = NewBlocks(11);
  {
    // A new queue has no slots yet, so even its first append must allocate.
    FailingAllocations none(0);
    EXPECT_EQ(queue->AppendBlock(blocks[0].Get()), IFX_E_NO_MEMORY);
  }
  EXPECT_EQ(References(blocks[0].Get()), 1u);
  // Ten blocks fill the first 10 slots exactly, which forces the next append to grow.
  for (U32 i = 0; i < 10; ++i) ASSERT_EQ(queue->AppendBlock(blocks[i].Get()), IFX_SUCCESS);
  {
    FailingAllocations none(0);
    EXPECT_EQ(queue->AppendBlock(blocks[10].Get()), IFX_E_NO_MEMORY);
    IFXPtr<IFXDataBlockQueue> clone;
    EXPECT_EQ(queue->Clone(clone.ReceiveTyped()), IFX_E_NO_MEMORY);
    EXPECT_EQ(clone, nullptr);
  }
  // A failed growth must leave the old slots in place and take no reference to the refused block.
  EXPECT_EQ(Capacity(queue), 10u);
  EXPECT_EQ(References(blocks[10].Get()), 1u);
  for (U32 i = 0; i < 10; ++i) EXPECT_EQ(References(blocks[i].Get()), 2u);
}

}  // namespace

}  // namespace cifx_data_block_queue_test
