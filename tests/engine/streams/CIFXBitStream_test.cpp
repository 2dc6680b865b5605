/*
 * Checks the compressed bit stream against values worked out by hand: exact bytes, coder windows
 * and histogram counts. The round trips write to one stream, take its bytes as a data block and
 * load that block into a second, fresh stream. Writer and reader each build their own histograms,
 * so the reader has to repeat the writer's contexts, widths, order and rescale limit. The state
 * checks go through the implementation class, which gives the bit position, the window, the owed
 * bits and the histograms.
 */
#include "CIFXBitStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "ComponentRegistry.h"
#include "KitString.h"
#include "TestAllocators.h"

namespace {

using Bytes = std::vector<U8>;

IFXPtr<IFXBitStream> NewStream() {
  IFXPtr<IFXBitStream> stream;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXBitStream, stream), IFX_SUCCESS);
  return stream;
}

// The cast is not checked at run time. It holds because the streams here are made by NewStream
// from the class identifier of this implementation.
CIFXBitStream& Impl(const IFXPtr<IFXBitStream>& stream) { return *static_cast<CIFXBitStream*>(stream.Get()); }

Bytes BlockBytes(IFXDataBlock* block) {
  U32 size = 0;
  U8* data = nullptr;
  EXPECT_EQ(block->GetSize(&size), IFX_SUCCESS);
  EXPECT_EQ(block->GetData(&data), IFX_SUCCESS);
  return size == 0 ? Bytes{} : Bytes(data, data + size);
}

// Taking a block raises the stream's position to a multiple of 4 bits, so a test that needs the
// exact position reads it first.
Bytes TakeBytes(const IFXPtr<IFXBitStream>& stream) {
  IFXPtr<IFXDataBlock> block;
  EXPECT_EQ(stream->GetDataBlock(block.ReceiveTyped()), IFX_SUCCESS);
  return block ? BlockBytes(block.Get()) : Bytes{};
}

// The byte sequences below are worked out by hand from the coder's
// arithmetic. Each is written on a fresh stream and taken with one block.
struct GoldenCase {
  const char* name;
  std::function<void(IFXBitStream&)> write;
  U64 bits;  // the position before the block is taken
  Bytes bytes;
};

void RepeatU8(IFXBitStream& s, U32 context, std::initializer_list<U8> values) {
  for (U8 v : values) s.WriteCompressedU8(context, v);
}

// In "escape then learned" the first 5 escapes with the whole window as its share, so the escape
// costs no bits and the value follows as 8 plain bits. The escape now counts 2 and symbol 6 counts
// 1, so the second 5 narrows the window to 0xAAAA to 0xFFFF, which settles one bit. Nine bits are
// raised to 12, which hold one whole byte.
const GoldenCase kGoldenCases[] = {
    {"byte", [](IFXBitStream& s) { s.WriteU8(0x41); }, 8, {0x41}},
    {"u16", [](IFXBitStream& s) { s.WriteU16(0x1234); }, 16, {0x34, 0x12}},
    {"f32", [](IFXBitStream& s) { s.WriteF32(1.0f); }, 32, {0x00, 0x00, 0x80, 0x3F}},
    {"i32", [](IFXBitStream& s) { s.WriteI32(-2); }, 32, {0xFE, 0xFF, 0xFF, 0xFF}},
    {"empty string", [](IFXBitStream& s) { KitString e(""); s.WriteString(&e); }, 16, {0x00, 0x00}},
    {"string", [](IFXBitStream& s) { KitString t("Ab"); s.WriteString(&t); }, 32, {0x02, 0x00, 'A', 'b'}},
    {"first escape", [](IFXBitStream& s) { RepeatU8(s, 1, {5}); }, 8, {0x05}},
    {"escape then learned", [](IFXBitStream& s) { RepeatU8(s, 1, {5, 5}); }, 9, {0x05}},
    {"learned, closed",
     [](IFXBitStream& s) {
       RepeatU8(s, 1, {5, 5});
       s.WriteU32(0);
     },
     41,
     {0x05, 0x55, 0x55, 0x00, 0x00}},
    {"static three bits", [](IFXBitStream& s) { s.WriteCompressedU32(1034, 3); }, 3, {}},
    {"static then coded zero byte",
     [](IFXBitStream& s) {
       // After value 3 the window is 0x3330 to 0xFFFF. The zero byte takes the lowest of 256
       // shares, 0x3330 to 0x33FB, whose first eight bits agree and go out. With the bits 0, 1, 1
       // from before, the first eight of the eleven are 0, 1, 1, 0, 0, 1, 1, 0, which read lowest
       // first give 0x66.
       s.WriteCompressedU32(1034, 3);
       s.WriteU8(0);
     },
     11,
     {0x66}},
    {"static, coded zero byte, closed",
     [](IFXBitStream& s) {
       s.WriteCompressedU32(1034, 3);
       s.WriteU8(0);
       s.WriteU32(0);
     },
     std::numeric_limits<U64>::max(),
     {0x66, 0x66, 0x00, 0x00, 0x00}},
    {"six adaptive", [](IFXBitStream& s) { RepeatU8(s, 1, {5, 5, 3, 5, 5, 5}); }, 21, {0x05, 0x53, 0x0B}},
    {"six adaptive, closed",
     [](IFXBitStream& s) {
       // The 3 is new to the context and escapes while the coder is busy, so its raw byte is coded
       // through the window and does not show up as a plain 0x03.
       RepeatU8(s, 1, {5, 5, 3, 5, 5, 5});
       s.WriteU32(0);
     },
     std::numeric_limits<U64>::max(),
     {0x05, 0x53, 0x8B, 0x6D, 0x0B, 0x00, 0x00}},
    {"raw bytes while busy",
     [](IFXBitStream& s) {
       // Three bits for the static symbol and 24 for the three bytes make 27. The position is 25
       // because two bits are still owed.
       s.WriteCompressedU32(1034, 3);
       s.WriteU8(0x41);
       s.WriteU16(0x1234);
     },
     25,
     {0xCE, 0x56, 0x71}},
    {"raw bytes while busy, closed",
     [](IFXBitStream& s) {
       s.WriteCompressedU32(1034, 3);
       s.WriteU8(0x41);
       s.WriteU16(0x1234);
       s.WriteU32(0);
     },
     std::numeric_limits<U64>::max(),
     {0xCE, 0x56, 0x71, 0xAD, 0x00, 0x00, 0x00}},
    {"four sevens",
     [](IFXBitStream& s) {
       // The first 7 escapes as 32 plain bits. Each of the other three is the learned symbol and
       // settles one bit, which makes 35; raised to 36, that holds four whole bytes.
       for (int i = 0; i < 4; ++i) s.WriteCompressedU32(1, 7);
     },
     35,
     {0x07, 0x00, 0x00, 0x00}},
    {"four sevens, closed",
     [](IFXBitStream& s) {
       for (int i = 0; i < 4; ++i) s.WriteCompressedU32(1, 7);
       s.WriteU32(0);
     },
     std::numeric_limits<U64>::max(),
     {0x07, 0x00, 0x00, 0x00, 0x67, 0x66, 0x00, 0x00}},
    {"raw context 17407", [](IFXBitStream& s) { s.WriteCompressedU32(17407, 0x01020304); }, 32, {4, 3, 2, 1}},
    {"raw context 0", [](IFXBitStream& s) { s.WriteCompressedU16(0, 0xBEEF); }, 16, {0xEF, 0xBE}},
};

TEST(CIFXBitStreamTest, GoldenBytes) {
  for (const GoldenCase& c : kGoldenCases) {
    IFXPtr<IFXBitStream> stream = NewStream();
    c.write(*stream);
    if (c.bits != std::numeric_limits<U64>::max()) {
      EXPECT_EQ(Impl(stream).GetBitPosition(), c.bits) << c.name;
    }
    EXPECT_EQ(TakeBytes(stream), c.bytes) << c.name;
  }
}

TEST(CIFXBitStreamTest, CoderStateOfTheWorkedExamples) {
  IFXPtr<IFXBitStream> stream = NewStream();
  RepeatU8(*stream, 1, {5, 5, 3, 5, 5, 5});
  EXPECT_EQ(Impl(stream).GetHigh(), 0x97FFu);
  EXPECT_EQ(Impl(stream).GetLow(), 0x36DAu);
  EXPECT_EQ(Impl(stream).GetUnderflow(), 0u);

  stream = NewStream();
  stream->WriteCompressedU32(1034, 3);
  stream->WriteU8(0x41);
  stream->WriteU16(0x1234);
  EXPECT_EQ(Impl(stream).GetUnderflow(), 2u);

  // A closing zero word leaves nothing owed and low at 0.
  stream = NewStream();
  RepeatU8(*stream, 1, {5, 5});
  EXPECT_EQ(stream->WriteU32(0), IFX_W_ESCAPE_WRITTEN);
  EXPECT_EQ(Impl(stream).GetLow(), 0u);
  EXPECT_EQ(Impl(stream).GetUnderflow(), 0u);
}

TEST(CIFXBitStreamTest, ResultCodes) {
  IFXPtr<IFXBitStream> stream = NewStream();
  // Idle: raw bytes are plain bits, even a zero.
  EXPECT_EQ(stream->WriteU8(0), IFX_SUCCESS);
  // An escape in an adaptive context answers success.
  EXPECT_EQ(stream->WriteCompressedU8(1, 5), IFX_SUCCESS);
  EXPECT_EQ(stream->WriteCompressedU8(1, 5), IFX_SUCCESS);
  ASSERT_FALSE(Impl(stream).IsIdle());
  // Busy: a zero byte is coded as the escape symbol; the last byte decides.
  EXPECT_EQ(stream->WriteU8(0), IFX_W_ESCAPE_WRITTEN);
  // 0x0100 goes out as 0x00, 0x01 and ends on a nonzero byte. 0x0001 goes out as 0x01, 0x00 and
  // ends on a zero byte.
  EXPECT_EQ(stream->WriteU16(0x0100), IFX_SUCCESS);
  EXPECT_EQ(stream->WriteU16(0x0001), IFX_W_ESCAPE_WRITTEN);
  // A static escape answers as its last raw byte.
  EXPECT_EQ(stream->WriteCompressedU32(1034, 20), IFX_W_ESCAPE_WRITTEN);
  EXPECT_EQ(stream->WriteCompressedU32(1034, 0x01000000), IFX_SUCCESS);
  // Value 8 is symbol 9, the last one that range 10 can code, so nothing escapes here.
  EXPECT_EQ(stream->WriteCompressedU32(1034, 8), IFX_SUCCESS);
  // An adaptive escape of a zero value still answers success.
  EXPECT_EQ(stream->WriteCompressedU32(2, 0), IFX_SUCCESS);
}

TEST(CIFXBitStreamTest, EscapeRules) {
  IFXPtr<IFXBitStream> stream = NewStream();
  CIFXBitStream& impl = Impl(stream);
  // The first value costs the escape and is then learned: the histogram
  // counts the escape and the value.
  stream->WriteCompressedU32(3, 41);
  const DynamicHistogram* h = impl.GetHistogram(3);
  ASSERT_NE(h, nullptr);
  // The escape starts at 1 and is counted once more by this write. Counts are indexed by symbol,
  // so value 41 is found at 42.
  EXPECT_EQ(h->GetCount(0), 2u);
  EXPECT_EQ(h->GetCount(42), 1u);
  EXPECT_EQ(h->GetTotal(), 3u);

  // U32 0xFFFFFFFF is symbol 0: always the escape, counted twice each time.
  for (int i = 0; i < 3; ++i) stream->WriteCompressedU32(4, 0xFFFFFFFFu);
  // The 1 from the start plus two for each of three writes gives 7: the escape counts once as the
  // coded symbol and once as the value.
  EXPECT_EQ(impl.GetHistogram(4)->GetCount(0), 7u);
  EXPECT_EQ(impl.GetHistogram(4)->GetTotal(), 7u);

  // U16 65535 is symbol 65536: never learned.
  for (int i = 0; i < 3; ++i) stream->WriteCompressedU16(5, 65535);
  // The 1 from the start plus three escapes gives 4. The capacity stays at 100, so a symbol that
  // is turned away does not grow the counts.
  EXPECT_EQ(impl.GetHistogram(5)->GetTotal(), 4u);
  EXPECT_EQ(impl.GetHistogram(5)->GetCapacity(), 100u);
  // U8 255 is symbol 256: the counts grow to hold it.
  stream->WriteCompressedU8(6, 255);
  EXPECT_EQ(impl.GetHistogram(6)->GetCapacity(), 356u);
  EXPECT_EQ(impl.GetHistogram(6)->GetCount(256), 1u);

  // Static contexts never learn and have no histogram; range 1 escapes all.
  const U64 before = impl.GetBitPosition();
  // The escape takes the whole of range 1 and costs no bits itself. The position grows by the raw
  // value that follows it.
  stream->WriteCompressedU32(1025, 0);
  EXPECT_EQ(impl.GetHistogram(1025), nullptr);
  EXPECT_GT(impl.GetBitPosition(), before);
  IFXPtr<IFXBitStream> fresh = NewStream();
  EXPECT_EQ(fresh->WriteCompressedU32(1025, 0x01020304), IFX_SUCCESS);  // escape from idle: raw bits
  EXPECT_EQ(TakeBytes(fresh), (Bytes{4, 3, 2, 1}));
}

TEST(CIFXBitStreamTest, RescaleComesBeforeTheNewOccurrence) {
  IFXPtr<IFXBitStream> stream = NewStream();
  // The first write counts the escape a second time and the value (symbol
  // 1) once; 8188 more bring the total to 8191.
  stream->WriteCompressedU32(7, 0);
  for (int i = 0; i < 8188; ++i) stream->WriteCompressedU32(7, 0);
  const DynamicHistogram* h = Impl(stream).GetHistogram(7);
  ASSERT_EQ(h->GetTotal(), 8191u);
  EXPECT_EQ(h->GetCount(0), 2u);
  EXPECT_EQ(h->GetCount(1), 8189u);
  // The next occurrence halves first (2 -> 1, then +1; 8189 -> 4094, then +1).
  stream->WriteCompressedU32(7, 0);
  EXPECT_EQ(h->GetCount(0), 2u);
  EXPECT_EQ(h->GetCount(1), 4095u);
  EXPECT_EQ(h->GetTotal(), 4097u);
}

TEST(CIFXBitStreamTest, RescaleLimit) {
  IFXPtr<IFXBitStream> stream = NewStream();
  // A renormalised window is more than 0x4000 values wide. A total of at most 0x3FFF therefore
  // leaves even a count of 1 a share of its own, and 0x3FFF is the highest limit accepted.
  EXPECT_EQ(stream->SetRescaleLimit(0x4000), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(stream->SetRescaleLimit(0xFFFF), IFX_E_OUT_OF_RANGE);
  stream->WriteCompressedU8(1, 1);  // context 1 keeps the default limit
  ASSERT_EQ(stream->SetRescaleLimit(20), IFX_SUCCESS);
  for (int i = 0; i < 40; ++i) {
    stream->WriteCompressedU8(1, 1);
    stream->WriteCompressedU8(2, 1);
  }
  // The first write brings the total to 3 and the loop adds 40. Context 2 was first used after the
  // change, so it halves whenever its total has reached 20.
  EXPECT_EQ(Impl(stream).GetHistogram(1)->GetTotal(), 43u);
  EXPECT_LE(Impl(stream).GetHistogram(2)->GetTotal(), 20u);
  EXPECT_EQ(stream->SetRescaleLimit(0x3FFF), IFX_SUCCESS);
}

TEST(CIFXBitStreamTest, AlignAndFlushToWord) {
  struct Case {
    U32 bits;  // written before
    U64 aligned;
    U64 flushed;
  };
  // Align goes up to a multiple of 4 and FlushToWord to a multiple of 32; a position already on
  // the boundary stays. So 36 is left alone by Align but taken to 64 by FlushToWord.
  const Case cases[] = {{0, 0, 0}, {5, 8, 32}, {8, 8, 32}, {29, 32, 32}, {32, 32, 32}, {36, 36, 64}};
  for (const Case& c : cases) {
    for (bool flush : {false, true}) {
      IFXPtr<IFXBitStream> stream = NewStream();
      for (U32 i = 0; i < c.bits / 8; ++i) stream->WriteU8(0xFF);
      // Symbol 1 of 2 from an idle coder: one bit, idle again.
      for (U32 i = 0; i < c.bits % 8; ++i) stream->WriteCompressedU32(1026, 0);
      ASSERT_EQ(Impl(stream).GetBitPosition(), c.bits);
      EXPECT_EQ(flush ? stream->FlushToWord() : stream->Align(), IFX_SUCCESS);
      EXPECT_EQ(Impl(stream).GetBitPosition(), flush ? c.flushed : c.aligned) << c.bits;
    }
  }
}

TEST(CIFXBitStreamTest, GetDataBlockKeepsTheRaisedPositionAndTheCoder) {
  IFXPtr<IFXBitStream> stream = NewStream();
  stream->WriteCompressedU32(1034, 3);
  // Taking a block must not close the coder, because the writer may go on afterwards. The window
  // is kept here to show that only the position moves, from 3 to 4.
  const U32 high = Impl(stream).GetHigh(), low = Impl(stream).GetLow();
  IFXPtr<IFXDataBlock> block;
  ASSERT_EQ(stream->GetDataBlock(block.ReceiveTyped()), IFX_SUCCESS);
  EXPECT_EQ(Impl(stream).GetBitPosition(), 4u);
  EXPECT_EQ(Impl(stream).GetHigh(), high);
  EXPECT_EQ(Impl(stream).GetLow(), low);
  U32 type = 1;
  block->GetBlockType(&type);
  EXPECT_EQ(type, 0u);
  EXPECT_EQ(block->GetPriority(), 256u);
  EXPECT_EQ(stream->GetDataBlock(nullptr), IFX_E_NULL_ARGUMENT);
}

TEST(CIFXBitStreamTest, AnswersBothIdentifiersWithOneTable) {
  IFXPtr<IFXBitStream> stream = NewStream();
  IFXPtr<IFXBitStreamCompressed> compressed;
  ASSERT_EQ(stream.Query(compressed), IFX_SUCCESS);
  EXPECT_EQ(static_cast<IFXBitStream*>(compressed.Get()), stream.Get());
  IFXPtr<IFXDataBlock> notOne;
  EXPECT_EQ(stream.Query(notOne), IFX_E_NOT_SUPPORTED);
}

TEST(CIFXBitStreamTest, StringRefusals) {
  IFXPtr<IFXBitStream> stream = NewStream();
  EXPECT_EQ(stream->WriteString(nullptr), IFX_E_NULL_ARGUMENT);
  KitString none(nullptr);
  EXPECT_EQ(stream->WriteString(&none), IFX_E_NOT_SET_UP);
  // The position is still 0, so both refusals came before a length was written.
  EXPECT_EQ(Impl(stream).GetBitPosition(), 0u);
  EXPECT_EQ(stream->ReadString(nullptr), IFX_E_NULL_ARGUMENT);
}

// Records the conversions asked of it and marks the text it returns.
class MarkingLanguageTools final : public IFXComponent<MarkingLanguageTools, IFXLanguageTools> {
 public:
  IFXRESULT Initialize(IFXCoreServices*) override { return IFX_SUCCESS; }
  IFXRESULT GetSystemLanguage(LanguageRecord*) override { return IFX_SUCCESS; }
  IFXRESULT GetFileLanguage(LanguageRecord*) override { return IFX_SUCCESS; }
  IFXRESULT SetFileLanguage(LanguageRecord) override { return IFX_SUCCESS; }
  IFXRESULT ConvertString(const KitString* in, KitString* out) override {
    ++calls;
    // Works on a copy, so that in and out may be the same string.
    KitString converted(in);
    converted.Append("!");
    *out = converted;
    return IFX_W_ALREADY_PRESENT;  // a remark, to see it passed on
  }
  int calls = 0;
};

TEST(CIFXBitStreamTest, StringsRoundTripAndConvertWhenToolsAreSet) {
  IFXPtr<IFXBitStream> writer = NewStream();
  KitString first("first"), second("");
  writer->WriteCompressedU8(1, 9);
  writer->WriteCompressedU8(1, 9);  // now busy: the strings' bytes are coded
  ASSERT_FALSE(Impl(writer).IsIdle());
  ASSERT_EQ(writer->WriteString(&first), IFX_SUCCESS);
  // The empty string is just two zero length bytes, the last of them coded as symbol 0. The text
  // "first" ends on a nonzero character, hence the plain success above.
  ASSERT_EQ(writer->WriteString(&second), IFX_W_ESCAPE_WRITTEN);
  writer->WriteString(&first);
  writer->WriteU32(0);
  IFXPtr<IFXDataBlock> block;
  ASSERT_EQ(writer->GetDataBlock(block.ReceiveTyped()), IFX_SUCCESS);

  IFXPtr<IFXBitStream> reader = NewStream();
  ASSERT_EQ(reader->SetDataBlock(block.Get()), IFX_SUCCESS);
  U8 value = 0;
  // The two coded values have to be read first. They bring the reader's histogram and window to
  // where the writer's stood when the strings began.
  for (int i = 0; i < 2; ++i) {
    reader->ReadCompressedU8(1, &value);
    EXPECT_EQ(value, 9);
  }
  KitString text;
  ASSERT_EQ(reader->ReadString(&text), IFX_SUCCESS);
  EXPECT_EQ(text.View(), "first");
  ASSERT_EQ(reader->ReadString(&text), IFX_SUCCESS);
  EXPECT_EQ(text.View(), "");

  IFXPtr<MarkingLanguageTools> tools(new MarkingLanguageTools());
  ASSERT_EQ(reader->SetLanguageTools(tools.Get()), IFX_SUCCESS);
  EXPECT_EQ(reader->ReadString(&text), IFX_W_ALREADY_PRESENT);
  EXPECT_EQ(text.View(), "first!");
  EXPECT_EQ(tools->calls, 1);
  ASSERT_EQ(reader->SetLanguageTools(nullptr), IFX_SUCCESS);
  // The count of 1 is the test's own pointer, so the stream has let go of its reference.
  EXPECT_EQ(tools->RefCount(), 1u);
}

TEST(CIFXBitStreamTest, ReadsPastTheEndSeeZeros) {
  IFXPtr<IFXBitStream> writer = NewStream();
  writer->WriteU16(0xABCD);
  IFXPtr<IFXDataBlock> block;
  ASSERT_EQ(writer->GetDataBlock(block.ReceiveTyped()), IFX_SUCCESS);
  IFXPtr<IFXBitStream> reader = NewStream();
  ASSERT_EQ(reader->SetDataBlock(block.Get()), IFX_SUCCESS);
  U16 value = 0;
  // This uses up the 16 bits written. The reads after it lie past the end and still answer
  // success, so the result code does not tell a caller that the data has run out.
  ASSERT_EQ(reader->ReadU16(&value), IFX_SUCCESS);
  EXPECT_EQ(value, 0xABCD);
  // Far past the block and its storage: zeros, no access outside it.
  U32 word = 1;
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(reader->ReadU32(&word), IFX_SUCCESS);
    EXPECT_EQ(word, 0u);
  }
  // A coded read past the end decodes zeros (the escape) and raw zeros.
  U32 coded = 1;
  ASSERT_EQ(reader->ReadCompressedU32(1034, &coded), IFX_SUCCESS);
  EXPECT_EQ(coded, 0u);
  // A fresh stream with nothing loaded reads zeros as well.
  IFXPtr<IFXBitStream> empty = NewStream();
  ASSERT_EQ(empty->ReadU32(&word), IFX_SUCCESS);
  EXPECT_EQ(word, 0u);
  EXPECT_EQ(reader->ReadU8(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(reader->ReadCompressedU32(1, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(reader->SetDataBlock(nullptr), IFX_E_NULL_ARGUMENT);
}

// A write sets each bit to its value, also over bytes loaded for reading.
TEST(CIFXBitStreamTest, WritesOverLoadedBytesSetTheirBits) {
  IFXPtr<IFXDataBlock> ones;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXDataBlock, ones), IFX_SUCCESS);
  ASSERT_EQ(ones->SetSize(4), IFX_SUCCESS);
  U8* data = nullptr;
  ones->GetData(&data);
  for (U32 i = 0; i < 4; ++i) data[i] = 0xFF;
  IFXPtr<IFXBitStream> stream = NewStream();
  ASSERT_EQ(stream->SetDataBlock(ones.Get()), IFX_SUCCESS);
  // Writing starts at the front of the loaded bytes. The low byte of 0x1200 has to clear eight set
  // bits; a write that only added ones would leave 0xFF there.
  ASSERT_EQ(stream->WriteU8(0x0F), IFX_SUCCESS);
  ASSERT_EQ(stream->WriteU16(0x1200), IFX_SUCCESS);
  // The block ends at the 24 bits written, so the fourth loaded byte is not part of it.
  EXPECT_EQ(TakeBytes(stream), (Bytes{0x0F, 0x00, 0x12}));
}

TEST(CIFXBitStreamTest, CorruptInputNeverFailsOrOverruns) {
  std::mt19937 random(99);
  for (int round = 0; round < 20; ++round) {
    IFXPtr<IFXDataBlock> block;
    ASSERT_EQ(IFXCreateComponent(CID_CIFXDataBlock, block), IFX_SUCCESS);
    block->SetSize(64);
    U8* data = nullptr;
    block->GetData(&data);
    for (U32 i = 0; i < 64; ++i) data[i] = static_cast<U8>(random());
    IFXPtr<IFXBitStream> reader = NewStream();
    ASSERT_EQ(reader->SetDataBlock(block.Get()), IFX_SUCCESS);
    const U32 contexts[] = {1, 2, 1025, 1026, 1034, 1280, 17406, 0};
    // 500 reads can take far more than 64 bytes, so decoding past the end is covered as well.
    // Random bits have no expected value, so only the result code is checked.
    for (int i = 0; i < 500; ++i) {
      U32 value = 0;
      ASSERT_EQ(reader->ReadCompressedU32(contexts[random() % 8], &value), IFX_SUCCESS);
    }
  }
}

TEST(CIFXBitStreamTest, AFailedAllocationKeepsFailing) {
  IFXPtr<IFXBitStream> stream = NewStream();
  {
    // Allocations fail only inside these braces. The calls after them still answer IFX_E_NO_MEMORY
    // although memory is back, because the stream remembers the failure; with a value missing, the
    // rest could not be read back correctly.
    FailingAllocations none(0);
    EXPECT_EQ(stream->WriteU8(1), IFX_E_NO_MEMORY);
  }
  EXPECT_EQ(stream->WriteU8(1), IFX_E_NO_MEMORY);
  EXPECT_EQ(stream->WriteCompressedU32(1, 1), IFX_E_NO_MEMORY);
  U8 value = 0;
  EXPECT_EQ(stream->ReadU8(&value), IFX_E_NO_MEMORY);
  IFXPtr<IFXDataBlock> block;
  EXPECT_EQ(stream->GetDataBlock(block.ReceiveTyped()), IFX_E_NO_MEMORY);
  EXPECT_EQ(block, nullptr);

  // A histogram that cannot be made fails the write the same way.
  IFXPtr<IFXBitStream> second = NewStream();
  // This write makes the byte storage first, which leaves the histogram as the allocation that
  // fails below.
  ASSERT_EQ(second->WriteU8(1), IFX_SUCCESS);
  {
    FailingAllocations none(0);
    EXPECT_EQ(second->WriteCompressedU32(9, 1), IFX_E_NO_MEMORY);
  }
  EXPECT_EQ(second->WriteU8(1), IFX_E_NO_MEMORY);
}

// Producers close every block with a raw U32 0; the reader then gets back
// every value, whatever mixture of raw and coded values went in.
TEST(CIFXBitStreamTest, RandomMixturesRoundTrip) {
  const U32 contexts[] = {0, 1, 2, 3, 1025, 1026, 1034, 1280, 1324, 17406, 17407};
  enum Kind { kU8, kU16, kU32, kCU8, kCU16, kCU32, kKinds };
  struct Item {
    Kind kind;
    U32 context;
    U32 value;
  };
  std::mt19937 random(12345);
  for (int round = 0; round < 60; ++round) {
    std::vector<Item> items(1 + random() % 400);
    // Values drawn from a small set now and then, so that contexts learn.
    const U32 spread = round % 3 == 0 ? 0xFFFFFFFFu : (round % 3 == 1 ? 300u : 6u);
    for (Item& item : items) {
      item.kind = static_cast<Kind>(random() % kKinds);
      item.context = contexts[random() % std::size(contexts)];
      item.value = spread == 0xFFFFFFFFu ? static_cast<U32>(random()) : static_cast<U32>(random() % spread);
      if (random() % 50 == 0) item.value = 0xFFFFFFFFu;
      // Cut to the width of the kind before writing, so that the value read back can be compared
      // directly: 0xFFFFFFFF becomes 255 for a U8.
      if (item.kind == kU8 || item.kind == kCU8) item.value &= 0xFF;
      if (item.kind == kU16 || item.kind == kCU16) item.value &= 0xFFFF;
    }
    IFXPtr<IFXBitStream> writer = NewStream();
    if (round % 4 == 3) writer->SetRescaleLimit(30);
    for (const Item& item : items) {
      IFXRESULT result = IFX_SUCCESS;
      switch (item.kind) {
        case kU8: result = writer->WriteU8(static_cast<U8>(item.value)); break;
        case kU16: result = writer->WriteU16(static_cast<U16>(item.value)); break;
        case kU32: result = writer->WriteU32(item.value); break;
        case kCU8: result = writer->WriteCompressedU8(item.context, static_cast<U8>(item.value)); break;
        case kCU16: result = writer->WriteCompressedU16(item.context, static_cast<U16>(item.value)); break;
        case kCU32: result = writer->WriteCompressedU32(item.context, item.value); break;
        default: break;
      }
      ASSERT_GE(result, 0);
    }
    writer->WriteU32(0);
    IFXPtr<IFXDataBlock> block;
    ASSERT_EQ(writer->GetDataBlock(block.ReceiveTyped()), IFX_SUCCESS);

    IFXPtr<IFXBitStream> reader = NewStream();
    // With another limit the reader would halve its counts at other moments than the writer, and
    // coded values after that could decode wrongly.
    if (round % 4 == 3) reader->SetRescaleLimit(30);
    ASSERT_EQ(reader->SetDataBlock(block.Get()), IFX_SUCCESS);
    // The stream stores neither kinds nor contexts, so the reader takes them from the same list
    // and in the same order. One wrong step would also spoil the values after it.
    for (size_t i = 0; i < items.size(); ++i) {
      const Item& item = items[i];
      U32 value = 0;
      U8 v8 = 0;
      U16 v16 = 0;
      switch (item.kind) {
        case kU8: reader->ReadU8(&v8); value = v8; break;
        case kU16: reader->ReadU16(&v16); value = v16; break;
        case kU32: reader->ReadU32(&value); break;
        case kCU8: reader->ReadCompressedU8(item.context, &v8); value = v8; break;
        case kCU16: reader->ReadCompressedU16(item.context, &v16); value = v16; break;
        case kCU32: reader->ReadCompressedU32(item.context, &value); break;
        default: break;
      }
      ASSERT_EQ(value, item.value) << "round " << round << " item " << i << " kind " << item.kind << " context "
                                   << item.context;
    }
    // Starts at 1 so that the 0 must come from the stream. Finding the closing word here shows
    // that the reader ended where the writer did.
    U32 closing = 1;
    reader->ReadU32(&closing);
    EXPECT_EQ(closing, 0u);
  }
}

// Long runs in one context push its total past the rescale limit many times;
// the reader follows.
TEST(CIFXBitStreamTest, RoundTripAcrossRescales) {
  std::mt19937 random(5);
  std::vector<U32> values(30000);
  // One value in seven comes from a range of 2000, so many symbols keep small counts. Halving
  // takes a count of 1 to 0, and such a value has to escape and be learned again on both sides.
  for (U32& v : values) v = random() % 7 == 0 ? random() % 2000 : random() % 5;
  IFXPtr<IFXBitStream> writer = NewStream();
  for (U32 v : values) ASSERT_GE(writer->WriteCompressedU32(12, v), 0);
  // Without rescaling, 30000 values would have taken the total far past this bound.
  EXPECT_LT(Impl(writer).GetHistogram(12)->GetTotal(), 8192u);
  writer->WriteU32(0);
  IFXPtr<IFXDataBlock> block;
  ASSERT_EQ(writer->GetDataBlock(block.ReceiveTyped()), IFX_SUCCESS);
  IFXPtr<IFXBitStream> reader = NewStream();
  reader->SetDataBlock(block.Get());
  for (U32 v : values) {
    U32 read = 0;
    reader->ReadCompressedU32(12, &read);
    ASSERT_EQ(read, v);
  }
}

}  // namespace
