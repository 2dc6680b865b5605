#include "W3dBitReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace {

using w3d_test::W3dBitReader;
using Bytes = std::vector<std::uint8_t>;

// One read: its kind, its context (compressed reads) and the value it gives.
struct Read {
  enum Kind { kU8, kU16, kU32, kC8, kC16, kC32 } kind;
  std::uint32_t context;
  std::uint32_t value;
};

std::uint32_t Take(W3dBitReader& in, const Read& read) {
  switch (read.kind) {
    case Read::kU8: return in.U8();
    case Read::kU16: return in.U16();
    case Read::kU32: return in.U32();
    case Read::kC8: return in.CompressedU8(read.context);
    case Read::kC16: return in.CompressedU16(read.context);
    case Read::kC32: return in.CompressedU32(read.context);
  }
  return 0;
}

Read C8(std::uint32_t context, std::uint32_t value) { return {Read::kC8, context, value}; }
Read C16(std::uint32_t context, std::uint32_t value) { return {Read::kC16, context, value}; }
Read C32(std::uint32_t context, std::uint32_t value) { return {Read::kC32, context, value}; }
Read U8(std::uint32_t value) { return {Read::kU8, 0, value}; }
Read U16(std::uint32_t value) { return {Read::kU16, 0, value}; }
const Read kClosingZero{Read::kU32, 0, 0};

struct Golden {
  const char* name;
  Bytes bytes;
  std::vector<Read> reads;
};

// Each worked out by hand from the coder's rules: the interval arithmetic,
// the doubling with its pending middle-half bits, raw bytes as reversed
// symbols of 256 while the coder is busy, and the block cut to whole bytes
// after a closing zero word.
const std::vector<Golden> kGoldens = {
    {"a context learns a value after its escape",
     {0x05, 0x53, 0x8B, 0x6D, 0x0B, 0x00, 0x00},
     {C8(1, 5), C8(1, 5), C8(1, 3), C8(1, 5), C8(1, 5), C8(1, 5), kClosingZero}},
    {"a uniform context, then raw values while the coder is busy",
     {0xCE, 0x56, 0x71, 0xAD, 0x00, 0x00, 0x00},
     {C32(1034, 3), U8(0x41), U16(0x1234), kClosingZero}},
    {"a zero byte while busy", {0x66, 0x66, 0x00, 0x00, 0x00}, {C32(1034, 3), U8(0), kClosingZero}},
    {"one value four times", {0x07, 0x00, 0x00, 0x00, 0x67, 0x66, 0x00, 0x00},
     {C32(1, 7), C32(1, 7), C32(1, 7), C32(1, 7), kClosingZero}},
    // Uniform over 6: value 4 is symbol 5, [54613, 65535], two bits 1 1; 9
    // escapes into [21844, 29125] (bits 0 1), then its bytes as symbols 0x90,
    // 0, 0, 0 of 256.
    {"a uniform context escapes while busy", {0x9B, 0xAA, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
     {C32(1030, 4), C32(1030, 9), kClosingZero}},
    // Context 2: 1 escapes from the idle coder (its byte plain), is coded as
    // symbol 2 of 3 (bit 1), then 7 escapes with 2 of 4 into a middle half;
    // the reversed byte 0xE0 leaves six middle-half bits pending, settled by
    // the closing word.
    {"an escape with six pending bits", {0x01, 0xF3, 0xFF, 0x01, 0x00, 0x00},
     {C8(2, 1), C8(2, 1), C8(2, 7), kClosingZero}},
    // 65535 + 1 is beyond the learned symbols: it escapes every time, and
    // the coder stays idle for the plain byte after it.
    {"a 16-bit 65535 is never learned", {0xFF, 0xFF, 0xFF, 0xFF, 0x07},
     {C16(3, 0xFFFF), C16(3, 0xFFFF), U8(7)}},
    {"contexts 0 and from 17407 up read raw", {0x78, 0x56, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE},
     {C32(0, 0x12345678), C32(17407, 0xDEADBEEF)}},
    {"context 1025 has only the escape", {0x2A, 0x00, 0x00, 0x00, 0x05}, {C32(1025, 42), C8(1025, 5)}},
};

TEST(W3dBitReader, HandWorkedBlocksReadBack) {
  for (const Golden& golden : kGoldens) {
    W3dBitReader in(golden.bytes);
    for (std::size_t i = 0; i < golden.reads.size(); ++i) {
      EXPECT_EQ(Take(in, golden.reads[i]), golden.reads[i].value) << golden.name << ", read " << i;
    }
    EXPECT_FALSE(in.Failed()) << golden.name;
  }
}

TEST(W3dBitReader, PlainValuesFromAnIdleCoder) {
  const Bytes bytes = {0x41, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3F, 0x03, 0x00, 'a', 'b', 'c', 0x78, 0x56, 0x34, 0x12};
  W3dBitReader in(bytes);
  EXPECT_EQ(in.U8(), 0x41);
  EXPECT_EQ(in.U16(), 0x1234);
  EXPECT_EQ(in.F32(), 1.0f);
  EXPECT_EQ(in.String(), "abc");
  EXPECT_EQ(in.U32(), 0x12345678u);
  EXPECT_FALSE(in.Failed());
  EXPECT_EQ(in.U8(), 0);
  EXPECT_TRUE(in.Failed());
}

// Every block above cut short fails by its last read, and reads nothing
// after that.
TEST(W3dBitReader, ACutBlockFails) {
  for (const Golden& golden : kGoldens) {
    for (std::size_t size = 0; size < golden.bytes.size(); ++size) {
      const Bytes cut(golden.bytes.begin(), golden.bytes.begin() + static_cast<std::ptrdiff_t>(size));
      W3dBitReader in(cut);
      for (const Read& read : golden.reads) Take(in, read);
      EXPECT_TRUE(in.Failed()) << golden.name << " cut to " << size;
      EXPECT_EQ(in.CompressedU32(1), 0u) << golden.name << " cut to " << size;
      EXPECT_TRUE(in.String().empty()) << golden.name << " cut to " << size;
    }
  }
}

// Any bytes read as any fields come to a clean end: a few short payloads
// read through every kind of context until the reader gives up.
TEST(W3dBitReader, HostileBytesEndInFailure) {
  const std::vector<Bytes> payloads = {
      {}, {0x00}, {0xFF, 0xFF, 0xFF}, {0x5A, 0xA5, 0x00, 0xFF, 0x81, 0x7E, 0x01, 0x80}, Bytes(64, 0xFF), Bytes(64, 0x00)};
  const std::uint32_t contexts[] = {1, 2, 3, 1024, 1025, 1026, 1280, 17406, 17407, 0xFFFFFFFF};
  for (const Bytes& payload : payloads) {
    W3dBitReader in(payload);
    int reads = 0;
    for (; reads < 100000 && !in.Failed(); ++reads) {
      const std::uint32_t context = contexts[reads % std::size(contexts)];
      if (reads % 3 == 0) in.CompressedU8(context);
      if (reads % 3 == 1) in.CompressedU16(context);
      if (reads % 3 == 2) in.CompressedU32(context);
    }
    EXPECT_TRUE(in.Failed()) << payload.size() << " bytes";
    EXPECT_EQ(in.U32(), 0u);
  }
}

}  // namespace
