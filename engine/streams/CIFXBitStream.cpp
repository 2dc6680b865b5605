#include "CIFXBitStream.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

#include "CatchNoMemory.h"
#include "ComponentRegistry.h"
#include "KitString.h"
#include "MemoryHooks.h"
#include "PlatformMemory.h"
#include "TotalReciprocal.h"

static_assert(TotalReciprocal::kMostTotal == IFXBitStream::kMaxRescaleLimit, "a context's total stays in the table");

IFXRESULT CIFXBitStream_Factory(const IFXIID& iid, void** out) { return IFXMakeComponent<CIFXBitStream>(iid, out); }

namespace {

constexpr U32 kFull = 0xFFFF;  // the coder's 16-bit interval

U32 LowBits(U32 value, U32 count) { return count >= 32 ? value : value & ((1u << count) - 1); }

constexpr std::array<U8, 256> MakeReversedBytes() {
  std::array<U8, 256> table{};
  for (U32 v = 0; v < 256; ++v) {
    U32 r = 0;
    for (U32 i = 0; i < 8; ++i) r |= ((v >> i) & 1) << (7 - i);
    table[v] = static_cast<U8>(r);
  }
  return table;
}
constexpr std::array<U8, 256> kReversedBytes = MakeReversedBytes();

U8 Reverse8(U8 value) { return kReversedBytes[value]; }

// The sixteen bits of `value` in the other order.
U32 Reverse16(U32 value) { return (U32{kReversedBytes[value & 0xFF]} << 8) | kReversedBytes[(value >> 8) & 0xFF]; }

}  // namespace

CIFXBitStream::~CIFXBitStream() = default;

const DynamicHistogram* CIFXBitStream::GetHistogram(U32 context) const {
  return context <= kLastAdaptiveContext && m_contexts[context].IsInitialized() ? &m_contexts[context] : nullptr;
}

// ---------------------------------------------------------------------------
// Storage

IFXRESULT CIFXBitStream::Fail(IFXRESULT result) {
  if (IFXFAILURE(result) && IFXSUCCESS(m_failure)) m_failure = result;
  return result;
}

// Keeps the word at the position and the one after it allocated.
IFXRESULT CIFXBitStream::Reserve() {
  if (IFXFAILURE(m_failure)) return m_failure;
  const U64 index = m_position / 32;
  if (m_words != nullptr && index + 2 <= m_wordCount) return IFX_SUCCESS;
  return Grow();
}

IFXRESULT CIFXBitStream::Grow() {
  const U64 index = m_position / 32;
  // Words are zeroed a stretch at a time as the position reaches them, and
  // the block is reallocated in place where the allocator can: fresh memory
  // is costly to touch, and the end of a geometric block may never be used.
  // A block's size is 32-bit, which bounds the storage.
  constexpr U64 kMaxWords = std::numeric_limits<U32>::max() / sizeof(U32) + 2;
  if (m_words == nullptr || index + 2 > m_capacity) {
    // At least kGrowthWords past the position, and geometric so that a large
    // block is not copied over and over.
    const U64 capacity = std::min(std::max<U64>(index + kGrowthWords, U64{m_capacity} * 2), kMaxWords);
    if (index + 2 > capacity) return Fail(IFX_E_NO_MEMORY);
    auto* words = static_cast<U32*>(MemoryHooks::Reallocate(m_words.get(), capacity * sizeof(U32)));
    if (words == nullptr) return Fail(IFX_E_NO_MEMORY);
    static_cast<void>(m_words.release());
    m_words.reset(words);
    m_capacity = static_cast<U32>(capacity);
    // Large pages spare a fault per small page of a large block.
    platform::AdviseLargePages(words, capacity * sizeof(U32));
  }
  const U64 count = std::min<U64>(std::max<U64>(index + kGrowthWords, m_wordCount), m_capacity);
  std::memset(m_words.get() + m_wordCount, 0, (count - m_wordCount) * sizeof(U32));
  m_wordCount = static_cast<U32>(count);
  return IFX_SUCCESS;
}

// Appends the low `count` bits of value (1 to 32), least significant first.
// Each bit is set to its value: the words may hold bytes loaded for reading.
IFXRESULT CIFXBitStream::PutBits(U32 value, U32 count) {
  const IFXRESULT result = Reserve();
  if (IFXFAILURE(result)) return result;
  const U64 mask = U64{LowBits(~0u, count)} << (m_position % 32);
  const U64 bits = U64{LowBits(value, count)} << (m_position % 32);
  const U64 index = m_position / 32;
  m_words[index] = static_cast<U32>((m_words[index] & ~mask) | bits);
  if (mask >> 32 != 0) m_words[index + 1] = static_cast<U32>((m_words[index + 1] & ~(mask >> 32)) | (bits >> 32));
  m_position += count;
  return IFX_SUCCESS;
}

// `count` bits (1 to 32) from `position`, least significant first; zeros past
// the storage.
U32 CIFXBitStream::PeekBits(U64 position, U32 count) const {
  const U64 index = position / 32;
  const U64 pair = WordAt(index) | (U64{WordAt(index + 1)} << 32);
  return LowBits(static_cast<U32>(pair >> (position % 32)), count);
}

IFXRESULT CIFXBitStream::Align() {
  const IFXRESULT result = Reserve();
  if (IFXFAILURE(result)) return result;
  m_position = (m_position + 3) & ~U64{3};
  return Reserve();
}

IFXRESULT CIFXBitStream::FlushToWord() {
  const IFXRESULT result = Reserve();
  if (IFXFAILURE(result)) return result;
  m_position = (m_position + 31) & ~U64{31};
  return Reserve();
}

// ---------------------------------------------------------------------------
// The coder

inline void CIFXBitStream::Narrow(U32 cumulative, U32 frequency, U32 total) {
  const U32 range = m_high - m_low + 1;
  m_high = (cumulative + frequency) * range / total + m_low - 1;
  m_low = m_low + cumulative * range / total;
}

// The bits settled by the last narrowing go out together: the leading bits
// that low and high share, the first of them followed by the owed underflow
// bits (its complement); then the middle-half scalings are counted at once.
inline IFXRESULT CIFXBitStream::Renormalise() {
  CoderState state = LoadState();
  if (!SettleQuickly(state)) return RenormaliseSlowly();
  StoreState(state);
  return IFX_SUCCESS;
}

// Renormalise on a state held in locals: the word stores could otherwise
// alias it and force it back and forth through memory. False, the state
// unchanged, when the storage must grow or the owed bits make a long run.
inline bool CIFXBitStream::SettleQuickly(CoderState& state) const {
  // Shared leading bits, 16 when low equals high (the set bit 15 stops the
  // count there).
  const U32 settled = static_cast<U32>(std::countl_zero(((state.low ^ state.high) << 16) | 0x8000u));
  const U32 owed = settled != 0 ? state.underflow : 0;
  const U64 position = state.position;
  if (owed + settled > 32 || position / 32 + 2 > m_wordCount) return false;
  // Stream order is least significant first: bit i of the reversed high is
  // the interval's bit 15 - i.
  const U32 bits = Reverse16(state.high);
  // The owed bits are ones after a 0, zeros after a 1: masked, not branched.
  const U64 fill = ((U64{1} << owed) - 1) & (U64{bits & 1} - 1);
  const U64 value = (bits & 1) | (fill << 1) | (U64{bits >> 1} << (1 + owed));
  // Both words are always rewritten (the second unchanged when the bits end
  // in the first): a data-dependent branch costs more than the store.
  const U32 count = settled + owed;
  const U32 shift = static_cast<U32>(position % 32);
  const U64 mask = ((U64{1} << count) - 1) << shift;
  U32* words = m_words.get() + position / 32;
  const U64 pair = ((words[0] | (U64{words[1]} << 32)) & ~mask) | ((value << shift) & mask);
  words[0] = static_cast<U32>(pair);
  words[1] = static_cast<U32>(pair >> 32);
  state.position = position + count;
  state.underflow -= owed;
  Rescale(state.high, state.low, state.underflow, settled);
  return true;
}

// Shifts the settled bits out of the interval, then the middle-half
// scalings: bit 14 of high 0 and of low 1, as many times over as the bits
// below repeat it (at most 15: the set low bits of the complement stop it).
inline void CIFXBitStream::Rescale(U32& high, U32& low, U32& underflow, U32 settled) {
  const U32 shiftedHigh = ((high << settled) | ((1u << settled) - 1)) & kFull;
  const U32 shiftedLow = (low << settled) & kFull;
  const U32 straddling = ~shiftedHigh & shiftedLow & 0x7FFF;
  const U32 scalings = static_cast<U32>(std::countl_zero(~(straddling << 17)));
  high = (shiftedHigh & 0x8000) | ((shiftedHigh << scalings) & 0x7FFF) | ((1u << scalings) - 1);
  low = (shiftedLow << scalings) & (scalings != 0 ? 0x7FFFu : kFull);
  underflow += scalings;
}

// Renormalise when the storage must grow or the owed bits make a long run.
IFXRESULT CIFXBitStream::RenormaliseSlowly() {
  const U32 settled = static_cast<U32>(std::countl_zero(((m_low ^ m_high) << 16) | 0x8000u));
  const U32 bits = Reverse16(m_high);
  const U32 owed = settled != 0 ? m_underflow : 0;
  IFXRESULT result = IFX_SUCCESS;
  if (settled != 0) result = PutBits(bits & 1, 1);
  const U32 fill = (bits & 1) != 0 ? 0u : ~0u;
  for (U32 left = owed; IFXSUCCESS(result) && left > 0; left -= std::min(left, 32u)) {
    result = PutBits(fill, std::min(left, 32u));
  }
  if (IFXSUCCESS(result) && settled > 1) result = PutBits(bits >> 1, settled - 1);
  if (IFXFAILURE(result)) return result;
  m_underflow -= owed;
  Rescale(m_high, m_low, m_underflow, settled);
  return IFX_SUCCESS;
}

CIFXBitStream::Divider CIFXBitStream::Divider::For(U32 range) {
  // ceil(2^(30 + L) / range) with 2^L >= range.
  Divider divider;
  divider.divisor = range;
  divider.shift = 30 + static_cast<U32>(std::bit_width(range - 1));
  divider.magic = ((U64{1} << divider.shift) + range - 1) / range;
  return divider;
}

inline const CIFXBitStream::Divider& CIFXBitStream::StaticDivider(U32 range) {
  static const Divider kBytes = Divider::For(256);
  if (range == 256) return kBytes;
  Divider& divider = m_dividers[(range ^ (range >> 3)) % m_dividers.size()];
  if (divider.divisor != range) divider = Divider::For(range);
  return divider;
}

// As Narrow with frequency 1 and the context's range as the total.
inline void CIFXBitStream::NarrowStatic(U32 symbol, const Divider& range) {
  const U32 width = m_high - m_low + 1;
  m_high = range.Divide((symbol + 1) * width) + m_low - 1;
  m_low = m_low + range.Divide(symbol * width);
}

IFXRESULT CIFXBitStream::CodeStatic(U32 context, U32 symbol) {
  const U32 range = context - kLastAdaptiveContext;
  if (symbol >= range) symbol = 0;
  NarrowStatic(symbol, StaticDivider(range));
  const IFXRESULT result = Renormalise();
  if (IFXFAILURE(result)) return result;
  return symbol == 0 ? IFX_W_ESCAPE_WRITTEN : IFX_SUCCESS;
}

inline IFXRESULT CIFXBitStream::FindHistogram(U32 context, DynamicHistogram** histogram) {
  DynamicHistogram& found = m_contexts[context];
  if (!found.IsInitialized()) {
    const IFXRESULT result = found.Initialize(m_rescaleLimit);
    if (IFXFAILURE(result)) return Fail(result);
  }
  *histogram = &found;
  return IFX_SUCCESS;
}

// The interval is narrowed and settled in locals, the histogram's counting
// in between.
inline IFXRESULT CIFXBitStream::CodeAdaptive(U32 context, U32 symbol) {
  DynamicHistogram* histogram = nullptr;
  IFXRESULT result = FindHistogram(context, &histogram);
  if (IFXFAILURE(result)) return result;
  U32 frequency = histogram->GetCount(symbol);
  U32 cumulative = 0;
  IFXRESULT remark = IFX_SUCCESS;
  if (frequency == 0) {
    symbol = 0;
    frequency = histogram->GetCount(0);
    remark = IFX_W_ESCAPE_WRITTEN;
  } else if (symbol == 0) {
    remark = IFX_W_ESCAPE_WRITTEN;
  } else {
    cumulative = histogram->GetCumulativeCount(symbol);
  }
  const TotalReciprocal divide(histogram->GetTotal());
  const U64 scaledHigh = divide.Scale(cumulative + frequency);
  const U64 scaledLow = divide.Scale(cumulative);
  CoderState state = LoadState();
  const U32 range = state.high - state.low + 1;
  state.high = divide.Quotient(scaledHigh, range) + state.low - 1;
  state.low = state.low + divide.Quotient(scaledLow, range);
  result = histogram->AddSymbol(symbol);
  if (IFXSUCCESS(result) && SettleQuickly(state)) {
    StoreState(state);
    return remark;
  }
  StoreState(state);
  if (IFXFAILURE(result)) return Fail(result);
  result = RenormaliseSlowly();
  return IFXFAILURE(result) ? result : remark;
}

// ---------------------------------------------------------------------------
// Writing

IFXRESULT CIFXBitStream::WriteRawByte(U8 value) { return WriteRawBytes(value, 1); }

// The bytes of `value` from the lowest; the answer is the last byte's. While
// the coder is busy a byte is coded in the byte context: 256 symbols, a
// division by a power of two, the state kept in locals from byte to byte.
IFXRESULT CIFXBitStream::WriteRawBytes(U32 value, U32 count) {
  IFXRESULT result = IFX_SUCCESS;
  CoderState state = LoadState();
  for (U32 i = 0; i < count; ++i) {
    const U8 byte = static_cast<U8>(value >> (8 * i));
    if (state.high == kFull && state.low == 0 && state.underflow == 0) {
      StoreState(state);
      result = PutBits(byte, 8);
      if (IFXFAILURE(result)) return result;
      state = LoadState();
      continue;
    }
    const U32 symbol = Reverse8(byte);
    const U32 width = state.high - state.low + 1;
    state.high = (((symbol + 1) * width) >> 8) + state.low - 1;
    state.low = state.low + ((symbol * width) >> 8);
    if (!SettleQuickly(state)) {
      StoreState(state);
      result = RenormaliseSlowly();
      if (IFXFAILURE(result)) return result;
      state = LoadState();
    }
    result = symbol == 0 ? IFX_W_ESCAPE_WRITTEN : IFX_SUCCESS;
  }
  StoreState(state);
  return result;
}

IFXRESULT CIFXBitStream::WriteU8(U8 value) { return IFXFAILURE(m_failure) ? m_failure : WriteRawBytes(value, 1); }
IFXRESULT CIFXBitStream::WriteU16(U16 value) { return IFXFAILURE(m_failure) ? m_failure : WriteRawBytes(value, 2); }
IFXRESULT CIFXBitStream::WriteU32(U32 value) { return IFXFAILURE(m_failure) ? m_failure : WriteRawBytes(value, 4); }
IFXRESULT CIFXBitStream::WriteI32(I32 value) { return WriteU32(static_cast<U32>(value)); }
IFXRESULT CIFXBitStream::WriteF32(F32 value) { return WriteU32(std::bit_cast<U32>(value)); }

IFXRESULT CIFXBitStream::WriteString(const KitString* text) {
  if (text == nullptr) return IFX_E_NULL_ARGUMENT;
  if (IFXFAILURE(m_failure)) return m_failure;
  U32 length = 0;
  IFXRESULT result = text->GetLength(&length);
  if (IFXFAILURE(result)) return result;
  result = WriteRawBytes(length, 2);
  const char* bytes = text->Data();
  for (U32 i = 0; i < length && IFXSUCCESS(result); ++i) result = WriteRawByte(static_cast<U8>(bytes[i]));
  return result;
}

IFXRESULT CIFXBitStream::WriteCompressed(U32 context, U32 value, U32 byteCount) {
  if (IFXFAILURE(m_failure)) return m_failure;
  if (IsRawContext(context)) return WriteRawBytes(value, byteCount);
  const U32 symbol = value + 1;  // U32 0xFFFFFFFF wraps to the escape
  const bool adaptive = IsAdaptiveContext(context);
  IFXRESULT result = adaptive ? CodeAdaptive(context, symbol) : CodeStatic(context, symbol);
  if (result != IFX_W_ESCAPE_WRITTEN) return result;
  result = WriteRawBytes(value, byteCount);
  if (IFXFAILURE(result) || !adaptive) return result;
  // The value is learned only now, after its raw bytes.
  const IFXRESULT learned = m_contexts[context].AddSymbol(symbol);
  return IFXFAILURE(learned) ? Fail(learned) : IFX_SUCCESS;
}

IFXRESULT CIFXBitStream::WriteCompressedU32(U32 context, U32 value) { return WriteCompressed(context, value, 4); }
IFXRESULT CIFXBitStream::WriteCompressedU16(U32 context, U16 value) { return WriteCompressed(context, value, 2); }
IFXRESULT CIFXBitStream::WriteCompressedU8(U32 context, U8 value) { return WriteCompressed(context, value, 1); }

IFXRESULT CIFXBitStream::SetRescaleLimit(U32 limit) {
  if (limit > kMaxRescaleLimit) return IFX_E_OUT_OF_RANGE;
  m_rescaleLimit = limit;
  return IFX_SUCCESS;
}

IFXRESULT CIFXBitStream::SetLanguageTools(IFXLanguageTools* tools) {
  m_languageTools = IFXPtr<IFXLanguageTools>(tools);
  return IFX_SUCCESS;
}

// ---------------------------------------------------------------------------
// Blocks

IFXRESULT CIFXBitStream::GetDataBlock(IFXDataBlock** block) {
  if (block == nullptr) return IFX_E_NULL_ARGUMENT;
  if (IFXFAILURE(m_failure)) return m_failure;
  IFXPtr<IFXDataBlock> made;
  IFXRESULT result = IFXCreateComponent(CID_CIFXDataBlock, made);
  if (IFXFAILURE(result)) return result;
  result = Align();
  if (IFXFAILURE(result)) return result;
  // A position ending four bits into a byte leaves those bits out; they are
  // zeros in a block that was closed as producers close it.
  const U64 size = m_position / 8;
  if (size > std::numeric_limits<U32>::max()) return IFX_E_OUT_OF_RANGE;
  result = made->SetSize(static_cast<U32>(size));
  if (IFXFAILURE(result)) return result;
  U8* data = nullptr;
  result = made->GetData(&data);
  if (IFXFAILURE(result)) return result;
  if constexpr (std::endian::native == std::endian::little) {
    if (size != 0) std::memcpy(data, m_words.get(), static_cast<std::size_t>(size));
  } else {
    for (U64 i = 0; i < size; ++i) data[i] = static_cast<U8>(m_words[i / 4] >> (8 * (i % 4)));
  }
  *block = made.Detach();
  return IFX_SUCCESS;
}

IFXRESULT CIFXBitStream::SetDataBlock(IFXDataBlock* block) {
  if (block == nullptr) return IFX_E_NULL_ARGUMENT;
  if (IFXFAILURE(m_failure)) return m_failure;
  U32 size = 0;
  U8* data = nullptr;
  IFXRESULT result = block->GetSize(&size);
  if (IFXSUCCESS(result)) result = block->GetData(&data);
  if (IFXFAILURE(result)) return result;
  // A fresh zeroed array, so that reading past the block sees zeros.
  const U64 count = (U64{size} + 3) / 4 + 5;
  auto* words = static_cast<U32*>(MemoryHooks::Allocate(count * sizeof(U32)));
  if (words == nullptr) return Fail(IFX_E_NO_MEMORY);
  platform::AdviseLargePages(words, count * sizeof(U32));
  std::memset(words, 0, count * sizeof(U32));
  if constexpr (std::endian::native == std::endian::little) {
    if (size != 0) std::memcpy(words, data, size);
  } else {
    for (U32 i = 0; i < size; ++i) words[i / 4] |= U32{data[i]} << (8 * (i % 4));
  }
  m_words.reset(words);
  m_wordCount = static_cast<U32>(count);
  m_capacity = m_wordCount;
  m_position = 0;
  return IFX_SUCCESS;
}

// ---------------------------------------------------------------------------
// Reading

// The sixteen bits the decoder compares against the interval: the bit at the
// position, then, past the underflow bits still owed, the next fifteen.
U32 CIFXBitStream::CodeValue() const {
  const U32 first = PeekBits(m_position, 1);
  const U32 rest = PeekBits(m_position + 1 + m_underflow, 15);  // stream order, first bit lowest
  return (first << 15) | (Reverse16(rest) >> 1);
}

// As Renormalise, consuming the settled bits (and with them the owed
// underflow bits) instead of writing them.
void CIFXBitStream::RenormaliseReading() {
  const U32 settled = static_cast<U32>(std::countl_zero(((m_low ^ m_high) << 16) | 0x8000u));
  const U32 owed = settled != 0 ? m_underflow : 0;
  m_underflow -= owed;
  m_high = ((m_high << settled) | ((1u << settled) - 1)) & kFull;
  m_low = (m_low << settled) & kFull;
  const U32 straddling = ~m_high & m_low & 0x7FFF;
  const U32 scalings = static_cast<U32>(std::countl_zero(~(straddling << 17)));
  m_high = (m_high & 0x8000) | ((m_high << scalings) & 0x7FFF) | ((1u << scalings) - 1);
  m_low = (m_low << scalings) & (scalings != 0 ? 0x7FFFu : kFull);
  m_underflow += scalings;
  m_position += settled + U64{owed};
}

U32 CIFXBitStream::DecodeStatic(U32 context) {
  const U32 range = context - kLastAdaptiveContext;
  const U64 width = U64{m_high} - m_low + 1;
  const U64 offset = U64{static_cast<U32>(CodeValue() - m_low + 1)};
  // Beyond the last symbol only in a corrupt stream.
  const U32 symbol = static_cast<U32>(std::min<U64>((offset * range - 1) / width, range - 1));
  NarrowStatic(symbol, StaticDivider(range));
  RenormaliseReading();
  return symbol;
}

IFXRESULT CIFXBitStream::DecodeAdaptive(U32 context, U32* symbol) {
  DynamicHistogram* histogram = nullptr;
  IFXRESULT result = FindHistogram(context, &histogram);
  if (IFXFAILURE(result)) return result;
  const U32 total = histogram->GetTotal();
  const U64 width = U64{m_high} - m_low + 1;
  const U64 offset = U64{static_cast<U32>(CodeValue() - m_low + 1)};
  const U64 target = (offset * total - 1) / width;
  const U32 found = histogram->FindSymbol(static_cast<U32>(std::min<U64>(target, total)));
  Narrow(histogram->GetCumulativeCount(found), histogram->GetCount(found), total);
  result = histogram->AddSymbol(found);
  if (IFXFAILURE(result)) return Fail(result);
  RenormaliseReading();
  *symbol = found;
  return IFX_SUCCESS;
}

U8 CIFXBitStream::ReadRawByte() {
  if (!IsIdle()) return Reverse8(static_cast<U8>(DecodeStatic(kByteContext)));
  const U8 value = static_cast<U8>(PeekBits(m_position, 8));
  m_position += 8;
  return value;
}

U32 CIFXBitStream::ReadRawBytes(U32 count) {
  U32 value = 0;
  for (U32 i = 0; i < count; ++i) value |= U32{ReadRawByte()} << (8 * i);
  return value;
}

IFXRESULT CIFXBitStream::ReadU8(U8* value) {
  if (value == nullptr) return IFX_E_NULL_ARGUMENT;
  if (IFXFAILURE(m_failure)) return m_failure;
  *value = static_cast<U8>(ReadRawBytes(1));
  return IFX_SUCCESS;
}

IFXRESULT CIFXBitStream::ReadU16(U16* value) {
  if (value == nullptr) return IFX_E_NULL_ARGUMENT;
  if (IFXFAILURE(m_failure)) return m_failure;
  *value = static_cast<U16>(ReadRawBytes(2));
  return IFX_SUCCESS;
}

IFXRESULT CIFXBitStream::ReadU32(U32* value) {
  if (value == nullptr) return IFX_E_NULL_ARGUMENT;
  if (IFXFAILURE(m_failure)) return m_failure;
  *value = ReadRawBytes(4);
  return IFX_SUCCESS;
}

IFXRESULT CIFXBitStream::ReadI32(I32* value) {
  if (value == nullptr) return IFX_E_NULL_ARGUMENT;
  U32 bits = 0;
  const IFXRESULT result = ReadU32(&bits);
  if (IFXSUCCESS(result)) *value = static_cast<I32>(bits);
  return result;
}

IFXRESULT CIFXBitStream::ReadF32(F32* value) {
  if (value == nullptr) return IFX_E_NULL_ARGUMENT;
  U32 bits = 0;
  const IFXRESULT result = ReadU32(&bits);
  if (IFXSUCCESS(result)) *value = std::bit_cast<F32>(bits);
  return result;
}

IFXRESULT CIFXBitStream::ReadString(KitString* text) {
  if (text == nullptr) return IFX_E_NULL_ARGUMENT;
  if (IFXFAILURE(m_failure)) return m_failure;
  const U32 length = ReadRawBytes(2);
  std::vector<char> bytes;
  if (IFXFAILURE(Fail(CatchNoMemory([&] { bytes.resize(length); })))) return m_failure;
  for (U32 i = 0; i < length; ++i) bytes[i] = static_cast<char>(ReadRawByte());
  IFXRESULT result = text->AssignBytes(bytes.data(), length);
  if (IFXFAILURE(result) || !m_languageTools) return result;
  const KitString original(*text);
  if (!original.HasBuffer()) return IFX_E_NO_MEMORY;
  return m_languageTools->ConvertString(&original, text);
}

IFXRESULT CIFXBitStream::ReadCompressed(U32 context, U32* value, U32 byteCount) {
  if (value == nullptr) return IFX_E_NULL_ARGUMENT;
  if (IFXFAILURE(m_failure)) return m_failure;
  if (IsRawContext(context)) {
    *value = ReadRawBytes(byteCount);
    return IFX_SUCCESS;
  }
  const bool adaptive = IsAdaptiveContext(context);
  U32 symbol = 0;
  if (adaptive) {
    const IFXRESULT result = DecodeAdaptive(context, &symbol);
    if (IFXFAILURE(result)) return result;
  } else {
    symbol = DecodeStatic(context);
  }
  if (symbol != 0) {
    *value = symbol - 1;
    return IFX_SUCCESS;
  }
  *value = ReadRawBytes(byteCount);
  if (!adaptive) return IFX_SUCCESS;
  const IFXRESULT learned = m_contexts[context].AddSymbol(*value + 1);
  return IFXFAILURE(learned) ? Fail(learned) : IFX_SUCCESS;
}

IFXRESULT CIFXBitStream::ReadCompressedU32(U32 context, U32* value) { return ReadCompressed(context, value, 4); }

IFXRESULT CIFXBitStream::ReadCompressedU16(U32 context, U16* value) {
  if (value == nullptr) return IFX_E_NULL_ARGUMENT;
  U32 wide = 0;
  const IFXRESULT result = ReadCompressed(context, &wide, 2);
  if (IFXSUCCESS(result)) *value = static_cast<U16>(wide);
  return result;
}

IFXRESULT CIFXBitStream::ReadCompressedU8(U32 context, U8* value) {
  if (value == nullptr) return IFX_E_NULL_ARGUMENT;
  U32 wide = 0;
  const IFXRESULT result = ReadCompressed(context, &wide, 1);
  if (IFXSUCCESS(result)) *value = static_cast<U8>(wide);
  return result;
}
