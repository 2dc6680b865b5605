#pragma once
// The allocation hooks through which the kit's buffers are obtained. A block
// from MemoryHooks::Allocate or Reallocate goes back through MemoryHooks::Free,
// never through delete. Components themselves use new and delete.

#include <cstddef>
#include <memory>

struct MemoryHooks {
  using AllocateFunction = void* (*)(std::size_t size);
  using FreeFunction = void (*)(void* block);
  using ReallocateFunction = void* (*)(void* block, std::size_t size);

  static void* Allocate(std::size_t size) { return s_allocate(size); }
  static void Free(void* block) { s_free(block); }
  static void* Reallocate(void* block, std::size_t size) { return s_reallocate(block, size); }
  // A block of zero bytes. With the runtime's allocator in place this is its
  // calloc, which leaves fresh pages as the system hands them out instead of
  // writing them; otherwise Allocate and a clear.
  static void* AllocateZeroed(std::size_t size);

  // The runtime library's allocator is in place before main; only tests that
  // simulate exhaustion swap the hooks (see ScopedMemoryHooks).
  static AllocateFunction s_allocate;
  static FreeFunction s_free;
  static ReallocateFunction s_reallocate;
};

// Owns a MemoryHooks block.
struct MemoryHooksDeleter {
  void operator()(void* block) const { MemoryHooks::Free(block); }
};
template <class T>
using HooksPtr = std::unique_ptr<T, MemoryHooksDeleter>;

// Swaps the allocate and reallocate hooks for the length of a scope. Blocks
// allocated before the swap may be freed during it and vice versa, so the
// replacement must hand out blocks the runtime's free accepts (or fail).
class ScopedMemoryHooks {
 public:
  ScopedMemoryHooks(MemoryHooks::AllocateFunction allocate, MemoryHooks::ReallocateFunction reallocate)
      : m_allocate(MemoryHooks::s_allocate), m_reallocate(MemoryHooks::s_reallocate) {
    MemoryHooks::s_allocate = allocate;
    MemoryHooks::s_reallocate = reallocate;
  }
  ~ScopedMemoryHooks() {
    MemoryHooks::s_allocate = m_allocate;
    MemoryHooks::s_reallocate = m_reallocate;
  }
  ScopedMemoryHooks(const ScopedMemoryHooks&) = delete;
  ScopedMemoryHooks& operator=(const ScopedMemoryHooks&) = delete;

 private:
  MemoryHooks::AllocateFunction m_allocate;
  MemoryHooks::ReallocateFunction m_reallocate;
};
