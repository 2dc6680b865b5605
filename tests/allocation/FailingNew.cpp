/*
 * Replaces the global new and delete and supplies the memory hooks, with malloc and free beneath
 * them. Each counted request takes the next number from one shared counter in Fails, and the one
 * whose number equals g_failing is refused. A FailingNew object switches the counting on and off;
 * as the counters are global, only one should be alive at a time.
 */
#include "FailingNew.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_requests{0};
std::atomic<long> g_failing{-1};

// FreeImage does not survive a failed new (it crashes in FreeImage_Clone):
// an allocation it asks for itself is never the one that fails.
bool FromImageLibrary(void* caller) {
  Dl_info info;
  return caller != nullptr && dladdr(caller, &info) != 0 && info.dli_fname != nullptr &&
         std::strstr(info.dli_fname, "libfreeimage") != nullptr;
}

bool Fails(void* caller = nullptr) {
  if (!g_counting.load(std::memory_order_relaxed)) return false;
  // fetch_add gives the number before the increment. With g_failing at 2, requests 0 and 1 pass, 2
  // fails and 3 passes; -1 matches none. A request of the image library still uses up its number,
  // so a run aimed at it has no failure.
  return g_requests.fetch_add(1, std::memory_order_relaxed) == g_failing.load(std::memory_order_relaxed) &&
         !FromImageLibrary(caller);
}

void* Allocate(std::size_t size) { return Fails() ? nullptr : std::malloc(size); }
void* Reallocate(void* block, std::size_t size) { return Fails() ? nullptr : std::realloc(block, size); }

void* NewOrNull(std::size_t size, void* caller) noexcept {
  // malloc(0) may give null, which NewOrThrow would take for a failure.
  return Fails(caller) ? nullptr : std::malloc(size == 0 ? 1 : size);
}

void* NewOrThrow(std::size_t size, void* caller) {
  void* block = NewOrNull(size, caller);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

FailingNew::FailingNew(long failing) : m_hooks(Allocate, Reallocate) {
  g_requests = 0;
  g_failing = failing;
  // Set last, once the counter and the chosen number are in place.
  g_counting = true;
}

// The count itself stays, so Requests can still be asked afterwards.
FailingNew::~FailingNew() { g_counting = false; }

long FailingNew::Requests() { return g_requests; }

// The address is taken here because inside a helper it would name this operator, not the code that
// asked for memory.
void* operator new(std::size_t size) { return NewOrThrow(size, __builtin_return_address(0)); }
void* operator new[](std::size_t size) { return NewOrThrow(size, __builtin_return_address(0)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return NewOrNull(size, __builtin_return_address(0));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return NewOrNull(size, __builtin_return_address(0));
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
