#pragma once
// An owning array whose storage comes from MemoryHooks, as the author records
// keep theirs: sized once, every byte zeroed before the elements are
// constructed, sizes computed in 64 bits and refused when they do not fit.

#include <cstdint>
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
    if constexpr (kOverAligned) {
      if (bytes > std::numeric_limits<U64>::max() - alignof(T)) return IFX_E_OUT_OF_RANGE;
    }
    void* block = MemoryHooks::AllocateZeroed(static_cast<std::size_t>(bytes + kPadding));
    if (block == nullptr) return IFX_E_NO_MEMORY;
    // Mesh-sized arrays are reached in any order.
    platform::AdviseLargePages(block, static_cast<std::size_t>(bytes + kPadding));
    m_data = static_cast<T*>(Align(block));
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
    MemoryHooks::Free(Block(m_data));
    m_data = nullptr;
    m_count = 0;
  }

  // Hands the storage to the caller, who frees it through MemoryHooks; the
  // array is then empty.
  T* Detach() {
    static_assert(std::is_trivially_destructible_v<T>, "only plain elements leave their array");
    static_assert(!kOverAligned, "an over-aligned array's storage starts before its first element");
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
  // Elements aligned past what the allocator promises (records laid out on
  // cache lines) start inside a larger block, whose address is kept in the
  // eight bytes before the first element.
  static constexpr bool kOverAligned = alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__;
  static constexpr U64 kPadding = kOverAligned ? alignof(T) : 0;
  static_assert(!kOverAligned || alignof(T) >= 2 * sizeof(void*));

  static void* Align(void* block) {
    if constexpr (!kOverAligned) {
      return block;
    } else {
      const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(block);
      void* data = reinterpret_cast<void*>((address + alignof(T)) & ~static_cast<std::uintptr_t>(alignof(T) - 1));
      std::memcpy(static_cast<char*>(data) - sizeof(void*), &block, sizeof(void*));
      return data;
    }
  }
  static void* Block(T* data) {
    if constexpr (!kOverAligned) {
      return data;
    } else {
      void* block = nullptr;
      std::memcpy(&block, reinterpret_cast<char*>(data) - sizeof(void*), sizeof(void*));
      return block;
    }
  }

  T* m_data = nullptr;
  U64 m_count = 0;
};
