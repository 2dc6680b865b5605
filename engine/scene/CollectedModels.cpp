#include "CollectedModels.h"

#include "MemoryHooks.h"

void CollectedModels::Free() {
  MemoryHooks::Free(s_models);
  s_models = nullptr;
  s_count = 0;
  s_capacity = 32;
}
