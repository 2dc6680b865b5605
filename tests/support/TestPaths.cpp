/*
 * Finds the source tree through an environment variable and manages a temporary folder per holder;
 * an empty path means there is none.
 */
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "PlatformFiles.h"

namespace {
std::filesystem::path FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::filesystem::path(value) : std::filesystem::path();
}
}  // namespace

std::filesystem::path SourceFolder() { return FromEnvironment("W3D_SOURCE_DIR"); }

TempTestFolder::TempTestFolder() {
  auto temp = platform::TempFolder();
  auto made = temp ? platform::CreateUniqueFolder(*temp, "w3dconv-test-") : std::nullopt;
  // ADD_FAILURE does not leave the constructor, so m_path becomes empty and the destructor removes
  // nothing.
  if (!made) ADD_FAILURE() << "cannot make a temporary folder";
  m_path = made.value_or(std::filesystem::path());
}

TempTestFolder::~TempTestFolder() {
  if (!m_path.empty()) platform::RemoveFolderTree(m_path);
}
