#pragma once
// The scheduler's timed and per-frame tasks. Reached through
// IFXScheduler::GetSimulationTaskManager; its QueryInterface answers only
// IFXBaseInterface, so it has no identifier of its own.

#include <cstdint>

#include "IFXBaseInterface.h"

class IFXTask;

// Start kinds of AddTask: a unit (frames or milliseconds of step time) and
// whether the start is absolute or relative to now.
enum SimulationStartKind : U32 {
  kStartAbsoluteFrames = 0x11,
  kStartAbsoluteMilliseconds = 0x12,
  kStartRelativeFrames = 0x21,
  kStartRelativeMilliseconds = 0x22,
};

// Repeat kinds of AddTask: after each execution the task is next due this
// many frames or milliseconds later (and moves to that unit's list).
enum SimulationRepeatKind : U32 {
  kRepeatFrames = 33,
  kRepeatMilliseconds = 34,
};

class IFXSimulationTaskManager : public IFXBaseInterface {
 public:
  // Runs the frame tasks due at the current frame count; *executed (may be
  // null) becomes 1 when any ran. IFX_SUCCESS.
  virtual IFXRESULT FrameStep(U32* executed) = 0;
  // Registers `task`, first due at `start` (see SimulationStartKind), then
  // every `interval` (see SimulationRepeatKind), `countLimit` times in all
  // (0: without end). `object` (referenced) and `value` are handed back at
  // each execution; *handle (may be null) gets the registration's handle.
  // IFX_E_UNKNOWN_TASK_KIND (start kind, or an absolute start already past),
  // IFX_E_TASK_KIND (repeat kind), IFX_E_NULL_ARGUMENT (task),
  // IFX_E_NO_MEMORY.
  virtual IFXRESULT AddTask(U32 start, U32 startKind, U32 countLimit, U32 interval, U32 repeatKind, IFXTask* task,
                            IFXBaseInterface* object, std::uintptr_t value, U32* handle) = 0;
  // An executing task is only marked done. IFX_E_NO_TASK.
  virtual IFXRESULT RemoveTask(U32 handle) = 0;
  // Runs the time tasks due at the step time; *executed as FrameStep.
  // IFX_SUCCESS.
  virtual IFXRESULT TimeStep(U32* executed) = 0;
  // Every task starts over: counters back to 0, next due at its start, and
  // one execution each. IFX_SUCCESS.
  virtual IFXRESULT Restart() = 0;
};
