/*
 * Tests the write and read buffers that work on files, from opening and closing through offsets
 * and sizes to the errors they report. Each buffer is one object with two interfaces: IFXStdio
 * opens and closes the file and keeps the system error, the buffer interface moves bytes at
 * absolute positions. Reading and writing need an open file and otherwise answer IFX_E_NOT_SET_UP.
 * The files lie in a temporary folder owned by the fixture, and the last test joins both buffers
 * with a block writer to make a whole file and read it back.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ComponentRegistry.h"
#include "IFXBlockWriter.h"
#include "IFXReadBuffer.h"
#include "IFXStdio.h"
#include "IFXWriteBuffer.h"
#include "TestPaths.h"
#include "W3dFileReader.h"

namespace {

// Uses EXPECT because a fatal ASSERT needs a function returning void; if creation fails, the
// caller gets an empty pointer.
template <class T>
IFXPtr<T> Create(const IFXCID& cid) {
  IFXPtr<T> object;
  EXPECT_EQ(IFXCreateComponent(cid, object), IFX_SUCCESS);
  return object;
}

// Gives another interface of the same object, so opening a file here is what makes the reads and
// writes of the buffer work.
IFXPtr<IFXStdio> Stdio(IFXBaseInterface* buffer) {
  IFXPtr<IFXStdio> stdio;
  EXPECT_EQ(IFXQuery(buffer, stdio), IFX_SUCCESS);
  return stdio;
}

void PutFile(const std::filesystem::path& path, const std::string& text) {
  // The stream is a temporary and closes at the end of the statement, so the file is complete on
  // return. Binary mode keeps the bytes as given.
  std::ofstream(path, std::ios::binary) << text;
}

std::string FileText(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = w3d_test::ReadFileBytes(path.string());
  return std::string(bytes.begin(), bytes.end());
}

class StdioBuffers : public ::testing::Test {
 protected:
  std::string PathOf(const char* name) const { return (m_folder.Path() / name).string(); }

  // Declared first and so destroyed last, after the buffers have been released and their files
  // closed.
  TempTestFolder m_folder;
  IFXPtr<IFXWriteBuffer> m_writer = Create<IFXWriteBuffer>(CID_CIFXStdioWriteBuffer);
  IFXPtr<IFXReadBuffer> m_reader = Create<IFXReadBuffer>(CID_CIFXStdioReadBuffer);
};

TEST_F(StdioBuffers, OpenAndCloseOnBothBuffers) {
  const U8 byte = 7;
  U8 read = 0;
  U32 size = 0;
  for (IFXBaseInterface* buffer : {static_cast<IFXBaseInterface*>(m_writer.Get()),
                                   static_cast<IFXBaseInterface*>(m_reader.Get())}) {
    IFXPtr<IFXStdio> stdio = Stdio(buffer);
    EXPECT_EQ(stdio->Close(), IFX_SUCCESS);  // no file
    // The folder does not exist, so this fails for writing as well as for reading.
    EXPECT_EQ(stdio->Open(PathOf("missing-folder/file.w3d").c_str()), IFX_E_FILE_ERROR);
    EXPECT_EQ(stdio->Open(nullptr), IFX_E_NULL_ARGUMENT);
  }
  // A failed open leaves the buffers without a file.
  EXPECT_EQ(m_writer->Write(&byte, 0, 1), IFX_E_NOT_SET_UP);
  EXPECT_EQ(m_reader->Read(&read, 0, 1), IFX_E_NOT_SET_UP);
  EXPECT_EQ(m_reader->GetAvailableSize(&size), IFX_E_NOT_SET_UP);

  IFXPtr<IFXStdio> stdio = Stdio(m_writer.Get());
  ASSERT_EQ(stdio->Open(PathOf("a.bin").c_str()), IFX_SUCCESS);
  EXPECT_EQ(m_writer->Write(nullptr, 0, 1), IFX_E_NULL_ARGUMENT);
  ASSERT_EQ(m_writer->Write(reinterpret_cast<const U8*>("first"), 0, 5), IFX_SUCCESS);
  // Opening again closes the first file, which then holds what was written.
  ASSERT_EQ(stdio->Open(PathOf("b.bin").c_str()), IFX_SUCCESS);
  // Read while b.bin is still open: it is the second Open that brought the bytes to disk, with no
  // Close called for a.bin.
  EXPECT_EQ(FileText(m_folder.Path() / "a.bin"), "first");
  EXPECT_EQ(stdio->Close(), IFX_SUCCESS);
  EXPECT_EQ(stdio->Close(), IFX_SUCCESS);
  EXPECT_EQ(m_writer->Write(&byte, 0, 1), IFX_E_NOT_SET_UP);
}

TEST_F(StdioBuffers, WritesMayGoBackAndTheLastReleaseClosesTheFile) {
  ASSERT_EQ(Stdio(m_writer.Get())->Open(PathOf("patched.bin").c_str()), IFX_SUCCESS);
  ASSERT_EQ(m_writer->Write(reinterpret_cast<const U8*>("abcdefgh"), 0, 8), IFX_SUCCESS);
  // The second argument is an offset from the start of the file. XY at 2 replaces cd without
  // cutting off the rest, and ij at 8 continues at the end.
  ASSERT_EQ(m_writer->Write(reinterpret_cast<const U8*>("XY"), 2, 2), IFX_SUCCESS);
  ASSERT_EQ(m_writer->Write(reinterpret_cast<const U8*>("ij"), 8, 2), IFX_SUCCESS);
  // The IFXStdio pointer used for opening was a temporary, so this is the last reference, and its
  // release has to flush and close the file.
  m_writer.Reset();
  EXPECT_EQ(FileText(m_folder.Path() / "patched.bin"), "abXYefghij");
}

TEST_F(StdioBuffers, ReadsAndSizes) {
  PutFile(m_folder.Path() / "ten.bin", "0123456789");
  ASSERT_EQ(Stdio(m_reader.Get())->Open(PathOf("ten.bin").c_str()), IFX_SUCCESS);
  U32 available = 0;
  U32 total = 0;
  ASSERT_EQ(m_reader->GetAvailableSize(&available), IFX_SUCCESS);
  ASSERT_EQ(m_reader->GetTotalSize(&total), IFX_SUCCESS);
  EXPECT_EQ(available, 10u);
  EXPECT_EQ(total, 10u);
  EXPECT_EQ(m_reader->GetAvailableSize(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(m_reader->GetTotalSize(nullptr), IFX_E_NULL_ARGUMENT);

  // A read starting at or past the end gives IFX_E_END_OF_FILE. One that starts inside but runs
  // out, as 4 bytes from position 8 of 10, gives IFX_E_FILE_ERROR. Position 4000000000 does not
  // fit a signed 32-bit number and must not turn into a negative offset.
  struct Case {
    U32 position;
    U32 count;
    IFXRESULT result;
    std::string bytes;
  };
  // The size operation leaves the position at the end; every read seeks first.
  const Case cases[] = {
      {3, 4, IFX_SUCCESS, "3456"},     {0, 10, IFX_SUCCESS, "0123456789"},
      {10, 1, IFX_E_END_OF_FILE, ""},  {4000000000u, 1, IFX_E_END_OF_FILE, ""},
      {8, 4, IFX_E_FILE_ERROR, ""},    {9, 0, IFX_SUCCESS, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    // One byte more than asked for, so that data() is not null for a count of 0, which could
    // otherwise be refused as a null argument.
    std::vector<U8> buffer(c.count + 1, 0);
    EXPECT_EQ(m_reader->Read(buffer.data(), c.position, c.count), c.result);
    if (c.result == IFX_SUCCESS) {
      EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + c.count), c.bytes);
    }
  }
  EXPECT_EQ(m_reader->Read(nullptr, 0, 1), IFX_E_NULL_ARGUMENT);
}

TEST_F(StdioBuffers, AFileAboveFourGibibytesHasNoThirtyTwoBitSize) {
  const std::filesystem::path path = m_folder.Path() / "sparse.bin";
  PutFile(path, "");
  U32 size = 0;
  // The largest size that fits 32 bits, and one byte more.
  for (std::uintmax_t length : {std::uintmax_t{0xFFFFFFFF}, std::uintmax_t{0x100000000}}) {
    std::error_code error;
    // Growing the file this way writes no data, so it takes little space where sparse files exist.
    // The error code overload does not throw, which lets the test skip elsewhere.
    std::filesystem::resize_file(path, length, error);
    if (error) GTEST_SKIP() << "no sparse file here: " << error.message();
    ASSERT_EQ(Stdio(m_reader.Get())->Open(path.string().c_str()), IFX_SUCCESS);
    const IFXRESULT expected = length > 0xFFFFFFFF ? IFX_E_OUT_OF_RANGE : IFX_SUCCESS;
    EXPECT_EQ(m_reader->GetAvailableSize(&size), expected);
    EXPECT_EQ(m_reader->GetTotalSize(&size), expected);
    U8 byte = 1;
    // The last byte of the shorter file. Reading works in the longer one too, even though its size
    // is refused. Holes read as zero, so the initial 1 proves that the byte was written.
    EXPECT_EQ(m_reader->Read(&byte, 0xFFFFFFFE, 1), IFX_SUCCESS);
    EXPECT_EQ(byte, 0);
  }
  EXPECT_EQ(size, 0xFFFFFFFFu);  // from the first file, untouched by the refusal
}

TEST_F(StdioBuffers, TheAlwaysFullDeviceNeverReportsSuccess) {
  // On Linux each write to this device fails with ENOSPC.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  IFXPtr<IFXStdio> stdio = Stdio(m_writer.Get());
  // A write past the stream's buffer fails at once, a small one at the close:
  // both keep the system's reason.
  for (U32 count : {100u, 100000u}) {
    SCOPED_TRACE(count);
    ASSERT_EQ(stdio->Open("/dev/full"), IFX_SUCCESS);
    const std::vector<U8> bytes(count, 1);
    const IFXRESULT written = m_writer->Write(bytes.data(), 0, count);
    const IFXRESULT closed = stdio->Close();
    // Either call may be the one to fail: 100 bytes can wait in the stream's buffer until the
    // close, 100000 cannot.
    EXPECT_TRUE(IFXFAILURE(written) || closed == IFX_E_FILE_ERROR) << written << " " << closed;
    I32 error = 0;
    // Asked after Close, so closing must not wipe the error.
    EXPECT_EQ(stdio->GetSystemError(&error), IFX_SUCCESS);
    EXPECT_EQ(error, ENOSPC);
  }
}

// The first failure's errno stays until the next open; a sound file has none.
TEST_F(StdioBuffers, FailuresKeepTheSystemsReason) {
  for (IFXBaseInterface* buffer : {static_cast<IFXBaseInterface*>(m_writer.Get()),
                                   static_cast<IFXBaseInterface*>(m_reader.Get())}) {
    IFXPtr<IFXStdio> stdio = Stdio(buffer);
    I32 error = -1;
    EXPECT_EQ(stdio->GetSystemError(&error), IFX_SUCCESS);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(stdio->Open(PathOf("missing-folder/file.w3d").c_str()), IFX_E_FILE_ERROR);
    // A folder can be opened for reading but not for writing. For the reader this is a successful
    // open, which clears the ENOENT of the line before; for the writer EISDIR replaces it.
    EXPECT_EQ(stdio->Open(m_folder.Path().c_str()), buffer == m_writer.Get() ? IFX_E_FILE_ERROR : IFX_SUCCESS);
    stdio->GetSystemError(&error);
    EXPECT_EQ(error, buffer == m_writer.Get() ? EISDIR : 0);
    EXPECT_EQ(stdio->Open(PathOf("missing-folder/file.w3d").c_str()), IFX_E_FILE_ERROR);
    stdio->GetSystemError(&error);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(stdio->GetSystemError(nullptr), IFX_E_NULL_ARGUMENT);
  }
  IFXPtr<IFXStdio> stdio = Stdio(m_writer.Get());
  // The writer still holds ENOENT from the loop, and a successful open has to reset it to 0.
  ASSERT_EQ(stdio->Open(PathOf("sound.bin").c_str()), IFX_SUCCESS);
  ASSERT_EQ(m_writer->Write(reinterpret_cast<const U8*>("sound"), 0, 5), IFX_SUCCESS);
  ASSERT_EQ(stdio->Close(), IFX_SUCCESS);
  I32 error = -1;
  stdio->GetSystemError(&error);
  EXPECT_EQ(error, 0);
}

TEST_F(StdioBuffers, ABlockWriterOnAFileMakesAWellFormedFile) {
  const std::string path = PathOf("out.w3d");
  ASSERT_EQ(Stdio(m_writer.Get())->Open(path.c_str()), IFX_SUCCESS);
  IFXPtr<IFXBlockWriter> blocks = Create<IFXBlockWriter>(CID_CIFXBlockWriter);
  ASSERT_EQ(blocks->Initialize(m_writer.Get()), IFX_SUCCESS);
  // The sizes cover a payload that needs padding, an empty one and one that already fills whole
  // words.
  for (U32 size : {3u, 0u, 8u}) {
    IFXPtr<IFXDataBlock> block = Create<IFXDataBlock>(CID_CIFXDataBlock);
    block->SetBlockType(0xFFFFFF50);
    block->SetSize(size);
    ASSERT_EQ(blocks->WriteBlock(block.Get()), IFX_SUCCESS);
  }
  ASSERT_EQ(Stdio(m_writer.Get())->Close(), IFX_SUCCESS);

  std::vector<w3d_test::W3dBlock> read;
  EXPECT_EQ(w3d_test::ReadW3dBlocks(w3d_test::ReadFileBytes(path), read), "");
  // One more than the three written here: the block writer puts a block of its own in front.
  EXPECT_EQ(read.size(), 4u);

  ASSERT_EQ(Stdio(m_reader.Get())->Open(path.c_str()), IFX_SUCCESS);
  U32 size = 0;
  ASSERT_EQ(m_reader->GetTotalSize(&size), IFX_SUCCESS);
  // 16 for the writer's own block, then 8 bytes of header plus the payload rounded up to 4: 3
  // gives 12, 0 gives 8, 8 gives 16. The total is 52.
  EXPECT_EQ(size, 16u + 12 + 8 + 16);
  U8 word[4] = {};
  ASSERT_EQ(m_reader->Read(word, 12, 4), IFX_SUCCESS);
  // The word at offset 12, inside the first block, holds the size of the whole file. At 52 it fits
  // into the low byte, which comes first.
  EXPECT_EQ(word[0], size);
}

}  // namespace
