/*
 * A block writer bound to a memory buffer puts out a 16-byte file header and then each block as
 * type, size, payload and zero padding to a multiple of four. After every complete block it goes
 * back to offset 12 and rewrites the file size there. Initialize must therefore come first, and
 * succeeds once per writer. The tests compare the buffer byte by byte, read it back with
 * ReadW3dBlocks, make single writes fail and push the offsets to the 32-bit limit; the last test
 * checks that reader itself.
 */
#include "CIFXBlockWriter.h"

#include <gtest/gtest.h>

#include <vector>

#include "ComponentRegistry.h"
#include "IFXBitStream.h"
#include "W3dFileReader.h"
#include "WriterTestKit.h"

namespace cifx_block_writer_test {

namespace {

using namespace writer_test;
using w3d_test::ReadW3dBlocks;
using w3d_test::W3dBlock;

IFXPtr<IFXBlockWriter> MakeWriter() {
  IFXPtr<IFXBlockWriter> writer;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXBlockWriter, writer), IFX_SUCCESS);
  return writer;
}

// A real data block of `type` holding `payload`.
IFXPtr<IFXDataBlock> Block(U32 type, const std::vector<U8>& payload) {
  IFXPtr<IFXDataBlock> block;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXDataBlock, block), IFX_SUCCESS);
  block->SetBlockType(type);
  // SetSize comes before GetData so that there is storage to fill; with an empty payload the loop
  // does not run and the pointer is not used.
  block->SetSize(static_cast<U32>(payload.size()));
  U8* data = nullptr;
  block->GetData(&data);
  for (std::size_t i = 0; i < payload.size(); ++i) data[i] = payload[i];
  return block;
}

// A data block that claims a size without having the bytes.
class ClaimedBlock final : public IFXComponent<ClaimedBlock, IFXDataBlock> {
 public:
  IFXRESULT SetSize(U32 value) override {
    size = value;
    return IFX_SUCCESS;
  }
  IFXRESULT GetSize(U32* out) override {
    *out = size;
    return IFX_SUCCESS;
  }
  IFXRESULT SetBlockType(U32) override { return IFX_SUCCESS; }
  IFXRESULT GetBlockType(U32* out) override {
    *out = 0xFFFFFF10;
    return IFX_SUCCESS;
  }
  IFXRESULT GetData(U8** out) override {
    *out = bytes;
    return IFX_SUCCESS;
  }
  U32 GetPriority() override { return 0; }
  void SetPriority(U32) override {}
  U32 size = 0;
  // Four bytes stand behind whatever size is claimed, so a buffer given this block must not read
  // its payload; the test that uses it turns keepBytes off first.
  U8 bytes[4] = {};
};

// Four little-endian words: the header's type, its payload size of 8, the version word, and at
// offset 12 the file size, which is 16 while there is only the header.
const std::vector<U8> kHeaderAlone = {0x49, 0x46, 0x58, 0x00, 0x08, 0x00, 0x00, 0x00,
                                      0x11, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00};

TEST(BlockWriter, InitializeWritesTheSixteenHeaderBytes) {
  IFXPtr<MemoryWriteBuffer> buffer = fakes::Make<MemoryWriteBuffer>();
  IFXPtr<IFXBlockWriter> writer = MakeWriter();
  ASSERT_EQ(writer->Initialize(buffer.Get()), IFX_SUCCESS);
  EXPECT_EQ(buffer->bytes, kHeaderAlone);
  // A second Initialize is refused even with the same buffer, and it must not write a second
  // header.
  EXPECT_EQ(writer->Initialize(buffer.Get()), IFX_E_ALREADY_SET_UP);
  EXPECT_EQ(buffer->bytes, kHeaderAlone);
}

TEST(BlockWriter, PayloadsArePaddedAndTheSizeWordFollowsEveryBlock) {
  IFXPtr<MemoryWriteBuffer> buffer = fakes::Make<MemoryWriteBuffer>();
  IFXPtr<IFXBlockWriter> writer = MakeWriter();
  ASSERT_EQ(writer->Initialize(buffer.Get()), IFX_SUCCESS);

  struct Case {
    std::vector<U8> payload;
    std::vector<U8> framed;  // type, size, payload, padding
    U32 fileSize;
  };
  // Each file size is the previous one plus 8 for type and size plus the padded payload: 16 + 8 =
  // 24, 24 + 8 + 4 = 36, 36 + 8 + 4 = 48, 48 + 8 + 8 = 64. The size field holds the unpadded
  // length, 5 in the last case, though 8 bytes follow.
  const Case cases[] = {
      {{}, {0x10, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}, 24},
      {{0xAA}, {0x10, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0xAA, 0x00, 0x00, 0x00}, 36},
      {{1, 2, 3, 4}, {0x10, 0xFF, 0xFF, 0xFF, 0x04, 0x00, 0x00, 0x00, 1, 2, 3, 4}, 48},
      {{1, 2, 3, 4, 5}, {0x10, 0xFF, 0xFF, 0xFF, 0x05, 0x00, 0x00, 0x00, 1, 2, 3, 4, 5, 0, 0, 0}, 64},
  };
  std::vector<U8> expected = kHeaderAlone;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload.size());
    ASSERT_EQ(writer->WriteBlock(Block(0xFFFFFF10, c.payload).Get()), IFX_SUCCESS);
    expected.insert(expected.end(), c.framed.begin(), c.framed.end());
    // Patching the lowest byte of the size word is enough, since the largest size here is 64.
    expected[12] = static_cast<U8>(c.fileSize);
    EXPECT_EQ(buffer->bytes, expected);
  }

  std::vector<W3dBlock> blocks;
  ASSERT_EQ(ReadW3dBlocks(buffer->bytes, blocks), "");
  // The header is read back as a block of its own, so the four written blocks are entries 1 to 4.
  ASSERT_EQ(blocks.size(), 5u);
  for (std::size_t i = 1; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i].type, 0xFFFFFF10u);
    EXPECT_EQ(blocks[i].payload, cases[i - 1].payload);
    EXPECT_EQ(blocks[i].offset % 4, 0u);
  }
}

TEST(BlockWriter, ArgumentsAndSetUp) {
  IFXPtr<IFXBlockWriter> writer = MakeWriter();
  IFXPtr<IFXDataBlock> block = Block(1, {1});
  // The block is valid, so the refusal comes from the missing Initialize alone.
  EXPECT_EQ(writer->WriteBlock(block.Get()), IFX_E_NOT_SET_UP);
  EXPECT_EQ(writer->Initialize(nullptr), IFX_E_NULL_ARGUMENT);
  IFXPtr<MemoryWriteBuffer> buffer = fakes::Make<MemoryWriteBuffer>();
  // The null argument above did not bind the writer, so it can still be set up.
  ASSERT_EQ(writer->Initialize(buffer.Get()), IFX_SUCCESS);
  EXPECT_EQ(writer->WriteBlock(nullptr), IFX_E_NULL_ARGUMENT);

  IFXPtr<IFXBlockWriter> other = MakeWriter();
  IFXPtr<IFXBlockWriter> asked;
  EXPECT_EQ(other->QueryInterface(IID_IFXBaseInterface, asked.Receive()), IFX_SUCCESS);
  IFXPtr<IFXDataBlock> notAnswered;
  EXPECT_EQ(other->QueryInterface(IID_IFXDataBlock, notAnswered.Receive()), IFX_E_NOT_SUPPORTED);
}

TEST(BlockWriter, AFailingWriteEndsTheBlockWithItsCode) {
  // Writes: header head, header payload, size word, then the block's head (4),
  // payload (5), padding (6), size word (7).
  for (U32 failing : {1u, 4u, 5u, 6u, 7u}) {
    SCOPED_TRACE(failing);
    IFXPtr<MemoryWriteBuffer> buffer = fakes::Make<MemoryWriteBuffer>();
    // Writes are counted from 1 over the buffer's whole life, so the three of Initialize count
    // too.
    buffer->failingWrite = failing;
    buffer->failure = IFX_E_FILE_ERROR;
    IFXPtr<IFXBlockWriter> writer = MakeWriter();
    const IFXRESULT initialized = writer->Initialize(buffer.Get());
    if (failing == 1) {
      EXPECT_EQ(initialized, IFX_E_FILE_ERROR);
      EXPECT_EQ(writer->Initialize(buffer.Get()), IFX_E_ALREADY_SET_UP);  // it stays bound
      continue;
    }
    ASSERT_EQ(initialized, IFX_SUCCESS);
    // Five payload bytes need three of padding; a payload of a multiple of four would make no
    // padding write to fail.
    EXPECT_EQ(writer->WriteBlock(Block(2, {1, 2, 3, 4, 5}).Get()), IFX_E_FILE_ERROR);
    // The size word is that of the last complete block.
    EXPECT_EQ(buffer->bytes[12], 16);
  }
}

TEST(BlockWriter, ABlockEndingPastTheThirtyTwoBitOffsetsIsRefusedBeforeAByteIsWritten) {
  IFXPtr<MemoryWriteBuffer> buffer = fakes::Make<MemoryWriteBuffer>();
  // With sizes near 2^32 the payload bytes are not to be stored; the positions and lengths in
  // `writes` are what is checked.
  buffer->keepBytes = false;
  IFXPtr<IFXBlockWriter> writer = MakeWriter();
  ASSERT_EQ(writer->Initialize(buffer.Get()), IFX_SUCCESS);
  const std::size_t headerWrites = buffer->writes.size();

  // After the header the offset is 16; 16 + 8 + 0xFFFFFFE5 + 3 padding = 2^32.
  IFXPtr<ClaimedBlock> tooLong = fakes::Make<ClaimedBlock>();
  tooLong->size = 0xFFFFFFE5;
  EXPECT_EQ(writer->WriteBlock(tooLong.Get()), IFX_E_WRITE_ERROR);
  EXPECT_EQ(buffer->writes.size(), headerWrites);

  // One byte less ends the block at 0xFFFFFFFC, the last offset there is.
  IFXPtr<ClaimedBlock> longest = fakes::Make<ClaimedBlock>();
  longest->size = 0xFFFFFFE4;
  ASSERT_EQ(writer->WriteBlock(longest.Get()), IFX_SUCCESS);
  using Writes = std::vector<std::pair<U32, U32>>;
  // Each pair is a position and a length: type and size at 16, the payload at 24, the size word at
  // 12. 0xFFFFFFE4 is a multiple of four, so there is no padding write.
  const Writes expected = {{16, 8}, {24, 0xFFFFFFE4}, {12, 4}};
  EXPECT_EQ(Writes(buffer->writes.begin() + static_cast<std::ptrdiff_t>(headerWrites), buffer->writes.end()),
            expected);

  // Not even an empty block fits after it.
  IFXPtr<ClaimedBlock> empty = fakes::Make<ClaimedBlock>();
  // The offset is now 0xFFFFFFFC, and the 8 bytes of type and size alone would carry it past 2^32.
  EXPECT_EQ(writer->WriteBlock(empty.Get()), IFX_E_WRITE_ERROR);
  // The three further writes are those of the longest block; the refused one added none.
  EXPECT_EQ(buffer->writes.size(), headerWrites + 3);
}

TEST(W3dFileReader, FindsTheFaultsOfAFile) {
  std::vector<U8> good = kHeaderAlone;
  good.insert(good.end(), {0x10, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0xAA, 0x00, 0x00, 0x00});
  // 16 bytes of header and 12 of the one block make 28, which the size word has to match.
  good[12] = 28;
  std::vector<W3dBlock> blocks;
  ASSERT_EQ(ReadW3dBlocks(good, blocks), "");

  struct Case {
    const char* what;
    std::size_t at;
    U8 value;
  };
  // Each case spoils one byte of the good file. The block's size field is at 20 and its payload at
  // 24, so offset 25 is the first padding byte, and a size of 9 would reach 33 in a file of 28
  // bytes.
  const Case cases[] = {
      {"padding not zero", 25, 1},
      {"size word off", 12, 24},
      {"payload past the end", 20, 9},
      {"version", 8, 16},
      {"not a header first", 0, 0x48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<U8> bad = good;
    bad[c.at] = c.value;
    // An empty string means the file was accepted; which fault the reader names is left open.
    EXPECT_NE(ReadW3dBlocks(bad, blocks), "");
  }
  // Without its last padding byte the file has 27 bytes while the size word still says 28.
  std::vector<U8> shortened(good.begin(), good.end() - 1);
  EXPECT_NE(ReadW3dBlocks(shortened, blocks), "");
}

}  // namespace

}  // namespace cifx_block_writer_test
