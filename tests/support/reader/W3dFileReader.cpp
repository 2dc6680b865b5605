/*
 * Splits a file image into typed blocks, decodes little-endian fields from their payloads, and
 * builds payloads by hand for comparison. ReadFileBytes feeds ReadW3dBlocks, whose payloads can
 * then be read field by field through PayloadReader. Its reads all go through Take, which records
 * a failure for good, so callers can check Failed() once after a run of reads. ExpectedBytes
 * appends fields in the same encodings.
 */
#include "W3dFileReader.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace w3d_test {

namespace {

// The caller must make sure four bytes exist at `at`. The top byte is widened first because
// shifting it by 24 as an int could reach the sign bit.
std::uint32_t LittleU32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::string At(std::size_t offset, const std::string& what) {
  return "block at " + std::to_string(offset) + ": " + what;
}

}  // namespace

std::string ReadW3dBlocks(const std::vector<std::uint8_t>& image, std::vector<W3dBlock>& blocks) {
  blocks.clear();
  std::size_t offset = 0;
  while (offset < image.size()) {
    if (image.size() - offset < 8) return At(offset, "no room for type and size");
    W3dBlock block;
    block.type = LittleU32(image, offset);
    block.offset = static_cast<std::uint32_t>(offset);
    const std::uint64_t size = LittleU32(image, offset + 4);
    // The outer remainder turns 4 into 0: size 5 needs 3 bytes, size 8 none.
    const std::uint64_t padding = (4 - size % 4) % 4;
    // The sum is 64 bits wide, so a huge size word cannot wrap round and pass.
    if (offset + 8 + size + padding > image.size()) return At(offset, "payload or padding past the end");
    const auto payload = image.begin() + static_cast<std::ptrdiff_t>(offset + 8);
    block.payload.assign(payload, payload + static_cast<std::ptrdiff_t>(size));
    for (std::uint64_t i = 0; i < padding; ++i) {
      if (image[offset + 8 + size + i] != 0) return At(offset, "padding byte not zero");
    }
    blocks.push_back(std::move(block));
    offset += 8 + size + padding;
  }
  if (blocks.empty()) return "empty file";
  const W3dBlock& header = blocks.front();
  // The size test also guards the two word reads that follow.
  if (header.type != kFileHeaderBlock || header.payload.size() != 8) return "first block is not the file header";
  if (LittleU32(header.payload, 0) != 17) return "file header version is not 17";
  if (LittleU32(header.payload, 4) != image.size()) {
    return "file size word " + std::to_string(LittleU32(header.payload, 4)) + " but the file has " +
           std::to_string(image.size()) + " bytes";
  }
  return "";
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The position never passes the end, so the subtraction cannot wrap. A read that does not fit uses
// up the rest: with 3 bytes left, U32 gives 0 and moves to the end, so later reads fail too.
std::uint64_t PayloadReader::Take(unsigned bytes) {
  if (m_payload.size() - m_position < bytes) {
    m_failed = true;
    m_position = m_payload.size();
    return 0;
  }
  std::uint64_t value = 0;
  for (unsigned i = 0; i < bytes; ++i) value |= std::uint64_t{m_payload[m_position + i]} << (8 * i);
  m_position += bytes;
  return value;
}

std::uint8_t PayloadReader::U8() { return static_cast<std::uint8_t>(Take(1)); }
std::uint16_t PayloadReader::U16() { return static_cast<std::uint16_t>(Take(2)); }
std::uint32_t PayloadReader::U32() { return static_cast<std::uint32_t>(Take(4)); }
std::int32_t PayloadReader::I32() { return static_cast<std::int32_t>(U32()); }

float PayloadReader::F32() {
  const std::uint32_t bits = U32();
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::string PayloadReader::String() {
  const std::uint16_t length = U16();
  std::string text;
  // The loop stops at the first failed byte, so a false length cannot run on; the text is then
  // partial and Failed() tells.
  for (std::uint16_t i = 0; i < length && !m_failed; ++i) text.push_back(static_cast<char>(U8()));
  return text;
}

ExpectedBytes& ExpectedBytes::U8(std::uint8_t value) {
  m_bytes.push_back(value);
  return *this;
}

ExpectedBytes& ExpectedBytes::U16(std::uint16_t value) {
  m_bytes.push_back(static_cast<std::uint8_t>(value));
  m_bytes.push_back(static_cast<std::uint8_t>(value >> 8));
  return *this;
}

ExpectedBytes& ExpectedBytes::U32(std::uint32_t value) {
  for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return *this;
}

// Copying the bits keeps values such as -0.0 distinct from 0.0 in a byte comparison.
ExpectedBytes& ExpectedBytes::F32(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return U32(bits);
}

ExpectedBytes& ExpectedBytes::F32s(std::initializer_list<float> values) {
  for (float value : values) F32(value);
  return *this;
}

ExpectedBytes& ExpectedBytes::String(const std::string& text) {
  U16(static_cast<std::uint16_t>(text.size()));
  m_bytes.insert(m_bytes.end(), text.begin(), text.end());
  return *this;
}

ExpectedBytes& ExpectedBytes::Identity() {
  return F32s({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

}  // namespace w3d_test
