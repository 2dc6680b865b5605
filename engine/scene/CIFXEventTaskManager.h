#pragma once
// The scheduler's input-event tasks: pointer tasks without node filter,
// pointer tasks for picked nodes, and basic-event tasks. Embedded in
// CIFXScheduler.

#include "IFXEventTaskManager.h"
#include "SchedulerTaskManager.h"
#include "TaskEntryList.h"

class CIFXScheduler;

class CIFXEventTaskManager final : public SchedulerTaskManager<IFXEventTaskManager> {
 public:
  CIFXEventTaskManager(CIFXScheduler& scheduler, IFXBaseInterface& owner)
      : SchedulerTaskManager(owner), m_scheduler(scheduler) {}

  IFXRESULT ProcessPending() override { return IFX_SUCCESS; }
  IFXRESULT AddPointerTask(U32 mask, IFXView* view, IFXNode* pickedNode, U32 countLimit, IFXTask* task,
                           IFXBaseInterface* object, std::uintptr_t value, U32* handle) override;
  IFXRESULT DispatchPointerEvent(PointerEvent* event) override;
  IFXRESULT RemovePointerTask(U32 handle) override;
  IFXRESULT AddBasicTask(U32 mask, U32 countLimit, IFXTask* task, IFXBaseInterface* object, std::uintptr_t value,
                         U32* handle) override;
  IFXRESULT DispatchBasicEvent(BasicEvent* event) override;
  IFXRESULT RemoveBasicTask(U32 handle) override;

  void Clear();

 private:
  // A new event entry appended to `list`; its handle goes to *handle.
  IFXRESULT Register(TaskEntryList& list, U32 mask, IFXView* view, IFXNode* pickedNode, U32 countLimit,
                     IFXTask* task, IFXBaseInterface* object, std::uintptr_t value, U32* handle);
  // Runs each plain pointer task that the event reaches.
  void DispatchPlain(PointerEvent& event);
  // Picks the node under the pointer and runs the tasks that wait for it.
  void DispatchPicked(PointerEvent& event);
  IFXRESULT Compacted(IFXRESULT result);

  CIFXScheduler& m_scheduler;
  TaskEntryList m_pointerList;
  TaskEntryList m_pickedList;
  TaskEntryList m_basicList;
};
