/*
 * Keeps model pointers in one flat array that doubles when full (32, 64, 128) and is freed without
 * touching the models.
 */
#include "CollectedModels.h"

#include <cstdint>

#include "MemoryHooks.h"

namespace {
constexpr U32 kFirstCapacity = 32;
}

CollectedModels::~CollectedModels() { MemoryHooks::Free(m_models); }

void CollectedModels::Append(IFXModel* model) {
  if (m_count == m_capacity) {
    // The 64-bit product cannot wrap before the limit checks.
    const U64 capacity = m_capacity == 0 ? kFirstCapacity : U64{m_capacity} * 2;
    if (capacity > UINT32_MAX || capacity > SIZE_MAX / sizeof(IFXModel*)) return;
    void* grown = MemoryHooks::Reallocate(m_models, static_cast<std::size_t>(capacity) * sizeof(IFXModel*));
    // A failed growth leaves array, count and capacity unchanged, and the model is not added.
    if (!grown) return;
    m_models = static_cast<IFXModel**>(grown);
    m_capacity = static_cast<U32>(capacity);
  }
  m_models[m_count++] = model;
}
