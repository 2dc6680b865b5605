#pragma once
// Pi in the precisions the engine computes in. The F32 forms are named for
// their rounding: a value one unit in the last place away changes written
// bytes, so a file picks the one its arithmetic was fixed with.

#include <numbers>

#include "IFXDataTypes.h"

inline constexpr F64 kPi64 = std::numbers::pi;
// Pi and 2 pi rounded to the nearest F32 (3.14159274..., 6.28318548...).
inline constexpr F32 kPi = std::numbers::pi_v<F32>;
inline constexpr F32 kTwoPi = 2.0f * kPi;
// Pi and 2 pi rounded down to F32 (3.14159250..., 6.28318501...): the
// largest F32 values not above them.
inline constexpr F32 kPiRoundedDown = 3.1415925f;
inline constexpr F32 kTwoPiRoundedDown = 6.283185f;
