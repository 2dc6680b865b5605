#pragma once
// A process-wide set of 128 millisecond stopwatches.

#include "IFXBaseInterface.h"

inline constexpr IFXIID IID_IFXPerformanceTimer{"dec1b7a2-3dc7-11d3-81f4-0004ac2edbcd"};

class IFXPerformanceTimer : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXPerformanceTimer;
  static constexpr U32 kTimerCount = 128;

  // Every operation: IFX_E_OUT_OF_RANGE for an index of 128 or more.
  virtual IFXRESULT StartTimer(U32 index) = 0;
  // Fixes the elapsed time (0 for a timer not running).
  virtual IFXRESULT StopTimer(U32 index) = 0;
  // A running timer's time so far (it keeps running), else the fixed time.
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetElapsed(U32 index, U32* milliseconds) = 0;
};
