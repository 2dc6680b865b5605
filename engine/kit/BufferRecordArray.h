#pragma once
// A counted array of small records that each own one buffer, as the model
// data, the geometry compiler and the vertex resolver keep them. Releasing
// the array frees the records' buffers from the last record to the first,
// then the array itself.

#include <memory>
#include <new>

#include "IFXResult.h"

// A record of `kWords` plain words and one owned buffer of Elements.
template <class Element, U32 kWords>
struct BufferRecord {
  U32 words[kWords] = {};
  std::unique_ptr<Element[]> buffer;
  U32 bufferCount = 0;

  // A value-initialised buffer of `count` elements in place of the old one.
  // IFX_E_NO_MEMORY keeps the old one.
  IFXRESULT AllocateBuffer(U32 count) {
    std::unique_ptr<Element[]> fresh(new (std::nothrow) Element[count]());
    if (fresh == nullptr) return IFX_E_NO_MEMORY;
    buffer = std::move(fresh);
    bufferCount = count;
    return IFX_SUCCESS;
  }
  void FreeBuffer() {
    buffer.reset();
    bufferCount = 0;
  }
};

template <class Record>
class BufferRecordArray {
 public:
  BufferRecordArray() = default;
  BufferRecordArray(const BufferRecordArray&) = delete;
  BufferRecordArray& operator=(const BufferRecordArray&) = delete;
  ~BufferRecordArray() { Release(); }

  // `n` empty records in place of the old ones. IFX_E_NO_MEMORY leaves none.
  IFXRESULT Allocate(U32 n) {
    Release();
    if (n == 0) return IFX_SUCCESS;
    m_records.reset(new (std::nothrow) Record[n]());
    if (m_records == nullptr) return IFX_E_NO_MEMORY;
    m_count = n;
    return IFX_SUCCESS;
  }
  // Frees every record's buffer, the last first, then the array. Harmless
  // without records.
  void Release() {
    for (U32 i = m_count; i > 0; --i) m_records[i - 1].FreeBuffer();
    m_records.reset();
    m_count = 0;
  }

  U32 GetCount() const { return m_count; }
  // Record `index`, or null outside the array.
  Record* Get(U32 index) const { return index < m_count ? &m_records[index] : nullptr; }

 private:
  std::unique_ptr<Record[]> m_records;
  U32 m_count = 0;
};
