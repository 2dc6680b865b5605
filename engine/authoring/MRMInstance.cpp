#include "MRMInstance.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "MemoryHooks.h"
#include "PlatformMemory.h"

namespace {

// Blocks grow from 1 MB to 16 MB: a small mesh keeps a small pool, a large
// one gets blocks that large pages can back.
constexpr U64 kFirstBlockUpdates = 1u << 16;
constexpr U64 kLargestBlockUpdates = 1u << 20;

}  // namespace

ContractionUpdate* ContractionUpdatePool::Store(const ContractionUpdate* updates, U64 count) {
  if (count == 0) return nullptr;
  if (m_head == nullptr || m_head->capacity - m_head->used < count) {
    const U64 step = m_head == nullptr ? kFirstBlockUpdates : std::min(2 * m_head->capacity, kLargestBlockUpdates);
    const U64 capacity = std::max(count, step);
    if (capacity > (~U64{0} - sizeof(Block)) / sizeof(ContractionUpdate)) return nullptr;
    void* memory = MemoryHooks::Allocate(static_cast<std::size_t>(sizeof(Block) + capacity * sizeof(ContractionUpdate)));
    if (memory == nullptr) return nullptr;
    platform::AdviseLargePages(memory, static_cast<std::size_t>(sizeof(Block) + capacity * sizeof(ContractionUpdate)));
    Block* block = static_cast<Block*>(memory);
    block->next = m_head;
    block->used = 0;
    block->capacity = capacity;
    m_head = block;
  }
  ContractionUpdate* stored = m_head->Data() + m_head->used;
  std::memcpy(static_cast<void*>(stored), updates, static_cast<std::size_t>(count * sizeof(ContractionUpdate)));
  m_head->used += count;
  return stored;
}

void ContractionUpdatePool::Clear() {
  while (m_head != nullptr) {
    Block* next = m_head->next;
    MemoryHooks::Free(m_head);
    m_head = next;
  }
}

MRMInstance* MRMInstance::Create(const MRMMesh& source) {
  MRMInstance* instance = new (std::nothrow) MRMInstance();
  if (instance == nullptr) return nullptr;
  instance->mesh = CopyMRMMesh(&source);
  if (instance->mesh == nullptr ||
      IFXFAILURE(instance->faceMap.Allocate(std::max<U64>(instance->mesh->faceCount, 1))) ||
      IFXFAILURE(instance->vertexMap.Allocate(std::max<U64>(instance->mesh->positionCount, 1)))) {
    delete instance;
    return nullptr;
  }
  std::fill(instance->faceMap.begin(), instance->faceMap.end(), -1);
  std::fill(instance->vertexMap.begin(), instance->vertexMap.end(), -1);
  return instance;
}
