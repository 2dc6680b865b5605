#include "DocumentPaths.h"

#include <algorithm>

namespace fs = std::filesystem;

std::string ForwardSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::optional<fs::path> PathInside(const fs::path& root, const fs::path& folder, const std::string& path) {
  const fs::path given(path);
  if (given.is_absolute() || given.has_root_name()) return std::nullopt;
  const fs::path full = (folder / given).lexically_normal();
  const fs::path inside = full.lexically_relative(root);
  if (inside.empty() || *inside.begin() == "..") return std::nullopt;
  return full;
}

void ResourceAliases::Add(const std::string& source, const std::string& target) {
  m_targets.emplace(ForwardSlashes(source), ForwardSlashes(target));
}

const std::string& ResourceAliases::Resolve(const std::string& path) const {
  const auto found = m_targets.find(path);
  return found == m_targets.end() ? path : found->second;
}
