/*
 * Starts the hooks on the C runtime's malloc, free and realloc, and makes zeroed blocks through
 * whichever allocate hook is in place.
 */
#include "MemoryHooks.h"

#include <cstdlib>
#include <cstring>

namespace {
void* InitAllocateHook(std::size_t size) { return std::malloc(size); }
void InitFreeHook(void* block) { std::free(block); }
void* InitReallocateHook(void* block, std::size_t size) { return std::realloc(block, size); }
}  // namespace

// Constant-initialised, so they are in place before any other static
// initialiser can allocate.
constinit MemoryHooks::AllocateFunction MemoryHooks::s_allocate = InitAllocateHook;
constinit MemoryHooks::FreeFunction MemoryHooks::s_free = InitFreeHook;
constinit MemoryHooks::ReallocateFunction MemoryHooks::s_reallocate = InitReallocateHook;

void* MemoryHooks::AllocateZeroed(std::size_t size) {
  // Calling calloc while another hook is set would bypass that hook, so the shortcut is taken only
  // when the initial one is still there.
  if (s_allocate == InitAllocateHook) return std::calloc(1, size);
  void* block = s_allocate(size);
  if (block != nullptr) std::memset(block, 0, size);
  return block;
}
