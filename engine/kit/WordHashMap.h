#pragma once
// A hash map from 64-bit keys to plain values: open addressing with linear
// probing over two MemoryHooks arrays (keys and values), at most half full.
// There is no removal; Free empties it. The key of all ones marks an empty
// slot and cannot be stored. Lookups never depend on addresses.

#include "HashWord.h"
#include "HooksVector.h"

template <class V>
class WordHashMap {
 public:
  static constexpr U64 kNoKey = ~U64{0};

  U64 Size() const { return m_used; }

  // Room for `count` keys without growing. IFX_E_NO_MEMORY,
  // IFX_E_OUT_OF_RANGE (unchanged).
  IFXRESULT Reserve(U64 count) {
    U64 slots = 16;
    while (slots / 2 < count) {
      if (slots > (U64{1} << 61)) return IFX_E_OUT_OF_RANGE;
      slots *= 2;
    }
    return slots > m_keys.size() ? Rehash(slots) : IFX_SUCCESS;
  }

  // The value stored for `key`, or null.
  V* Find(U64 key) {
    if (m_keys.empty()) return nullptr;
    const U64 slot = Locate(key);
    return m_keys[slot] == key ? &m_values[slot] : nullptr;
  }

  // Stores `value` for `key` unless the key is present already; *inserted
  // tells which. IFX_E_OUT_OF_RANGE for kNoKey, IFX_E_NO_MEMORY (unchanged).
  IFXRESULT Insert(U64 key, const V& value, bool* inserted) {
    *inserted = false;
    if (key == kNoKey) return IFX_E_OUT_OF_RANGE;
    if ((m_used + 1) * 2 > m_keys.size()) {
      const IFXRESULT result = Reserve(m_used + 1 > 8 ? (m_used + 1) * 2 : 8);
      if (IFXFAILURE(result)) return result;
    }
    const U64 slot = Locate(key);
    if (m_keys[slot] == key) return IFX_SUCCESS;
    m_keys[slot] = key;
    m_values[slot] = value;
    ++m_used;
    *inserted = true;
    return IFX_SUCCESS;
  }

  // No keys; the storage is released.
  void Free() {
    m_keys.Free();
    m_values.Free();
    m_used = 0;
  }

 private:
  // The slot holding `key`, else the empty slot where it would go.
  U64 Locate(U64 key) const {
    const U64 mask = m_keys.size() - 1;
    U64 slot = MixHashWord(key) & mask;
    while (m_keys[slot] != key && m_keys[slot] != kNoKey) slot = (slot + 1) & mask;
    return slot;
  }

  IFXRESULT Rehash(U64 slots) {
    HooksVector<U64> keys;
    HooksVector<V> values;
    IFXRESULT result = keys.Assign(slots, kNoKey);
    if (IFXSUCCESS(result)) result = values.Resize(slots);
    if (IFXFAILURE(result)) return IFX_E_NO_MEMORY;
    std::swap(keys, m_keys);
    std::swap(values, m_values);
    for (U64 i = 0; i < keys.size(); ++i) {
      if (keys[i] == kNoKey) continue;
      const U64 slot = Locate(keys[i]);
      m_keys[slot] = keys[i];
      m_values[slot] = values[i];
    }
    return IFX_SUCCESS;
  }

  HooksVector<U64> m_keys;  // a power of two in size, or empty
  HooksVector<V> m_values;
  U64 m_used = 0;
};
