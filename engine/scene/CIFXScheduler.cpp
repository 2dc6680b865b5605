/*
 * Drives the simulation one Service at a time. The clock ticks, StepSimulation walks from the old
 * time to the new through collision, timed tasks and deferred messages, and then frame tasks,
 * events and the remaining messages get one turn. A failure in one stage skips the stages after
 * it. Tasks run through ExecuteEntry, which reports to the watchers and, on failure, to the
 * failure handlers. Initialize has to come before Service, which refuses to run without core
 * services.
 */
#include "CIFXScheduler.h"

#include <algorithm>

#include "IFXOutValue.h"
#include "SchedulerNode.h"

namespace {

// Copies a manager interface out with a reference.
template <class Interface>
IFXRESULT HandOut(Interface& manager, Interface** out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  manager.AddRef();
  *out = &manager;
  return IFX_SUCCESS;
}

}  // namespace

IFXRESULT CIFXScheduler_Factory(const IFXIID& iid, void** out) { return IFXMakeComponent<CIFXScheduler>(iid, out); }

CIFXScheduler::CIFXScheduler()
    : m_system(*this, static_cast<IFXScheduler&>(*this)),
      m_event(*this, static_cast<IFXScheduler&>(*this)),
      m_message(*this, static_cast<IFXScheduler&>(*this)),
      m_simulation(*this, static_cast<IFXScheduler&>(*this)) {}

// Releasing tasks and objects may call back into the scheduler, so the
// managers are cleared while every part of it still stands.
void CIFXScheduler::OnFinalRelease() {
  FreeKeys();
  ClearManagers();
  // Dropped after the managers, so that code called back while they are cleared still finds the
  // core services.
  m_coreServices.Reset();
  FreeFailureHandlers();
}

// Frees what a callback may have added while OnFinalRelease was running; on empty lists both calls
// do nothing.
CIFXScheduler::~CIFXScheduler() {
  FreeKeys();
  FreeFailureHandlers();
}

U32 CIFXScheduler::TakeHandle() {
  const U32 handle = m_nextHandle++;
  // Unsigned overflow brings the counter to 0 after 4294967295, and the next handle is then 1.
  if (m_nextHandle == 0) m_nextHandle = 1;  // 0 is never a handle
  return handle;
}

IFXRESULT CIFXScheduler::ExecuteEntry(TaskEntry& entry, SchedulerMessage* message, IFXBaseInterface* object,
                                      std::uintptr_t value) {
  if (!entry.task || !message) return IFX_E_NULL_ARGUMENT;
  // The extra reference and the copied handle serve the call and the notice below, whatever the
  // task does to its own entry.
  const IFXPtr<IFXTask> task = entry.task;
  const U32 handle = entry.handle;
  // MoveEntries leaves an entry with this flag in its list. The flag stays up until the watchers
  // and handlers have been told too, since they can also call back.
  entry.executing = true;
  message->handle = handle;
  const IFXRESULT result = task->Execute(message, object, value, this);
  NotifyTaskExecuted(handle, result);
  entry.executing = false;
  return result;
}

// ---------------------------------------------------------------------------
// Set-up and managers

IFXRESULT CIFXScheduler::Initialize(IFXCoreServices* coreServices) {
  if (!coreServices) return IFX_E_NULL_ARGUMENT;
  m_coreServices = IFXPtr<IFXCoreServices>(coreServices);
  return IFX_SUCCESS;
}

IFXRESULT CIFXScheduler::GetSystemTaskManager(IFXSystemTaskManager** out) {
  return HandOut<IFXSystemTaskManager>(m_system, out);
}

IFXRESULT CIFXScheduler::GetEventTaskManager(IFXEventTaskManager** out) {
  return HandOut<IFXEventTaskManager>(m_event, out);
}

IFXRESULT CIFXScheduler::GetMessageTaskManager(IFXMessageTaskManager** out) {
  return HandOut<IFXMessageTaskManager>(m_message, out);
}

IFXRESULT CIFXScheduler::GetSimulationTaskManager(IFXSimulationTaskManager** out) {
  return HandOut<IFXSimulationTaskManager>(m_simulation, out);
}

void CIFXScheduler::ClearManagers() {
  m_simulation.Clear();
  m_event.Clear();
  m_message.Clear();
  m_system.Clear();
}

// Asks each manager in turn and drops the answers, so a handle that none of them knows is a
// success too. Failure handlers watching the handle stay until RemoveFailureHandler takes them by
// their own id.
IFXRESULT CIFXScheduler::Unregister(U32 handle) {
  SchedulerHold hold(*this);
  m_simulation.RemoveTask(handle);
  m_event.RemovePointerTask(handle);
  m_event.RemoveBasicTask(handle);
  m_message.RemoveListener(handle);
  m_system.RemoveTask(handle);
  return IFX_SUCCESS;
}

IFXRESULT CIFXScheduler::Reset() {
  SchedulerHold hold(*this);
  // The clock is told to stop before the tasks go; its own Reset comes last, after any callbacks
  // from released tasks.
  m_clock.SetRunning(0, 0);
  ClearManagers();
  m_clock.Reset();
  return IFX_SUCCESS;
}

// ---------------------------------------------------------------------------
// Clock

IFXRESULT CIFXScheduler::GetFrameCount(U32* count) { return IFXCopyOut(m_clock.FrameCount(), count); }

IFXRESULT CIFXScheduler::IsRunning(U32* running) { return IFXCopyOut(U32{m_clock.IsRunning()}, running); }

IFXRESULT CIFXScheduler::GetSimulationTime(U32* milliseconds) {
  return IFXCopyOut(m_clock.StepTime(), milliseconds);
}

IFXRESULT CIFXScheduler::GetStepDuration(U32* milliseconds) {
  return IFXCopyOut(m_clock.StepDuration(), milliseconds);
}

// Reads the clock afresh before answering, unlike GetSimulationTime, which gives the step time as
// it was last set.
IFXRESULT CIFXScheduler::GetSystemTime(U32* milliseconds) {
  if (!milliseconds) return IFX_E_NULL_ARGUMENT;
  m_clock.Read();
  *milliseconds = m_clock.SystemTime();
  return IFX_SUCCESS;
}

// Unlike Reset, this keeps the tasks: Restart rewinds their counters and runs the ones that can be
// dispatched.
IFXRESULT CIFXScheduler::ResetClock() {
  SchedulerHold hold(*this);
  m_clock.Reset();
  return m_simulation.Restart();
}

IFXRESULT CIFXScheduler::SuspendUntilService() {
  m_clock.SuspendUntilService();
  return IFX_SUCCESS;
}

IFXRESULT CIFXScheduler::SetRunning(U32 running, U32 toggleAtService) {
  m_clock.SetRunning(running, toggleAtService);
  return IFX_SUCCESS;
}

// The argument is passed on as the step time to reach, in steps of at most 33 ms.
IFXRESULT CIFXScheduler::AdvanceTime(U32 milliseconds) { return RunUntil(milliseconds, 33); }

// ---------------------------------------------------------------------------
// Service

IFXRESULT CIFXScheduler::StepSimulation(U32* executed) {
  // A stopped clock or a tick that moved no time is a success, so Service still goes on to the
  // frame tasks and messages.
  if (!m_clock.IsRunning() || m_clock.SimulationTime() == m_clock.PreviousSimulationTime()) return IFX_SUCCESS;
  for (;;) {
    const U32 simulationTime = m_clock.SimulationTime();
    // A pass ends at the earliest due time, or at the end of the tick if no task is due before it.
    // From step time 100 to simulation time 133, with single tasks due at 110 and 120, the passes
    // end at 110, 120 and 133.
    U32 next = simulationTime;
    m_simulation.EarliestDue(m_clock.StepTime(), simulationTime, &next);
    SimulationStep step;
    step.scheduler = this;
    step.systemTaskManager = &m_system;
    step.stepTime = next;
    step.previousSimulationTime = m_clock.PreviousSimulationTime();
    step.simulationTime = simulationTime;
    // Has to run before TimeStep: on success it sets the step time to `next`, and TimeStep runs
    // only entries due at exactly the step time.
    IFXRESULT result = m_system.RunCollisionStep(step);
    if (IFXSUCCESS(result)) result = m_simulation.TimeStep(executed);
    if (IFXSUCCESS(result)) result = m_message.DeliverDeferred(m_clock.PreviousSimulationTime(), m_clock.StepTime());
    // A task may have stopped the clock during the pass. That replaces the result so far, ends the
    // loop and makes Service leave out its later stages.
    if (!m_clock.IsRunning()) result = IFX_E_CANCELLED;
    if (m_clock.StepTime() >= m_clock.SimulationTime() || IFXFAILURE(result)) return result;
  }
}

IFXRESULT CIFXScheduler::Service(U32* executed) {
  // RunTick later writes 1 here at most, so the value tells whether a timed or frame task ran, not
  // how many did.
  if (executed) *executed = 0;
  if (!m_coreServices) return IFX_E_NOT_SET_UP;
  SchedulerHold hold(*this);
  m_clock.Tick();
  IFXRESULT result = StepSimulation(executed);
  if (IFXSUCCESS(result)) result = m_simulation.FrameStep(executed);
  if (IFXSUCCESS(result)) result = m_event.ProcessPending();
  if (IFXSUCCESS(result)) {
    // Asked again over the whole tick, because the deliveries in StepSimulation came before the
    // frame tasks and events had run.
    result = m_message.DeliverDeferred(m_clock.PreviousSimulationTime(), m_clock.SimulationTime());
  }
  if (IFXSUCCESS(result)) result = m_message.ProcessPending();
  return result;
}

IFXRESULT CIFXScheduler::RunUntil(U32 target, U32 maximumStep) {
  if (!m_clock.IsRunning()) return IFX_E_GENERAL;
  SchedulerHold hold(*this);
  while (m_clock.StepTime() < target) {
    const U32 stepTime = m_clock.StepTime();
    // The last step is cut to fit: from 100 to a target of 180 with a maximum of 33, the amounts
    // are 33, 33 and 14 if the clock follows them.
    m_clock.AddSystemTime(std::min(target - stepTime, maximumStep));
    U32 executed = 0;
    // The result is dropped: a failed Service ends the run only if it left the step time where it
    // was.
    Service(&executed);
    if (m_clock.StepTime() == stepTime) break;  // stopped, or nothing left to simulate
  }
  return IFX_SUCCESS;
}

// ---------------------------------------------------------------------------
// Failure handlers and watchers

IFXRESULT CIFXScheduler::NotifyTaskExecuted(U32 handle, IFXRESULT result) {
  SchedulerHold hold(*this);
  // Watchers hear of each execution, handlers only of a failed one. The value returned is that of
  // the watchers' notice, not the task's result.
  const IFXRESULT notified = m_message.NotifyExecuted(handle);
  if (IFXFAILURE(result)) {
    // A walk started inside another one shares its budget.
    if (m_walkDepth == 0) m_walkCounter = 0;
    ++m_walkDepth;
    TellFailureHandlers(handle, result);
    --m_walkDepth;
  }
  return notified;
}

void CIFXScheduler::TellFailureHandlers(U32 handle, IFXRESULT failure) {
  // Taken first: a handler may add or remove handlers while it runs.
  IFXPtr<IFXTaskFailureHandler> handlers[kFailureHandlerCalls];
  U32 ids[kFailureHandlerCalls] = {};
  U32 count = 0;
  // The minimum keeps the subtraction from wrapping below zero. With 7 calls already spent, at
  // most 3 handlers are gathered.
  const U32 budget = kFailureHandlerCalls - std::min(m_walkCounter, kFailureHandlerCalls);
  for (const FailureHandlerEntry* entry = m_failureHandlers; entry && count < budget; entry = entry->next) {
    if (entry->handle != handle) continue;
    handlers[count] = entry->handler;
    ids[count++] = entry->id;
  }
  // The counter is checked again before each call, because the nested walks started by earlier
  // handlers spend from it too.
  for (U32 i = 0; i < count && m_walkCounter < kFailureHandlerCalls; ++i) {
    ++m_walkCounter;
    const IFXRESULT result = handlers[i]->HandleFailure(handle, failure);
    // Two failing handlers that watch each other's ids would pass the failure back and forth
    // without end; the shared counter stops them after 10 calls in all.
    if (IFXFAILURE(result)) TellFailureHandlers(ids[i], result);
  }
}

IFXRESULT CIFXScheduler::AddFailureHandler(IFXTaskFailureHandler* handler, U32 handle, U32* id) {
  if (!handler) return IFX_E_NULL_ARGUMENT;
  FailureHandlerEntry* entry = NewSchedulerNode<FailureHandlerEntry>();
  if (!entry) return IFX_E_NO_MEMORY;
  entry->handle = handle;
  // Drawn from the same counter as the task handles, so an id never doubles as a live task's
  // number by chance until the counter wraps, and another handler can watch it.
  entry->id = TakeHandle();
  entry->handler = IFXPtr<IFXTaskFailureHandler>(handler);
  entry->next = m_failureHandlers;
  m_failureHandlers = entry;
  if (id) *id = entry->id;
  return IFX_SUCCESS;
}

IFXRESULT CIFXScheduler::RemoveFailureHandler(U32 id) {
  SchedulerHold hold(*this);
  FailureHandlerEntry* removed = nullptr;
  for (FailureHandlerEntry** link = &m_failureHandlers; *link;) {
    FailureHandlerEntry* entry = *link;
    if (entry->id != id) {
      link = &entry->next;
      continue;
    }
    *link = entry->next;
    // Matches are collected on a private list and freed after the walk, since releasing a handler
    // may call back and change the list that `link` points into.
    entry->next = removed;
    removed = entry;
  }
  if (!removed) return IFX_E_NO_TASK;
  while (removed) {
    FailureHandlerEntry* next = removed->next;
    DeleteSchedulerNode(removed);
    removed = next;
  }
  return IFX_SUCCESS;
}

void CIFXScheduler::FreeFailureHandlers() {
  while (FailureHandlerEntry* entry = m_failureHandlers) {
    // The head moves on before the entry is freed, so a callback from the handler's release finds
    // a whole list.
    m_failureHandlers = entry->next;
    DeleteSchedulerNode(entry);
  }
}

IFXRESULT CIFXScheduler::SetDeferMessages(U32 defer) {
  m_deferMessages = defer;
  return IFX_SUCCESS;
}

IFXRESULT CIFXScheduler::GetDeferMessages(U32* defer) { return IFXCopyOut(m_deferMessages, defer); }

// ---------------------------------------------------------------------------
// Key list

IFXRESULT CIFXScheduler::AddEntry(U32 key, U32 value) {
  // A key may be added more than once. The newest entry sits at the head, where FindEntry and
  // RemoveEntry meet it first.
  KeyEntry* entry = NewSchedulerNode<KeyEntry>();
  if (!entry) return IFX_E_NO_MEMORY;
  entry->key = key;
  entry->value = value;
  entry->next = m_keys;
  m_keys = entry;
  return IFX_SUCCESS;
}

// Finds the n-th entry with the key, counted from 1 and newest first. After adding (7, 10) and (7,
// 20), n = 1 gives 20, n = 2 gives 10, and n = 3 or n = 0 returns 0 with the value cleared.
U32 CIFXScheduler::FindEntry(U32 key, U32 n, U32* value) {
  if (value) *value = 0;
  U32 seen = 0;
  for (const KeyEntry* entry = m_keys; entry && n != 0; entry = entry->next) {
    if (entry->key != key || ++seen != n) continue;
    if (value) *value = entry->value;
    return 1;
  }
  return 0;
}

// Takes out only the newest entry with the key, so an older one with the same key becomes the
// first match again.
U32 CIFXScheduler::RemoveEntry(U32 key, U32* value) {
  if (value) *value = 0;
  for (KeyEntry** link = &m_keys; *link; link = &(*link)->next) {
    KeyEntry* entry = *link;
    if (entry->key != key) continue;
    *link = entry->next;
    if (value) *value = entry->value;
    DeleteSchedulerNode(entry);
    return 1;
  }
  return 0;
}

void CIFXScheduler::FreeKeys() {
  while (KeyEntry* entry = m_keys) {
    m_keys = entry->next;
    DeleteSchedulerNode(entry);
  }
}
