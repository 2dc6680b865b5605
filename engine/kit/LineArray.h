#pragma once
// Zeroed elements laid from the start of a cache line on, so that a group of
// them (sibling tree nodes, a heap's children) never straddles two lines:
// whole lines of an aligned AuthorArray, seen as elements of T.

#include <utility>

#include "AuthorArray.h"

template <class T>
class LineArray {
 public:
  static constexpr U64 kLine = 64;

  LineArray() = default;
  LineArray(LineArray&& other) noexcept { *this = std::move(other); }
  LineArray& operator=(LineArray&& other) noexcept {
    m_lines = std::move(other.m_lines);
    m_data = std::exchange(other.m_data, nullptr);
    return *this;
  }

  // `count` elements; false when the size does not fit or memory is refused.
  bool Allocate(U64 count) {
    m_data = nullptr;
    if (count > (U64{1} << 58) / sizeof(T) || IFXFAILURE(m_lines.Allocate((count * sizeof(T) + kLine - 1) / kLine))) {
      return false;
    }
    m_data = reinterpret_cast<T*>(m_lines.Data());
    return true;
  }
  void Free() {
    m_lines.Free();
    m_data = nullptr;
  }
  T* Data() const { return m_data; }
  T& operator[](U64 i) const { return m_data[i]; }

 private:
  struct alignas(kLine) Line {
    U8 bytes[kLine];
  };
  AuthorArray<Line> m_lines;
  T* m_data = nullptr;
};
