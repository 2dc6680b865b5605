#include "MemoryHooks.h"

#include <cstdlib>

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
