#pragma once
// The play-time scheduler: the scene's clock, the key list, the failure
// handlers and the four task managers it embeds (system, event, message,
// simulation). Every task entry and failure handler takes its handle from
// one counter that starts at 1 and only grows.
//
// Nothing drives it during a conversion: the core services create and
// initialise it, the skeleton registers its task, nodes unregister theirs.

#include "CIFXEventTaskManager.h"
#include "CIFXMessageTaskManager.h"
#include "CIFXSimulationTaskManager.h"
#include "CIFXSystemTaskManager.h"
#include "IFXComponent.h"
#include "IFXCoreServices.h"
#include "IFXPtr.h"
#include "IFXScheduler.h"
#include "IFXSchedulerTaskList.h"
#include "IFXTask.h"
#include "SchedulerClock.h"

class CIFXScheduler final : public IFXComponent<CIFXScheduler, IFXScheduler, IFXSchedulerTaskList> {
 public:
  // At most this many failure handlers are told of one failed execution,
  // chained handlers included.
  static constexpr U32 kFailureHandlerCalls = 10;

  CIFXScheduler();
  ~CIFXScheduler();
  void OnFinalRelease();

  // IFXScheduler
  IFXRESULT Initialize(IFXCoreServices* coreServices) override;
  IFXRESULT GetSystemTaskManager(IFXSystemTaskManager** out) override;
  IFXRESULT GetEventTaskManager(IFXEventTaskManager** out) override;
  IFXRESULT GetMessageTaskManager(IFXMessageTaskManager** out) override;
  IFXRESULT GetSimulationTaskManager(IFXSimulationTaskManager** out) override;
  IFXRESULT AdvanceTime(U32 milliseconds) override;
  IFXRESULT GetFrameCount(U32* count) override;
  IFXRESULT IsRunning(U32* running) override;
  IFXRESULT GetSimulationTime(U32* milliseconds) override;
  IFXRESULT GetStepDuration(U32* milliseconds) override;
  IFXRESULT GetSystemTime(U32* milliseconds) override;
  IFXRESULT Reset() override;
  IFXRESULT ResetClock() override;
  IFXRESULT SuspendUntilService() override;
  IFXRESULT Service(U32* executed) override;
  IFXRESULT SetRunning(U32 running, U32 toggleAtService) override;
  IFXRESULT Unregister(U32 handle) override;
  IFXRESULT AddFailureHandler(IFXTaskFailureHandler* handler, U32 handle, U32* id) override;
  IFXRESULT RemoveFailureHandler(U32 id) override;
  IFXRESULT SetDeferMessages(U32 defer) override;
  IFXRESULT GetDeferMessages(U32* defer) override;
  IFXRESULT RunUntil(U32 target, U32 maximumStep) override;
  IFXRESULT NotifyTaskExecuted(U32 handle, IFXRESULT result) override;

  // IFXSchedulerTaskList
  IFXRESULT AddEntry(U32 key, U32 value) override;
  U32 FindEntry(U32 key, U32 n, U32* value) override;
  U32 RemoveEntry(U32 key, U32* value) override;

  // What the task managers share.
  U32 TakeHandle();
  SchedulerClock& Clock() { return m_clock; }
  IFXCoreServices* CoreServices() const { return m_coreServices.Get(); }
  // Runs the entry's task with the message (its handle word set to the
  // entry's), then tells the watchers and failure handlers. The task's
  // result; IFX_E_NULL_ARGUMENT without task or message.
  IFXRESULT ExecuteEntry(TaskEntry& entry, SchedulerMessage* message, IFXBaseInterface* object,
                         std::uintptr_t value);

  // The task managers, for tests.
  CIFXMessageTaskManager& MessageManager() { return m_message; }

 private:
  struct KeyEntry {
    U32 key = 0;
    U32 value = 0;
    KeyEntry* next = nullptr;
  };
  struct FailureHandlerEntry {
    U32 handle = 0;  // the task watched
    U32 id = 0;
    IFXPtr<IFXTaskFailureHandler> handler;
    FailureHandlerEntry* next = nullptr;
  };

  // The steps of one Service between the previous and the new simulation
  // time, each with its collision step, time tasks and deferred messages.
  IFXRESULT StepSimulation(U32* executed);
  // Tells the handlers of `handle` about `failure`, newest first, while the
  // walk's budget lasts; a handler's failure goes to the handlers of its id.
  void TellFailureHandlers(U32 handle, IFXRESULT failure);
  void ClearManagers();
  void FreeKeys();
  void FreeFailureHandlers();

  KeyEntry* m_keys = nullptr;
  SchedulerClock m_clock;
  CIFXSystemTaskManager m_system;
  CIFXEventTaskManager m_event;
  CIFXMessageTaskManager m_message;
  CIFXSimulationTaskManager m_simulation;
  IFXPtr<IFXCoreServices> m_coreServices;
  U32 m_deferMessages = 0;
  FailureHandlerEntry* m_failureHandlers = nullptr;  // newest first
  U32 m_walkCounter = 0;
  U32 m_walkDepth = 0;
  U32 m_nextHandle = 1;
};

// Keeps the scheduler alive for the length of an operation that runs tasks
// or releases objects, either of which may drop the last outside reference.
class SchedulerHold {
 public:
  explicit SchedulerHold(CIFXScheduler& scheduler) : m_scheduler(scheduler) { m_scheduler.AddRef(); }
  ~SchedulerHold() { m_scheduler.Release(); }
  SchedulerHold(const SchedulerHold&) = delete;
  SchedulerHold& operator=(const SchedulerHold&) = delete;

 private:
  CIFXScheduler& m_scheduler;
};
