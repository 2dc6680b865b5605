/*
 * Exercises the texture codec in both directions: Compress turns a pixel buffer into a declaration
 * block followed by JPEG and zlib parts, and Decompress rebuilds the buffer from such a queue. The
 * fixture wraps both calls so that tests handle plain block copies, which they can inspect,
 * reorder, damage or build by hand. Colour travels as lossy JPEG and is checked against a separate
 * decode of the same part, while alpha and grey travel through zlib and must match exactly. The
 * later tests feed hand-made blocks, covering kinds that Compress does not write and corrupt input
 * that must fail with a fixed code.
 */
#include "CIFXLocalImageTools.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include "ComponentRegistry.h"
#include "IFXBitStream.h"
#include "MemoryHooks.h"
#include "TextureBlocks.h"
#include "TextureJpeg.h"
#include "TextureTestKit.h"

namespace cifx_local_image_tools_test {

using namespace texture_kit;

namespace {

// Not zero, so the tests can tell the parts, which carry this priority, from the declaration,
// which is written with priority 0.
constexpr U32 kPriority = 256;

std::vector<U8> Bytes(std::initializer_list<int> values) {
  std::vector<U8> out;
  for (int v : values) out.push_back(static_cast<U8>(v));
  return out;
}

// The count is clamped, so a block that is too short gives a failed comparison instead of a read
// past its end.
std::vector<U8> Head(const std::vector<U8>& bytes, size_t count) {
  return std::vector<U8>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(count, bytes.size())));
}

class TextureCodecTest : public ::testing::Test {
 protected:
  // Compress gets a bare pointer, so the pixels must cover the width, height and format of the
  // description unless a refusal is expected. The blocks are returned after a failure too, which
  // lets tests see what was written before it.
  std::vector<BlockCopy> Compress(const TextureImageDesc& desc, const std::vector<U8>& pixels,
                                  IFXRESULT expected = IFX_SUCCESS) {
    IFXPtr<IFXDataBlockQueue> sink = MakeQueue();
    EXPECT_EQ(m_services->imageTools->Compress(sink.Get(), &desc, pixels.data(), kPriority), expected);
    return BlocksOf(*sink);
  }

  // Builds a new queue for each call, so one block list can be decoded repeatedly or edited
  // between calls. The helper is qualified because this method's own name hides it.
  IFXRESULT Decode(const std::vector<BlockCopy>& blocks, TextureImageDesc& desc, std::vector<U8>& pixels) {
    IFXPtr<IFXDataBlockQueue> queue = QueueOf(blocks);
    return texture_kit::Decode(*m_services->imageTools, *queue, desc, pixels);
  }

  IFXPtr<TextureServices> m_services = MakeServices();
};

TEST_F(TextureCodecTest, TwoByTwoRgbaGivesTheDeclarationThenTheJpegThenTheZlibPart) {
  const std::vector<BlockCopy> blocks = Compress(Describe("t", 2, 2, 4), Pattern(2, 2, 4));
  ASSERT_EQ(blocks.size(), 3u);

  EXPECT_EQ(blocks[0].type, kTextureDeclarationBlock);
  EXPECT_EQ(blocks[0].priority, 0u);
  // The layout is a two-byte little-endian name length, the name, a kind byte of 7, then width and
  // height as four little-endian bytes each, and the format in one byte: 13 bytes for a one-letter
  // name.
  EXPECT_EQ(blocks[0].bytes, Bytes({0x01, 0x00, 0x74, 0x07, 0x02, 0, 0, 0, 0x02, 0, 0, 0, 0x04}));

  EXPECT_EQ(blocks[1].type, kTextureContinuationBlock);
  EXPECT_EQ(blocks[1].priority, kPriority);
  // Kind 1 is followed directly by the JPEG stream, which opens with FF D8; no width or height is
  // stored in front because the JPEG carries its own.
  EXPECT_EQ(Head(blocks[1].bytes, 6), Bytes({0x01, 0x00, 0x74, 0x01, 0xFF, 0xD8}));

  EXPECT_EQ(blocks[2].type, kTextureContinuationBlock);
  EXPECT_EQ(blocks[2].priority, kPriority);
  const std::vector<U8>& lossless = blocks[2].bytes;
  // The checks below index up to byte 17, so a shorter block has to stop the test here.
  ASSERT_GE(lossless.size(), 18u);
  EXPECT_EQ(Head(lossless, 12), Bytes({0x01, 0x00, 0x74, 0x03, 0x02, 0, 0, 0, 0x02, 0, 0, 0}));
  // The top byte is widened to U32 first, because as an int a value of 0x80 or more would be
  // shifted into the sign bit. The header takes 3 + 1 + 4 + 4 + 4 = 16 bytes, and the zlib stream
  // fills the rest of the block.
  const U32 length = lossless[12] | lossless[13] << 8 | lossless[14] << 16 | U32{lossless[15]} << 24;
  EXPECT_EQ(lossless.size(), 16u + length);
  EXPECT_EQ(lossless[16], 0x78);
  EXPECT_EQ(lossless[17], 0xDA);  // level 9
}

TEST_F(TextureCodecTest, QualityAboveOneHundredIsUsedAsOneHundred) {
  const std::vector<U8> pixels = Pattern(16, 16, 3);
  const std::vector<BlockCopy> at100 = Compress(Describe("q", 16, 16, 3, 100), pixels);
  const std::vector<BlockCopy> at150 = Compress(Describe("q", 16, 16, 3, 150), pixels);
  const std::vector<BlockCopy> at90 = Compress(Describe("q", 16, 16, 3, 90), pixels);
  ASSERT_EQ(at150.size(), 2u);
  EXPECT_EQ(at150[1].bytes, at100[1].bytes);
  // Shows that quality does affect the output; without this, the equality above would also hold
  // for a codec that ignored it.
  EXPECT_NE(at90[1].bytes, at100[1].bytes);
}

TEST_F(TextureCodecTest, EachFormatWritesOnlyItsParts) {
  const struct {
    // Kind 7 is the declaration, 1 the JPEG colour and 3 the zlib channel. Format 1 has no colour
    // to store, 3 has no alpha, and 4 needs both parts.
    U8 format;
    std::vector<U8> kinds;
  } cases[] = {{1, {7, 3}}, {3, {7, 1}}, {4, {7, 1, 3}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.format});
    std::vector<U8> kinds;
    for (const BlockCopy& block : Compress(Describe("k", 3, 2, c.format), Pattern(3, 2, c.format))) {
      // Index 3 holds the kind only because the name is one letter: two length bytes and the name
      // come before it.
      kinds.push_back(block.bytes[3]);
    }
    EXPECT_EQ(kinds, c.kinds);
  }
}

// Null arguments are caught before anything is queued, but a bad format or size is found after the
// declaration has gone out, so the sink then holds one block despite the error. The oversized case
// needs 0x10000 x 0x8000 x 4 = 2^33 bytes, while only a 2 x 2 buffer stands behind it.
TEST_F(TextureCodecTest, CompressRefusesNullArgumentsAndAnUnknownFormatAfterTheDeclaration) {
  const TextureImageDesc desc = Describe("n", 2, 2, 3);
  const std::vector<U8> pixels = Pattern(2, 2, 3);
  IFXPtr<IFXDataBlockQueue> sink = MakeQueue();
  IFXLocalImageTools& tools = *m_services->imageTools;
  EXPECT_EQ(tools.Compress(nullptr, &desc, pixels.data(), 1), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(tools.Compress(sink.Get(), nullptr, pixels.data(), 1), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(tools.Compress(sink.Get(), &desc, nullptr, 1), IFX_E_NULL_ARGUMENT);
  EXPECT_TRUE(BlocksOf(*sink).empty());

  const std::vector<BlockCopy> blocks = Compress(Describe("n", 2, 2, 2), pixels, IFX_E_NOT_SUPPORTED);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].type, kTextureDeclarationBlock);

  // More than 32 bits of pixels are refused before any is read.
  EXPECT_EQ(Compress(Describe("h", 0x10000, 0x8000, 4), pixels, IFX_E_IMAGE_CODEC).size(), 1u);
}

// The colour is compared with what libjpeg itself makes of the stored JPEG
// part; alpha and grey must come back exactly.
TEST_F(TextureCodecTest, RoundTripsEveryFormatAndSize) {
  // The odd sizes leave partly filled JPEG blocks: 17 x 9 runs one pixel past a multiple of 8 in
  // both directions.
  const U32 sizes[][2] = {{1, 1}, {2, 2}, {3, 5}, {17, 9}};
  for (U8 format : {1, 3, 4}) {
    for (const auto& size : sizes) {
      const U32 w = size[0], h = size[1];
      SCOPED_TRACE(testing::Message() << "format " << int{format} << " " << w << "x" << h);
      const std::vector<U8> pixels = Pattern(w, h, format);
      const std::vector<BlockCopy> blocks = Compress(Describe("round", w, h, format), pixels);
      TextureImageDesc desc;
      // A value preset by the caller must survive decoding, as the check further down shows.
      desc.quality = 42;
      std::vector<U8> decoded;
      ASSERT_EQ(Decode(blocks, desc, decoded), IFX_SUCCESS);
      EXPECT_EQ(desc.name.View(), "round");
      EXPECT_EQ(desc.width, w);
      EXPECT_EQ(desc.height, h);
      EXPECT_EQ(desc.format, format);
      EXPECT_EQ(desc.byteSize, w * h * format);
      EXPECT_EQ(desc.quality, 42);  // not carried by the blocks
      ASSERT_EQ(decoded.size(), size_t{w} * h * format);

      if (format != 3) {
        // The last byte of each pixel is the lossless one: index i for grey, 4i + 3 for RGBA.
        for (size_t i = 0; i < size_t{w} * h; ++i) ASSERT_EQ(decoded[i * format + format - 1], pixels[i * format + format - 1]);
      }
      // Grey has no JPEG part; its second block is the zlib one.
      if (format == 1) continue;
      const std::vector<U8>& part = blocks[1].bytes;
      // Skips the part header: two length bytes, the five letters of the name and the kind byte.
      // Changing the name changes this offset.
      const JpegPicture picture = DecodeJpegIndependently(part.data() + 8, part.size() - 8);
      ASSERT_TRUE(picture.ok);
      ASSERT_EQ(picture.components, 3u);
      ASSERT_EQ(picture.width, w);
      ASSERT_EQ(picture.height, h);
      for (U32 row = 0; row < h; ++row) {
        for (U32 x = 0; x < w; ++x) {
          for (U32 c = 0; c < 3; ++c) {
            // The buffer runs bottom row first and the JPEG top row first, so for h = 5 buffer row
            // 0 is compared with scanline 4. The strides differ as well: the picture has 3 bytes a
            // pixel, the decoded buffer 4 when there is alpha.
            const U8 stored = picture.scanlines[(size_t{h - 1 - row} * w + x) * 3 + c];
            ASSERT_EQ(decoded[(size_t{row} * w + x) * format + c], stored);
          }
        }
      }
    }
  }
}

// The round trip would also pass if both directions skipped the flip, so this test fixes the
// orientation of the stored JPEG by itself.
TEST_F(TextureCodecTest, TheBuffersLastRowIsTheFirstScanline) {
  const U32 w = 8, h = 8;
  std::vector<U8> pixels(w * h * 3);
  for (U32 row = 0; row < h; ++row) {
    for (U32 x = 0; x < w; ++x) {
      U8* p = &pixels[(row * w + x) * 3];
      // Rows 4 to 7 of the buffer are red and must come out as the first scanlines.
      const bool top = row >= h / 2;
      p[0] = top ? 255 : 0;
      p[2] = top ? 0 : 255;
    }
  }
  const std::vector<BlockCopy> blocks = Compress(Describe("rb", w, h, 3), pixels);
  // The two-letter name makes the header 2 + 2 + 1 = 5 bytes.
  const JpegPicture picture = DecodeJpegIndependently(blocks[1].bytes.data() + 5, blocks[1].bytes.size() - 5);
  ASSERT_TRUE(picture.ok);
  // JPEG is lossy, so the colours are checked against wide limits and not for equality.
  EXPECT_GT(picture.scanlines[0], 200);  // red on top
  EXPECT_LT(picture.scanlines[2], 60);
  const size_t last = size_t{h - 1} * w * 3;
  EXPECT_LT(picture.scanlines[last], 60);  // blue at the bottom
  EXPECT_GT(picture.scanlines[last + 2], 200);
}

// Noise at the top quality is far larger than the destination's first
// buffer: the output must grow rather than be cut.
TEST_F(TextureCodecTest, ALargeJpegPartIsNeverCut) {
  const U32 w = 256, h = 256;
  const std::vector<U8> pixels = Pattern(w, h, 3, 99);
  const std::vector<BlockCopy> blocks = Compress(Describe("noise", w, h, 3), pixels);
  ASSERT_EQ(blocks.size(), 2u);
  // The bound is 256 x 256 x 3 / 8 + 4096 = 28672 bytes; a part below it would not prove that the
  // output had to grow.
  EXPECT_GT(blocks[1].bytes.size(), size_t{w} * h * 3 / 8 + 4096);
  const JpegPicture picture = DecodeJpegIndependently(blocks[1].bytes.data() + 8, blocks[1].bytes.size() - 8);
  EXPECT_TRUE(picture.ok);
  TextureImageDesc desc;
  std::vector<U8> decoded;
  EXPECT_EQ(Decode(blocks, desc, decoded), IFX_SUCCESS);
}

TEST_F(TextureCodecTest, BlocksOfKindSixOrUnknownKindsChangeNothing) {
  const std::vector<BlockCopy> blocks = Compress(Describe("x", 5, 3, 4), Pattern(5, 3, 4));
  TextureImageDesc plainDesc;
  std::vector<U8> plain;
  ASSERT_EQ(Decode(blocks, plainDesc, plain), IFX_SUCCESS);
  for (U8 kind : {6, 9}) {
    SCOPED_TRACE(int{kind});
    std::vector<U8> stray = PartHeader("x", kind);
    stray.insert(stray.end(), {1, 2, 3, 4, 5});
    std::vector<BlockCopy> mixed = blocks;
    // Placed between the declaration and the first real part, so the decoder must step over it and
    // still use what follows.
    mixed.insert(mixed.begin() + 1, BlockCopy{kTextureContinuationBlock, kPriority, stray});
    TextureImageDesc desc;
    std::vector<U8> decoded;
    ASSERT_EQ(Decode(mixed, desc, decoded), IFX_SUCCESS);
    EXPECT_EQ(decoded, plain);
    EXPECT_EQ(desc.width, plainDesc.width);
    EXPECT_EQ(desc.format, plainDesc.format);
  }
}

TEST_F(TextureCodecTest, DecompressKeepsTheQueueAndNeedsInitialize) {
  const std::vector<BlockCopy> blocks = Compress(Describe("q", 2, 2, 3), Pattern(2, 2, 3));
  IFXPtr<IFXDataBlockQueue> queue = QueueOf(blocks);
  TextureImageDesc desc;
  U8* pixels = nullptr;
  ASSERT_EQ(m_services->imageTools->Decompress(queue.Get(), &desc, &pixels), IFX_SUCCESS);
  // Decompress hands the buffer to the caller, who has to release it through MemoryHooks.
  MemoryHooks::Free(pixels);
  // Reading leaves both blocks in the queue, so the same queue can be decoded again.
  EXPECT_EQ(BlocksOf(*queue).size(), 2u);

  IFXPtr<IFXLocalImageTools> fresh;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXLocalImageTools, fresh), IFX_SUCCESS);
  EXPECT_EQ(fresh->Decompress(queue.Get(), &desc, &pixels), IFX_E_NOT_SET_UP);
  // The null check comes before the set-up check: the same uninitialised object reports a null
  // queue as a null argument.
  EXPECT_EQ(fresh->Decompress(nullptr, &desc, &pixels), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(fresh->Initialize(0, nullptr), IFX_E_NULL_ARGUMENT);
}

TEST_F(TextureCodecTest, ADeclarationAloneGivesTheDeclaredSizeFilledWithThePlaceholder) {
  for (U8 format : {1, 3, 4}) {
    SCOPED_TRACE(int{format});
    TextureImageDesc desc;
    std::vector<U8> pixels;
    ASSERT_EQ(Decode({{kTextureDeclarationBlock, 0, Declaration("d", 3, 2, format)}}, desc, pixels), IFX_SUCCESS);
    EXPECT_EQ(desc.name.View(), "d");
    EXPECT_EQ(desc.width, 3u);
    EXPECT_EQ(desc.height, 2u);
    EXPECT_EQ(desc.format, format);
    EXPECT_EQ(desc.byteSize, 6u * format);
    // With no part to supply pixels, each of the 3 x 2 x format bytes holds the filler 0x75, alpha
    // included, and the call still succeeds.
    EXPECT_EQ(pixels, std::vector<U8>(6u * format, 0x75));
  }
  TextureImageDesc desc;
  std::vector<U8> pixels;
  EXPECT_EQ(Decode({}, desc, pixels), IFX_E_NULL_ARGUMENT);  // nothing at all
}

// Uncompressed parts, which this codec never writes but reads.
TEST_F(TextureCodecTest, RawPartsAreReadAndTheNameIsTheFirstNonEmptyOneOfThePass) {
  // Raw parts have the common header, then width, height and the bare samples, with no length
  // field. Kind 4 holds RGB, 2 a single channel and 5 RGBA.
  std::vector<U8> rgb = PartHeader("c", 4);
  PutU32(rgb, 2);
  PutU32(rgb, 1);
  rgb.insert(rgb.end(), {1, 2, 3, 4, 5, 6});
  std::vector<U8> alpha = PartHeader("a", 2);
  PutU32(alpha, 2);
  PutU32(alpha, 1);
  alpha.insert(alpha.end(), {7, 8});

  TextureImageDesc desc;
  std::vector<U8> pixels;
  ASSERT_EQ(Decode({{kTextureDeclarationBlock, 0, Declaration("", 2, 1, 4)},
                    {kTextureContinuationBlock, 1, rgb},
                    {kTextureContinuationBlock, 1, alpha}},
                   desc, pixels),
            IFX_SUCCESS);
  // The declaration's name is empty and is passed over; the colour part's name comes next and wins
  // over the later "a".
  EXPECT_EQ(desc.name.View(), "c");
  EXPECT_EQ(desc.format, 4);
  // The two parts are interleaved into RGBA: each colour triple is followed by its alpha, 7 for
  // the first pixel and 8 for the second.
  EXPECT_EQ(pixels, Bytes({1, 2, 3, 7, 4, 5, 6, 8}));

  std::vector<U8> rgba = PartHeader("r", 5);
  PutU32(rgba, 1);
  PutU32(rgba, 1);
  rgba.insert(rgba.end(), {9, 8, 7, 6});
  // No declaration is present, so the part by itself must be enough to decode.
  ASSERT_EQ(Decode({{kTextureContinuationBlock, 1, rgba}}, desc, pixels), IFX_SUCCESS);
  EXPECT_EQ(desc.format, 4);
  EXPECT_EQ(pixels, Bytes({9, 8, 7, 6}));
}

// The stated width and height are independent of the plain data, so a test can make them disagree.
// sizeDelta alters only the stored length, never the stream: with 1 the part claims one byte more
// than it holds.
std::vector<U8> ZlibPart(U32 width, U32 height, const std::vector<U8>& plain, int sizeDelta = 0) {
  std::vector<U8> packed(compressBound(static_cast<uLong>(plain.size())));
  // The length goes in as the buffer's capacity and comes back as the packed size, which is what
  // the part must store and copy.
  uLongf length = packed.size();
  compress2(packed.data(), &length, plain.data(), static_cast<uLong>(plain.size()), 9);
  std::vector<U8> part = PartHeader("z", 3);
  PutU32(part, width);
  PutU32(part, height);
  PutU32(part, static_cast<U32>(static_cast<int>(length) + sizeDelta));
  part.insert(part.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(length));
  return part;
}

// The sample count is passed separately from the dimensions so that a part can be made too short
// on purpose.
std::vector<U8> RawPart(U8 kind, U32 width, U32 height, size_t bytes) {
  std::vector<U8> part = PartHeader("r", kind);
  PutU32(part, width);
  PutU32(part, height);
  part.resize(part.size() + bytes, 0x33);
  return part;
}

std::vector<U8> JpegPart(U32 components) {
  const std::vector<U8> pixels = Pattern(4, 4, components);
  U8* data = nullptr;
  U32 size = 0;
  EXPECT_EQ(CompressJpeg(pixels.data(), 4, 4, components, 80, &data, &size), IFX_SUCCESS);
  std::vector<U8> part = PartHeader("j", 1);
  part.insert(part.end(), data, data + size);
  // CompressJpeg allocates its output, so the bytes are copied into the part before the buffer is
  // released.
  MemoryHooks::Free(data);
  return part;
}

// Every corrupt queue fails with a clear code, never reading or writing
// outside its buffers (the suite also runs under AddressSanitizer).
TEST_F(TextureCodecTest, CorruptBlocksFailCleanly) {
  const std::vector<U8> jpeg = JpegPart(3);
  std::vector<U8> cutName = PartHeader("abc", 1);
  cutName[0] = 50;  // the name claims more bytes than the block has
  std::vector<U8> cutDeclaration = Declaration("d", 2, 2, 3);
  // The full declaration is 13 bytes with this name, so 10 ends in the middle of the height.
  cutDeclaration.resize(10);
  std::vector<U8> cutZlibHeader = ZlibPart(2, 2, Pattern(2, 2, 1));
  // Twelve bytes end right after the height, leaving no length field.
  cutZlibHeader.resize(12);
  std::vector<U8> garbageZlib = PartHeader("z", 3);
  PutU32(garbageZlib, 2);
  PutU32(garbageZlib, 2);
  // The length matches the six bytes that follow, so the header is consistent and the failure
  // comes from inflating, which has its own code, IFX_E_WRITE_ERROR.
  PutU32(garbageZlib, 6);
  garbageZlib.insert(garbageZlib.end(), {0x78, 0xDA, 0xFF, 0xFF, 0xFF, 0xFF});

  // The short raw parts miss by one byte: 3 x 3 x 3 needs 27 and gets 26. The zlib cases claim 4
  // samples but inflate to 6 or 3, since both too many and too few are errors. 0x10000 x 0x10000
  // is 2^32, which wraps to 0 in 32 bits and would make a tiny part look long enough. In the
  // mismatched pair each part is complete for its own size, so only the comparison between them
  // can fail.
  const struct {
    const char* name;
    std::vector<BlockCopy> blocks;
    IFXRESULT expected;
  } cases[] = {
      {"raw RGB part short of w x h x 3", {{kTextureContinuationBlock, 1, RawPart(4, 3, 3, 26)}}, IFX_E_IMAGE_CODEC},
      {"raw RGBA part short", {{kTextureContinuationBlock, 1, RawPart(5, 2, 2, 15)}}, IFX_E_IMAGE_CODEC},
      {"raw single channel short", {{kTextureContinuationBlock, 1, RawPart(2, 4, 4, 15)}}, IFX_E_IMAGE_CODEC},
      {"zlib size past the data", {{kTextureContinuationBlock, 1, ZlibPart(2, 2, Pattern(2, 2, 1), 1)}},
       IFX_E_IMAGE_CODEC},
      {"zlib inflating to more than w x h", {{kTextureContinuationBlock, 1, ZlibPart(2, 2, Pattern(3, 2, 1))}},
       IFX_E_IMAGE_CODEC},
      {"zlib inflating to less than w x h", {{kTextureContinuationBlock, 1, ZlibPart(2, 2, Pattern(3, 1, 1))}},
       IFX_E_IMAGE_CODEC},
      {"zlib garbage", {{kTextureContinuationBlock, 1, garbageZlib}}, IFX_E_WRITE_ERROR},
      {"colour and alpha of different sizes",
       {{kTextureContinuationBlock, 1, RawPart(4, 2, 2, 12)}, {kTextureContinuationBlock, 1, RawPart(2, 3, 3, 9)}},
       IFX_E_IMAGE_CODEC},
      {"a one-channel JPEG as the colour part", {{kTextureContinuationBlock, 1, JpegPart(1)}}, IFX_E_IMAGE_CODEC},
      {"a JPEG part cut short", {{kTextureContinuationBlock, 1, Head(jpeg, jpeg.size() / 2)}}, IFX_E_IMAGE_CODEC},
      {"a JPEG part of garbage", {{kTextureContinuationBlock, 1, Bytes({1, 0, 'j', 1, 0x12, 0x34, 0x56})}},
       IFX_E_IMAGE_CODEC},
      {"w x h x c above 32 bits in a raw part", {{kTextureContinuationBlock, 1, RawPart(4, 0x10000, 0x10000, 4)}},
       IFX_E_IMAGE_CODEC},
      {"w x h above 32 bits in a declaration",
       {{kTextureDeclarationBlock, 0, Declaration("d", 0x10000, 0x10000, 1)}},
       IFX_E_IMAGE_CODEC},
      {"a declared format of 2", {{kTextureDeclarationBlock, 0, Declaration("d", 2, 2, 2)}}, IFX_E_NOT_SUPPORTED},
      {"a name past the block", {{kTextureContinuationBlock, 1, cutName}}, IFX_E_IMAGE_CODEC},
      {"a declaration cut short", {{kTextureDeclarationBlock, 0, cutDeclaration}}, IFX_E_IMAGE_CODEC},
      {"a zlib header cut short", {{kTextureContinuationBlock, 1, cutZlibHeader}}, IFX_E_IMAGE_CODEC},
      {"an empty block", {{kTextureContinuationBlock, 1, {}}}, IFX_E_IMAGE_CODEC},
      {"a one-byte block", {{kTextureContinuationBlock, 1, {0}}}, IFX_E_IMAGE_CODEC},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextureImageDesc desc;
    std::vector<U8> pixels;
    EXPECT_EQ(Decode(c.blocks, desc, pixels), c.expected);
    // A failed decode must leave no pixels behind, even when an earlier part was valid.
    EXPECT_TRUE(pixels.empty());
  }
}

// This identifier ignores the requested interface, so the result must be queried before use; the
// codec's own identifier rejects the same request.
TEST_F(TextureCodecTest, TheSecondClassIdentifierHandsOutTheCodecWhateverIsAsked) {
  IFXPtr<IFXBaseInterface> any;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXMoaImageTools, IID_IFXBitStream, any.Receive()), IFX_SUCCESS);
  IFXPtr<IFXLocalImageTools> tools;
  EXPECT_EQ(any.Query(tools), IFX_SUCCESS);
  EXPECT_EQ(static_cast<IFXBaseInterface*>(tools.Get()), any.Get());

  void* out = &any;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXLocalImageTools, IID_IFXBitStream, &out), IFX_E_NOT_SUPPORTED);
}

}  // namespace

}  // namespace cifx_local_image_tools_test
