/*
 * Turns a texture's two stored names into an ordered list of paths to try. Backslashes become
 * slashes first, since std::filesystem splits off the bare name at a backslash only on Windows.
 */
#include "TextureFiles.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string ForwardSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace

std::vector<std::string> TextureFileCandidates(const std::string& fileName, const std::string& relativeFileName) {
  std::vector<std::string> candidates;
  for (const std::string* name : {&fileName, &relativeFileName}) {
    if (!name->empty()) candidates.push_back(ForwardSlashes(*name));
  }
  // "C:\art\wood.png" with no relative name gives "C:/art/wood.png", then "wood.png".
  const std::string& named = fileName.empty() ? relativeFileName : fileName;
  const std::string bare = fs::path(ForwardSlashes(named)).filename().string();
  if (!bare.empty()) candidates.push_back(bare);
  return candidates;
}
