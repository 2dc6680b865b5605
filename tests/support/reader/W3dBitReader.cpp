#include "W3dBitReader.h"

#include <bit>

namespace w3d_test {

namespace {

constexpr std::uint32_t kLastLearned = 1024;     // contexts 1 to this one learn
constexpr std::uint32_t kFirstRaw = 17407;       // from here up values are raw
constexpr std::uint32_t kByteSymbols = 256;      // raw bytes while the coder is busy
constexpr std::uint32_t kLargestSymbol = 65535;  // larger ones are never learned
constexpr std::uint32_t kHalvingTotal = 8191;
// A writer ends a block on whole bytes from a length raised to four bits, so
// up to four zero bits of the stream may be missing from the payload.
constexpr std::uint64_t kCutBits = 4;

std::uint32_t Reversed(std::uint32_t byte) {
  std::uint32_t out = 0;
  for (int i = 0; i < 8; ++i) out |= ((byte >> i) & 1) << (7 - i);
  return out;
}

}  // namespace

// The occurrences of each symbol in one learning context, symbol 0 being the
// escape, with running sums (a Fenwick tree) for the cumulative counts.
class W3dBitReader::Counts {
 public:
  Counts() : m_counts(16, 0), m_sums(17, 0) { Add(0); }

  std::uint32_t Total() const { return m_total; }
  std::uint32_t Count(std::uint32_t symbol) const { return symbol < m_counts.size() ? m_counts[symbol] : 0; }

  // The occurrences of the symbols below `symbol`.
  std::uint32_t Below(std::uint32_t symbol) const {
    std::uint32_t sum = 0;
    for (std::size_t i = symbol; i > 0; i -= i & (~i + 1)) sum += m_sums[i];
    return sum;
  }

  // The symbol whose share of the total holds `target` (< Total()).
  std::uint32_t Find(std::uint32_t target) const {
    std::size_t at = 0;
    for (std::size_t step = m_counts.size(); step > 0; step /= 2) {
      if (at + step < m_sums.size() && m_sums[at + step] <= target) {
        at += step;
        target -= m_sums[at];
      }
    }
    return static_cast<std::uint32_t>(at);
  }

  // One more occurrence; a full context first halves every count, keeping
  // the escape above 0.
  void Add(std::uint32_t symbol) {
    if (symbol > kLargestSymbol) return;
    if (m_total >= kHalvingTotal) {
      for (std::uint32_t& count : m_counts) count /= 2;
      m_counts[0] += 1;
      Rebuild();
    }
    if (symbol >= m_counts.size()) {
      m_counts.resize(std::bit_ceil(symbol + std::size_t{1}), 0);
      Rebuild();
    }
    ++m_counts[symbol];
    ++m_total;
    for (std::size_t i = symbol + std::size_t{1}; i < m_sums.size(); i += i & (~i + 1)) ++m_sums[i];
  }

 private:
  void Rebuild() {
    m_sums.assign(m_counts.size() + 1, 0);
    m_total = 0;
    for (std::size_t i = 1; i < m_sums.size(); ++i) {
      m_sums[i] += m_counts[i - 1];
      m_total += m_counts[i - 1];
      const std::size_t up = i + (i & (~i + 1));
      if (up < m_sums.size()) m_sums[up] += m_sums[i];
    }
  }

  std::vector<std::uint32_t> m_counts;  // a power of two long
  std::vector<std::uint32_t> m_sums;
  std::uint32_t m_total = 0;
};

W3dBitReader::W3dBitReader(std::span<const std::uint8_t> payload) : m_payload(payload) {
  m_contexts.resize(kLastLearned + 1);
  for (int i = 0; i < 16; ++i) m_code = (m_code << 1) | NextBit();
}

W3dBitReader::~W3dBitReader() = default;

std::uint8_t W3dBitReader::U8() { return static_cast<std::uint8_t>(Checked(Raw(1))); }
std::uint16_t W3dBitReader::U16() { return static_cast<std::uint16_t>(Checked(Raw(2))); }
std::uint32_t W3dBitReader::U32() { return Checked(Raw(4)); }
float W3dBitReader::F32() { return std::bit_cast<float>(U32()); }

std::string W3dBitReader::String() {
  const std::uint16_t length = U16();
  std::string text;
  for (std::uint16_t i = 0; i < length && !m_failed; ++i) text.push_back(static_cast<char>(U8()));
  return m_failed ? std::string() : text;
}

std::uint8_t W3dBitReader::CompressedU8(std::uint32_t context) {
  return static_cast<std::uint8_t>(Checked(Compressed(context, 1)));
}

std::uint16_t W3dBitReader::CompressedU16(std::uint32_t context) {
  return static_cast<std::uint16_t>(Checked(Compressed(context, 2)));
}

std::uint32_t W3dBitReader::CompressedU32(std::uint32_t context) { return Checked(Compressed(context, 4)); }

// The value, or 0 once the stream has been read past what the payload holds.
// The bits of middle-half scalings count as read: a sound block settles them
// before it ends, and a hostile one cannot then scale forever on the zeros
// beyond its end.
std::uint32_t W3dBitReader::Checked(std::uint32_t value) {
  if (m_fetched - 16 > 8 * std::uint64_t{m_payload.size()} + kCutBits) m_failed = true;
  return m_failed ? 0 : value;
}

std::uint32_t W3dBitReader::Raw(unsigned bytes) {
  std::uint32_t value = 0;
  for (unsigned i = 0; i < bytes && !m_failed; ++i) value |= RawByte() << (8 * i);
  return value;
}

// A compressed value is its symbol less one; the escape, symbol 0, is
// followed by the value raw, which a learning context then learns as well.
std::uint32_t W3dBitReader::Compressed(std::uint32_t context, unsigned bytes) {
  if (m_failed) return 0;
  if (context == 0 || context >= kFirstRaw) return Raw(bytes);
  const bool learns = context <= kLastLearned;
  const std::uint32_t symbol = learns ? Learned(ContextCounts(context)) : Uniform(context - kLastLearned);
  if (symbol != 0) return symbol - 1;
  const std::uint32_t value = Raw(bytes);
  if (learns) ContextCounts(context).Add(value + 1);  // 0xFFFFFFFF + 1 is the escape again
  return value;
}

// A raw byte is a symbol of 256 with its bits reversed. From an idle coder
// that takes exactly the byte's eight bits, least significant first.
std::uint32_t W3dBitReader::RawByte() { return Reversed(Uniform(kByteSymbols)); }

std::uint32_t W3dBitReader::Uniform(std::uint32_t symbols) {
  const std::uint32_t symbol = Target(symbols);
  Narrow(symbol, 1, symbols);
  return symbol;
}

std::uint32_t W3dBitReader::Learned(Counts& counts) {
  const std::uint32_t total = counts.Total();
  const std::uint32_t symbol = counts.Find(Target(total));
  Narrow(counts.Below(symbol), counts.Count(symbol), total);
  counts.Add(symbol);
  return symbol;
}

W3dBitReader::Counts& W3dBitReader::ContextCounts(std::uint32_t context) {
  std::unique_ptr<Counts>& counts = m_contexts[context];
  if (!counts) counts = std::make_unique<Counts>();
  return *counts;
}

// Where the code stands in the interval, scaled to `total`; the code never
// leaves the interval, whatever the bits, so this is below `total`.
std::uint32_t W3dBitReader::Target(std::uint32_t total) const {
  const std::uint64_t range = std::uint64_t{m_high} - m_low + 1;
  return static_cast<std::uint32_t>(((std::uint64_t{m_code} - m_low + 1) * total - 1) / range);
}

// Takes the symbol's share [below, below + count) of the interval, then
// doubles the interval until it straddles the middle without sitting in the
// middle half, taking one stream bit into the code per doubling.
void W3dBitReader::Narrow(std::uint32_t below, std::uint32_t count, std::uint32_t total) {
  const std::uint64_t range = std::uint64_t{m_high} - m_low + 1;
  m_high = m_low + static_cast<std::uint32_t>((below + std::uint64_t{count}) * range / total) - 1;
  m_low += static_cast<std::uint32_t>(below * range / total);
  for (;;) {
    if (((m_low ^ m_high) & 0x8000) != 0) {
      if ((m_low & 0x4000) == 0 || (m_high & 0x4000) != 0) return;
      m_low -= 0x4000;  // the middle half
      m_high -= 0x4000;
      m_code -= 0x4000;
    }
    m_low = (m_low << 1) & 0xFFFF;
    m_high = ((m_high << 1) & 0xFFFF) | 1;
    m_code = ((m_code << 1) & 0xFFFF) | NextBit();
  }
}

// Stream bit n is bit n % 8 of byte n / 8; past the payload, zeros.
std::uint32_t W3dBitReader::NextBit() {
  const std::uint64_t at = m_fetched++;
  if (at / 8 >= m_payload.size()) return 0;
  return (m_payload[at / 8] >> (at % 8)) & 1;
}

}  // namespace w3d_test
