/*
 * Maps string keys to U32 values through buckets of chained entries, each entry holding its own
 * copy of the key. Initialize has to succeed before Add, Delete and Find do anything; these then
 * pick one chain with BucketOf and compare keys along it. Add links new entries at the head and
 * calls Grow once the chains get long. Duplicate keys are accepted, and the order within a chain
 * decides which of them is found.
 */
#include "CIFXHashMap.h"

#include <new>

#include "MemoryHooks.h"

struct CIFXHashMap::Entry {
  KitString key;
  U32 value = 0;
  Entry* next = nullptr;
};

CIFXHashMap::~CIFXHashMap() { FreeEntries(); }

U32 CIFXHashMap::BucketOf(const KitString& key, U32 bucketCount) {
  // A single bucket has to leave here: the loop would otherwise take a remainder by bucketCount -
  // 1 = 0.
  if (bucketCount <= 1 || !key.HasBuffer()) return 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(key.Data());
  U32 h = 0;
  U32 a = 31415;
  for (U32 i = 0; i < key.LengthField(); ++i) {
    // With 11 buckets, the bytes 65 and 0 give h = 65 % 11 = 10 and a = 853953945 % 10 = 5, then h
    // = (0 + 10 * 5) % 11 = 6.
    h = (bytes[i] + h * a) % bucketCount;
    a = (a * 27183U) % (bucketCount - 1);
  }
  return h;
}

void CIFXHashMap::FreeEntries() {
  for (U32 b = 0; b < m_bucketCount; ++b) {
    for (Entry* entry = m_buckets[b]; entry != nullptr;) {
      Entry* next = entry->next;
      delete entry;
      entry = next;
    }
  }
  MemoryHooks::Free(m_buckets);
  m_buckets = nullptr;
  m_bucketCount = 0;
  m_entryCount = 0;
}

// Moves every chain into a table twice as large. Each chain is walked head
// first and appended in that order, so entries of one key (which share a
// bucket in both tables) keep their order and the newest still shadows the
// rest. Without memory the table stays as it is: only speed is lost.
void CIFXHashMap::Grow() {
  constexpr U32 kMaxBuckets = 1u << 28;
  if (m_bucketCount >= kMaxBuckets) return;
  const U32 count = m_bucketCount * 2 + 1;
  auto** buckets = static_cast<Entry**>(MemoryHooks::Allocate(std::size_t{count} * sizeof(Entry*)));
  // Holds the last entry of each new chain, so appending needs no walk. It frees itself on return,
  // whereas buckets must be freed by hand on failure.
  HooksPtr<Entry*[]> tails(static_cast<Entry**>(MemoryHooks::Allocate(std::size_t{count} * sizeof(Entry*))));
  if (buckets == nullptr || tails == nullptr) {
    MemoryHooks::Free(buckets);
    return;
  }
  for (U32 b = 0; b < count; ++b) buckets[b] = tails[b] = nullptr;
  for (U32 b = 0; b < m_bucketCount; ++b) {
    for (Entry* entry = m_buckets[b]; entry != nullptr;) {
      Entry* next = entry->next;
      const U32 target = BucketOf(entry->key, count);
      entry->next = nullptr;
      if (tails[target] == nullptr) buckets[target] = entry;
      else tails[target]->next = entry;
      tails[target] = entry;
      entry = next;
    }
  }
  MemoryHooks::Free(m_buckets);
  m_buckets = buckets;
  m_bucketCount = count;
}

IFXRESULT CIFXHashMap::Initialize(U32 bucketCount) {
  if (bucketCount == 0) return IFX_E_OUT_OF_RANGE;
  // The old entries go before the new table is allocated, so running out of memory leaves the map
  // empty and not set up. A zero count has already returned and keeps them.
  FreeEntries();
  if (U64{bucketCount} > SIZE_MAX / sizeof(Entry*)) return IFX_E_NO_MEMORY;
  void* buckets = MemoryHooks::Allocate(static_cast<std::size_t>(bucketCount) * sizeof(Entry*));
  if (buckets == nullptr) return IFX_E_NO_MEMORY;
  m_buckets = static_cast<Entry**>(buckets);
  for (U32 b = 0; b < bucketCount; ++b) m_buckets[b] = nullptr;
  m_bucketCount = bucketCount;
  return IFX_SUCCESS;
}

IFXRESULT CIFXHashMap::Add(KitString* key, U32 value) {
  if (key == nullptr) return IFX_E_NULL_ARGUMENT;
  if (m_buckets == nullptr) return IFX_E_NOT_SET_UP;
  Entry* entry = new (std::nothrow) Entry{*key, value, nullptr};
  if (entry == nullptr) return IFX_E_NO_MEMORY;
  // A key that had a buffer and lost it in the copy means the copy ran out of memory; the entry
  // must not be linked under the wrong key.
  if (key->HasBuffer() && !entry->key.HasBuffer()) {
    delete entry;
    return IFX_E_NO_MEMORY;
  }
  Entry*& head = m_buckets[BucketOf(*key, m_bucketCount)];
  entry->next = head;
  head = entry;
  // With 11 buckets, the 23rd entry triggers growth to 23 buckets. The entry is already linked, so
  // Add succeeds even if Grow finds no memory.
  if (++m_entryCount > U64{m_bucketCount} * 2) Grow();
  return IFX_SUCCESS;
}

IFXRESULT CIFXHashMap::Delete(KitString* key) {
  if (key == nullptr) return IFX_E_NULL_ARGUMENT;
  if (m_buckets == nullptr) return IFX_E_NOT_SET_UP;
  // Holding the address of the pointer to the entry lets the head and later entries unlink alike.
  // Only the newest entry of a duplicated key goes, and Find then sees the next older one.
  for (Entry** link = &m_buckets[BucketOf(*key, m_bucketCount)]; *link != nullptr; link = &(*link)->next) {
    if ((*link)->key == *key) {
      Entry* found = *link;
      *link = found->next;
      delete found;
      --m_entryCount;
      return IFX_SUCCESS;
    }
  }
  return IFX_E_NOT_FOUND;
}

IFXRESULT CIFXHashMap::Find(KitString* key, U32* value) {
  if (key == nullptr) return IFX_E_NULL_ARGUMENT;
  if (m_buckets == nullptr) return IFX_E_NOT_SET_UP;
  if (value == nullptr) return IFX_E_NULL_ARGUMENT;
  for (Entry* entry = m_buckets[BucketOf(*key, m_bucketCount)]; entry != nullptr; entry = entry->next) {
    if (entry->key == *key) {
      *value = entry->value;
      return IFX_SUCCESS;
    }
  }
  *value = 0;
  return IFX_E_NOT_FOUND;
}

IFXRESULT CIFXHashMap_Factory(const IFXIID& iid, void** out) { return IFXMakeComponent<CIFXHashMap>(iid, out); }
