#pragma once
// A pool of equal-sized units carved from few blocks: a first block, then grow
// blocks as the free units run out. No block goes back to the runtime before
// Destroy. Units are aligned to pointer size; a free unit holds the link to
// the next free unit in its first bytes.

#include "IFXResult.h"

class UnitAllocator {
 public:
  UnitAllocator() = default;
  UnitAllocator(const UnitAllocator&) = delete;
  UnitAllocator& operator=(const UnitAllocator&) = delete;
  ~UnitAllocator();

  // A first block of `firstCount` units; `growCount` 0 means the first count.
  // A second call starts over. IFX_E_OUT_OF_RANGE for a unit size or first
  // count of 0, IFX_E_NO_MEMORY.
  IFXRESULT Initialize(U32 unitSize, U32 firstCount, U32 growCount);
  // Adds a block of grow-count units to the free ones; its first unit, or null
  // when the block is not obtained (or before Initialize).
  void* Grow();
  // A unit (growing first when none is free); null when none can be had.
  void* TakeUnit();
  // Gives a unit taken from this pool back to it.
  void ReturnUnit(void* unit);
  // Frees every block. IFX_E_GENERAL when never initialised.
  IFXRESULT Destroy();

  U32 GetUnitSize() const { return m_unitSize; }
  U32 GetFirstCount() const { return m_firstCount; }
  U32 GetGrowCount() const { return m_growCount; }
  U32 GetFreeUnits() const { return m_freeUnits; }
  U32 GetUsedUnits() const { return m_usedUnits; }
  U32 GetGrowBlockCount() const { return m_growBlockCount; }

 private:
  struct Block;
  Block* NewBlock(U32 units);

  Block* m_firstBlock = nullptr;
  Block* m_currentBlock = nullptr;
  void* m_freeHead = nullptr;
  U32 m_unitSize = 0;
  U32 m_stride = 0;
  U32 m_firstCount = 0;
  U32 m_growCount = 0;
  U32 m_freeUnits = 0;
  U32 m_usedUnits = 0;
  U32 m_growBlockCount = 0;
};
