#pragma once
// The scheduler's timed and per-frame tasks: a time list (due in
// milliseconds of step time) and a frame list (due at a frame count).
// Embedded in CIFXScheduler.

#include "IFXSimulationTaskManager.h"
#include "SchedulerTaskManager.h"
#include "TaskEntryList.h"

class CIFXScheduler;

class CIFXSimulationTaskManager final : public SchedulerTaskManager<IFXSimulationTaskManager> {
 public:
  CIFXSimulationTaskManager(CIFXScheduler& scheduler, IFXBaseInterface& owner)
      : SchedulerTaskManager(owner), m_scheduler(scheduler) {}

  IFXRESULT FrameStep(U32* executed) override;
  IFXRESULT AddTask(U32 start, U32 startKind, U32 countLimit, U32 interval, U32 repeatKind, IFXTask* task,
                    IFXBaseInterface* object, std::uintptr_t value, U32* handle) override;
  IFXRESULT RemoveTask(U32 handle) override;
  IFXRESULT TimeStep(U32* executed) override;
  IFXRESULT Restart() override;

  // The earliest next-due time within [from, to] of the time tasks that may
  // still run at it; false when there is none.
  bool EarliestDue(U32 from, U32 to, U32* due) const;
  void Clear();

 private:
  // One execution of a timed entry with its tick record, and its counters.
  void RunTick(TaskEntry& entry, U32 unit, U32 now, U32* executed);
  // Entries flagged to change list leave `from` for the tail of `to`, due
  // their interval after `base`.
  static void MoveEntries(TaskEntryList& from, TaskEntryList& to, U32 base);
  void RestartList(TaskEntryList& list, U32 unit, U32 now);

  CIFXScheduler& m_scheduler;
  TaskEntryList m_timeList;
  TaskEntryList m_frameList;
};
