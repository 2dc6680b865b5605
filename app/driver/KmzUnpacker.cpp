/*
 * Extracts a ZIP archive entry by entry below a folder and stops at the first failure. UnpackKmz
 * opens the archive and lends the handle to an Unpacker, which walks the entry list. An entry's
 * name is split by SafeEntryPath and its type found by KindOf; it is then skipped, made as a
 * folder, or streamed into a file. Folders are opened one component at a time relative to the
 * parent's descriptor, so no link below the root is followed. The entry and byte counts run across
 * the whole archive.
 */
#include "KmzUnpacker.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr unsigned kUnixHost = 3;
constexpr unsigned long kDosFolderAttribute = 0x10;
constexpr unsigned long kEncryptedFlag = 0x1;

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : m_fd(fd) {}
  ~Descriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  // The swap hands the old descriptor to the temporary, which closes it on its way out.
  // OpenFolders relies on this: the parent stays open until the child has been opened from it.
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(m_fd, other.m_fd);
    return *this;
  }
  int Get() const { return m_fd; }

 private:
  int m_fd;
};

struct ArchiveCloser {
  void operator()(void* archive) const { unzClose(archive); }
};
using Archive = std::unique_ptr<void, ArchiveCloser>;

enum class EntryKind { kFile, kFolder, kLink, kSpecial };

EntryKind KindOf(const unz_file_info64& info, const std::string& name) {
  // The high byte of `version` names the system that made the entry. For Unix the upper 16 bits of
  // the attributes are the file mode: 0xA1FF0000 gives 0xA1FF, octal 120777, a link.
  if ((info.version >> 8) == kUnixHost) {
    const auto mode = static_cast<mode_t>(info.external_fa >> 16);
    if (S_ISLNK(mode)) return EntryKind::kLink;
    if (S_ISDIR(mode)) return EntryKind::kFolder;
    // A mode without type bits is not special; it falls through to the name and attribute tests.
    if ((mode & S_IFMT) != 0 && !S_ISREG(mode)) return EntryKind::kSpecial;
  }
  if (!name.empty() && (name.back() == '/' || name.back() == '\\')) return EntryKind::kFolder;
  if ((info.external_fa & kDosFolderAttribute) != 0) return EntryKind::kFolder;
  return EntryKind::kFile;
}

// Opens `name` below `folder` as a folder, making it when missing; never
// through a link.
Descriptor OpenSubfolder(int folder, const std::string& name) {
  // An existing name is accepted here and judged by the open below, which fails on a plain file
  // (O_DIRECTORY) or a link (O_NOFOLLOW).
  if (::mkdirat(folder, name.c_str(), 0700) != 0 && errno != EEXIST) return Descriptor();
  return Descriptor(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Opens the folder chain of `parts` (all of them) below `root`.
Descriptor OpenFolders(const fs::path& root, const std::vector<std::string>& parts, size_t count) {
  Descriptor folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  // Opens the first `count` parts, so a file entry can leave off its own name. A failed step ends
  // the loop and returns an invalid descriptor.
  for (size_t i = 0; i < count && folder.Get() >= 0; ++i) folder = OpenSubfolder(folder.Get(), parts[i]);
  return folder;
}

bool WriteAll(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t written = ::write(fd, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as failure, since retrying it could loop forever.
    if (written <= 0) return false;
    bytes += written;
    count -= static_cast<size_t>(written);
  }
  return true;
}

class Unpacker {
 public:
  Unpacker(unzFile archive, const fs::path& folder, const KmzUnpackLimits& limits)
      : m_archive(archive), m_folder(folder), m_limits(limits) {}

  bool UnpackAll(KmzUnpackResult& result);

 private:
  bool Fail(KmzUnpackResult& result, std::string reason) {
    result.reason = std::move(reason);
    return false;
  }
  bool UnpackCurrent(KmzUnpackResult& result);
  bool WriteCurrent(const std::string& name, int file, KmzUnpackResult& result);

  unzFile m_archive;
  fs::path m_folder;
  KmzUnpackLimits m_limits;
  std::uint64_t m_entries = 0;
  // Decompressed bytes read so far. It stays within maxTotalBytes while unpacking goes on, which
  // keeps the unsigned subtraction in UnpackCurrent from wrapping.
  std::uint64_t m_bytes = 0;
};

bool Unpacker::UnpackAll(KmzUnpackResult& result) {
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(m_archive, &global) != UNZ_OK) return Fail(result, "not a readable ZIP archive");
  if (global.number_entry > m_limits.maxEntries) return Fail(result, "too many entries");
  int status = unzGoToFirstFile(m_archive);
  while (status == UNZ_OK) {
    // Counts the entries really walked, as the archive's stated number may be too low.
    if (++m_entries > m_limits.maxEntries) return Fail(result, "too many entries");
    if (!UnpackCurrent(result)) return false;
    status = unzGoToNextFile(m_archive);
  }
  // An error also ends the loop, so the last status must tell it from the true end of the list.
  if (status != UNZ_END_OF_LIST_OF_FILE) return Fail(result, "corrupt entry list");
  return true;
}

bool Unpacker::UnpackCurrent(KmzUnpackResult& result) {
  unz_file_info64 info{};
  // This first call gets the name's length, which sizes the buffer for the second.
  if (unzGetCurrentFileInfo64(m_archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
    return Fail(result, "corrupt entry");
  }
  std::string name(info.size_filename, '\0');
  if (unzGetCurrentFileInfo64(m_archive, &info, name.data(), info.size_filename, nullptr, 0, nullptr, 0) !=
      UNZ_OK) {
    return Fail(result, "corrupt entry");
  }
  // Cuts at the first zero byte, so the name that is checked is the one the C calls will see.
  name.resize(std::strlen(name.c_str()));
  const std::vector<std::string> parts = SafeEntryPath(name);
  const EntryKind kind = KindOf(info, name);
  // Skipping comes before the encryption test, so an encrypted entry that is left out does not
  // fail the archive.
  if (kind == EntryKind::kLink || kind == EntryKind::kSpecial || parts.empty()) {
    result.skipped.push_back(name);
    return true;
  }
  if ((info.flag & kEncryptedFlag) != 0) return Fail(result, "encrypted entry " + name);
  if (kind == EntryKind::kFolder) {
    if (OpenFolders(m_folder, parts, parts.size()).Get() < 0) return Fail(result, "cannot make folder " + name);
    return true;
  }
  // Refuses by the stated size before a file is created: with a limit of 100 and 60 bytes read, an
  // entry stating 41 fails. WriteCurrent still counts the real data.
  if (info.uncompressed_size > m_limits.maxTotalBytes - m_bytes) return Fail(result, "entry " + name + " is too large");
  // `parts` is not empty here, so the subtraction cannot wrap; "a/b.jpg" opens just "a".
  const Descriptor folder = OpenFolders(m_folder, parts, parts.size() - 1);
  if (folder.Get() < 0) return Fail(result, "cannot make the folder of " + name);
  // O_TRUNC lets a later entry of the same path replace the earlier contents.
  const Descriptor file(::openat(folder.Get(), parts.back().c_str(),
                                 O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (file.Get() < 0) return Fail(result, "cannot write " + name);
  return WriteCurrent(name, file.Get(), result);
}

bool Unpacker::WriteCurrent(const std::string& name, int file, KmzUnpackResult& result) {
  if (unzOpenCurrentFile(m_archive) != UNZ_OK) return Fail(result, "cannot read entry " + name);
  std::array<char, 65536> chunk{};
  bool ok = true;
  for (;;) {
    const int read = unzReadCurrentFile(m_archive, chunk.data(), static_cast<unsigned>(chunk.size()));
    if (read == 0) break;
    if (read < 0) {
      ok = Fail(result, "corrupt data in entry " + name);
      break;
    }
    m_bytes += static_cast<std::uint64_t>(read);
    // Checked before writing, so the chunk that passes the limit does not reach the disk.
    if (m_bytes > m_limits.maxTotalBytes) {
      ok = Fail(result, "more data than allowed in entry " + name);
      break;
    }
    if (!WriteAll(file, chunk.data(), static_cast<size_t>(read))) {
      ok = Fail(result, "cannot write " + name);
      break;
    }
  }
  // Closed after a failure too. Once all data is read, the close reports a checksum mismatch; an
  // earlier failure keeps its own reason.
  const int closed = unzCloseCurrentFile(m_archive);
  if (ok && closed != UNZ_OK) ok = Fail(result, "corrupt data in entry " + name);
  return ok;
}

}  // namespace

std::vector<std::string> SafeEntryPath(const std::string& storedName) {
  std::string name = storedName;
  std::replace(name.begin(), name.end(), '\\', '/');
  // Tested after the replacement, so "\a" is refused as absolute like "/a".
  if (name.empty() || name.front() == '/') return {};
  std::vector<std::string> parts;
  size_t start = 0;
  // With "a/" the last round starts at the name's length, where substr gives an empty part that is
  // dropped.
  while (start <= name.size()) {
    const size_t end = std::min(name.find('/', start), name.size());
    const std::string part = name.substr(start, end - start);
    // One ".." refuses the whole name, even "a/../b", which would stay inside the folder.
    if (part == "..") return {};
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

KmzUnpackResult UnpackKmz(const fs::path& archive, const fs::path& folder, const KmzUnpackLimits& limits) {
  KmzUnpackResult result;
  const Archive opened(unzOpen64(archive.c_str()));
  if (!opened) {
    result.reason = "not a readable ZIP archive";
    return result;
  }
  Unpacker unpacker(opened.get(), folder, limits);
  // `skipped` keeps the names gathered so far even when unpacking fails.
  result.ok = unpacker.UnpackAll(result);
  return result;
}
