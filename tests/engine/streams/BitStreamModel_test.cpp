// The bit stream's writer against a plain model of the coder that appends
// one bit at a time, with the histogram kept as a count per symbol whose
// cumulative counts are summed on demand. Seeded random sequences of every
// kind of write must give the same bytes and the same results.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "CIFXBitStream.h"
#include "ComponentRegistry.h"
#include "IFXPtr.h"

namespace {

using Bytes = std::vector<U8>;

// Arithmetic coder over a 16-bit window from m_low to m_high, both ends included. Each symbol
// narrows the window to its share, and bits leave as soon as they are settled. Symbol 0 is the
// escape, so a value is coded as value + 1.
class PlainCoder {
 public:
  explicit PlainCoder(U32 rescaleLimit) : m_rescaleLimit(rescaleLimit) {}

  IFXRESULT WriteRaw(U32 value, U32 bytes) {
    IFXRESULT result = IFX_SUCCESS;
    for (U32 i = 0; i < bytes; ++i) result = WriteByte(static_cast<U8>(value >> (8 * i)));
    return result;
  }

  IFXRESULT WriteCompressed(U32 context, U32 value, U32 bytes) {
    // Contexts 1 to 1024 are adaptive, 1025 to 17406 are static with a range of context - 1024,
    // and the rest go out raw.
    if (context == 0 || context >= 17407) return WriteRaw(value, bytes);
    const U32 symbol = value + 1;
    if (context > 1024) {
      const IFXRESULT coded = CodeStatic(context - 1024, symbol);
      return coded == IFX_W_ESCAPE_WRITTEN ? WriteRaw(value, bytes) : coded;
    }
    Histogram& histogram = m_histograms[context];
    if (histogram.counts.empty()) histogram = Histogram(m_rescaleLimit);
    const bool escaped = CodeAdaptive(histogram, symbol);
    if (escaped) {
      WriteRaw(value, bytes);
      // CodeAdaptive has already counted the escape. This counts the value itself, so that its
      // next occurrence can be coded directly. Add turns away a symbol above 65535, which
      // therefore escapes each time.
      histogram.Add(symbol);
    }
    return IFX_SUCCESS;
  }

  void Align() {
    while (m_bits.size() % 4 != 0) m_bits.push_back(false);
  }

  // The whole bytes up to the position raised to 4 bits, as GetDataBlock.
  Bytes Block() {
    Align();
    Bytes bytes(m_bits.size() / 8, 0);
    // The first bit written becomes the lowest bit of its byte. Bits past the last whole byte are
    // left out but stay in m_bits: 9 bits become 12 and give one byte.
    for (size_t i = 0; i < bytes.size() * 8; ++i) bytes[i / 8] |= static_cast<U8>(m_bits[i] << (i % 8));
    return bytes;
  }

 private:
  struct Histogram {
    Histogram() = default;
    // The escape starts with a count of 1, in step with total, so that an unseen symbol can be
    // coded from the first write on.
    explicit Histogram(U32 limit) : counts(65536, 0), limit(limit) { counts[0] = 1; }
    U32 Total() const { return total; }
    void Add(U32 symbol) {
      if (symbol > 65535) return;
      if (total >= limit) {
        total = 0;
        // With a limit of 20, counts of 1 and 19 become 0 and 9. The escape then gets 1 back, so
        // that it never stays at zero; the total is 10, and the new occurrence makes it 11.
        for (U32& c : counts) total += c >>= 1;
        counts[0] += 1;
        total += 1;
      }
      counts[symbol] += 1;
      total += 1;
    }
    std::vector<U32> counts;
    U32 limit = 0;
    U32 total = 1;
  };

  static U8 Reverse(U8 v) {
    U8 r = 0;
    for (int i = 0; i < 8; ++i) r = static_cast<U8>(r | (((v >> i) & 1) << (7 - i)));
    return r;
  }

  // The window is full and no bits are owed, so raw bytes can go out as plain bits without
  // disturbing the coder.
  bool Idle() const { return m_high == 0xFFFF && m_low == 0 && m_underflow == 0; }

  IFXRESULT WriteByte(U8 v) {
    if (Idle()) {
      for (int i = 0; i < 8; ++i) m_bits.push_back(((v >> i) & 1) != 0);
      return IFX_SUCCESS;
    }
    // Renormalise gives out the high bit first, so the byte is mirrored to keep the
    // lowest-bit-first order of the plain path: 0x41 goes in as 0x82. A zero byte is symbol 0 and
    // answers IFX_W_ESCAPE_WRITTEN.
    return CodeStatic(256, Reverse(v));
  }

  IFXRESULT CodeStatic(U32 range, U32 symbol) {
    if (symbol >= range) symbol = 0;
    Narrow(symbol, 1, range);
    Renormalise();
    return symbol == 0 ? IFX_W_ESCAPE_WRITTEN : IFX_SUCCESS;
  }

  // True when the symbol went out as the escape.
  bool CodeAdaptive(Histogram& histogram, U32 symbol) {
    U32 frequency = symbol <= 65535 ? histogram.counts[symbol] : 0;
    U32 cumulative = 0;
    bool escaped = symbol == 0;
    if (frequency == 0) {
      symbol = 0;
      frequency = histogram.counts[0];
      escaped = true;
    }
    for (U32 s = 0; s < symbol; ++s) cumulative += histogram.counts[s];
    // The window is narrowed with the counts as they stood before this symbol, because a reader
    // does not know the symbol yet. Counting it first would put the two out of step.
    Narrow(cumulative, frequency, histogram.Total());
    histogram.Add(symbol);
    Renormalise();
    return escaped;
  }

  // Value 3 in context 1034 is symbol 4 of 10, so the full window becomes 0x6666 (4 * 65536 / 10)
  // to 0x7FFF (5 * 65536 / 10 - 1). A frequency of 0 would leave an empty window, which is why
  // CodeAdaptive swaps in the escape.
  void Narrow(U32 cumulative, U32 frequency, U32 total) {
    const U32 range = m_high - m_low + 1;
    const U32 low = m_low;
    m_high = (cumulative + frequency) * range / total + low - 1;
    m_low = low + cumulative * range / total;
  }

  void Renormalise() {
    // When the top bits agree, that bit is settled. It goes out, followed by the owed bits with
    // the opposite value, and both ends shift left, high taking in a 1 and low a 0.
    while (((m_low ^ m_high) & 0x8000) == 0) {
      const bool bit = (m_high & 0x8000) != 0;
      m_bits.push_back(bit);
      for (; m_underflow > 0; --m_underflow) m_bits.push_back(!bit);
      m_high = ((m_high & 0x7FFF) << 1) | 1;
      m_low = (m_low & 0x7FFF) << 1;
    }
    // Here the window straddles the middle, as 0x4000 to 0xBFFF does, and the next bit is still
    // open. The second bit is dropped and owed, which widens that window to 0 to 0xFFFF. Without
    // this step the window could shrink until symbols had no share left.
    while ((m_high & 0x4000) == 0 && (m_low & 0x4000) != 0) {
      m_high = ((m_high & 0x7FFF) << 1) | 0x8001;
      m_low = (m_low & 0x3FFF) << 1;
      ++m_underflow;
    }
  }

  std::vector<bool> m_bits;
  U32 m_high = 0xFFFF;
  U32 m_low = 0;
  U32 m_underflow = 0;
  U32 m_rescaleLimit;
  std::vector<Histogram> m_histograms = std::vector<Histogram>(1025);
};

Bytes TakeBlock(IFXBitStream& stream) {
  IFXPtr<IFXDataBlock> block;
  EXPECT_EQ(stream.GetDataBlock(block.ReceiveTyped()), IFX_SUCCESS);
  if (!block) return {};
  U32 size = 0;
  U8* data = nullptr;
  block->GetSize(&size);
  block->GetData(&data);
  return size == 0 ? Bytes{} : Bytes(data, data + size);
}

TEST(BitStreamModelTest, WriterMatchesTheBitAtATimeModel) {
  // Covers the edges of each group: 0, 17407 and 40000 are raw, 1 and 1024 are the adaptive ends,
  // 1025 is static with range 1, and 17406 has the largest static range.
  const U32 contexts[] = {0, 1, 2, 7, 300, 1024, 1025, 1026, 1034, 1280, 1324, 2024, 17406, 17407, 40000};
  enum Kind { kU8, kU16, kU32, kCU8, kCU16, kCU32, kTake, kKinds };
  for (U32 seed = 0; seed < 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    const U32 limit = seed % 4 == 3 ? 20 + random() % 50 : IFXBitStream::kDefaultRescaleLimit;
    IFXPtr<IFXBitStream> stream;
    ASSERT_EQ(IFXCreateComponent(CID_CIFXBitStream, stream), IFX_SUCCESS);
    ASSERT_EQ(stream->SetRescaleLimit(limit), IFX_SUCCESS);
    PlainCoder model(limit);
    // Mostly short mixtures; every fifth sequence a long run in one adaptive
    // context, past the rescale limit several times over.
    const bool longRun = seed % 5 == 0;
    const U32 count = longRun ? 30000 : 200 + random() % 2000;
    // 0 stands for full 32-bit values, which mostly escape; 400 and 9 keep the values few enough
    // to be learned.
    const U32 spread = seed % 3 == 0 ? 0 : (seed % 3 == 1 ? 400 : 9);
    for (U32 i = 0; i < count; ++i) {
      Kind kind = static_cast<Kind>(random() % kKinds);
      U32 context = contexts[random() % std::size(contexts)];
      U32 value = spread == 0 ? static_cast<U32>(random()) : static_cast<U32>(random() % spread);
      if (random() % 40 == 0) value = 0xFFFFFFFFu;
      if (longRun) {
        kind = random() % 20 == 0 ? kU8 : kCU32;
        context = 5;
        value = random() % 9 == 0 ? static_cast<U32>(random() % 3000) : static_cast<U32>(random() % 6);
      }
      IFXRESULT expected = IFX_SUCCESS;
      IFXRESULT actual = IFX_SUCCESS;
      switch (kind) {
        case kU8:
          expected = model.WriteRaw(value & 0xFF, 1);
          actual = stream->WriteU8(static_cast<U8>(value));
          break;
        case kU16:
          expected = model.WriteRaw(value & 0xFFFF, 2);
          actual = stream->WriteU16(static_cast<U16>(value));
          break;
        case kU32:
          expected = model.WriteRaw(value, 4);
          actual = stream->WriteU32(value);
          break;
        case kCU8:
          expected = model.WriteCompressed(context, value & 0xFF, 1);
          actual = stream->WriteCompressedU8(context, static_cast<U8>(value));
          break;
        case kCU16:
          expected = model.WriteCompressed(context, value & 0xFFFF, 2);
          actual = stream->WriteCompressedU16(context, static_cast<U16>(value));
          break;
        case kCU32:
          expected = model.WriteCompressed(context, value, 4);
          actual = stream->WriteCompressedU32(context, value);
          break;
        default:
          // Taking a block now and then raises the position as producers see it.
          if (random() % 10 == 0) {
            // Both sides are raised to a multiple of 4 bits here. A take on one side only would
            // shift its later bits.
            ASSERT_EQ(TakeBlock(*stream), model.Block()) << "item " << i;
          }
          break;
      }
      ASSERT_EQ(actual, expected) << "item " << i << " kind " << kind << " context " << context;
    }
    // The closing zero pushes out what the coder still holds, so the last symbols are compared
    // too.
    ASSERT_EQ(model.WriteRaw(0, 4), stream->WriteU32(0));
    EXPECT_EQ(TakeBlock(*stream), model.Block());
  }
}

}  // namespace
