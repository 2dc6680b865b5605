#pragma once
// A read buffer on a file opened for reading ("rb"). Its two size operations
// are one: the file's length, found by seeking to the end (where the position
// is left; every read seeks first).

#include "IFXComponent.h"
#include "IFXOutValue.h"
#include "IFXReadBuffer.h"
#include "IFXStdio.h"
#include "StdioFile.h"

class CIFXStdioReadBuffer final : public IFXComponent<CIFXStdioReadBuffer, IFXReadBuffer, IFXStdio> {
 public:
  // IFX_E_NOT_SET_UP without a file. When the position cannot be reached or
  // fewer bytes arrive: the size operation's failure, else IFX_E_FILE_ERROR for
  // a position inside the file and IFX_E_END_OF_FILE at or past its end.
  IFXRESULT Read(U8* destination, U32 position, U32 count) override;
  // IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP, IFX_E_FILE_ERROR; IFX_E_OUT_OF_RANGE
  // for a file longer than 0xFFFFFFFF bytes.
  IFXRESULT GetAvailableSize(U32* size) override;
  IFXRESULT GetTotalSize(U32* size) override { return GetAvailableSize(size); }

  IFXRESULT Open(const char* path) override { return m_file.Open(path, "rb"); }
  IFXRESULT Close() override { return m_file.Close(); }
  IFXRESULT GetSystemError(I32* error) override { return IFXCopyOut(static_cast<I32>(m_file.SystemError()), error); }

 private:
  StdioFile m_file;
};
