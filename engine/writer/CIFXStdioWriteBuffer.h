#pragma once
// A write buffer on a file opened for writing ("wb"); positions may go back,
// so the file header's size word can be patched in place.

#include "IFXComponent.h"
#include "IFXOutValue.h"
#include "IFXStdio.h"
#include "IFXWriteBuffer.h"
#include "StdioFile.h"

class CIFXStdioWriteBuffer final : public IFXComponent<CIFXStdioWriteBuffer, IFXWriteBuffer, IFXStdio> {
 public:
  // IFXWriteBuffer: IFX_E_NOT_SET_UP without a file, IFX_E_FILE_ERROR when the
  // position cannot be reached, IFX_E_WRITE_ERROR when fewer bytes are taken.
  IFXRESULT Write(const U8* source, U32 position, U32 count) override;

  IFXRESULT Open(const char* path) override { return m_file.Open(path, "wb"); }
  IFXRESULT Close() override { return m_file.Close(); }
  IFXRESULT GetSystemError(I32* error) override { return IFXCopyOut(static_cast<I32>(m_file.SystemError()), error); }

 private:
  StdioFile m_file;
};
