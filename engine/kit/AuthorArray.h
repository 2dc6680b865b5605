#pragma once
// An owning array whose storage comes from MemoryHooks, as the author records
// keep theirs: sized once, every byte zeroed before the elements are
// constructed, sizes computed in 64 bits and refused when they do not fit.

#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

#include "IFXResult.h"
#include "MemoryHooks.h"
#include "PlatformMemory.h"

template <class T>
class AuthorArray {
 public:
  AuthorArray() = default;
  ~AuthorArray() { Free(); }
  AuthorArray(AuthorArray&& other) noexcept
      : m_data(std::exchange(other.m_data, nullptr)), m_count(std::exchange(other.m_count, 0)) {}
  AuthorArray& operator=(AuthorArray&& other) noexcept {
    if (this != &other) {
      Free();
      m_data = std::exchange(other.m_data, nullptr);
      m_count = std::exchange(other.m_count, 0);
    }
    return *this;
  }
  AuthorArray(const AuthorArray&) = delete;
  AuthorArray& operator=(const AuthorArray&) = delete;

  // Frees what is held, then makes `count` elements on zeroed storage. Count 0
  // leaves the array empty. IFX_E_OUT_OF_RANGE when the byte size does not
  // fit, IFX_E_NO_MEMORY when the storage is refused; empty after a failure.
  IFXRESULT Allocate(U64 count) {
    Free();
    if (count == 0) return IFX_SUCCESS;
    U64 bytes = 0;
    IFXRESULT result = ByteSize(count, sizeof(T), bytes);
    if (IFXFAILURE(result)) return result;
    void* block = MemoryHooks::AllocateZeroed(static_cast<std::size_t>(bytes));
    if (block == nullptr) return IFX_E_NO_MEMORY;
    // Mesh-sized arrays are reached in any order.
    platform::AdviseLargePages(block, static_cast<std::size_t>(bytes));
    m_data = static_cast<T*>(block);
    m_count = count;
    if constexpr (!std::is_trivially_default_constructible_v<T>) {
      for (U64 i = 0; i < count; ++i) new (m_data + i) T();
    }
    return IFX_SUCCESS;
  }

  // Keeps the first min(count, Count()) elements and adds new ones as
  // Allocate makes them. The array is unchanged after a failure.
  IFXRESULT Resize(U64 count) {
    AuthorArray grown;
    IFXRESULT result = grown.Allocate(count);
    if (IFXFAILURE(result)) return result;
    U64 kept = count < m_count ? count : m_count;
    for (U64 i = 0; i < kept; ++i) grown.m_data[i] = std::move(m_data[i]);
    *this = std::move(grown);
    return IFX_SUCCESS;
  }

  void Free() {
    if (m_data == nullptr) return;
    if constexpr (!std::is_trivially_destructible_v<T>) {
      for (U64 i = 0; i < m_count; ++i) m_data[i].~T();
    }
    MemoryHooks::Free(m_data);
    m_data = nullptr;
    m_count = 0;
  }

  // Hands the storage to the caller, who frees it through MemoryHooks; the
  // array is then empty.
  T* Detach() {
    static_assert(std::is_trivially_destructible_v<T>, "only plain elements leave their array");
    m_count = 0;
    return std::exchange(m_data, nullptr);
  }

  U64 Count() const { return m_count; }
  bool Empty() const { return m_count == 0; }
  T* Data() { return m_data; }
  const T* Data() const { return m_data; }
  // Null for an index at or past the count.
  T* At(U64 index) { return index < m_count ? m_data + index : nullptr; }
  const T* At(U64 index) const { return index < m_count ? m_data + index : nullptr; }
  // Unchecked; the caller keeps the index below Count().
  T& operator[](U64 index) { return m_data[index]; }
  const T& operator[](U64 index) const { return m_data[index]; }
  T* begin() { return m_data; }
  T* end() { return m_data + m_count; }
  const T* begin() const { return m_data; }
  const T* end() const { return m_data + m_count; }

  // count × size into `bytes`; IFX_E_OUT_OF_RANGE when it does not fit in 64
  // bits or in what one block can address.
  static IFXRESULT ByteSize(U64 count, U64 size, U64& bytes) {
    constexpr U64 limit = static_cast<U64>(std::numeric_limits<std::ptrdiff_t>::max());
    if (size != 0 && count > limit / size) return IFX_E_OUT_OF_RANGE;
    bytes = count * size;
    return IFX_SUCCESS;
  }

 private:
  T* m_data = nullptr;
  U64 m_count = 0;
};
