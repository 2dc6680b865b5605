/*
 * One data block is created per test and reached through its three interfaces: IFXDataBlock for
 * size, type, priority and raw data, IFXReadBuffer and IFXWriteBuffer for copying bytes at a
 * position. All three work on the same storage and the same reference count, so bytes written
 * through one are seen through the others. The tests fix how size and capacity move apart, what
 * happens at the end of the data and where 32-bit sums wrap, and that a failed call leaves the
 * block as it was.
 */
#include "CIFXDataBlock.h"

#include <gtest/gtest.h>

#include <vector>

#include "ComponentRegistry.h"
#include "TestAllocators.h"

namespace cifx_data_block_test {

namespace {

inline constexpr IFXIID kUnanswered{"11111111-2222-3333-4444-555555555555"};

IFXPtr<IFXDataBlock> NewBlock() {
  IFXPtr<IFXDataBlock> block;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXDataBlock, block), IFX_SUCCESS);
  return block;
}

U32 Capacity(const IFXPtr<IFXDataBlock>& block) { return static_cast<CIFXDataBlock*>(block.Get())->GetCapacity(); }

// Copies the half-open range from `from` up to but not including `to`. It reads through the raw
// pointer without a bounds check, so the range must lie within the block's storage.
std::vector<U8> Bytes(const IFXPtr<IFXDataBlock>& block, U32 from, U32 to) {
  U8* data = nullptr;
  EXPECT_EQ(block->GetData(&data), IFX_SUCCESS);
  return std::vector<U8>(data + from, data + to);
}

TEST(CIFXDataBlockTest, FreshBlockAndItsFields) {
  IFXPtr<IFXDataBlock> block = NewBlock();
  // 99 differs from every expected result, so a getter that stores nothing is noticed.
  U32 value = 99;
  EXPECT_EQ(block->GetSize(&value), IFX_SUCCESS);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(block->GetBlockType(&value), IFX_SUCCESS);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(block->GetPriority(), 256u);
  // The non-null start shows that GetData stores null for a block without storage, rather than
  // leaving the pointer alone.
  U8* data = reinterpret_cast<U8*>(1);
  EXPECT_EQ(block->GetData(&data), IFX_SUCCESS);
  EXPECT_EQ(data, nullptr);

  EXPECT_EQ(block->SetBlockType(0xFFFFFF20), IFX_SUCCESS);
  EXPECT_EQ(block->GetBlockType(&value), IFX_SUCCESS);
  EXPECT_EQ(value, 0xFFFFFF20u);
  block->SetPriority(7);
  EXPECT_EQ(block->GetPriority(), 7u);

  EXPECT_EQ(block->GetSize(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(block->GetBlockType(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(block->GetData(nullptr), IFX_E_NULL_ARGUMENT);
}

TEST(CIFXDataBlockTest, AnswersItsThreeInterfacesOnOneCount) {
  IFXPtr<IFXDataBlock> block = NewBlock();
  IFXPtr<IFXReadBuffer> reader;
  IFXPtr<IFXWriteBuffer> writer;
  IFXPtr<IFXBaseInterface> base;
  ASSERT_EQ(block.Query(reader), IFX_SUCCESS);
  ASSERT_EQ(reader.Query(writer), IFX_SUCCESS);
  ASSERT_EQ(writer.Query(base), IFX_SUCCESS);
  // Comparing as void pointers compares plain addresses: the base interface reached by way of the
  // writer is the very one the data block pointer has.
  EXPECT_EQ(static_cast<void*>(base.Get()), static_cast<void*>(block.Get()));
  const U8 bytes[3] = {1, 2, 3};
  ASSERT_EQ(writer->Write(bytes, 0, 3), IFX_SUCCESS);
  U32 size = 0;
  ASSERT_EQ(reader->GetTotalSize(&size), IFX_SUCCESS);
  EXPECT_EQ(size, 3u);
  // `block`, `reader`, `writer` and `base` hold one reference each and this call adds the fifth,
  // which the Release below gives back.
  EXPECT_EQ(block->AddRef(), 5u);
  block->Release();

  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(block->QueryInterface(kUnanswered, &out), IFX_E_NOT_SUPPORTED);
  // A refused query also clears the caller's pointer, so a stale value cannot be taken for an
  // interface.
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(block->QueryInterface(IID_IFXDataBlock, nullptr), IFX_E_NULL_ARGUMENT);
}

TEST(CIFXDataBlockTest, GrowthFigures) {
  IFXPtr<IFXDataBlock> block = NewBlock();
  ASSERT_EQ(block->SetSize(100), IFX_SUCCESS);
  // SetSize from nothing allocates exactly what was asked for, and the new bytes are zero.
  EXPECT_EQ(Capacity(block), 100u);
  EXPECT_EQ(Bytes(block, 0, 100), std::vector<U8>(100, 0));

  IFXPtr<IFXWriteBuffer> writer;
  ASSERT_EQ(block.Query(writer), IFX_SUCCESS);
  const U8 ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_EQ(writer->Write(ten, 200, 10), IFX_SUCCESS);
  // The write ends at 200 + 10 = 210, and the capacity becomes 210 + 4096 = 4306; unlike SetSize
  // above, this growth leaves room to spare.
  EXPECT_EQ(Capacity(block), 4306u);
  U32 size = 0;
  block->GetSize(&size);
  EXPECT_EQ(size, 210u);
  // The gap between the old size and the write's position is filled with zeros, not left
  // undefined.
  EXPECT_EQ(Bytes(block, 100, 200), std::vector<U8>(100, 0));
  EXPECT_EQ(Bytes(block, 200, 210), std::vector<U8>(ten, ten + 10));

  // Shrinking keeps the storage and its bytes; a write inside the capacity
  // does not grow; a smaller end does not shrink the size.
  ASSERT_EQ(block->SetSize(5), IFX_SUCCESS);
  ASSERT_EQ(block->SetSize(210), IFX_SUCCESS);
  EXPECT_EQ(Capacity(block), 4306u);
  EXPECT_EQ(Bytes(block, 200, 210), std::vector<U8>(ten, ten + 10));
  ASSERT_EQ(writer->Write(ten, 0, 2), IFX_SUCCESS);
  block->GetSize(&size);
  EXPECT_EQ(size, 210u);
  EXPECT_EQ(Capacity(block), 4306u);
}

TEST(CIFXDataBlockTest, ReadWithinAndPastTheEnd) {
  IFXPtr<IFXDataBlock> block = NewBlock();
  IFXPtr<IFXReadBuffer> reader;
  IFXPtr<IFXWriteBuffer> writer;
  ASSERT_EQ(block.Query(reader), IFX_SUCCESS);
  ASSERT_EQ(block.Query(writer), IFX_SUCCESS);
  const U8 bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  ASSERT_EQ(writer->Write(bytes, 0, 10), IFX_SUCCESS);

  struct Case {
    U32 position, count;
    IFXRESULT expected;
  };
  // The data is 10 bytes long. A read ending exactly there succeeds (6 + 4), as does an empty one
  // at the end (10 + 0), while 8 + 4 = 12 runs past it. In the last case the 32-bit sum would be 8
  // and seem to fit, so the check has to hold without wrapping.
  const Case cases[] = {
      {6, 4, IFX_SUCCESS},
      {8, 4, IFX_W_READ_PAST_END},
      {10, 0, IFX_SUCCESS},
      {0xFFFFFFF8u, 0x10, IFX_W_READ_PAST_END},  // the sum wraps in 32 bits
  };
  for (const Case& c : cases) {
    U8 out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(reader->Read(out, c.position, c.count), c.expected) << c.position;
    if (c.expected == IFX_SUCCESS) {
      for (U32 i = 0; i < c.count; ++i) EXPECT_EQ(out[i], bytes[c.position + i]);
    } else {
      // A read past the end copies nothing, not even the bytes that do exist, such as 8 and 9 for
      // position 8.
      EXPECT_EQ(out[0], 0xAA);
    }
  }
  EXPECT_EQ(reader->Read(nullptr, 0, 1), IFX_E_NULL_ARGUMENT);
  U32 size = 0;
  EXPECT_EQ(reader->GetAvailableSize(&size), IFX_E_NOT_SUPPORTED);
  // The null check comes before the refusal, so even this unsupported call reports a null
  // argument.
  EXPECT_EQ(reader->GetAvailableSize(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(reader->GetTotalSize(nullptr), IFX_E_NULL_ARGUMENT);
}

TEST(CIFXDataBlockTest, WriteRefusals) {
  IFXPtr<IFXDataBlock> block = NewBlock();
  IFXPtr<IFXWriteBuffer> writer;
  ASSERT_EQ(block.Query(writer), IFX_SUCCESS);
  const U8 bytes[16] = {};
  EXPECT_EQ(writer->Write(nullptr, 0, 1), IFX_E_NULL_ARGUMENT);
  // Position + count wraps in 32 bits: refused, nothing grown or written.
  EXPECT_EQ(writer->Write(bytes, 0xFFFFFFF8u, 16), IFX_E_OUT_OF_RANGE);
  // Starting from 1 makes the 0 below a value that GetSize really stored.
  U32 size = 1;
  block->GetSize(&size);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(Capacity(block), 0u);
}

TEST(CIFXDataBlockTest, FailedGrowthKeepsTheOldStorage) {
  IFXPtr<IFXDataBlock> block = NewBlock();
  IFXPtr<IFXWriteBuffer> writer;
  ASSERT_EQ(block.Query(writer), IFX_SUCCESS);
  const U8 bytes[4] = {9, 8, 7, 6};
  ASSERT_EQ(writer->Write(bytes, 0, 4), IFX_SUCCESS);
  {
    // Sizes 5000 and 5004 both exceed the capacity left by the four-byte write, so each call has
    // to allocate and fails.
    FailingAllocations none(0);
    EXPECT_EQ(block->SetSize(5000), IFX_E_NO_MEMORY);
    EXPECT_EQ(writer->Write(bytes, 5000, 4), IFX_E_NO_MEMORY);
  }
  U32 size = 0;
  block->GetSize(&size);
  // The size may change only after the new storage is there; otherwise it would cover bytes the
  // old storage lacks.
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(Bytes(block, 0, 4), std::vector<U8>(bytes, bytes + 4));
}

}  // namespace

}  // namespace cifx_data_block_test
