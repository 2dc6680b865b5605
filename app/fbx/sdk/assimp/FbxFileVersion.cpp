/*
 * Looks only at the first 64 KiB of a file. After the binary signature the version is the next
 * four bytes; otherwise the head is searched as text for the header section and the version key
 * behind it.
 */
#include "FbxFileVersion.h"

#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

namespace {

// The explicit length keeps the zero bytes, at which a view built from the pointer alone would
// end.
constexpr std::string_view kBinaryMagic{"Kaydara FBX Binary  \0\x1a\0", 23};
constexpr size_t kHeaderWindow = 64 * 1024;  // the ASCII header sits at the start

std::optional<int> AsciiVersion(std::string_view text) {
  const size_t header = text.find("FBXHeaderExtension:");
  if (header == std::string_view::npos) return std::nullopt;
  const std::string_view key = "FBXVersion:";
  size_t at = text.find(key, header);
  if (at == std::string_view::npos) return std::nullopt;
  at += key.size();
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  long value = 0;
  size_t digits = 0;
  // Nine digits at most stay below 2^31, so the cast to int cannot overflow.
  while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 9) {
    value = value * 10 + (text[at] - '0');
    ++at, ++digits;
  }
  if (digits == 0) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

std::optional<int> ReadFbxFileVersion(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string head(kHeaderWindow, '\0');
  file.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(file.gcount()));
  if (head.size() >= kBinaryMagic.size() + 4 && std::string_view(head).substr(0, kBinaryMagic.size()) == kBinaryMagic) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(head.data() + kBinaryMagic.size());
    // Little-endian: E8 1C 00 00 gives 0x1CE8, which is 7400. The top byte is widened before its
    // shift, which could overflow an int.
    const unsigned long version = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<unsigned long>(bytes[3]) << 24);
    return version > 0x7fffffffUL ? std::nullopt : std::optional<int>(static_cast<int>(version));
  }
  return AsciiVersion(head);
}
