#pragma once
// Allocation hooks that fail on demand, for the out-of-memory paths.

#include <cstddef>

#include "MemoryHooks.h"

// While alive, the kit's allocations succeed `successes` times and then fail
// (allocate and reallocate alike). Blocks come from malloc, so they may be
// freed after the scope ends.
class FailingAllocations {
 public:
  explicit FailingAllocations(long successes);
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;

  // How many allocations were asked for so far.
  static long Requests();

 private:
  ScopedMemoryHooks m_hooks;
};
