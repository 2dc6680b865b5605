#pragma once
// A scheduled task, and the handler told when a task fails.

#include <cstdint>

#include "IFXBaseInterface.h"

class IFXScheduler;
struct SchedulerMessage;

inline constexpr IFXIID IID_IFXTask{"933879e0-b6ee-11d3-a924-00a0c977eb2f"};

class IFXTask : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXTask;

  // Runs the task. `object` and `value` are what the registration gave (a
  // contact task gets the model and a pointer to a response word). The
  // scheduler passes the result on to the failure handlers and watchers.
  virtual IFXRESULT Execute(SchedulerMessage* message, IFXBaseInterface* object, std::uintptr_t value,
                            IFXScheduler* scheduler) = 0;
};

// Has no identifier of its own: handlers are handed to
// IFXScheduler::AddFailureHandler directly.
class IFXTaskFailureHandler : public IFXBaseInterface {
 public:
  // A task registered under `handle` (or a handler registered under that id)
  // failed with `result`. A failure returned here is passed on to the
  // handlers registered for this handler's id.
  virtual IFXRESULT HandleFailure(U32 handle, IFXRESULT result) = 0;
};
