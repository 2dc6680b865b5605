/*
 * Sets up a fuzz run on disk and turns the input bytes into typed values. A set-up that fails
 * aborts with a message instead of returning an error. The reader's methods share one position
 * that only moves forward, so the order of calls decides which bytes each value gets.
 */
#include "FuzzKit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "PlatformFiles.h"

namespace fuzz {

PrivateFolder::PrivateFolder() {
  const auto current = platform::CurrentFolder();
  const auto temp = platform::TempFolder();
  const auto made = temp ? platform::CreateUniqueFolder(*temp, "w3dfuzz") : std::nullopt;
  if (!current || !made) {
    std::fprintf(stderr, "fuzz: cannot make a private folder\n");
    std::abort();
  }
  m_current = *current;
  m_path = *made;
}

PrivateFolder::~PrivateFolder() {
  // The process leaves the folder before it is removed, since a target may have made it the
  // current one.
  platform::SetCurrentFolder(m_current);
  platform::RemoveFolderTree(m_path);
}

void WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  // Buffered bytes may reach the disk only in fclose, so its result counts as well.
  if (!file || (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) ||
      std::fclose(file) != 0) {
    std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
    std::abort();
  }
}

void WriteFile(const std::filesystem::path& path, std::string_view text) {
  WriteFile(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::uint8_t ByteReader::U8() { return m_position < m_size ? m_data[m_position++] : 0; }

std::uint16_t ByteReader::U16() {
  // The low byte needs a statement of its own, because C++ leaves the evaluation order of the
  // operands of | open; 0x34 then 0x12 gives 0x1234.
  const std::uint16_t low = U8();
  return static_cast<std::uint16_t>(low | U8() << 8);
}

std::uint32_t ByteReader::U32() {
  const std::uint32_t low = U16();
  return low | std::uint32_t{U16()} << 16;
}

float ByteReader::F32() {
  const std::uint32_t bits = U32();
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::uint32_t ByteReader::Below(std::uint32_t limit) {
  if (limit == 0) return 0;
  // The limit decides how many bytes are used: 23 takes one, and a raw 250 gives 250 % 24 = 10.
  // The largest limit skips the remainder, as limit + 1 would wrap to 0.
  const std::uint32_t raw = limit < 0x100 ? U8() : limit < 0x10000 ? U16() : U32();
  return limit == std::numeric_limits<std::uint32_t>::max() ? raw : raw % (limit + 1);
}

std::span<const std::uint8_t> ByteReader::Bytes(std::size_t most) {
  std::size_t count = U8();
  if (most > 255) count = count << 8 | U8();
  // With most at 100, a length of 200 becomes 200 % 101 = 99, which is then cut to what is left.
  if (count > most) count %= most + 1;
  if (count > Left()) count = Left();
  const std::span<const std::uint8_t> bytes(m_data + m_position, count);
  m_position += count;
  return bytes;
}

std::string ByteReader::Text(std::size_t most) {
  const auto bytes = Bytes(most);
  return std::string(bytes.begin(), bytes.end());
}

std::span<const std::uint8_t> ByteReader::Rest() {
  const std::span<const std::uint8_t> rest(m_data + m_position, Left());
  m_position = m_size;
  return rest;
}

float AwkwardFloat(ByteReader& reader) {
  // Exhausted input reads 0 and so gives NaN; remainders 8 to 11 give eighths from -16 to 15.875.
  switch (reader.U8() % 12) {
    case 0: return std::numeric_limits<float>::quiet_NaN();
    case 1: return std::numeric_limits<float>::infinity();
    case 2: return -std::numeric_limits<float>::infinity();
    case 3: return 1e30f;
    case 4: return -1e30f;
    case 5: return std::numeric_limits<float>::denorm_min();
    case 6: return -0.0f;
    case 7: return reader.F32();
    default: return static_cast<float>(static_cast<std::int8_t>(reader.U8())) / 8.0f;
  }
}

}  // namespace fuzz
