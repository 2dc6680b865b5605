/*
 * Counts every request and passes it to malloc or realloc only while the budget lasts; with 2
 * successes, the third request gets null.
 */
#include "TestAllocators.h"

#include <cstdlib>

namespace {
long g_remaining = 0;
long g_requests = 0;

bool Grant() {
  ++g_requests;
  if (g_remaining <= 0) return false;
  --g_remaining;
  return true;
}
void* Allocate(std::size_t size) { return Grant() ? std::malloc(size) : nullptr; }
// A refusal never reaches realloc, so the old block stays valid and still belongs to the caller.
void* Reallocate(void* block, std::size_t size) { return Grant() ? std::realloc(block, size) : nullptr; }
}  // namespace

FailingAllocations::FailingAllocations(long successes) : m_hooks(Allocate, Reallocate) {
  g_remaining = successes;
  g_requests = 0;
}

FailingAllocations::~FailingAllocations() = default;

long FailingAllocations::Requests() { return g_requests; }
