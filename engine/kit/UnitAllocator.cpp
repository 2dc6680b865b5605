/*
 * Hands out fixed-size units from a linked list threaded through the free units themselves.
 * NewBlock obtains a block and chains its units, Initialize and Grow put that chain at m_freeHead,
 * and TakeUnit and ReturnUnit pop and push there. Blocks form a second list, from m_firstBlock to
 * m_currentBlock, which Destroy walks.
 */
#include "UnitAllocator.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "MemoryHooks.h"

// A block's header; its units follow it.
struct UnitAllocator::Block {
  // The alignment also pads the header's size, so the units starting right after it are aligned as
  // well.
  alignas(std::max_align_t) Block* next = nullptr;
};

namespace {

void* NextFree(void* unit) {
  void* next = nullptr;
  std::memcpy(&next, unit, sizeof next);
  return next;
}

void SetNextFree(void* unit, void* next) { std::memcpy(unit, &next, sizeof next); }

}  // namespace

UnitAllocator::~UnitAllocator() {
  if (m_firstBlock != nullptr) Destroy();
}

IFXRESULT UnitAllocator::Initialize(U32 unitSize, U32 firstCount, U32 growCount) {
  if (unitSize == 0 || firstCount == 0) return IFX_E_OUT_OF_RANGE;
  if (m_firstBlock != nullptr) Destroy();
  constexpr U64 kLink = sizeof(void*);
  // Rounds up to whole links, so even the smallest unit can hold one: with 8-byte pointers, size 1
  // gives 8 and size 10 gives 16.
  const U64 stride = (U64{unitSize} + kLink - 1) / kLink * kLink;
  if (stride > UINT32_MAX) return IFX_E_OUT_OF_RANGE;
  m_unitSize = unitSize;
  m_stride = static_cast<U32>(stride);
  m_firstCount = firstCount;
  m_growCount = growCount != 0 ? growCount : firstCount;
  Block* block = NewBlock(firstCount);
  if (block == nullptr) return IFX_E_NO_MEMORY;
  m_firstBlock = m_currentBlock = block;
  m_freeHead = block + 1;
  m_freeUnits = firstCount;
  return IFX_SUCCESS;
}

// A block whose units are chained one to the next, the last one to the
// current free head.
UnitAllocator::Block* UnitAllocator::NewBlock(U32 units) {
  // Both factors fit 32 bits, so the 64-bit sum cannot wrap.
  const U64 bytes = sizeof(Block) + U64{m_stride} * units;
  if (bytes > SIZE_MAX) return nullptr;
  void* memory = MemoryHooks::Allocate(static_cast<std::size_t>(bytes));
  if (memory == nullptr) return nullptr;
  Block* block = new (memory) Block;
  char* first = reinterpret_cast<char*>(block + 1);
  for (U32 i = 0; i + 1 < units; ++i) SetNextFree(first + U64{i} * m_stride, first + U64{i + 1} * m_stride);
  // Linking to the old head keeps units that were still free when Grow is called directly.
  SetNextFree(first + U64{units - 1} * m_stride, m_freeHead);
  return block;
}

void* UnitAllocator::Grow() {
  if (m_currentBlock == nullptr) return nullptr;
  Block* block = NewBlock(m_growCount);
  if (block == nullptr) return nullptr;
  m_currentBlock->next = block;
  m_currentBlock = block;
  m_freeHead = block + 1;
  m_freeUnits += m_growCount;
  ++m_growBlockCount;
  return m_freeHead;
}

void* UnitAllocator::TakeUnit() {
  if (m_freeUnits == 0 && Grow() == nullptr) return nullptr;
  void* unit = m_freeHead;
  m_freeHead = NextFree(unit);
  ++m_usedUnits;
  --m_freeUnits;
  return unit;
}

void UnitAllocator::ReturnUnit(void* unit) {
  if (unit == nullptr || m_usedUnits == 0) return;
  // Overwrites the unit's first bytes with the link; the next TakeUnit hands this unit out first.
  SetNextFree(unit, m_freeHead);
  m_freeHead = unit;
  --m_usedUnits;
  ++m_freeUnits;
}

IFXRESULT UnitAllocator::Destroy() {
  if (m_firstBlock == nullptr) return IFX_E_GENERAL;
  for (Block* block = m_firstBlock; block != nullptr;) {
    // Read before the block that holds it is freed.
    Block* next = block->next;
    MemoryHooks::Free(block);
    block = next;
  }
  m_firstBlock = m_currentBlock = nullptr;
  m_freeHead = nullptr;
  m_freeUnits = m_usedUnits = m_growBlockCount = 0;
  return IFX_SUCCESS;
}
