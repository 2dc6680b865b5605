#pragma once
// The hash map component: a bucket array from MemoryHooks, each bucket the
// head of a chain of entries. The bucket count given to Initialize is where
// the table starts: it doubles once the entries outnumber the buckets twice,
// so a palette of many names is not searched along long chains.

#include "IFXComponent.h"
#include "IFXHashMap.h"

class CIFXHashMap final : public IFXComponent<CIFXHashMap, IFXHashMap> {
 public:
  CIFXHashMap() = default;
  ~CIFXHashMap();

  IFXRESULT Initialize(U32 bucketCount) override;
  IFXRESULT Add(KitString* key, U32 value) override;
  IFXRESULT Delete(KitString* key) override;
  IFXRESULT Find(KitString* key, U32* value) override;

  // The bucket of `key` among `bucketCount` buckets. Every byte the key's
  // length field counts takes part, the terminator included; a key without
  // buffer falls into bucket 0.
  static U32 BucketOf(const KitString& key, U32 bucketCount);

 private:
  struct Entry;
  void FreeEntries();
  void Grow();

  Entry** m_buckets = nullptr;
  U32 m_bucketCount = 0;
  U64 m_entryCount = 0;
};
