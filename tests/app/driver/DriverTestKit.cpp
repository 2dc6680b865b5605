#include "DriverTestKit.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "PlatformFiles.h"

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary);
  file << content;
  ASSERT_TRUE(file.good()) << path;
}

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
    if (it->is_directory() && !it->is_symlink()) name += "/";
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Quoted(const fs::path& path) {
  std::string quoted = "'";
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

ScopedEnvironment::~ScopedEnvironment() {
  if (m_old) ::setenv(m_name.c_str(), m_old->c_str(), 1);
  else ::unsetenv(m_name.c_str());
}

void WriteZip(const fs::path& archive, const std::vector<ZipEntry>& entries) {
  zipFile zip = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr) << archive;
  for (const ZipEntry& entry : entries) {
    zip_fileinfo info{};
    mode_t mode = S_IFREG | 0644;
    if (entry.kind == ZipEntry::kFolder) mode = S_IFDIR | 0755;
    if (entry.kind == ZipEntry::kLink) mode = S_IFLNK | 0777;
    info.external_fa = entry.unixMade ? static_cast<uLong>(mode) << 16 : (entry.kind == ZipEntry::kFolder ? 0x10 : 0);
    const uLong madeBy = entry.unixMade ? (3u << 8) | 20 : 20;
    ASSERT_EQ(zipOpenNewFileInZip4(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                   Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                   nullptr, 0, madeBy, 0),
              ZIP_OK);
    if (!entry.content.empty()) {
      ASSERT_EQ(zipWriteInFileInZip(zip, entry.content.data(), static_cast<unsigned>(entry.content.size())), ZIP_OK);
    }
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}
