/*
 * Converts seconds to whole ticks and back.
 */
#include "KTime.h"

#include <cmath>
#include <limits>

KTime KTime::SecondsToTime(double seconds) {
  const double ticks = std::round(seconds * static_cast<double>(kTicksPerSecond));
  // 2^63 is exactly representable; anything at or above it does not fit.
  constexpr double kLimit = 9223372036854775808.0;
  // These checks must come before the cast, which is undefined for NaN and values out of range.
  // NaN becomes time 0; -2^63 itself still fits.
  if (std::isnan(ticks)) return KTime();
  if (ticks >= kLimit) return KTime(std::numeric_limits<std::int64_t>::max());
  if (ticks < -kLimit) return KTime(std::numeric_limits<std::int64_t>::min());
  return KTime(static_cast<std::int64_t>(ticks));
}

double KTime::TimeToSeconds() const {
  return static_cast<double>(m_ticks) / static_cast<double>(kTicksPerSecond);
}
