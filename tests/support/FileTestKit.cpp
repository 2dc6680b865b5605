/*
 * Wraps file access, shell quoting and process-wide settings for tests. The two scoped classes
 * save the old state in their constructors and put it back in their destructors, so nested scopes
 * unwind in reverse order.
 */
#include "FileTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary);
  file << content;
  ASSERT_TRUE(file.good()) << path;
}

// A file that cannot be opened gives an empty string, just like an empty file.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

std::vector<std::string> ListTree(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; it != end; it.increment(error)) {
    std::string name = it->path().lexically_relative(folder).string();
    // A link to a folder gets no slash, and the iterator does not descend into it by default.
    if (it->is_directory() && !it->is_symlink()) name += "/";
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Quoted(const fs::path& path) {
  std::string quoted = "'";
  // A quote closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
  for (char c : path.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

ScopedCurrentFolder::ScopedCurrentFolder(const fs::path& folder) : m_old(fs::current_path()) {
  fs::current_path(folder);
}

ScopedCurrentFolder::~ScopedCurrentFolder() { fs::current_path(m_old); }

ScopedEnvironment::ScopedEnvironment(const char* name, const std::string& value) : m_name(name) {
  if (const char* old = std::getenv(name)) m_old = old;
  ::setenv(name, value.c_str(), 1);
}

// m_old tells a variable that was unset from one set to an empty string, which is restored as
// empty.
ScopedEnvironment::~ScopedEnvironment() {
  if (m_old) ::setenv(m_name.c_str(), m_old->c_str(), 1);
  else ::unsetenv(m_name.c_str());
}
