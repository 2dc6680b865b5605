/*
 * Supplies a stateless base whose bodies ignore their arguments and return one failure code,
 * leaving output pointers unwritten. A fake derives from it through IFXComponent and replaces
 * single methods; calls it does not replace end here.
 */
#pragma once
// Every IFXScheduler operation answering IFX_E_NOT_SUPPORTED, for fakes that
// override only what their test needs:
//
//   class FakeScheduler final : public IFXComponent<FakeScheduler, SchedulerStub> {
//    public:
//     using Answered = IFXInterfaceList<IFXScheduler>;
//     ...
//   };

#include "IFXScheduler.h"

// QueryInterface, AddRef and Release are not defined here, so this class is a base for a component
// and not a usable object by itself.
class SchedulerStub : public IFXScheduler {
 public:
  // Initialization fails as well, so a fake that must pass through a checked setup has to override
  // this, as TestScheduler does.
  IFXRESULT Initialize(IFXCoreServices*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetSystemTaskManager(IFXSystemTaskManager**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetEventTaskManager(IFXEventTaskManager**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetMessageTaskManager(IFXMessageTaskManager**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetSimulationTaskManager(IFXSimulationTaskManager**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT AdvanceTime(U32) override { return IFX_E_NOT_SUPPORTED; }
  // The pointer is not written, so a caller that ignores the result reads whatever its variable
  // held before.
  IFXRESULT GetFrameCount(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT IsRunning(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetSimulationTime(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetStepDuration(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetSystemTime(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT Reset() override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT ResetClock() override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SuspendUntilService() override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT Service(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetRunning(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  // TestScheduler replaces this one to record handles.
  IFXRESULT Unregister(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT AddFailureHandler(IFXTaskFailureHandler*, U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT RemoveFailureHandler(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetDeferMessages(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetDeferMessages(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT RunUntil(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT NotifyTaskExecuted(U32, IFXRESULT) override { return IFX_E_NOT_SUPPORTED; }
};
