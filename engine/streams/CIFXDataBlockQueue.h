#pragma once
// The first-in, first-out queue of data blocks. Entries below the read
// position have been handed out (null); entries from there to the count hold
// one reference each.

#include "IFXComponent.h"
#include "IFXDataBlockQueue.h"

class CIFXDataBlockQueue final : public IFXComponent<CIFXDataBlockQueue, IFXDataBlockQueue> {
 public:
  // Entries of the first allocation, and added by every later growth.
  static constexpr U32 kInitialEntries = 10;
  static constexpr U32 kEntriesGrowth = 100;

  CIFXDataBlockQueue() = default;
  ~CIFXDataBlockQueue();

  IFXRESULT Clear() override;
  IFXRESULT GetNextBlock(IFXDataBlock** block) override;
  IFXRESULT AppendBlock(IFXDataBlock* block) override;
  IFXRESULT Clone(IFXDataBlockQueue** clone) override;

  // The entries allocated.
  U32 GetCapacity() const { return m_capacity; }

 private:
  // A new array of `capacity` entries holding the first `count` of the
  // current ones, the rest null; null when the allocation fails.
  IFXDataBlock** CopyEntries(U32 capacity) const;

  IFXDataBlock** m_entries = nullptr;
  U32 m_capacity = 0;
  U32 m_count = 0;
  U32 m_readPosition = 0;
};
