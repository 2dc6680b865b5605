/*
 * Turns millisecond readings into a system time and a simulation time that leaves out stopped
 * periods. Start and Stop use the system time of the latest reading, so their callers take one
 * first.
 */
#include "SchedulerClock.h"

#include "MillisecondClock.h"

SchedulerClock::SchedulerClock() {
  MillisecondClock::Startup();
  Reset();
}

SchedulerClock::~SchedulerClock() { MillisecondClock::Shutdown(); }

void SchedulerClock::Read() {
  m_previousReading = m_lastReading;
  m_lastReading = MillisecondClock::Now();
  // Subtracting the smaller reading from the larger keeps the unsigned result small: 100 followed
  // by 90 adds 10.
  m_systemTime += m_lastReading >= m_previousReading ? m_lastReading - m_previousReading
                                                     : m_previousReading - m_lastReading;
}

void SchedulerClock::Reset() {
  m_lastReading = MillisecondClock::Now();
  m_previousReading = m_lastReading;
  m_running = 0;
  m_togglePending = 0;
  m_systemTime = 0;
  m_stopTime = 0;
  m_stepTime = 0;
  m_stoppedTotal = 0;
  m_stepDuration = 0;
  m_previousSimulationTime = 0;
  m_simulationTime = 0;
  m_frameCount = 0;
}

// The time since the clock stopped is not simulated.
void SchedulerClock::Start() { m_stoppedTotal += m_systemTime - m_stopTime; }

// With a first stop at 100 and a start at 150, the stopped total becomes 50, so a Tick at 170
// gives simulation time 120.
void SchedulerClock::Stop() { m_stopTime = m_systemTime; }

void SchedulerClock::Tick() {
  // Clearing the pending flag here keeps the second check below from stopping the clock that was
  // just started.
  if (m_togglePending && !m_running) {
    Read();
    Start();
    m_running = 1;
    m_togglePending = 0;
  }
  Read();
  m_previousSimulationTime = m_simulationTime;
  // A stopped clock's simulation time stands where it stopped.
  m_simulationTime = (m_running ? m_systemTime : m_stopTime) - m_stoppedTotal;
  ++m_frameCount;
  if (m_togglePending && m_running) {
    Read();
    Stop();
    m_running = 0;
    m_togglePending = 0;
  }
}

void SchedulerClock::SetStepTime(U32 stepTime) {
  if (!m_running) return;
  m_stepTime = stepTime;
  m_stepDuration = stepTime - m_previousSimulationTime;
}

void SchedulerClock::SetRunning(U32 running, U32 toggleAtService) {
  Read();
  if (m_running && !running) Stop();
  if (!m_running && running) Start();
  m_running = running;
  m_togglePending = toggleAtService;
}

void SchedulerClock::SuspendUntilService() {
  Read();
  if (m_running) Stop();
  m_running = 0;
  // Running is already 0, so the next Tick takes its starting branch.
  m_togglePending = 1;
}
