/*
 * Tries the path as written through DefaultIOSystem first and turns to the caseless look-up only
 * when that fails, so an exact match wins over a file whose name differs in case.
 */
#include "AnyCaseIOSystem.h"

#include <cstring>
#include <optional>

#include "AnyCaseFile.h"

namespace {

// "rb" passes; "r+" does not, and neither does a null mode.
bool Reads(const char* mode) { return mode && std::strpbrk(mode, "wa+") == nullptr; }

}  // namespace

bool AnyCaseIOSystem::Exists(const char* path) const {
  return path && (DefaultIOSystem::Exists(path) || MatchFileAnyCase(path).path.has_value());
}

Assimp::IOStream* AnyCaseIOSystem::Open(const char* path, const char* mode) {
  if (!path || !Reads(mode)) return nullptr;
  if (Assimp::IOStream* stream = DefaultIOSystem::Open(path, mode)) return stream;
  const std::optional<std::filesystem::path> found = FindFileAnyCase(path);
  return found ? DefaultIOSystem::Open(found->c_str(), mode) : nullptr;
}
