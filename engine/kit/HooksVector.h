#pragma once
// A growable array of plain elements whose storage comes from MemoryHooks,
// so that running out of memory is reported instead of thrown. Reading looks
// like std::vector (size, empty, data, operator[], begin, end, back, clear);
// every operation that may allocate returns a result code and leaves the
// array unchanged when it fails. Growth doubles the capacity.

#include <cstring>
#include <initializer_list>
#include <limits>
#include <type_traits>
#include <utility>

#include "IFXResult.h"
#include "MemoryHooks.h"

template <class T>
class HooksVector {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "elements are moved as bytes");

 public:
  HooksVector() = default;
  ~HooksVector() { Free(); }
  HooksVector(HooksVector&& other) noexcept
      : m_data(std::exchange(other.m_data, nullptr)),
        m_size(std::exchange(other.m_size, 0)),
        m_capacity(std::exchange(other.m_capacity, 0)) {}
  HooksVector& operator=(HooksVector&& other) noexcept {
    if (this != &other) {
      Free();
      m_data = std::exchange(other.m_data, nullptr);
      m_size = std::exchange(other.m_size, 0);
      m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
  }
  HooksVector(const HooksVector&) = delete;
  HooksVector& operator=(const HooksVector&) = delete;

  U64 size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  U64 capacity() const { return m_capacity; }
  T* data() { return m_data; }
  const T* data() const { return m_data; }
  // Unchecked; the caller keeps the index below size().
  T& operator[](U64 index) { return m_data[index]; }
  const T& operator[](U64 index) const { return m_data[index]; }
  T& back() { return m_data[m_size - 1]; }
  const T& back() const { return m_data[m_size - 1]; }
  T* begin() { return m_data; }
  T* end() { return m_data + m_size; }
  const T* begin() const { return m_data; }
  const T* end() const { return m_data + m_size; }

  // Size 0; the storage is kept.
  void clear() { m_size = 0; }
  // Keeps the first `count` elements (nothing when count >= size).
  void Truncate(U64 count) {
    if (count < m_size) m_size = count;
  }
  // Releases the storage; size and capacity 0.
  void Free() {
    if (m_data != nullptr) MemoryHooks::Free(m_data);
    m_data = nullptr;
    m_size = m_capacity = 0;
  }

  // Room for `count` elements without further allocation. IFX_E_NO_MEMORY,
  // IFX_E_OUT_OF_RANGE (a byte size past what one block can address).
  IFXRESULT Reserve(U64 count) {
    if (count <= m_capacity) return IFX_SUCCESS;
    constexpr U64 kLimit = static_cast<U64>(std::numeric_limits<std::ptrdiff_t>::max()) / sizeof(T);
    if (count > kLimit) return IFX_E_OUT_OF_RANGE;
    void* block = MemoryHooks::Reallocate(m_data, static_cast<std::size_t>(count * sizeof(T)));
    if (block == nullptr) return IFX_E_NO_MEMORY;
    m_data = static_cast<T*>(block);
    m_capacity = count;
    return IFX_SUCCESS;
  }
  // Appends a copy of `value`, which may be an element of this array.
  IFXRESULT Append(const T& value) {
    if (m_size == m_capacity) {
      const T copy = value;
      const IFXRESULT result = Grow(m_size + 1);
      if (IFXFAILURE(result)) return result;
      m_data[m_size++] = copy;
      return IFX_SUCCESS;
    }
    m_data[m_size++] = value;
    return IFX_SUCCESS;
  }
  // `count` elements: the first min(count, size) kept, new ones value-initialised.
  IFXRESULT Resize(U64 count) {
    const IFXRESULT result = Grow(count);
    if (IFXFAILURE(result)) return result;
    for (U64 i = m_size; i < count; ++i) m_data[i] = T{};
    m_size = count;
    return IFX_SUCCESS;
  }
  // `count` copies of `value`.
  IFXRESULT Assign(U64 count, const T& value) {
    const T copy = value;
    const IFXRESULT result = Reserve(count);
    if (IFXFAILURE(result)) return result;
    for (U64 i = 0; i < count; ++i) m_data[i] = copy;
    m_size = count;
    return IFX_SUCCESS;
  }
  // A copy of [first, first + count), which must not lie in this array.
  IFXRESULT Assign(const T* first, U64 count) {
    const IFXRESULT result = Reserve(count);
    if (IFXFAILURE(result)) return result;
    if (count != 0) std::memcpy(static_cast<void*>(m_data), first, static_cast<std::size_t>(count * sizeof(T)));
    m_size = count;
    return IFX_SUCCESS;
  }
  IFXRESULT Assign(std::initializer_list<T> values) { return Assign(values.begin(), values.size()); }

 private:
  // Capacity at least `count`: twice the old capacity, or `count` when more.
  IFXRESULT Grow(U64 count) {
    if (count <= m_capacity) return IFX_SUCCESS;
    U64 capacity = m_capacity < 4 ? 4 : m_capacity * 2;
    if (capacity < count) capacity = count;
    IFXRESULT result = Reserve(capacity);
    if (result == IFX_E_OUT_OF_RANGE && capacity > count) result = Reserve(count);
    return result;
  }

  T* m_data = nullptr;
  U64 m_size = 0;
  U64 m_capacity = 0;
};
