#pragma once
// The process-wide millisecond clock that the scheduler and the performance
// timer read. Its time comes from a source that tests may replace; the
// default reads the platform's monotonic clock.

#include "IFXDataTypes.h"

class MillisecondClock {
 public:
  using Source = U32 (*)();

  // Chooses the high-resolution counter when the platform has one (always,
  // here); nothing else needs setting up.
  static void Startup();
  // Milliseconds since an arbitrary start, wrapping at 32 bits.
  static U32 Now();
  static void Shutdown();

  // Replaces the time source; null restores the platform clock. Returns the
  // source that was in place.
  static Source SetSource(Source source);

  static bool UsesCounter() { return s_usesCounter; }

 private:
  static inline bool s_usesCounter = false;
};
