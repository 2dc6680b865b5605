/*
 * Writes a file by way of a temporary one, in the fixed order Open, Write, Close, Commit. The
 * steps share m_error, which blocks each later step once set, and m_descriptor, which tells an
 * open file from a closed one. A non-empty m_temporary means there is a file to rename, or to
 * unlink in the destructor. WriteWholeFile runs the whole sequence.
 */
#include "StagedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "PlatformMessages.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

// The permission bits a new file gets: 0666 under the process's mask.
mode_t NewFileMode() {
  // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

StagedFile::StagedFile(fs::path destination) : m_destination(std::move(destination)), m_target(m_destination) {}

StagedFile::~StagedFile() {
  if (m_descriptor >= 0) ::close(m_descriptor);
  if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
}

bool StagedFile::Fail(int error) {
  // The first reason is kept; the EBADF of a step called after a failure does not replace it.
  if (m_error.empty()) m_error = platform::CannotWrite(m_destination.string(), error);
  return false;
}

bool StagedFile::Open() {
  if (!m_error.empty() || m_descriptor >= 0) return Fail(EBADF);
  std::error_code ignored;
  if (fs::is_symlink(m_destination, ignored)) m_target = fs::weakly_canonical(m_destination, ignored);
  struct stat info {};
  const bool exists = ::stat(m_target.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) return Fail(EISDIR);
  if (exists && !S_ISREG(info.st_mode)) {
    // m_temporary stays empty here, which makes Commit and the destructor leave the device alone.
    m_descriptor = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC);
    return m_descriptor >= 0 || Fail(errno);
  }
  // The same folder keeps the rename within one file system. "a/b.txt" gives "a/.b.txt.XXXXXX".
  std::string pattern = (m_target.parent_path() / ("." + m_target.filename().string() + ".XXXXXX")).string();
  // mkostemp writes the chosen name over the X's, so it needs a writable, terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  m_descriptor = ::mkostemp(name.data(), O_CLOEXEC);
  if (m_descriptor < 0) return Fail(errno);
  m_temporary = name.data();
  const mode_t mode = exists ? (info.st_mode & 07777) : NewFileMode();
  // mkostemp creates the file for its owner alone, so the mode has to be set. m_temporary is
  // already known, and a failure here still gets the file removed.
  return ::fchmod(m_descriptor, mode) == 0 || Fail(errno);
}

bool StagedFile::Write(std::string_view bytes) {
  if (!m_error.empty() || m_descriptor < 0) return Fail(EBADF);
  while (!bytes.empty()) {
    const ssize_t written = ::write(m_descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return Fail(written < 0 ? errno : EIO);
    // A write may take only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool StagedFile::Close() {
  if (!m_error.empty() || m_descriptor < 0) return Fail(EBADF);
  const int descriptor = m_descriptor;
  // Forgotten before the close, so that the destructor does not close the same number again when
  // the close fails.
  m_descriptor = -1;
  return ::close(descriptor) == 0 || Fail(errno);
}

bool StagedFile::Commit() {
  if (!m_error.empty() || m_descriptor >= 0) return Fail(EBADF);
  if (m_temporary.empty()) return true;  // a device, written in place
  if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) return Fail(errno);
  m_temporary.clear();
  return true;
}

bool WriteWholeFile(const fs::path& path, std::string_view bytes, std::string& error) {
  StagedFile file(path);
  const bool written = file.Open() && file.Write(bytes) && file.Close() && file.Commit();
  if (!written) error = file.Error();
  return written;
}

}  // namespace platform
