#pragma once
// Rounds to nearest for the length of a scope and puts the caller's rounding
// mode back on every path. (The 53-bit precision that x87 code also asked
// for is what double arithmetic has anyway.)

#include <cfenv>

class FloatModeGuard {
 public:
  FloatModeGuard() : m_saved(std::fegetround()) { std::fesetround(FE_TONEAREST); }
  ~FloatModeGuard() { std::fesetround(m_saved); }
  FloatModeGuard(const FloatModeGuard&) = delete;
  FloatModeGuard& operator=(const FloatModeGuard&) = delete;

 private:
  int m_saved;
};
