#pragma once
// The play-time scheduler: the scene's clock and the tasks due at a
// simulation time or frame, on input events, on messages, on the execution
// of other tasks and on models touching. The work is split over four task
// managers that the scheduler hands out.

#include <cstdint>

#include "IFXBaseInterface.h"

class IFXCoreServices;
class IFXEventTaskManager;
class IFXMessageTaskManager;
class IFXSimulationTaskManager;
class IFXSystemTaskManager;
class IFXTaskFailureHandler;

inline constexpr IFXIID IID_IFXScheduler{"62a0a340-556c-11d3-a924-00a0c977eb2f"};

class IFXScheduler : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXScheduler;

  // Keeps the core services with a reference. IFX_E_NULL_ARGUMENT for null.
  virtual IFXRESULT Initialize(IFXCoreServices* coreServices) = 0;
  // The embedded managers, with a reference. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetSystemTaskManager(IFXSystemTaskManager** out) = 0;
  virtual IFXRESULT GetEventTaskManager(IFXEventTaskManager** out) = 0;
  virtual IFXRESULT GetMessageTaskManager(IFXMessageTaskManager** out) = 0;
  virtual IFXRESULT GetSimulationTaskManager(IFXSimulationTaskManager** out) = 0;
  // RunUntil(milliseconds, 33).
  virtual IFXRESULT AdvanceTime(U32 milliseconds) = 0;
  // Clock fields. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetFrameCount(U32* count) = 0;
  virtual IFXRESULT IsRunning(U32* running) = 0;
  // The step time: the simulation time the last Service stepped to.
  virtual IFXRESULT GetSimulationTime(U32* milliseconds) = 0;
  virtual IFXRESULT GetStepDuration(U32* milliseconds) = 0;
  // Reads the clock first. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetSystemTime(U32* milliseconds) = 0;
  // Stops the clock, removes every task, message and listed object, resets
  // the clock. IFX_SUCCESS.
  virtual IFXRESULT Reset() = 0;
  // Resets the clock and restarts every simulation task. IFX_SUCCESS.
  virtual IFXRESULT ResetClock() = 0;
  // Stops the clock until the next Service, which starts it again; the time
  // in between is not simulated. IFX_SUCCESS.
  virtual IFXRESULT SuspendUntilService() = 0;
  // One turn: the clock ticks, the simulation steps through the due times
  // with a collision step each, then the frame tasks and deferred messages
  // run. *executed (may be null) becomes 1 when a simulation task ran.
  // IFX_E_NOT_SET_UP before Initialize, IFX_E_CANCELLED when the clock
  // stopped during the steps, the first failing step's result.
  virtual IFXRESULT Service(U32* executed) = 0;
  // `running` 0 stops the clock, anything else runs it; with
  // `toggleAtService` set the next Service toggles it. IFX_SUCCESS.
  virtual IFXRESULT SetRunning(U32 running, U32 toggleAtService) = 0;
  // Removes the registration with this handle from every task manager.
  // IFX_SUCCESS.
  virtual IFXRESULT Unregister(U32 handle) = 0;
  // Tells `handler` when the task (or handler) with `handle` fails; *id
  // (may be null) gets the handler's id. IFX_E_NULL_ARGUMENT,
  // IFX_E_NO_MEMORY.
  virtual IFXRESULT AddFailureHandler(IFXTaskFailureHandler* handler, U32 handle, U32* id) = 0;
  // IFX_E_NO_TASK when no handler has the id.
  virtual IFXRESULT RemoveFailureHandler(U32 id) = 0;
  // While set, posted messages wait in a queue. IFX_SUCCESS.
  virtual IFXRESULT SetDeferMessages(U32 defer) = 0;
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetDeferMessages(U32* defer) = 0;
  // Services the clock until the step time reaches `target`, advancing at
  // most `maximumStep` simulated milliseconds a turn; ends early when a turn
  // leaves the step time where it was. IFX_E_GENERAL on a stopped clock.
  virtual IFXRESULT RunUntil(U32 target, U32 maximumStep) = 0;
  // Called after every execution of a task: tells the watchers of `handle`
  // and, for a failure, its failure handlers. The watchers' result;
  // IFX_E_BAD_INDEX for handle 0.
  virtual IFXRESULT NotifyTaskExecuted(U32 handle, IFXRESULT result) = 0;
};
