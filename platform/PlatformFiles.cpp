/*
 * Wraps folder lookups and changes so that failures come back as nullopt or false. Creation walks
 * down the path one part at a time, while removal descends through open folder descriptors and
 * deletes on the way back up. Both look at an entry itself and not at what a link points to,
 * whereas the temporary folder may be reached through a link.
 */
#include "PlatformFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform {
namespace fs = std::filesystem;

std::optional<fs::path> ProgramFolder() {
  std::error_code error;
  fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return exe.parent_path();
}

fs::path TempFolderName() {
  for (const char* variable : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    // A variable that is set but empty still ends the search, and TempFolder then fails on the
    // empty path.
    if (const char* folder = std::getenv(variable)) return fs::path(folder);
  }
  return fs::path("/tmp");
}

std::optional<fs::path> TempFolder() {
  fs::path folder = TempFolderName();
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return std::nullopt;
  if (!S_ISDIR(info.st_mode)) {
    errno = ENOTDIR;
    return std::nullopt;
  }
  return folder;
}

std::optional<fs::path> CurrentFolder() {
  std::error_code error;
  fs::path folder = fs::current_path(error);
  if (error) return std::nullopt;
  return folder;
}

bool SetCurrentFolder(const fs::path& folder) {
  std::error_code error;
  fs::current_path(folder, error);
  return !error;
}

bool CreateFolderTree(const fs::path& folder) {
  if (folder.empty()) return false;
  fs::path built;
  for (const fs::path& part : folder.lexically_normal()) {
    if (part.empty()) continue;
    built /= part;
    struct stat info {};
    if (::lstat(built.c_str(), &info) == 0) {
      if (!S_ISDIR(info.st_mode)) return false;  // a file or a link stands in the way
      continue;
    }
    if (errno != ENOENT) return false;
    // EEXIST is accepted because another process may create the folder between the two calls; the
    // final lstat decides whether a real folder is there.
    if (::mkdir(built.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  struct stat info {};
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<fs::path> CreateUniqueFolder(const fs::path& parent, const std::string& prefix) {
  std::string pattern = (parent / (prefix + "XXXXXX")).string();
  // mkdtemp overwrites the six X characters in place, so it needs a writable, null-terminated
  // copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) return std::nullopt;  // mode 0700, fresh name
  return fs::path(buffer.data());
}

namespace {

// Empties the folder open as `folder` (consumed), never leaving it through a
// link: every entry is opened relative to its parent with O_NOFOLLOW.
bool EmptyFolder(int folder) {
  // On success the stream owns the descriptor and closedir closes it; on failure it must be closed
  // by hand.
  DIR* stream = ::fdopendir(folder);
  if (!stream) {
    ::close(folder);
    return false;
  }
  bool ok = true;
  // Names are collected first, because removing entries during readdir could disturb the listing.
  std::vector<std::string> names;
  try {
    while (dirent* entry = ::readdir(stream)) {
      std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
  } catch (const std::bad_alloc&) {
    // Removing runs in clean-ups that cannot fail: the folder stays.
    ::closedir(stream);
    return false;
  }
  for (const std::string& name : names) {
    if (::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT) continue;
    // Unlinking a folder gives EISDIR on Linux and EPERM under POSIX; other errors mark the
    // failure, but the remaining entries are still tried.
    if (errno != EISDIR && errno != EPERM) {
      ok = false;
      continue;
    }
    int child = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // The recursive call closes the child in either case, and the emptied folder is then removed
    // by name through its parent.
    if (child < 0 || !EmptyFolder(child) || ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0) {
      ok = false;
    }
  }
  ::closedir(stream);
  return ok;
}

}  // namespace

bool RemoveRegularFile(const fs::path& path) {
  std::error_code error;
  // The type is taken without following links, and a missing path is not regular, so it gives
  // false.
  return fs::symlink_status(path, error).type() == fs::file_type::regular && fs::remove(path, error);
}

bool RemoveFolderTree(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT;
  if (!S_ISDIR(info.st_mode)) return ::unlink(path.c_str()) == 0;
  int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return false;
  if (!EmptyFolder(folder)) return false;
  return ::rmdir(path.c_str()) == 0;
}

}  // namespace platform
