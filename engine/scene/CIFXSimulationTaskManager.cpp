/*
 * Runs tasks when the step time or the frame count equals their due value, with one list for each
 * unit. AddTask picks the list by the unit of the start; RunTick executes an entry and moves its
 * due value on by the interval. An entry that repeats in the other unit is flagged after its run,
 * and MoveEntries carries it over once the walk is finished. The scheduler must stop at the times
 * EarliestDue reports, or TimeStep passes over the tasks due there.
 */
#include "CIFXSimulationTaskManager.h"

#include "CIFXScheduler.h"

namespace {

// Bits of a start kind. AddTask tests them only after IsStartKind has accepted the whole value.
constexpr U32 kFrameUnit = 0x01;
constexpr U32 kRelative = 0x20;

bool IsStartKind(U32 kind) {
  return kind == kStartAbsoluteFrames || kind == kStartAbsoluteMilliseconds || kind == kStartRelativeFrames ||
         kind == kStartRelativeMilliseconds;
}

}  // namespace

IFXRESULT CIFXSimulationTaskManager::AddTask(U32 start, U32 startKind, U32 countLimit, U32 interval,
                                             U32 repeatKind, IFXTask* task, IFXBaseInterface* object,
                                             std::uintptr_t value, U32* handle) {
  if (!IsStartKind(startKind)) return IFX_E_UNKNOWN_TASK_KIND;
  if (repeatKind != kRepeatFrames && repeatKind != kRepeatMilliseconds) return IFX_E_TASK_KIND;
  const SchedulerClock& clock = m_scheduler.Clock();
  const bool inFrames = (startKind & kFrameUnit) != 0;
  const U32 now = inFrames ? clock.FrameCount() : clock.StepTime();
  const bool relative = (startKind & kRelative) != 0;
  // An absolute start in the past is refused, as the exact match on due values would not reach it.
  // A start equal to `now` is let in.
  if (!relative && start < now) return IFX_E_UNKNOWN_TASK_KIND;
  if (!task) return IFX_E_NULL_ARGUMENT;

  TaskEntryList& list = inFrames ? m_frameList : m_timeList;
  TaskEntry* entry = list.Take();
  if (!entry) return IFX_E_NO_MEMORY;
  const IFXRESULT result = entry->Initialize(kSimulationEntry, m_scheduler.TakeHandle(), task, object, value);
  if (IFXFAILURE(result)) {
    list.Discard(entry);
    return result;
  }
  entry->start = relative ? start + now : start;
  entry->nextDue = entry->start;
  entry->countLimit = countLimit;
  // The distance from the first run to the last: a limit of 4 at interval 100 gives 300, which
  // `accumulated` reaches on the fourth run. The test for 0, which means no limit, keeps
  // countLimit - 1 from wrapping.
  entry->total = countLimit != 0 ? (countLimit - 1) * interval : 0;
  entry->startKind = startKind;
  entry->interval = interval;
  entry->repeatKind = repeatKind;
  list.Append(entry);
  if (handle) *handle = entry->handle;
  return IFX_SUCCESS;
}

IFXRESULT CIFXSimulationTaskManager::RemoveTask(U32 handle) {
  SchedulerHold hold(m_scheduler);
  if (IFXSUCCESS(m_timeList.Remove(handle))) return IFX_SUCCESS;
  return m_frameList.Remove(handle);
}

void CIFXSimulationTaskManager::RunTick(TaskEntry& entry, U32 unit, U32 now, U32* executed) {
  const U32 stepTime = m_scheduler.Clock().StepTime();
  TickMessage tick;
  tick.kind = kTickMessageKind;
  // Zero on the first run, while nothing has accumulated, and afterwards the time since the last
  // run. It is in milliseconds for frame entries too.
  tick.elapsed = entry.accumulated != 0 ? stepTime - entry.lastExecutionTime : 0;
  tick.unit = unit;
  tick.accumulated = entry.accumulated;
  tick.total = entry.total;
  tick.now = now;
  // The result is not used here: a failing task keeps its schedule, and ExecuteEntry has already
  // told the failure handlers.
  m_scheduler.ExecuteEntry(entry, &tick, entry.object.Get(), entry.value);
  if (executed) *executed = 1;
  entry.accumulated += entry.interval;
  entry.lastExecutionTime = stepTime;
  entry.hasExecuted = true;
  entry.nextDue += entry.interval;
  // A limit of n gives exactly n executions.
  if (entry.countLimit != 0 && entry.count == entry.countLimit - 1) {
    // With a limit of 3, count is 0, 1 and 2 at the three runs, and the third matches 3 - 1.
    entry.done = true;
  } else {
    ++entry.count;
  }
}

void CIFXSimulationTaskManager::MoveEntries(TaskEntryList& from, TaskEntryList& to, U32 base) {
  for (TaskEntry* entry = from.Head(); entry;) {
    // Read before the move, because Append puts the entry into the other list.
    TaskEntry* next = entry->next;
    if (entry->move && !entry->done && !entry->executing) {
      from.Unlink(entry);
      entry->move = false;
      // Replaces the due value RunTick worked out in the old unit: moved at frame 40 with interval
      // 5, the entry is due at frame 45.
      entry->nextDue = base + entry->interval;
      to.Append(entry);
    }
    entry = next;
  }
}

IFXRESULT CIFXSimulationTaskManager::TimeStep(U32* executed) {
  SchedulerHold hold(m_scheduler);
  const SchedulerClock& clock = m_scheduler.Clock();
  const U32 simulationTime = clock.SimulationTime();
  bool anyDue = false;
  for (const TaskEntry* entry = m_timeList.Head(); entry && !anyDue; entry = entry->next) {
    anyDue = !entry->done && entry->nextDue <= simulationTime;
  }
  if (!anyDue) return IFX_SUCCESS;
  const U32 stepTime = clock.StepTime();
  for (TaskEntry* entry = m_timeList.Head(); entry; entry = entry->next) {
    // An entry with interval 0 keeps the same due time after its run; RanAt stops it from running
    // again at this step time.
    if (entry->nextDue != stepTime || !entry->Dispatchable() || entry->RanAt(stepTime)) continue;
    RunTick(*entry, kTickUnitMilliseconds, stepTime, executed);
    // Only flagged here, since moving the entry now would break the walk over this list.
    if (entry->repeatKind == kRepeatFrames && !entry->done) entry->move = true;
  }
  MoveEntries(m_timeList, m_frameList, clock.FrameCount());
  m_timeList.Compact();
  return IFX_SUCCESS;
}

IFXRESULT CIFXSimulationTaskManager::FrameStep(U32* executed) {
  SchedulerHold hold(m_scheduler);
  const SchedulerClock& clock = m_scheduler.Clock();
  for (TaskEntry* entry = m_frameList.Head(); entry; entry = entry->next) {
    if (entry->nextDue != clock.FrameCount() || !entry->Dispatchable()) continue;
    RunTick(*entry, kTickUnitFrames, clock.FrameCount(), executed);
    if (entry->repeatKind == kRepeatMilliseconds && !entry->done) entry->move = true;
  }
  MoveEntries(m_frameList, m_timeList, clock.StepTime());
  m_frameList.Compact();
  return IFX_SUCCESS;
}

void CIFXSimulationTaskManager::RestartList(TaskEntryList& list, U32 unit, U32 now) {
  for (TaskEntry* entry = list.Head(); entry; entry = entry->next) {
    entry->lastExecutionTime = 0;
    entry->hasExecuted = false;
    entry->nextDue = entry->start;
    entry->count = 0;
    entry->accumulated = 0;
    // Entries that cannot be dispatched have been rewound by now all the same; they only miss the
    // run below.
    if (!entry->Dispatchable()) continue;
    TickMessage tick;
    tick.kind = kTickMessageKind;
    tick.unit = unit;
    tick.total = entry->total;
    tick.now = now;
    // Goes past RunTick on purpose of the counters: this run leaves count, accumulated and nextDue
    // at their start values, so it does not use up the limit.
    m_scheduler.ExecuteEntry(*entry, &tick, entry->object.Get(), entry->value);
  }
}

IFXRESULT CIFXSimulationTaskManager::Restart() {
  SchedulerHold hold(m_scheduler);
  const SchedulerClock& clock = m_scheduler.Clock();
  RestartList(m_timeList, kTickUnitMilliseconds, clock.StepTime());
  RestartList(m_frameList, kTickUnitFrames, clock.FrameCount());
  return IFX_SUCCESS;
}

bool CIFXSimulationTaskManager::EarliestDue(U32 from, U32 to, U32* due) const {
  bool found = false;
  for (const TaskEntry* entry = m_timeList.Head(); entry; entry = entry->next) {
    const U32 next = entry->nextDue;
    if (!entry->Dispatchable() || next < from || next > to || entry->RanAt(next)) continue;
    // With no match, *due keeps the caller's value; StepSimulation relies on this and presets it
    // to the end of the tick.
    if (!found || next < *due) *due = next;
    found = true;
  }
  return found;
}

void CIFXSimulationTaskManager::Clear() {
  m_timeList.Clear();
  m_frameList.Clear();
}
