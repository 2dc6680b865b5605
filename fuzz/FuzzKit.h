#pragma once
// Pieces every fuzz target shares: a private scratch folder, file writing,
// and a reader that takes values off the front of the fuzzer's bytes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace fuzz {

// A folder of its own below the temporary folder (mode 0700, a fresh name),
// removed with everything in it when the object goes. The process's current
// folder is put back as it was.
class PrivateFolder {
 public:
  PrivateFolder();
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  const std::filesystem::path& Path() const { return m_path; }
  std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

 private:
  std::filesystem::path m_path;
  std::filesystem::path m_current;
};

// Writes the bytes as the whole file; aborts when it cannot (the target's
// set-up failed, not the code under test).
void WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void WriteFile(const std::filesystem::path& path, std::string_view text);

// Takes values from the front of the data; past the end every value is 0 and
// every run of bytes empty.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

  bool Empty() const { return m_position >= m_size; }
  std::size_t Left() const { return m_size - m_position; }
  std::uint8_t U8();
  std::uint16_t U16();
  std::uint32_t U32();
  float F32();
  // A value in 0..limit (limit inclusive).
  std::uint32_t Below(std::uint32_t limit);
  // Up to `most` bytes: a length byte, then that many bytes.
  std::span<const std::uint8_t> Bytes(std::size_t most);
  std::string Text(std::size_t most);
  // What is left.
  std::span<const std::uint8_t> Rest();

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_position = 0;
};

// A float of the kinds that break geometry now and then: NaN, infinities,
// 1e30, denormals, zero with either sign, or the raw bits.
float AwkwardFloat(ByteReader& reader);

}  // namespace fuzz
