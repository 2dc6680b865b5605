#pragma once
// A point in time counted in ticks of 1 / 46,186,158,000 second, so that the
// usual frame rates land on whole ticks.

#include <compare>
#include <cstdint>

class KTime {
 public:
  static constexpr std::int64_t kTicksPerSecond = 46186158000;

  constexpr KTime() = default;
  constexpr explicit KTime(std::int64_t ticks) : m_ticks(ticks) {}

  // Rounds to the nearest tick; values beyond the tick range are clamped.
  static KTime SecondsToTime(double seconds);
  double TimeToSeconds() const;
  constexpr std::int64_t Ticks() const { return m_ticks; }

  friend constexpr auto operator<=>(const KTime&, const KTime&) = default;

 private:
  std::int64_t m_ticks = 0;
};

// A closed interval of time; empty when start equals stop.
struct KTimeSpan {
  KTime start;
  KTime stop;
};
