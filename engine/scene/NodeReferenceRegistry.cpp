/*
 * Keeps the pairs in one unordered array that grows by ten places and is freed with its last pair.
 * Notification walks the live array while referrers remove their pairs from it, so it reads the
 * count and the slot afresh after a call.
 */
#include "NodeReferenceRegistry.h"

#include "IFXNode.h"
#include "MemoryHooks.h"

namespace {

struct ReferencePair {
  IFXNode* referrer;
  IFXBaseInterface* referee;
};

constexpr U32 kGrowth = 10;

ReferencePair* g_pairs = nullptr;
U32 g_count = 0;
U32 g_capacity = 0;

void FreePairs() {
  MemoryHooks::Free(g_pairs);
  g_pairs = nullptr;
  g_count = 0;
  g_capacity = 0;
}

bool Grow() {
  // Worked out in 64 bits so that the sum cannot wrap. A failed growth leaves the old array in
  // place, which Add then frees.
  const U64 capacity = static_cast<U64>(g_capacity) + kGrowth;
  const U64 bytes = capacity * sizeof(ReferencePair);
  void* grown = capacity <= 0xFFFFFFFFu ? MemoryHooks::Reallocate(g_pairs, bytes) : nullptr;
  if (!grown) return false;
  g_pairs = static_cast<ReferencePair*>(grown);
  g_capacity = static_cast<U32>(capacity);
  return true;
}

}  // namespace

U32 NodeReferenceRegistry::Add(IFXNode* referrer, IFXBaseInterface* referee) {
  if (g_count == g_capacity && !Grow()) {
    FreePairs();
    return 0;
  }
  g_pairs[g_count++] = {referrer, referee};
  return g_count;
}

void NodeReferenceRegistry::Remove(IFXNode* referrer, IFXBaseInterface* referee) {
  for (U32 i = 0; i < g_count; ++i) {
    if (g_pairs[i].referrer == referrer && g_pairs[i].referee == referee) {
      g_pairs[i] = g_pairs[--g_count];
      if (g_count == 0) FreePairs();
      return;
    }
  }
}

void NodeReferenceRegistry::NotifyDestroyed(IFXBaseInterface* referee) {
  U32 i = 0;
  while (i < g_count) {
    // A copy, because the call below may move or free the array. If pairs 0, 1 and 2 name the
    // referee and 0 is removed, pair 2 lands in slot 0 and is told next, so the index must not
    // advance.
    const ReferencePair pair = g_pairs[i];
    if (pair.referee != referee) {
      ++i;
      continue;
    }
    pair.referrer->NotifyReferenceDestroyed(referee);
    // The referrer normally removed its pair, and another one now stands at
    // this index; when the same pair is still here, move on instead of
    // telling the same referrer again for ever.
    if (i < g_count && g_pairs[i].referrer == pair.referrer && g_pairs[i].referee == pair.referee) ++i;
  }
}

U32 NodeReferenceRegistry::Count() { return g_count; }
