#include "FbxEmbeddedContent.h"

#include <fstream>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kBinaryStart = "Kaydara FBX Binary";
constexpr std::string_view kContentKey = "Content:";

bool IsBase64Digit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Digits, then at most two '='. With padding, the bytes the digits decode to
// must fit the size the padding leaves: the reader sizes its buffer so.
bool IsBase64(std::string_view text) {
  std::size_t digits = 0;
  while (digits < text.size() && IsBase64Digit(text[digits])) ++digits;
  const std::size_t padding = text.size() - digits;
  if (padding > 2 || text.find_first_not_of('=', digits) != std::string_view::npos) return false;
  return padding == 0 || digits * 3 / 4 + padding <= (digits + padding) * 3 / 4;
}

// Reads the strings of a Content value from `at` in `line`: true while the
// value goes on to the next line, false at the next property. `bad` is set
// at the first string that is not base64 or not closed on its line.
bool ReadContentStrings(std::string_view line, std::size_t at, bool& bad) {
  while (at < line.size()) {
    const char c = line[at];
    if (c == ' ' || c == '\t' || c == '\r' || c == ',') {
      ++at;
      continue;
    }
    if (c != '"') return false;
    const std::size_t end = line.find('"', at + 1);
    if (end == std::string_view::npos || !IsBase64(line.substr(at + 1, end - at - 1))) {
      bad = true;
      return false;
    }
    at = end + 1;
  }
  return true;
}

bool IsAsciiFbx(const std::filesystem::path& path, std::ifstream& file) {
  std::string head(kBinaryStart.size(), '\0');
  file.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(file.gcount()));
  file.clear();
  file.seekg(0);
  if (head == kBinaryStart) return false;
  std::string extension = path.extension().string();
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension == ".fbx" || head.rfind("; FBX", 0) == 0;
}

}  // namespace

std::optional<unsigned long long> FindMalformedEmbeddedContent(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file || !IsAsciiFbx(path, file)) return std::nullopt;
  std::string line;
  unsigned long long number = 0;
  bool inContent = false;
  while (std::getline(file, line)) {
    ++number;
    const std::string_view text(line);
    std::size_t at = 0;
    if (!inContent) {
      at = text.find_first_not_of(" \t");
      if (at == std::string_view::npos || text.compare(at, kContentKey.size(), kContentKey) != 0) continue;
      at += kContentKey.size();
    }
    bool bad = false;
    inContent = ReadContentStrings(text, at, bad);
    if (bad) return number;
  }
  return std::nullopt;
}
