/*
 * Reads byte ranges from a file at explicit positions, seeking before each read, and measures the
 * file afresh whenever its size is asked for or a read falls short.
 */
#include "CIFXStdioReadBuffer.h"

IFXRESULT CIFXStdioReadBuffer_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXStdioReadBuffer>(iid, out);
}

IFXRESULT CIFXStdioReadBuffer::Read(U8* destination, U32 position, U32 count) {
  if (destination == nullptr) return IFX_E_NULL_ARGUMENT;
  if (!m_file.IsOpen()) return IFX_E_NOT_SET_UP;
  if (IFXSUCCESS(m_file.SeekTo(position)) && std::fread(destination, 1, count, m_file.Handle()) == count) {
    return IFX_SUCCESS;
  }
  // The length is looked up only to name the failure. In a 100-byte file, 10 bytes at 95 give
  // IFX_E_FILE_ERROR, and at 100 IFX_E_END_OF_FILE.
  U32 size = 0;
  const IFXRESULT result = GetAvailableSize(&size);
  if (IFXFAILURE(result)) return result;
  return position < size ? IFX_E_FILE_ERROR : IFX_E_END_OF_FILE;
}

IFXRESULT CIFXStdioReadBuffer::GetAvailableSize(U32* size) {
  if (size == nullptr) return IFX_E_NULL_ARGUMENT;
  if (!m_file.IsOpen()) return IFX_E_NOT_SET_UP;
  U64 length = 0;
  const IFXRESULT result = m_file.SeekToEnd(&length);
  if (IFXFAILURE(result)) return result;
  // A length cut to 32 bits would make a large file look small.
  if (length > 0xFFFFFFFFull) return IFX_E_OUT_OF_RANGE;
  *size = static_cast<U32>(length);
  return IFX_SUCCESS;
}
