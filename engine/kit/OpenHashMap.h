#pragma once
// A hash map of plain keys to plain values in one open-addressed table whose
// storage comes from MemoryHooks, so that running out of memory is reported
// instead of thrown. Lookups never depend on addresses; nothing iterates it.
//
//   Key:   trivially copyable, with operator==.
//   Hash:  a functor U64 operator()(const Key&).

#include <type_traits>

#include "AuthorArray.h"
#include "HashWord.h"

template <class Key, class Value, class Hash>
class OpenHashMap {
  static_assert(std::is_trivially_copyable_v<Key> && std::is_trivially_copyable_v<Value>);

 public:
  U64 Size() const { return m_used; }

  // Room for `count` entries without growing. IFX_E_NO_MEMORY (unchanged).
  IFXRESULT Reserve(U64 count) {
    U64 capacity = 16;
    while (capacity / 2 < count) capacity *= 2;
    return capacity > m_slots.Count() ? Rehash(capacity) : IFX_SUCCESS;
  }

  // The value stored for `key`, or null.
  Value* Find(const Key& key) {
    if (m_slots.Empty()) return nullptr;
    Slot* slot = Locate(key);
    return slot->state == kFull ? &slot->value : nullptr;
  }

  // Stores `value` for `key`, replacing a stored one unless `keepExisting`.
  // *inserted (optional) tells whether the key was new. IFX_E_NO_MEMORY.
  IFXRESULT Store(const Key& key, const Value& value, bool keepExisting = false, bool* inserted = nullptr) {
    if ((m_used + m_removed + 1) * 2 > m_slots.Count()) {
      const IFXRESULT result = Rehash(m_slots.Count() < 16 ? 16 : (m_used + 1) * 4);
      if (IFXFAILURE(result)) return result;
    }
    Slot* slot = Locate(key);
    const bool fresh = slot->state != kFull;
    if (inserted != nullptr) *inserted = fresh;
    if (!fresh && keepExisting) return IFX_SUCCESS;
    if (fresh) {
      if (slot->state == kRemoved) --m_removed;
      ++m_used;
      slot->state = kFull;
      slot->key = key;
    }
    slot->value = value;
    return IFX_SUCCESS;
  }

  // True when the key was present.
  bool Remove(const Key& key) {
    if (m_slots.Empty()) return false;
    Slot* slot = Locate(key);
    if (slot->state != kFull) return false;
    slot->state = kRemoved;
    --m_used;
    ++m_removed;
    return true;
  }

  void Clear() {
    m_slots.Free();
    m_used = 0;
    m_removed = 0;
  }

 private:
  enum State : U8 { kEmpty = 0, kFull = 1, kRemoved = 2 };
  struct Slot {
    State state;
    Key key;
    Value value;
  };

  // The slot holding `key`, else the first reusable slot on its probe path.
  Slot* Locate(const Key& key) {
    const U64 mask = m_slots.Count() - 1;
    U64 index = Hash{}(key) & mask;
    Slot* reusable = nullptr;
    for (;;) {
      Slot& slot = m_slots[index];
      if (slot.state == kEmpty) return reusable ? reusable : &slot;
      if (slot.state == kRemoved) {
        if (reusable == nullptr) reusable = &slot;
      } else if (slot.key == key) {
        return &slot;
      }
      index = (index + 1) & mask;
    }
  }

  IFXRESULT Rehash(U64 capacity) {
    U64 size = 16;
    while (size < capacity) size *= 2;
    AuthorArray<Slot> old = static_cast<AuthorArray<Slot>&&>(m_slots);
    IFXRESULT result = m_slots.Allocate(size);
    if (IFXFAILURE(result)) {
      m_slots = static_cast<AuthorArray<Slot>&&>(old);
      return IFX_E_NO_MEMORY;
    }
    m_removed = 0;
    for (Slot& slot : old) {
      if (slot.state == kFull) *Locate(slot.key) = slot;
    }
    return IFX_SUCCESS;
  }

  AuthorArray<Slot> m_slots;  // a power of two in size, at most half full
  U64 m_used = 0;
  U64 m_removed = 0;
};
