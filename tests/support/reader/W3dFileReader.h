#pragma once
// A reader of W3D files written for the tests from the container's layout
// (not from the writer): it walks the blocks of a file image and checks the
// framing, and reads plain payload values back. ExpectedBytes builds payloads
// the same way by hand, for comparisons with what the writers produce.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "W3dBlockTypes.h"

namespace w3d_test {

struct W3dBlock {
  std::uint32_t type = 0;
  std::uint32_t offset = 0;  // where the block's type word starts
  std::vector<std::uint8_t> payload;
};

// Splits a file image into its blocks. Returns "" for a well-formed file,
// otherwise what is wrong with it first: a block that does not fit, padding
// that is not zero, a first block that is not the 8-byte file header of
// version 17, or a file-size word that is not the image's length. `blocks`
// holds the blocks read up to the fault, the header included.
std::string ReadW3dBlocks(const std::vector<std::uint8_t>& image, std::vector<W3dBlock>& blocks);

// The bytes of a file; empty when it cannot be read.
std::vector<std::uint8_t> ReadFileBytes(const std::string& path);

// Reads plain values from a payload in order (little-endian). Reading past
// the end gives zeros and sets Failed().
class PayloadReader {
 public:
  explicit PayloadReader(const std::vector<std::uint8_t>& payload) : m_payload(payload) {}
  std::uint8_t U8();
  std::uint16_t U16();
  std::uint32_t U32();
  std::int32_t I32();
  float F32();
  // U16 byte count, then the bytes.
  std::string String();
  bool AtEnd() const { return m_position == m_payload.size(); }
  bool Failed() const { return m_failed; }
  std::size_t Position() const { return m_position; }

 private:
  std::uint64_t Take(unsigned bytes);
  const std::vector<std::uint8_t>& m_payload;
  std::size_t m_position = 0;
  bool m_failed = false;
};

// A payload laid out by hand: each call appends one field.
class ExpectedBytes {
 public:
  ExpectedBytes& U8(std::uint8_t value);
  ExpectedBytes& U16(std::uint16_t value);
  ExpectedBytes& U32(std::uint32_t value);
  ExpectedBytes& I32(std::int32_t value) { return U32(static_cast<std::uint32_t>(value)); }
  // The IEEE single-precision bits of the value.
  ExpectedBytes& F32(float value);
  ExpectedBytes& F32s(std::initializer_list<float> values);
  // U16 byte count, then the bytes.
  ExpectedBytes& String(const std::string& text);
  // The identity matrix as 16 F32.
  ExpectedBytes& Identity();
  const std::vector<std::uint8_t>& Get() const { return m_bytes; }
  operator const std::vector<std::uint8_t>&() const { return m_bytes; }

 private:
  std::vector<std::uint8_t> m_bytes;
};

}  // namespace w3d_test
