#pragma once
// Monotonic time: a millisecond clock and a high-resolution counter.

#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary fixed start, wrapping at 32 bits.
std::uint32_t MillisecondsNow();

// The high-resolution counter and its ticks per second (never 0).
std::uint64_t HighResolutionCounter();
std::uint64_t HighResolutionFrequency();

}  // namespace platform
