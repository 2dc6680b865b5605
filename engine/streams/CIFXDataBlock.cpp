/*
 * Keeps a byte buffer whose size and capacity are tracked apart: the size bounds reads, the
 * capacity decides when to allocate. SetSize and Write both go through Grow when they need more
 * room, and only the destructor frees the buffer. A pointer handed out by GetData can go stale
 * after either call, since growth may move the bytes.
 */
#include "CIFXDataBlock.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "IFXOutValue.h"
#include "MemoryHooks.h"
#include "PlatformMemory.h"

IFXRESULT CIFXDataBlock_Factory(const IFXIID& iid, void** out) { return IFXMakeComponent<CIFXDataBlock>(iid, out); }

CIFXDataBlock::~CIFXDataBlock() {
  if (m_data != nullptr) MemoryHooks::Free(m_data);
}

// In place where the allocator can, large pages asked for a large block:
// fresh memory is costly to touch.
IFXRESULT CIFXDataBlock::Grow(U32 capacity) {
  U8* data = static_cast<U8*>(MemoryHooks::Reallocate(m_data, capacity));
  if (data == nullptr) return IFX_E_NO_MEMORY;
  platform::AdviseLargePages(data, capacity);
  // Callers pass a capacity above the current one; otherwise this unsigned difference would wrap.
  std::memset(data + m_capacity, 0, capacity - m_capacity);
  m_data = data;
  m_capacity = capacity;
  return IFX_SUCCESS;
}

IFXRESULT CIFXDataBlock::SetSize(U32 size) {
  if (size > m_capacity) {
    const IFXRESULT result = Grow(size);
    if (IFXFAILURE(result)) return result;
  }
  // Shrinking only moves the size; the bytes beyond it stay allocated and unchanged.
  m_size = size;
  return IFX_SUCCESS;
}

IFXRESULT CIFXDataBlock::GetSize(U32* size) {
  return IFXCopyOut(m_size, size);
}

IFXRESULT CIFXDataBlock::SetBlockType(U32 type) {
  m_blockType = type;
  return IFX_SUCCESS;
}

IFXRESULT CIFXDataBlock::GetBlockType(U32* type) {
  return IFXCopyOut(m_blockType, type);
}

IFXRESULT CIFXDataBlock::GetData(U8** data) {
  return IFXCopyOut(m_data, data);
}

IFXRESULT CIFXDataBlock::Read(U8* destination, U32 position, U32 count) {
  if (destination == nullptr) return IFX_E_NULL_ARGUMENT;
  // The sum is widened to 64 bits so that a large position cannot wrap past the check.
  if (U64{position} + count > m_size) return IFX_W_READ_PAST_END;
  if (count != 0) std::memcpy(destination, m_data + position, count);
  return IFX_SUCCESS;
}

IFXRESULT CIFXDataBlock::GetAvailableSize(U32* size) {
  if (size == nullptr) return IFX_E_NULL_ARGUMENT;
  return IFX_E_NOT_SUPPORTED;
}

IFXRESULT CIFXDataBlock::GetTotalSize(U32* size) { return GetSize(size); }

IFXRESULT CIFXDataBlock::Write(const U8* source, U32 position, U32 count) {
  if (source == nullptr) return IFX_E_NULL_ARGUMENT;
  constexpr U64 kLimit = std::numeric_limits<U32>::max();
  const U64 end = U64{position} + count;
  if (end > kLimit) return IFX_E_OUT_OF_RANGE;
  if (end > m_capacity) {
    // A 10-byte write at 0 into an empty block allocates 4106 bytes but sets the size to 10.
    const IFXRESULT result = Grow(static_cast<U32>(std::min(end + kWriteGrowth, kLimit)));
    if (IFXFAILURE(result)) return result;
  }
  if (count != 0) std::memcpy(m_data + position, source, count);
  if (end > m_size) m_size = static_cast<U32>(end);
  return IFX_SUCCESS;
}
