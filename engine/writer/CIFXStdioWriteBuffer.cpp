/*
 * Writes byte ranges to a file at explicit positions, seeking before each write so that calls may
 * come in any order of position.
 */
#include "CIFXStdioWriteBuffer.h"

IFXRESULT CIFXStdioWriteBuffer_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXStdioWriteBuffer>(iid, out);
}

IFXRESULT CIFXStdioWriteBuffer::Write(const U8* source, U32 position, U32 count) {
  if (source == nullptr) return IFX_E_NULL_ARGUMENT;
  if (!m_file.IsOpen()) return IFX_E_NOT_SET_UP;
  const IFXRESULT result = m_file.SeekTo(position);
  if (IFXFAILURE(result)) return result;
  const std::size_t written = std::fwrite(source, 1, count, m_file.Handle());
  // A short write is a failure even when some bytes went out.
  return written == count ? IFX_SUCCESS : m_file.Failed(IFX_E_WRITE_ERROR);
}
