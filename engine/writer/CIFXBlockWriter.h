#pragma once
// Writes W3D blocks one after the other into a write buffer: an 8-byte head
// (type, payload size), the payload, zero padding to the next multiple of 4,
// then the running file size into the header's size word at offset 12.

#include "IFXBlockWriter.h"
#include "IFXComponent.h"
#include "IFXPtr.h"

class CIFXBlockWriter final : public IFXComponent<CIFXBlockWriter, IFXBlockWriter> {
 public:
  static constexpr U32 kFileHeaderType = 0x00584649;  // "IFX\0" in file order
  static constexpr U32 kFileVersion = 17;
  static constexpr U32 kFileSizeOffset = 12;

  IFXRESULT Initialize(IFXWriteBuffer* buffer) override;
  IFXRESULT WriteBlock(IFXDataBlock* block) override;

 private:
  IFXRESULT WriteFileHeader();
  // Writes `count` bytes at the running offset and moves it on.
  IFXRESULT Append(const U8* bytes, U32 count);

  U32 m_offset = 0;
  IFXPtr<IFXWriteBuffer> m_buffer;
};
