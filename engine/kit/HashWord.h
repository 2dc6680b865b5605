#pragma once
// A 64-bit mix of one word, for building hash functions.

#include "IFXDataTypes.h"

constexpr U64 MixHashWord(U64 value) {
  value += 0x9E3779B97F4A7C15ull;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
  return value ^ (value >> 31);
}
