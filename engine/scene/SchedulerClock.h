#pragma once
// The scheduler's clock, read from the millisecond clock. System time adds
// up the distance between successive readings (a reading that steps back
// still adds); simulation time is system time less the periods the clock
// was stopped, and stands still while it is stopped. Step time is how far
// the scheduler has simulated.

#include "IFXDataTypes.h"

class SchedulerClock {
 public:
  // Starts the millisecond clock and takes the first reading.
  SchedulerClock();
  // Ends the millisecond clock.
  ~SchedulerClock();
  SchedulerClock(const SchedulerClock&) = delete;
  SchedulerClock& operator=(const SchedulerClock&) = delete;

  // Takes a reading: system time grows by its distance from the last one.
  void Read();
  // One reading becomes the last and previous one; everything else is 0.
  void Reset();
  // The start of a Service: a pending toggle starts a stopped clock, the
  // simulation time and frame count advance, and a pending toggle stops a
  // running clock again.
  void Tick();
  // Only while the clock runs: the step time and the step's duration.
  void SetStepTime(U32 stepTime);
  void SetRunning(U32 running, U32 toggleAtService);
  // Stops the clock until the next Tick restarts it.
  void SuspendUntilService();
  // Simulated time added without a reading (RunUntil).
  void AddSystemTime(U32 milliseconds) { m_systemTime += milliseconds; }

  U32 Running() const { return m_running; }
  bool IsRunning() const { return m_running != 0; }
  bool TogglePending() const { return m_togglePending != 0; }
  U32 SystemTime() const { return m_systemTime; }
  U32 StepTime() const { return m_stepTime; }
  U32 StepDuration() const { return m_stepDuration; }
  U32 StoppedTotal() const { return m_stoppedTotal; }
  U32 PreviousSimulationTime() const { return m_previousSimulationTime; }
  U32 SimulationTime() const { return m_simulationTime; }
  U32 FrameCount() const { return m_frameCount; }

 private:
  void Start();
  void Stop();

  U32 m_running = 0;
  U32 m_togglePending = 0;
  U32 m_lastReading = 0;
  U32 m_previousReading = 0;
  U32 m_systemTime = 0;
  U32 m_stopTime = 0;
  U32 m_stepTime = 0;
  U32 m_stoppedTotal = 0;
  U32 m_stepDuration = 0;
  U32 m_previousSimulationTime = 0;
  U32 m_simulationTime = 0;
  U32 m_frameCount = 0;
};
