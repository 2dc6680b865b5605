#pragma once
// The queue that fixes the order of the blocks in a W3D file: blocks leave by
// ascending priority (unsigned), in append order within one priority, and
// each priority's blocks are preceded by a priority update block carrying it.
// Appending ends once draining has begun, until Clear.
//
// The blocks of one priority form a group; the groups are kept sorted by
// priority in one array, found by binary search, and drained from the front.

#include "IFXComponent.h"
#include "IFXDataBlockQueue.h"

class CIFXBlockPriorityQueue final : public IFXComponent<CIFXBlockPriorityQueue, IFXDataBlockQueue> {
 public:
  static constexpr U32 kPriorityUpdateType = 0xFFFFFF01;

  CIFXBlockPriorityQueue() = default;
  ~CIFXBlockPriorityQueue();

  // Releases every queued block and returns to filling. IFX_SUCCESS.
  IFXRESULT Clear() override;
  // A priority update block before the first block of each priority. A failure
  // to build one is returned without a block (the group's blocks then follow
  // without it). IFX_E_QUEUE_EMPTY leaves *block untouched.
  IFXRESULT GetNextBlock(IFXDataBlock** block) override;
  // IFX_E_GENERAL once draining has begun (nothing queued). IFX_E_NO_MEMORY
  // leaves the queue as it was, except for a new empty group, which still
  // yields its priority update block.
  IFXRESULT AppendBlock(IFXDataBlock* block) override;
  // IFX_E_NOT_SUPPORTED.
  IFXRESULT Clone(IFXDataBlockQueue** clone) override;

 private:
  struct Group {
    U32 priority;
    bool announced;  // its priority update block has been handed out
    IFXDataBlock** blocks;
    U32 count;
    U32 capacity;
    U32 read;  // blocks below this have been handed out
  };

  // The group of `priority`, made and put in order when there is none; null
  // when it cannot be made.
  Group* FindOrInsertGroup(U32 priority);
  static IFXRESULT AppendToGroup(Group& group, IFXDataBlock* block);
  static void FreeGroup(Group* group);
  static IFXRESULT MakePriorityUpdate(U32 priority, IFXDataBlock** block);
  // Frees the drained groups at the front.
  void DropFinishedGroups();

  Group** m_groups = nullptr;
  U32 m_groupCount = 0;
  U32 m_groupCapacity = 0;
  U32 m_first = 0;  // groups below this are drained and freed
  bool m_draining = false;
};
