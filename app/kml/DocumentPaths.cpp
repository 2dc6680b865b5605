/*
 * Turns links and paths written in documents into paths the file system can open. Slashes and the
 * scheme are handled by text alone, and percent escapes are decoded only when the literal spelling
 * names no file. PathInside also compares text, without asking the disk. ResourceAliases stores
 * both sides with forward slashes, so a lookup needs a path that has them too.
 */
#include "DocumentPaths.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace fs = std::filesystem;

std::string ForwardSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string DocumentPath(const std::string& link) {
  std::string path = ForwardSlashes(link);
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  static constexpr std::string_view kScheme = "file:";
  if (path.size() < kScheme.size() ||
      !std::equal(kScheme.begin(), kScheme.end(), path.begin(), [&](char a, char b) { return a == lower(b); })) {
    return path;
  }
  path.erase(0, kScheme.size());
  if (path.rfind("//", 0) == 0) path.erase(0, 2);
  // "/C:/..." is a drive, not a folder named "C:" under the root.
  if (path.size() >= 3 && path[0] == '/' && std::isalpha(static_cast<unsigned char>(path[1])) && path[2] == ':') {
    path.erase(0, 1);
  }
  return path;
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecoded(const std::string& path) {
  std::string decoded;
  decoded.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    // An escape needs two characters after the sign, so a closing "%2" stays as written; "%20"
    // gives 2 * 16 + 0 = 32, a space.
    const int high = path[i] == '%' && i + 2 < path.size() ? HexValue(path[i + 1]) : -1;
    const int low = high >= 0 ? HexValue(path[i + 2]) : -1;
    // A zero byte would end the path where the system reads it.
    if (low < 0 || (high == 0 && low == 0)) {
      decoded += path[i];
      continue;
    }
    decoded += static_cast<char>(high * 16 + low);
    // Stepping over both digits decodes each escape once: "%2520" gives "%20", not a space.
    i += 2;
  }
  return decoded;
}

}  // namespace

std::string ExistingSpelling(const std::string& path) {
  std::error_code error;
  // With an error code passed in, a failing look-up counts as no file instead of throwing.
  if (path.find('%') == std::string::npos || fs::exists(path, error)) return path;
  std::string decoded = PercentDecoded(path);
  return fs::exists(decoded, error) ? decoded : path;
}

std::optional<fs::path> PathInside(const fs::path& root, const fs::path& folder, const std::string& path) {
  const fs::path given(path);
  if (given.is_absolute() || given.has_root_name()) return std::nullopt;
  const fs::path full = (folder / given).lexically_normal();
  // Whole components are compared: under the root "/a", "/a/b" gives "b", but "/ab" gives "../ab"
  // and is refused.
  const fs::path inside = full.lexically_relative(root);
  if (inside.empty() || *inside.begin() == "..") return std::nullopt;
  return full;
}

void ResourceAliases::Add(const std::string& source, const std::string& target) {
  m_targets.emplace(ForwardSlashes(source), ForwardSlashes(target));
}

// The result can refer to the argument itself, so it must not outlive `path`, nor be used after
// Clear.
const std::string& ResourceAliases::Resolve(const std::string& path) const {
  const auto found = m_targets.find(path);
  return found == m_targets.end() ? path : found->second;
}
