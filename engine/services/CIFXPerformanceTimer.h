/*
 * Declares a single-instance component whose parallel arrays share one stopwatch index and start
 * out as zeros.
 */
#pragma once
// The process-wide stopwatches, timed by the millisecond clock.

#include <array>

#include "IFXComponent.h"
#include "IFXPerformanceTimer.h"

class CIFXPerformanceTimer final : public IFXComponent<CIFXPerformanceTimer, IFXPerformanceTimer>,
                                   public IFXSingleInstance<CIFXPerformanceTimer> {
 public:
  IFXRESULT StartTimer(U32 index) override;
  IFXRESULT StopTimer(U32 index) override;
  IFXRESULT GetElapsed(U32 index, U32* milliseconds) override;

 private:
  std::array<U32, kTimerCount> m_elapsed{};
  std::array<U32, kTimerCount> m_start{};
  std::array<U32, kTimerCount> m_stop{};
  // 1 from StartTimer to StopTimer; it decides whether GetElapsed takes a new reading or returns
  // m_elapsed.
  std::array<U32, kTimerCount> m_running{};
};
