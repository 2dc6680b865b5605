#pragma once
// The bit stream and its 16-bit arithmetic coder (see IFXBitStream.h).
//
// Stream bit n is bit n mod 32 of 32-bit word n / 32; the words' little-endian
// bytes are the output. The coder's interval [low, high] starts as the whole
// 16-bit range; the coder is idle while it is exactly that with no underflow
// bits owed, and raw bytes are then plain bit copies. While it is busy a raw
// byte is coded, bit-reversed, in the 256-symbol static context.

#include <array>
#include <memory>

#include "DynamicHistogram.h"
#include "IFXBitStream.h"
#include "IFXComponent.h"
#include "IFXLanguageTools.h"
#include "IFXPtr.h"
#include "MemoryHooks.h"

class CIFXBitStream final : public IFXComponent<CIFXBitStream, IFXBitStreamCompressed> {
 public:
  using Answered = IFXInterfaceList<IFXBitStreamCompressed, IFXBitStream>;

  // The least number of words beyond the current one after growth.
  static constexpr U32 kGrowthWords = 9210;

  CIFXBitStream() = default;
  ~CIFXBitStream();

  IFXRESULT Align() override;
  IFXRESULT FlushToWord() override;
  IFXRESULT WriteU8(U8 value) override;
  IFXRESULT WriteU16(U16 value) override;
  IFXRESULT WriteU32(U32 value) override;
  IFXRESULT WriteI32(I32 value) override;
  IFXRESULT WriteF32(F32 value) override;
  IFXRESULT WriteString(const KitString* text) override;
  IFXRESULT ReadU8(U8* value) override;
  IFXRESULT ReadU16(U16* value) override;
  IFXRESULT ReadU32(U32* value) override;
  IFXRESULT ReadI32(I32* value) override;
  IFXRESULT ReadF32(F32* value) override;
  IFXRESULT ReadString(KitString* text) override;
  IFXRESULT SetLanguageTools(IFXLanguageTools* tools) override;
  IFXRESULT GetDataBlock(IFXDataBlock** block) override;
  IFXRESULT SetDataBlock(IFXDataBlock* block) override;
  IFXRESULT WriteCompressedU32(U32 context, U32 value) override;
  IFXRESULT WriteCompressedU16(U32 context, U16 value) override;
  IFXRESULT WriteCompressedU8(U32 context, U8 value) override;
  IFXRESULT ReadCompressedU32(U32 context, U32* value) override;
  IFXRESULT ReadCompressedU16(U32 context, U16* value) override;
  IFXRESULT ReadCompressedU8(U32 context, U8* value) override;
  IFXRESULT SetRescaleLimit(U32 limit) override;

  // For tests and tools: the coder's state and the bit position.
  U32 GetHigh() const { return m_high; }
  U32 GetLow() const { return m_low; }
  U32 GetUnderflow() const { return m_underflow; }
  U64 GetBitPosition() const { return m_position; }
  bool IsIdle() const { return m_high == 0xFFFF && m_low == 0 && m_underflow == 0; }
  // The histogram of an adaptive context, null before its first use.
  const DynamicHistogram* GetHistogram(U32 context) const;

 private:
  static bool IsRawContext(U32 context) { return context == 0 || context >= kRawContextsFrom; }
  static bool IsAdaptiveContext(U32 context) { return context <= kLastAdaptiveContext; }

  // Storage.
  IFXRESULT Fail(IFXRESULT result);
  IFXRESULT Reserve();
  IFXRESULT Grow();
  IFXRESULT PutBits(U32 value, U32 count);
  U32 WordAt(U64 index) const { return index < m_wordCount ? m_words[index] : 0; }
  U32 PeekBits(U64 position, U32 count) const;

  // Writing.
  IFXRESULT WriteRawByte(U8 value);
  IFXRESULT WriteRawBytes(U32 value, U32 count);
  IFXRESULT WriteCompressed(U32 context, U32 value, U32 byteCount);
  IFXRESULT CodeStatic(U32 context, U32 symbol);
  // Inlined into WriteCompressed: a coded value costs one call.
  [[gnu::always_inline]] IFXRESULT CodeAdaptive(U32 context, U32 symbol);
  IFXRESULT FindHistogram(U32 context, DynamicHistogram** histogram);
  void Narrow(U32 cumulative, U32 frequency, U32 total);
  // A static context's range as a multiply and a shift, exact below 2^30,
  // which every numerator the coder forms is (an interval at most 2^16 wide
  // times a range below 2^14).
  struct Divider {
    U32 divisor = 0;
    U32 shift = 0;
    U64 magic = 0;
    static Divider For(U32 range);
    U32 Divide(U32 value) const {
      return value < (U32{1} << 30) ? static_cast<U32>((value * magic) >> shift) : value / divisor;
    }
  };
  const Divider& StaticDivider(U32 range);
  void NarrowStatic(U32 symbol, const Divider& range);
  // The coder's interval and the position, worked on in locals.
  struct CoderState {
    U32 high;
    U32 low;
    U32 underflow;
    U64 position;
  };
  CoderState LoadState() const { return CoderState{m_high, m_low, m_underflow, m_position}; }
  void StoreState(const CoderState& state) {
    m_high = state.high;
    m_low = state.low;
    m_underflow = state.underflow;
    m_position = state.position;
  }
  IFXRESULT Renormalise();
  // Inlined wherever it is called: its state must stay in registers.
  [[gnu::always_inline]] bool SettleQuickly(CoderState& state) const;
  IFXRESULT RenormaliseSlowly();
  [[gnu::always_inline]] static void Rescale(U32& high, U32& low, U32& underflow, U32 settled);

  // Reading.
  U8 ReadRawByte();
  U32 ReadRawBytes(U32 count);
  IFXRESULT ReadCompressed(U32 context, U32* value, U32 byteCount);
  U32 DecodeStatic(U32 context);
  IFXRESULT DecodeAdaptive(U32 context, U32* symbol);
  U32 CodeValue() const;
  void RenormaliseReading();

  HooksPtr<U32[]> m_words;
  U32 m_wordCount = 0;  // zeroed or written; the words past it read as zeros
  U32 m_capacity = 0;   // allocated
  U64 m_position = 0;  // in bits
  U32 m_high = 0xFFFF;
  U32 m_low = 0;
  U32 m_underflow = 0;
  // Held in the stream, so that a context's counts are one pointer away.
  std::array<DynamicHistogram, kLastAdaptiveContext + 1> m_contexts;
  U32 m_rescaleLimit = kDefaultRescaleLimit;
  std::array<Divider, 8> m_dividers{};  // the static ranges met last
  IFXPtr<IFXLanguageTools> m_languageTools;
  // The first allocation failure; every later operation answers it.
  IFXRESULT m_failure = IFX_SUCCESS;
};
