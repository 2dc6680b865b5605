#include "NodeReferenceRegistry.h"

#include <functional>
#include <unordered_map>
#include <new>
#include <vector>

#include "CatchNoMemory.h"
#include "IFXNode.h"
#include "MemoryHooks.h"

namespace {

struct ReferencePair {
  IFXNode* referrer;
  IFXBaseInterface* referee;
  bool operator==(const ReferencePair&) const = default;
};

struct PairHash {
  std::size_t operator()(const ReferencePair& pair) const {
    const std::size_t a = std::hash<const void*>()(pair.referrer);
    const std::size_t b = std::hash<const void*>()(pair.referee);
    return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
  }
};

constexpr U32 kGrowth = 10;

// The pairs in registration order (a removal moves the last pair into the
// gap), with two look-up tables beside them so that removals and the
// notices of objects nobody points at cost no walk over the array.
ReferencePair* g_pairs = nullptr;
U32 g_count = 0;
U32 g_capacity = 0;

// The look-up tables live until the process ends (never destroyed), so that
// nodes released during static destruction still find them.
std::unordered_multimap<ReferencePair, U32, PairHash>& Positions() {
  static auto& positions = *new std::unordered_multimap<ReferencePair, U32, PairHash>;
  return positions;
}

std::unordered_map<IFXBaseInterface*, U32>& RefereeCounts() {
  static auto& counts = *new std::unordered_map<IFXBaseInterface*, U32>;
  return counts;
}

bool Grow() {
  const U64 capacity = static_cast<U64>(g_capacity) + kGrowth;
  const U64 bytes = capacity * sizeof(ReferencePair);
  void* grown = capacity <= 0xFFFFFFFFu ? MemoryHooks::Reallocate(g_pairs, bytes) : nullptr;
  if (!grown) return false;
  g_pairs = static_cast<ReferencePair*>(grown);
  g_capacity = static_cast<U32>(capacity);
  return true;
}

// Points the look-up entry of the pair at `from` to `to`.
void MovePosition(const ReferencePair& pair, U32 from, U32 to) {
  auto [first, last] = Positions().equal_range(pair);
  for (auto it = first; it != last; ++it) {
    if (it->second == from) {
      it->second = to;
      return;
    }
  }
}

void ForgetReferee(IFXBaseInterface* referee) {
  auto it = RefereeCounts().find(referee);
  if (it != RefereeCounts().end() && --it->second == 0) RefereeCounts().erase(it);
}

}  // namespace

IFXRESULT NodeReferenceRegistry::Add(IFXNode* referrer, IFXBaseInterface* referee) {
  if (g_count == g_capacity && !Grow()) return IFX_E_NO_MEMORY;
  const ReferencePair pair{referrer, referee};
  g_pairs[g_count] = pair;
  // The pair counts once both look-ups hold it.
  IFXRESULT result = CatchNoMemory([&] { Positions().emplace(pair, g_count); });
  if (IFXSUCCESS(result)) {
    result = CatchNoMemory([&] { ++RefereeCounts()[referee]; });
    if (IFXFAILURE(result)) Positions().erase(pair);
  }
  if (IFXFAILURE(result)) return result;
  ++g_count;
  return IFX_SUCCESS;
}

void NodeReferenceRegistry::Remove(IFXNode* referrer, IFXBaseInterface* referee) {
  const ReferencePair pair{referrer, referee};
  auto found = Positions().find(pair);
  if (found == Positions().end()) return;
  const U32 position = found->second;
  Positions().erase(found);
  const U32 last = --g_count;
  if (position != last) {
    g_pairs[position] = g_pairs[last];
    MovePosition(g_pairs[position], last, position);
  }
  ForgetReferee(referee);
  if (g_count == 0) {
    MemoryHooks::Free(g_pairs);
    g_pairs = nullptr;
    g_capacity = 0;
  }
}

void NodeReferenceRegistry::NotifyDestroyed(IFXBaseInterface* referee) {
  if (RefereeCounts().find(referee) == RefereeCounts().end()) return;
  // Every referrer is told from a list taken before the first notice: the
  // notices change the array, and a referrer that keeps its pair must not
  // hold the walk up.
  std::vector<IFXNode*> referrers;
  try {
    for (U32 i = 0; i < g_count; ++i) {
      if (g_pairs[i].referee == referee) referrers.push_back(g_pairs[i].referrer);
    }
  } catch (const std::bad_alloc&) {
    // A destruction cannot fail: without memory for the list the pairs are
    // told where they stand, each index looked at again when its pair went
    // (a removal moves the last pair into the gap).
    for (U32 i = 0; i < g_count;) {
      const ReferencePair pair = g_pairs[i];
      if (pair.referee == referee) pair.referrer->NotifyReferenceDestroyed(referee);
      const bool stayed = i < g_count && g_pairs[i].referrer == pair.referrer && g_pairs[i].referee == pair.referee;
      if (stayed || pair.referee != referee) ++i;
    }
    return;
  }
  for (IFXNode* referrer : referrers) {
    if (Positions().find(ReferencePair{referrer, referee}) != Positions().end()) {
      referrer->NotifyReferenceDestroyed(referee);
    }
  }
}

U32 NodeReferenceRegistry::Count() { return g_count; }
