/*
 * Rounds a block inward to 2 MiB boundaries and passes that range to madvise, ignoring the result
 * since it is only a hint.
 */
#include "PlatformMemory.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {

void AdviseLargePages(void* block, std::size_t size) {
  constexpr std::uintptr_t kLargePage = std::uintptr_t{1} << 21;
  constexpr std::size_t kWorthIt = std::size_t{2} << 20;
  if (block == nullptr || size < kWorthIt) return;
  // Only the whole large pages inside the block.
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
  // A 4 MiB block starting at 3 MiB gives 4 to 6 MiB.
  const std::uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t last = (start + size) & ~(kLargePage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace platform
