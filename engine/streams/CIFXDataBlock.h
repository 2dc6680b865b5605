#pragma once
// One data block: a byte buffer with a size, a capacity that only grows, a
// W3D block type and a write priority. Besides its own interface it reads and
// writes like a file through IFXReadBuffer and IFXWriteBuffer.

#include "IFXComponent.h"
#include "IFXDataBlock.h"
#include "IFXReadBuffer.h"
#include "IFXWriteBuffer.h"

class CIFXDataBlock final : public IFXComponent<CIFXDataBlock, IFXDataBlock, IFXReadBuffer, IFXWriteBuffer> {
 public:
  static constexpr U32 kDefaultPriority = 256;
  // Extra room a Write past the capacity allocates, so that a run of small
  // appends grows rarely.
  static constexpr U32 kWriteGrowth = 4096;

  CIFXDataBlock() = default;
  ~CIFXDataBlock();

  // IFXDataBlock
  IFXRESULT SetSize(U32 size) override;
  IFXRESULT GetSize(U32* size) override;
  IFXRESULT SetBlockType(U32 type) override;
  IFXRESULT GetBlockType(U32* type) override;
  IFXRESULT GetData(U8** data) override;
  U32 GetPriority() override { return m_priority; }
  void SetPriority(U32 priority) override { m_priority = priority; }

  // IFXReadBuffer: IFX_W_READ_PAST_END (nothing copied) when position + count
  // passes the size.
  IFXRESULT Read(U8* destination, U32 position, U32 count) override;
  // Not known to a data block: IFX_E_NOT_SUPPORTED.
  IFXRESULT GetAvailableSize(U32* size) override;
  IFXRESULT GetTotalSize(U32* size) override;

  // IFXWriteBuffer: grows to position + count + kWriteGrowth when the bytes do
  // not fit (IFX_E_NO_MEMORY, nothing written); IFX_E_OUT_OF_RANGE when
  // position + count passes the 32-bit range.
  IFXRESULT Write(const U8* source, U32 position, U32 count) override;

  // The bytes allocated.
  U32 GetCapacity() const { return m_capacity; }

 private:
  IFXRESULT Grow(U32 capacity);

  U32 m_size = 0;
  U32 m_capacity = 0;
  U32 m_blockType = 0;
  U8* m_data = nullptr;
  U32 m_priority = kDefaultPriority;
};
