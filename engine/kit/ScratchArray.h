#pragma once
// An owning array of plain elements for working data that is written before
// it is read: its storage comes from MemoryHooks, so that running out of
// memory is reported, and is not cleared, so that a large array costs no pass
// over memory it is about to fill. An array that will be reached in a
// scattered order can ask for large pages. Sizes are computed in 64 bits and
// refused when they do not fit.

#include <cstddef>
#include <limits>
#include <type_traits>
#include <utility>

#include "IFXResult.h"
#include "MemoryHooks.h"
#include "PlatformMemory.h"

template <class T>
class ScratchArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  ScratchArray() = default;
  ~ScratchArray() { Free(); }
  ScratchArray(ScratchArray&& other) noexcept
      : m_data(std::exchange(other.m_data, nullptr)), m_count(std::exchange(other.m_count, 0)) {}
  ScratchArray& operator=(ScratchArray&& other) noexcept {
    if (this != &other) {
      Free();
      m_data = std::exchange(other.m_data, nullptr);
      m_count = std::exchange(other.m_count, 0);
    }
    return *this;
  }
  ScratchArray(const ScratchArray&) = delete;
  ScratchArray& operator=(const ScratchArray&) = delete;

  enum class Access { kInOrder, kScattered };

  // Frees what is held, then makes room for `count` elements with unspecified
  // values. IFX_E_OUT_OF_RANGE when the byte size does not fit, IFX_E_NO_MEMORY
  // when the storage is refused; empty after a failure.
  IFXRESULT Allocate(U64 count, Access access = Access::kInOrder) {
    Free();
    if (count == 0) return IFX_SUCCESS;
    constexpr U64 limit = static_cast<U64>(std::numeric_limits<std::ptrdiff_t>::max()) / sizeof(T);
    if (count > limit) return IFX_E_OUT_OF_RANGE;
    m_data = static_cast<T*>(MemoryHooks::Allocate(static_cast<std::size_t>(count * sizeof(T))));
    if (m_data == nullptr) return IFX_E_NO_MEMORY;
    m_count = count;
    if (access == Access::kScattered) platform::AdviseLargePages(m_data, static_cast<std::size_t>(count * sizeof(T)));
    return IFX_SUCCESS;
  }

  void Free() {
    if (m_data != nullptr) MemoryHooks::Free(m_data);
    m_data = nullptr;
    m_count = 0;
  }

  U64 Count() const { return m_count; }
  bool Empty() const { return m_count == 0; }
  T* Data() { return m_data; }
  const T* Data() const { return m_data; }
  // Unchecked; the caller keeps the index below Count().
  T& operator[](U64 index) { return m_data[index]; }
  const T& operator[](U64 index) const { return m_data[index]; }
  T* begin() { return m_data; }
  T* end() { return m_data + m_count; }
  const T* begin() const { return m_data; }
  const T* end() const { return m_data + m_count; }

 private:
  T* m_data = nullptr;
  U64 m_count = 0;
};
