#include "TextureFiles.h"

#include <algorithm>
#include <system_error>

#include "PlatformText.h"

namespace fs = std::filesystem;

namespace {

std::string ForwardSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

bool IsRegularFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

}  // namespace

std::optional<fs::path> FindFileAnyCase(const std::string& given) {
  if (given.empty()) return std::nullopt;
  const fs::path path(ForwardSlashes(given));
  if (IsRegularFile(path)) return path;
  const std::string name = path.filename().string();
  if (name.empty()) return std::nullopt;
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return std::nullopt;
  std::optional<fs::path> found;
  for (const fs::directory_entry& entry : entries) {
    if (!platform::AsciiEqualNoCase(entry.path().filename().string(), name)) continue;
    if (!IsRegularFile(entry.path())) continue;
    if (found) return std::nullopt;  // more than one: none is the one meant
    found = path.has_parent_path() ? folder / entry.path().filename() : entry.path().filename();
  }
  return found;
}

std::vector<std::string> TextureFileCandidates(const std::string& fileName, const std::string& relativeFileName) {
  std::vector<std::string> candidates;
  for (const std::string* name : {&fileName, &relativeFileName}) {
    if (!name->empty()) candidates.push_back(ForwardSlashes(*name));
  }
  const std::string& named = fileName.empty() ? relativeFileName : fileName;
  const std::string bare = fs::path(ForwardSlashes(named)).filename().string();
  if (!bare.empty()) candidates.push_back(bare);
  return candidates;
}
