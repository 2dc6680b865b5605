/*
 * Sorts data blocks into groups by priority while filling, then hands them out group by group,
 * each led by a small block carrying the priority. Appending A at 5, B at 1 and C at 5 yields an
 * update for 1, B, an update for 5, A, and then C with IFX_W_LAST_BLOCK. The first read of a
 * non-empty queue closes it to appends, and it stays closed after the last block until Clear.
 */
#include "CIFXBlockPriorityQueue.h"

#include <algorithm>
#include <cstring>

#include "ComponentRegistry.h"
#include "IFXBitStream.h"
#include "MemoryHooks.h"

IFXRESULT CIFXBlockPriorityQueue_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXBlockPriorityQueue>(iid, out);
}

namespace {

// Grows a MemoryHooks array of pointers to hold at least one more entry.
template <class T>
bool GrowForOneMore(T**& entries, U32 count, U32& capacity) {
  if (count < capacity) return true;
  // Doubling from here would wrap the 32-bit capacity to 0.
  if (capacity >= 0x80000000u) return false;
  const U32 grown = capacity == 0 ? 4 : capacity * 2;
  void* memory = MemoryHooks::Reallocate(entries, std::size_t{grown} * sizeof(T*));
  if (memory == nullptr) return false;
  entries = static_cast<T**>(memory);
  capacity = grown;
  return true;
}

}  // namespace

CIFXBlockPriorityQueue::~CIFXBlockPriorityQueue() { Clear(); }

void CIFXBlockPriorityQueue::FreeGroup(Group* group) {
  for (U32 i = group->read; i < group->count; ++i) group->blocks[i]->Release();
  if (group->blocks != nullptr) MemoryHooks::Free(group->blocks);
  MemoryHooks::Free(group);
}

IFXRESULT CIFXBlockPriorityQueue::Clear() {
  for (U32 i = m_first; i < m_groupCount; ++i) FreeGroup(m_groups[i]);
  if (m_groups != nullptr) MemoryHooks::Free(m_groups);
  m_groups = nullptr;
  m_groupCount = m_groupCapacity = m_first = 0;
  m_draining = false;
  return IFX_SUCCESS;
}

CIFXBlockPriorityQueue::Group* CIFXBlockPriorityQueue::FindOrInsertGroup(U32 priority) {
  Group** begin = m_groups + m_first;
  Group** end = m_groups + m_groupCount;
  Group** place = std::lower_bound(begin, end, priority, [](const Group* g, U32 p) { return g->priority < p; });
  if (place != end && (*place)->priority == priority) return *place;

  // Kept as an index because growing may move the array and leave place dangling. Both allocations
  // come before the shift, so a failure leaves the sorted order intact. Inserting 3 between 1 and
  // 5 gives index 1 and moves one pointer.
  const std::ptrdiff_t at = place - m_groups;
  if (!GrowForOneMore(m_groups, m_groupCount, m_groupCapacity)) return nullptr;
  auto* group = static_cast<Group*>(MemoryHooks::Allocate(sizeof(Group)));
  if (group == nullptr) return nullptr;
  *group = Group{priority, false, nullptr, 0, 0, 0};
  std::memmove(m_groups + at + 1, m_groups + at, (m_groupCount - at) * sizeof(Group*));
  m_groups[at] = group;
  ++m_groupCount;
  return group;
}

IFXRESULT CIFXBlockPriorityQueue::AppendToGroup(Group& group, IFXDataBlock* block) {
  // Room is made before the reference is taken, so a failure leaves none to give back.
  if (!GrowForOneMore(group.blocks, group.count, group.capacity)) return IFX_E_NO_MEMORY;
  block->AddRef();
  group.blocks[group.count++] = block;
  return IFX_SUCCESS;
}

IFXRESULT CIFXBlockPriorityQueue::AppendBlock(IFXDataBlock* block) {
  if (block == nullptr) return IFX_E_NULL_ARGUMENT;
  if (m_draining) return IFX_E_GENERAL;
  // The priority is read once, here; changing it on a queued block does not move the block.
  Group* group = FindOrInsertGroup(block->GetPriority());
  if (group == nullptr) return IFX_E_NO_MEMORY;
  return AppendToGroup(*group, block);
}

IFXRESULT CIFXBlockPriorityQueue::MakePriorityUpdate(U32 priority, IFXDataBlock** block) {
  IFXPtr<IFXBitStream> stream;
  IFXRESULT result = IFXCreateComponent(CID_CIFXBitStream, stream);
  if (IFXSUCCESS(result)) result = stream->WriteU32(priority);
  IFXPtr<IFXDataBlock> made;
  if (IFXSUCCESS(result)) result = stream->GetDataBlock(made.ReceiveTyped());
  if (IFXSUCCESS(result)) result = made->SetBlockType(kPriorityUpdateType);
  if (IFXSUCCESS(result)) *block = made.Detach();
  return result;
}

void CIFXBlockPriorityQueue::DropFinishedGroups() {
  while (m_first < m_groupCount) {
    Group* group = m_groups[m_first];
    // A group left empty by a failed append has read equal to count from the start; the announced
    // test keeps it until its update block has had its turn.
    if (!group->announced || group->read < group->count) return;
    FreeGroup(group);
    m_groups[m_first++] = nullptr;
  }
}

IFXRESULT CIFXBlockPriorityQueue::GetNextBlock(IFXDataBlock** block) {
  if (block == nullptr) return IFX_E_NULL_ARGUMENT;
  // Tested before draining starts, so asking an empty queue for a block does not close it to
  // appends.
  if (m_first == m_groupCount) return IFX_E_QUEUE_EMPTY;
  m_draining = true;
  Group& group = *m_groups[m_first];
  IFXRESULT result = IFX_SUCCESS;
  if (!group.announced) {
    // Announced even when the update block cannot be made, so the group's
    // blocks follow without it.
    group.announced = true;
    result = MakePriorityUpdate(group.priority, block);
  } else {
    *block = group.blocks[group.read];  // the queue's reference goes with it
    group.blocks[group.read++] = nullptr;
  }
  // Runs before the return value is chosen, so the block that finishes the last group is itself
  // reported as the last. It may free the current group, which must not be used afterwards.
  DropFinishedGroups();
  if (IFXFAILURE(result)) {
    *block = nullptr;
    return result;
  }
  return m_first == m_groupCount ? IFX_W_LAST_BLOCK : IFX_SUCCESS;
}

IFXRESULT CIFXBlockPriorityQueue::Clone(IFXDataBlockQueue**) { return IFX_E_NOT_SUPPORTED; }
