#pragma once
// Walks the elements of an interleaved array: a current element pointer and
// the distance in bytes from one element to the next. Mesh attribute queries
// set both; the caller then takes one element per Next.

#include "IFXDataTypes.h"

class StridedIterator {
 public:
  StridedIterator() = default;

  void SetStride(U32 stride) { m_stride = stride; }
  U32 GetStride() const { return m_stride; }
  void SetPointer(void* element) { m_current = static_cast<U8*>(element); }
  void* GetPointer() const { return m_current; }

  // Returns the current element and moves on by the stride. The caller stays
  // within the array it was given.
  void* Next() {
    U8* element = m_current;
    if (m_current != nullptr) m_current += m_stride;
    return element;
  }
  template <class T>
  T* NextAs() {
    return static_cast<T*>(Next());
  }

 private:
  U32 m_stride = 0;
  U8* m_current = nullptr;
};

// The name the mesh attribute queries give it.
using MeshIterator = StridedIterator;
