#pragma once
// A small unordered set of plain values (vertex, pair or face numbers) that
// keeps up to N of them inside itself. The (N+1)-th element moves them all to
// a MemoryHooks block of capacity 2N, which doubles whenever it is full and is
// kept until the set is released. Slot order is part of what the sets mean:
//   - an element is appended at the end;
//   - removing the element of a slot moves the last element into that slot;
//   - a difference A - B is a copy of A from which B's elements are removed in
//     B's order, each removal as above;
//   - a union A + B is a copy of A to which B's new elements are appended in
//     B's order.
// The graph keeps its own record of where each element sits so that the fast
// paths (Append, RemoveAt) never search; Contains, Add, Remove, Difference and
// Union search linearly and serve small sets and the tests.

#include <cstring>
#include <type_traits>
#include <utility>

#include "IFXDataTypes.h"
#include "MemoryHooks.h"

template <class T, U32 N>
class InlineSet {
  static_assert(std::is_trivially_copyable_v<T> && N > 0);

 public:
  static constexpr U32 kNotFound = 0xFFFFFFFFu;

  InlineSet() = default;
  ~InlineSet() { Release(); }
  InlineSet(InlineSet&& other) noexcept { Take(other); }
  InlineSet& operator=(InlineSet&& other) noexcept {
    if (this != &other) {
      Release();
      Take(other);
    }
    return *this;
  }
  InlineSet(const InlineSet&) = delete;
  InlineSet& operator=(const InlineSet&) = delete;

  U32 Count() const { return m_count; }
  bool Empty() const { return m_count == 0; }
  const T* begin() const { return Data(); }
  const T* end() const { return Data() + m_count; }
  T operator[](U32 slot) const { return Data()[slot]; }
  bool OnHeap() const { return m_capacity > N; }

  // Appends without looking for the value (the caller knows it is absent).
  // False when the block cannot grow; the set is then unchanged.
  bool Append(T value) {
    if (m_count == m_capacity && !Grow()) return false;
    Data()[m_count++] = value;
    return true;
  }
  // Removes the element in `slot`; the last element takes its place.
  void RemoveAt(U32 slot) {
    T* data = Data();
    data[slot] = data[--m_count];
  }
  void Set(U32 slot, T value) { Data()[slot] = value; }
  // Keeps the first `count` elements.
  void Truncate(U32 count) {
    if (count < m_count) m_count = count;
  }
  // Empties the set; a heap block stays for the next elements.
  void Clear() { m_count = 0; }
  // Empties the set and frees its heap block.
  void Release() {
    if (OnHeap()) MemoryHooks::Free(m_heap);
    m_count = 0;
    m_capacity = N;
  }
  // Makes this set a copy of `other` in the same slot order. False when out of
  // memory (this set is then empty).
  bool CopyFrom(const InlineSet& other) {
    if (this == &other) return true;
    Clear();
    if (!Reserve(other.m_count)) return false;
    if (other.m_count != 0) std::memcpy(Data(), other.Data(), other.m_count * sizeof(T));
    m_count = other.m_count;
    return true;
  }

  U32 Find(T value) const {
    const T* data = Data();
    for (U32 slot = 0; slot < m_count; ++slot) {
      if (data[slot] == value) return slot;
    }
    return kNotFound;
  }
  bool Contains(T value) const { return Find(value) != kNotFound; }
  // Appends the value when it is absent. False only when out of memory.
  bool Add(T value) { return Contains(value) || Append(value); }
  // Removes the value when present; true when it was.
  bool Remove(T value) {
    const U32 slot = Find(value);
    if (slot == kNotFound) return false;
    RemoveAt(slot);
    return true;
  }
  // out = a - b, out = a + b in the orders above. False when out of memory.
  template <U32 M, U32 K>
  static bool Difference(const InlineSet<T, M>& a, const InlineSet<T, K>& b, InlineSet& out) {
    if (!out.CopyOf(a)) return false;
    for (T value : b) out.Remove(value);
    return true;
  }
  template <U32 M, U32 K>
  static bool Union(const InlineSet<T, M>& a, const InlineSet<T, K>& b, InlineSet& out) {
    if (!out.CopyOf(a)) return false;
    for (T value : b) {
      if (!out.Add(value)) return false;
    }
    return true;
  }
  // Copies another set's elements, whatever its inline size.
  template <U32 M>
  bool CopyOf(const InlineSet<T, M>& other) {
    Clear();
    if (!Reserve(other.Count())) return false;
    for (T value : other) Data()[m_count++] = value;
    return true;
  }

  // Room for `count` elements without growing again.
  bool Reserve(U32 count) {
    while (m_capacity < count) {
      if (!Grow()) return false;
    }
    return true;
  }

 private:
  T* Data() { return OnHeap() ? m_heap : m_inline; }
  const T* Data() const { return OnHeap() ? m_heap : m_inline; }

  bool Grow() {
    const U64 capacity = OnHeap() ? 2ull * m_capacity : 2ull * N;
    if (capacity > 0xFFFFFFFFull || capacity * sizeof(T) > (1ull << 62)) return false;
    T* block = static_cast<T*>(MemoryHooks::Allocate(static_cast<std::size_t>(capacity * sizeof(T))));
    if (block == nullptr) return false;
    if (m_count != 0) std::memcpy(block, Data(), m_count * sizeof(T));
    if (OnHeap()) MemoryHooks::Free(m_heap);
    m_heap = block;
    m_capacity = static_cast<U32>(capacity);
    return true;
  }

  void Take(InlineSet& other) {
    m_count = other.m_count;
    m_capacity = other.m_capacity;
    if (other.OnHeap()) {
      m_heap = other.m_heap;
    } else if (m_count != 0) {
      std::memcpy(m_inline, other.m_inline, m_count * sizeof(T));
    }
    other.m_count = 0;
    other.m_capacity = N;
  }

  U32 m_count = 0;
  U32 m_capacity = N;  // N while the elements are inline
  union {
    T m_inline[N] = {};
    T* m_heap;
  };
};
