/*
 * Serialises data blocks into a write buffer at a running offset, m_offset, that marks the end of
 * what has been written. Initialize takes the buffer and at once sends the file header through
 * WriteBlock, the same path as any later block, so it has to succeed before other blocks follow.
 * After appending a block, WriteBlock goes back to patch the size word, which keeps the stored
 * file size in step with each completed block.
 */
#include "CIFXBlockWriter.h"

#include "ComponentRegistry.h"
#include "IFXBitStream.h"

IFXRESULT CIFXBlockWriter_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXBlockWriter>(iid, out);
}

namespace {

void PutU32(U8* bytes, U32 value) {
  // Least significant byte first, whatever the host's byte order: 0x00584649 becomes 49 46 58 00.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<U8>(value >> (8 * i));
}

}  // namespace

IFXRESULT CIFXBlockWriter::Initialize(IFXWriteBuffer* buffer) {
  if (buffer == nullptr) return IFX_E_NULL_ARGUMENT;
  if (m_buffer) return IFX_E_ALREADY_SET_UP;
  m_buffer = IFXPtr<IFXWriteBuffer>(buffer);
  m_offset = 0;
  return WriteFileHeader();
}

IFXRESULT CIFXBlockWriter::WriteFileHeader() {
  // The size word starts as 0 and is rewritten by every block, this one
  // included.
  IFXPtr<IFXBitStream> stream;
  IFXRESULT result = IFXCreateComponent(CID_CIFXBitStream, stream);
  if (IFXSUCCESS(result)) result = stream->WriteU32(kFileVersion);
  if (IFXSUCCESS(result)) result = stream->WriteU32(0);
  IFXPtr<IFXDataBlock> header;
  if (IFXSUCCESS(result)) result = stream->GetDataBlock(header.ReceiveTyped());
  if (IFXSUCCESS(result)) result = header->SetBlockType(kFileHeaderType);
  if (IFXSUCCESS(result)) result = WriteBlock(header.Get());
  return result;
}

IFXRESULT CIFXBlockWriter::Append(const U8* bytes, U32 count) {
  const IFXRESULT result = m_buffer->Write(bytes, m_offset, count);
  if (IFXSUCCESS(result)) m_offset += count;
  return result;
}

IFXRESULT CIFXBlockWriter::WriteBlock(IFXDataBlock* block) {
  if (block == nullptr) return IFX_E_NULL_ARGUMENT;
  if (!m_buffer) return IFX_E_NOT_SET_UP;
  U32 type = 0;
  U32 size = 0;
  U8* payload = nullptr;
  IFXRESULT result = block->GetBlockType(&type);
  if (IFXSUCCESS(result)) result = block->GetSize(&size);
  if (IFXSUCCESS(result) && size > 0) result = block->GetData(&payload);
  if (IFXFAILURE(result)) return result;

  // Unsigned wrap-around gives the distance to the next multiple of 4: size 5 gives 3, size 8
  // gives 0.
  const U32 padding = (0u - size) & 3u;
  // The offsets of the file are 32-bit: a block that would end past them is
  // refused before a byte of it is written.
  if (U64{m_offset} + 8 + size + padding > 0xFFFFFFFFull) return IFX_E_WRITE_ERROR;

  U8 head[8];
  PutU32(head, type);
  PutU32(head + 4, size);
  result = Append(head, sizeof head);
  if (IFXSUCCESS(result) && size > 0) result = Append(payload, size);
  static constexpr U8 kZeros[4] = {0, 0, 0, 0};
  if (IFXSUCCESS(result) && padding > 0) result = Append(kZeros, padding);
  if (IFXFAILURE(result)) return result;

  // Bypasses Append so that m_offset stays at the end of the file. The header block itself ends at
  // 8 + 8 = 16, so 16 is the first size stored.
  U8 fileSize[4];
  PutU32(fileSize, m_offset);
  return m_buffer->Write(fileSize, kFileSizeOffset, sizeof fileSize);
}
