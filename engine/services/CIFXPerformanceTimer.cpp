/*
 * Runs a fixed set of independent stopwatches: starting one stores a clock reading, and stopping
 * or querying it gives the distance in milliseconds to a second reading.
 */
#include "CIFXPerformanceTimer.h"

#include "MillisecondClock.h"

namespace {

// The distance between two readings, whichever came first.
U32 Distance(U32 a, U32 b) { return a > b ? a - b : b - a; }

}  // namespace

IFXRESULT CIFXPerformanceTimer::StartTimer(U32 index) {
  if (index >= kTimerCount) return IFX_E_OUT_OF_RANGE;
  m_running[index] = 1;
  m_start[index] = MillisecondClock::Now();
  return IFX_SUCCESS;
}

IFXRESULT CIFXPerformanceTimer::StopTimer(U32 index) {
  if (index >= kTimerCount) return IFX_E_OUT_OF_RANGE;
  if (m_running[index]) {
    const U32 now = MillisecondClock::Now();
    m_stop[index] = now;
    m_elapsed[index] = Distance(now, m_start[index]);
    m_running[index] = 0;
  } else {
    // A stop without a running start leaves 0, so a second stop in a row replaces the measured
    // time with 0.
    m_elapsed[index] = 0;
  }
  return IFX_SUCCESS;
}

IFXRESULT CIFXPerformanceTimer::GetElapsed(U32 index, U32* milliseconds) {
  if (index >= kTimerCount) return IFX_E_OUT_OF_RANGE;
  if (!milliseconds) return IFX_E_NULL_ARGUMENT;
  // A running stopwatch is measured up to now and goes on running; m_elapsed is left alone until
  // StopTimer.
  if (m_running[index]) {
    const U32 now = MillisecondClock::Now();
    m_stop[index] = now;
    *milliseconds = Distance(now, m_start[index]);
  } else {
    *milliseconds = m_elapsed[index];
  }
  return IFX_SUCCESS;
}

IFXRESULT CIFXPerformanceTimer_Factory(const IFXIID& iid, void** out) {
  return IFXMakeSingleInstance<CIFXPerformanceTimer>(iid, out);
}
