/*
 * Finds component factories through a hash table of pointers into the component table. The first
 * IFXCreateComponent builds it in g_registry, Shutdown frees it, and the next creation builds it
 * again. Overrides sit apart in a fixed array that is searched first, so they need no rebuild and
 * outlive Shutdown. Buckets and links come from MemoryHooks; the records they point to are not
 * freed here.
 */
#include "ComponentRegistry.h"

#include <array>
#include <new>
#include <utility>

#include "MemoryHooks.h"

namespace {

constexpr U32 kBucketCount = 127;

struct ChainLink {
  const ComponentRecord* record;
  ChainLink* next;
};

// The first record of a bucket is held inline, so only collisions cost a ChainLink. A null record
// means an empty bucket with no chain, which lets Find and GetStatistics stop there.
struct Bucket {
  const ComponentRecord* record;
  ChainLink* chain;
};

struct Registry {
  U32 bucketCount;
  Bucket* buckets;
};

Registry* g_registry = nullptr;

struct FactoryOverride {
  IFXCID cid;
  ComponentFactory factory = nullptr;
};
std::array<FactoryOverride, 16> g_overrides{};

// Words that sum to 256 give bucket 256 % 127 = 2. Insert and Find must agree on this function, or
// a stored record is looked for in the wrong bucket.
U32 BucketOf(const IFXCID& cid) {
  U32 sum = 0;
  for (U32 word : cid.Words()) sum += word;  // wraps at 32 bits
  return sum % kBucketCount;
}

// Also takes a half-built registry: buckets is still null when BuildRegistry could not get the
// bucket array.
void FreeRegistry(Registry* registry) {
  if (registry->buckets) {
    for (U32 i = 0; i < registry->bucketCount; ++i) {
      ChainLink* link = registry->buckets[i].chain;
      while (link) {
        ChainLink* next = link->next;
        MemoryHooks::Free(link);
        link = next;
      }
    }
    MemoryHooks::Free(registry->buckets);
  }
  MemoryHooks::Free(registry);
}

// A record with a CID already present replaces it (the later record wins).
bool Insert(Registry& registry, const ComponentRecord& record) {
  Bucket& bucket = registry.buckets[BucketOf(record.cid)];
  if (!bucket.record) {
    bucket.record = &record;
    return true;
  }
  if (bucket.record->cid == record.cid) {
    bucket.record = &record;
    return true;
  }
  // Ends up at the null pointer that closes the chain, either bucket.chain or the last link's
  // next, so appending needs no special case for an empty chain.
  ChainLink** tail = &bucket.chain;
  for (ChainLink* link = bucket.chain; link; link = link->next) {
    if (link->record->cid == record.cid) {
      link->record = &record;
      return true;
    }
    tail = &link->next;
  }
  void* memory = MemoryHooks::Allocate(sizeof(ChainLink));
  if (!memory) return false;
  *tail = new (memory) ChainLink{&record, nullptr};
  return true;
}

// All or nothing: a registry that lost a record would answer "no such
// component" for a component that exists.
Registry* BuildRegistry() {
  void* memory = MemoryHooks::Allocate(sizeof(Registry));
  if (!memory) return nullptr;
  Registry* registry = new (memory) Registry{kBucketCount, nullptr};
  void* bucketMemory = MemoryHooks::Allocate(sizeof(Bucket) * kBucketCount);
  if (!bucketMemory) {
    FreeRegistry(registry);
    return nullptr;
  }
  registry->buckets = static_cast<Bucket*>(bucketMemory);
  for (U32 i = 0; i < kBucketCount; ++i) new (&registry->buckets[i]) Bucket{nullptr, nullptr};
  for (const ComponentRecord& record : ComponentTableRecords()) {
    if (!Insert(*registry, record)) {
      FreeRegistry(registry);
      return nullptr;
    }
  }
  return registry;
}

const ComponentRecord* Find(const Registry& registry, const IFXCID& cid) {
  const Bucket& bucket = registry.buckets[BucketOf(cid)];
  if (!bucket.record) return nullptr;
  if (bucket.record->cid == cid) return bucket.record;
  for (const ChainLink* link = bucket.chain; link; link = link->next) {
    if (link->record->cid == cid) return link->record;
  }
  return nullptr;
}

ComponentFactory FindOverride(const IFXCID& cid) {
  for (const FactoryOverride& entry : g_overrides) {
    if (entry.factory && entry.cid == cid) return entry.factory;
  }
  return nullptr;
}

}  // namespace

IFXRESULT IFXCreateComponent(const IFXCID& cid, const IFXIID& iid, void** out) {
  // The build comes before the check of out, so a failed build gives IFX_E_NO_MEMORY even for a
  // null out or an overridden CID.
  if (!g_registry) g_registry = BuildRegistry();
  if (!g_registry) return IFX_E_NO_MEMORY;
  if (!out) return IFX_E_NULL_ARGUMENT;
  if (ComponentFactory factory = FindOverride(cid)) return factory(iid, out);
  const ComponentRecord* record = Find(*g_registry, cid);
  if (!record) return IFX_E_NO_SUCH_COMPONENT;
  return record->factory(iid, out);
}

IFXRESULT ReturnUnsupported(const IFXIID&, void**) { return IFX_E_NOT_SUPPORTED; }

IFXRESULT ComponentRegistry::Shutdown() {
  if (g_registry) FreeRegistry(std::exchange(g_registry, nullptr));
  return IFX_SUCCESS;
}

std::span<const ComponentRecord> ComponentRegistry::Table() { return ComponentTableRecords(); }

bool ComponentRegistry::GetStatistics(Statistics& statistics) {
  if (!g_registry) return false;
  statistics = {};
  for (U32 i = 0; i < g_registry->bucketCount; ++i) {
    const Bucket& bucket = g_registry->buckets[i];
    if (!bucket.record) continue;
    // Starts at 1 for the inline record: a bucket with two chain links counts 3.
    U32 chain = 1;
    for (const ChainLink* link = bucket.chain; link; link = link->next) ++chain;
    ++statistics.usedBuckets;
    statistics.records += chain;
    if (chain > statistics.longestChain) statistics.longestChain = chain;
  }
  return true;
}

IFXRESULT ComponentRegistry::SetFactoryOverride(const IFXCID& cid, ComponentFactory factory) {
  // A slot is taken only while its factory is non-null, so storing null here frees it. This search
  // must come before a free slot is used, or one CID could end up with two entries.
  for (FactoryOverride& entry : g_overrides) {
    if (entry.factory && entry.cid == cid) {
      entry.factory = factory;
      return IFX_SUCCESS;
    }
  }
  if (!factory) return IFX_SUCCESS;
  for (FactoryOverride& entry : g_overrides) {
    if (!entry.factory) {
      entry = {cid, factory};
      return IFX_SUCCESS;
    }
  }
  return IFX_E_OUT_OF_RANGE;
}
