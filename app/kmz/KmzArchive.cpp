#include "KmzArchive.h"

#include <minizip/zip.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <system_error>

#include "PlatformFiles.h"

namespace {

// Entries at or above this size need the 64-bit extension.
constexpr std::uintmax_t kZip64Size = 0xFFFFFFFFu;
// The general-purpose flag that says an entry's name is UTF-8; without it
// readers take the name as IBM code page 437.
constexpr uLong kUtf8NameFlag = 0x800;
// What minizip writes as "version made by" when not told otherwise.
constexpr uLong kVersionMadeBy = 0;

bool IsAscii(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

zip_fileinfo FixedEntryInfo() {
  zip_fileinfo info{};
  info.tmz_date.tm_mday = 1;  // 1980-01-01 00:00:00
  info.tmz_date.tm_mon = 0;
  info.tmz_date.tm_year = 1980;
  info.dosDate = 0;
  info.internal_fa = 0;
  info.external_fa = 0;
  return info;
}

}  // namespace

bool KmzArchive::Kept(bool done) {
  if (!done && m_error == 0) m_error = errno;
  return done;
}

bool KmzArchive::Create(const std::filesystem::path& path) {
  Discard();
  m_path = path;
  m_error = 0;
  errno = 0;
  m_zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  return Kept(m_zip != nullptr);
}

bool KmzArchive::AddFile(const std::string& entryName, const std::filesystem::path& file) {
  if (!m_zip) return false;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  std::ifstream in(file, std::ios::binary);
  if (error || !in) return false;
  const zip_fileinfo info = FixedEntryInfo();
  errno = 0;
  // Names are UTF-8: a name beyond ASCII says so, so that other readers
  // find the files the documents name.
  const uLong flags = IsAscii(entryName) ? 0 : kUtf8NameFlag;
  if (!Kept(zipOpenNewFileInZip4_64(m_zip, entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr,
                                    0, kVersionMadeBy, flags, size >= kZip64Size ? 1 : 0) == ZIP_OK)) {
    return false;
  }
  std::array<char, 1 << 16> buffer;
  bool written = true;
  while (written && in) {
    in.read(buffer.data(), buffer.size());
    const auto count = static_cast<unsigned>(in.gcount());
    errno = 0;
    if (count > 0) written = Kept(zipWriteInFileInZip(m_zip, buffer.data(), count) == ZIP_OK);
  }
  const bool readWhole = in.eof() && !in.bad();
  errno = 0;
  const bool closed = Kept(zipCloseFileInZip(m_zip) == ZIP_OK);
  return written && readWhole && closed;
}

bool KmzArchive::Close() {
  if (!m_zip) return false;
  errno = 0;
  const bool closed = Kept(zipClose(m_zip, nullptr) == ZIP_OK);
  m_zip = nullptr;
  if (!closed) platform::RemoveRegularFile(m_path);
  return closed;
}

void KmzArchive::Discard() {
  if (!m_zip) return;
  zipClose(m_zip, nullptr);
  m_zip = nullptr;
  platform::RemoveRegularFile(m_path);
}
