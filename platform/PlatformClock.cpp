/*
 * Both clocks read the same steady clock, so changes to the system time don't move them.
 */
#include "PlatformClock.h"

#include <chrono>

namespace platform {
namespace {
using Clock = std::chrono::steady_clock;
}

std::uint32_t MillisecondsNow() {
  const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch());
  return static_cast<std::uint32_t>(since.count());
}

std::uint64_t HighResolutionCounter() {
  return static_cast<std::uint64_t>(Clock::now().time_since_epoch().count());
}

std::uint64_t HighResolutionFrequency() {
  // A tick of 1/1000000000 second gives a frequency of 1000000000.
  return static_cast<std::uint64_t>(Clock::period::den / Clock::period::num);
}

}  // namespace platform
