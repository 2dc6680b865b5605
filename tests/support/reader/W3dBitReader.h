#pragma once
// A reader of W3D block payloads for the tests, written from the coder's
// rules rather than from the engine's stream: raw values bit by bit, and
// compressed values through an arithmetic decoder and contexts of its own.
// Hostile bytes are safe: past the payload it sees zero bits, and once a
// value has taken more of them than a writer may cut from a block's end it
// fails and every later read gives 0.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace w3d_test {

class W3dBitReader {
 public:
  // The payload must outlive the reader.
  explicit W3dBitReader(std::span<const std::uint8_t> payload);
  ~W3dBitReader();

  std::uint8_t U8();
  std::uint16_t U16();  // low byte first, as every wider value
  std::uint32_t U32();
  float F32();
  std::string String();  // U16 byte count, then the bytes

  // Contexts 1 to 1024 learn their values; 1025 to 17406 are uniform over
  // context - 1024 symbols; 0 and from 17407 up read the value raw.
  std::uint8_t CompressedU8(std::uint32_t context);
  std::uint16_t CompressedU16(std::uint32_t context);
  std::uint32_t CompressedU32(std::uint32_t context);

  bool Failed() const { return m_failed; }

 private:
  class Counts;

  std::uint32_t Checked(std::uint32_t value);
  std::uint32_t Raw(unsigned bytes);
  std::uint32_t Compressed(std::uint32_t context, unsigned bytes);
  std::uint32_t RawByte();
  std::uint32_t Uniform(std::uint32_t symbols);
  std::uint32_t Learned(Counts& counts);
  Counts& ContextCounts(std::uint32_t context);
  std::uint32_t Target(std::uint32_t total) const;
  void Narrow(std::uint32_t below, std::uint32_t count, std::uint32_t total);
  std::uint32_t NextBit();

  std::span<const std::uint8_t> m_payload;
  std::uint32_t m_low = 0, m_high = 0xFFFF;  // the interval, 16 bits each
  std::uint32_t m_code = 0;                  // the 16 stream bits the interval is read against
  std::uint64_t m_fetched = 0;               // stream bits taken into m_code
  bool m_failed = false;
  std::vector<std::unique_ptr<Counts>> m_contexts;
};

}  // namespace w3d_test
