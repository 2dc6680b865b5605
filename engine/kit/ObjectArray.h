#pragma once
// The kit's array of elements held through a table of pointers. The first
// elements may live in one pre-built block; later ones are made one at a time.
// Elements never move: only the table of pointers grows (through MemoryHooks,
// doubling, at least to the need and never below 4).
//
// New elements are value-initialised: words and pointers start at 0, pairs at
// {0, 0}, lists empty and owning their items.

#include <concepts>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "ElementHandle.h"
#include "IFXResult.h"
#include "MemoryHooks.h"

template <class T>
class ObjectArray {
 public:
  ObjectArray() = default;
  ObjectArray(const ObjectArray&) = delete;
  ObjectArray& operator=(const ObjectArray&) = delete;
  ~ObjectArray() { Deallocate(); }

  // Grows the table to max(2 x capacity, n, 4) unless it already holds n
  // (and at least 4). IFX_E_NO_MEMORY keeps the old table.
  IFXRESULT Reserve(U32 n) {
    if (m_capacity >= 4 && m_capacity >= n) return IFX_SUCCESS;
    U64 capacity = U64{m_capacity} * 2;
    if (capacity < n) capacity = n;
    if (capacity < 4) capacity = 4;
    if (capacity > UINT32_MAX) capacity = UINT32_MAX;
    if (capacity > SIZE_MAX / sizeof(T*)) return IFX_E_NO_MEMORY;
    void* table = MemoryHooks::Reallocate(m_table, static_cast<std::size_t>(capacity) * sizeof(T*));
    if (table == nullptr) return IFX_E_NO_MEMORY;
    m_table = static_cast<T**>(table);
    for (U64 i = m_capacity; i < capacity; ++i) m_table[i] = nullptr;
    m_capacity = static_cast<U32>(capacity);
    return IFX_SUCCESS;
  }

  // Starts over with `n` elements pre-built in one block (none constructed
  // yet: the count is 0). IFX_E_NO_MEMORY leaves the array empty.
  IFXRESULT Preallocate(U32 n) {
    Deallocate();
    if (n == 0) return IFX_SUCCESS;
    m_prebuilt = new (std::nothrow) T[n]();
    if (m_prebuilt == nullptr) return IFX_E_NO_MEMORY;
    m_prebuiltCount = n;
    return IFX_SUCCESS;
  }

  // Element `index` (below the capacity) made ready: inside the pre-built
  // block it is re-initialised in place; beyond it, one already made is
  // re-initialised and a missing one allocated. IFX_E_OUT_OF_RANGE,
  // IFX_E_NO_MEMORY.
  IFXRESULT ConstructElement(U32 index) {
    if (index >= m_capacity) return IFX_E_OUT_OF_RANGE;
    T* element = m_table[index];
    if (index < m_prebuiltCount) {
      element = m_table[index] = &m_prebuilt[index];
      Reinitialise(element);
    } else if (element != nullptr) {
      Reinitialise(element);
    } else {
      element = new (std::nothrow) T();
      if (element == nullptr) return IFX_E_NO_MEMORY;
      m_table[index] = element;
    }
    if constexpr (requires(T& list) { list.SetOwnsItems(true); }) element->SetOwnsItems(true);
    return IFX_SUCCESS;
  }
  // The same, named after the element kinds.
  IFXRESULT ConstructWordElement(U32 index)
    requires(std::is_arithmetic_v<T> || std::is_pointer_v<T>)
  {
    return ConstructElement(index);
  }
  IFXRESULT ConstructPairElement(U32 index)
    requires requires(T& pair) {
      pair.a;
      pair.b;
    }
  {
    return ConstructElement(index);
  }
  IFXRESULT ConstructListElement(U32 index)
    requires requires(T& list) { list.SetOwnsItems(true); }
  {
    return ConstructElement(index);
  }

  // One more element; a handle on it, or an empty handle with the count
  // unchanged when the table or the element cannot be had.
  ElementHandle AddElement() {
    if (m_count == UINT32_MAX || IFXFAILURE(Reserve(m_count + 1))) return {};
    if (IFXFAILURE(ConstructElement(m_count))) return {};
    return ElementHandle::On(m_table[m_count++], &ContainerKind::objectArray);
  }

  // Makes the count `count`: new elements are constructed, elements beyond the
  // pre-built block that fall off the end are deleted. IFX_E_NO_MEMORY keeps
  // the old count.
  IFXRESULT Resize(U32 count) {
    if (count > m_count) {
      const IFXRESULT reserved = Reserve(count);
      if (IFXFAILURE(reserved)) return reserved;
      for (U32 i = m_count; i < count; ++i) {
        const IFXRESULT made = ConstructElement(i);
        if (IFXFAILURE(made)) return made;
      }
    } else {
      DeleteFrom(count);
    }
    m_count = count;
    return IFX_SUCCESS;
  }

  // Deletes the elements beyond the pre-built block, frees the table and the
  // block; capacity, count and pre-built count 0.
  void Deallocate() {
    DeleteFrom(0);
    MemoryHooks::Free(m_table);
    m_table = nullptr;
    delete[] m_prebuilt;
    m_prebuilt = nullptr;
    m_capacity = m_count = m_prebuiltCount = 0;
  }

  // Element `index`, or null at or beyond the count.
  T* GetElement(U32 index) const { return index < m_count ? m_table[index] : nullptr; }
  ElementHandle Get(U32 index) const { return ElementHandle::On(GetElement(index), &ContainerKind::objectArray); }

  U32 GetCount() const { return m_count; }
  U32 GetCapacity() const { return m_capacity; }
  U32 GetPrebuiltCount() const { return m_prebuiltCount; }

 private:
  static void Reinitialise(T* element) {
    std::destroy_at(element);
    ::new (static_cast<void*>(element)) T();
  }

  // Deletes the elements made one at a time from `first` on; the table
  // entries from `first` on become null.
  void DeleteFrom(U32 first) {
    for (U32 i = first; i < m_capacity; ++i) {
      if (i >= m_prebuiltCount) delete m_table[i];
      m_table[i] = nullptr;
    }
  }

  U32 m_capacity = 0;
  T** m_table = nullptr;
  T* m_prebuilt = nullptr;
  U32 m_prebuiltCount = 0;
  U32 m_count = 0;
};
