#include "LiveTextureList.h"

#include <cstdlib>
#include <cstring>

namespace {

// Process-wide and never freed, so that a texture released during static
// destruction can still remove itself. The runtime's allocator, not the
// kit's hooks: tests that exhaust the hooks do not reach it.
struct Entries {
  IFXTextureUsage** data = nullptr;
  U32 count = 0;
  U32 capacity = 0;
};

Entries& LiveEntries() {
  static Entries entries;
  return entries;
}

}  // namespace

namespace LiveTextureList {

bool Append(IFXTextureUsage* texture) {
  Entries& list = LiveEntries();
  if (list.count == list.capacity) {
    const U64 capacity = list.capacity == 0 ? 16 : U64{list.capacity} * 2;
    if (capacity > 0xFFFFFFFFull) return false;
    void* grown = std::realloc(list.data, capacity * sizeof(IFXTextureUsage*));
    if (!grown) return false;
    list.data = static_cast<IFXTextureUsage**>(grown);
    list.capacity = static_cast<U32>(capacity);
  }
  list.data[list.count++] = texture;
  return true;
}

void Remove(IFXTextureUsage* texture) {
  Entries& list = LiveEntries();
  for (U32 i = 0; i < list.count; ++i) {
    if (list.data[i] != texture) continue;
    std::memmove(list.data + i, list.data + i + 1, (list.count - i - 1) * sizeof(IFXTextureUsage*));
    --list.count;
    return;
  }
}

U32 Count() { return LiveEntries().count; }

IFXTextureUsage* At(U32 index) { return index < LiveEntries().count ? LiveEntries().data[index] : nullptr; }

}  // namespace LiveTextureList
