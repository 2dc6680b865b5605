/*
 * Turns the C library's stream calls into result codes and keeps the first errno since the last
 * Open, so a later failure cannot hide the cause.
 */
#include "StdioFile.h"

#include <sys/types.h>

#include <cerrno>

static_assert(sizeof(off_t) == 8, "file positions beyond 4 GiB must be representable");

IFXRESULT StdioFile::Open(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr) return IFX_E_NULL_ARGUMENT;
  m_error = 0;
  if (IFXFAILURE(Close())) return IFX_E_FILE_ERROR;
  m_file = std::fopen(path, mode);
  return m_file != nullptr ? IFX_SUCCESS : Failed(IFX_E_FILE_ERROR);
}

IFXRESULT StdioFile::Close() {
  if (m_file == nullptr) return IFX_SUCCESS;
  std::FILE* file = m_file;
  // Cleared before fclose, since the handle is dead even when the close fails; a second Close or
  // the destructor then finds nothing to close twice.
  m_file = nullptr;
  return std::fclose(file) == 0 ? IFX_SUCCESS : Failed(IFX_E_FILE_ERROR);
}

IFXRESULT StdioFile::Failed(IFXRESULT result) {
  if (m_error == 0) m_error = errno;
  return result;
}

IFXRESULT StdioFile::SeekTo(U64 position) {
  // Larger values would turn negative in the signed off_t.
  if (position > static_cast<U64>(INT64_MAX)) return IFX_E_FILE_ERROR;
  return fseeko(m_file, static_cast<off_t>(position), SEEK_SET) == 0 ? IFX_SUCCESS : Failed(IFX_E_FILE_ERROR);
}

IFXRESULT StdioFile::SeekToEnd(U64* length) {
  if (fseeko(m_file, 0, SEEK_END) != 0) return Failed(IFX_E_FILE_ERROR);
  const off_t end = ftello(m_file);
  if (end < 0) return Failed(IFX_E_FILE_ERROR);
  *length = static_cast<U64>(end);
  return IFX_SUCCESS;
}
