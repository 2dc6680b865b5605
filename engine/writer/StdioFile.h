#pragma once
// The runtime library's file handle behind both file buffers: open, close and
// seek with the buffers' result codes. Destruction closes a file still open.

#include <cstdio>

#include "IFXResult.h"

class StdioFile {
 public:
  StdioFile() = default;
  ~StdioFile() { Close(); }
  StdioFile(const StdioFile&) = delete;
  StdioFile& operator=(const StdioFile&) = delete;

  // Closes an open file first; IFX_E_FILE_ERROR when that close fails (nothing
  // opened) or the path does not open in `mode`. IFX_E_NULL_ARGUMENT.
  IFXRESULT Open(const char* path, const char* mode);
  // IFX_SUCCESS without a file; IFX_E_FILE_ERROR when the close fails (the
  // file is forgotten all the same).
  IFXRESULT Close();
  // IFX_E_FILE_ERROR when the position cannot be reached.
  IFXRESULT SeekTo(U64 position);
  // The file's length; the position is left at the end. IFX_E_FILE_ERROR.
  IFXRESULT SeekToEnd(U64* length);

  bool IsOpen() const { return m_file != nullptr; }
  std::FILE* Handle() const { return m_file; }

  // Keeps errno as the failure's reason unless an earlier failure since the
  // last Open already gave one; returns `result`.
  IFXRESULT Failed(IFXRESULT result);
  // errno of the first failure since the last Open; 0 when none.
  int SystemError() const { return m_error; }

 private:
  std::FILE* m_file = nullptr;
  int m_error = 0;
};
