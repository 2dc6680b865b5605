/*
 * Reads time through a replaceable function pointer that starts at the platform clock, so Now
 * needs no Startup, which only records whether a counter exists.
 */
#include "MillisecondClock.h"

#include "PlatformClock.h"

namespace {

U32 PlatformNow() { return platform::MillisecondsNow(); }

MillisecondClock::Source g_source = PlatformNow;

}  // namespace

void MillisecondClock::Startup() { s_usesCounter = platform::HighResolutionFrequency() != 0; }

U32 MillisecondClock::Now() { return g_source(); }

void MillisecondClock::Shutdown() {}

MillisecondClock::Source MillisecondClock::SetSource(Source source) {
  Source previous = g_source;
  g_source = source ? source : PlatformNow;
  return previous;
}
