#pragma once
// The picture the text scene targets put beside the scene: a 2 x 2
// true-colour TGA of 24 bits per pixel.

#include <array>
#include <cstdint>
#include <span>

namespace fuzz {

inline std::span<const std::uint8_t> SmallTga() {
  static constexpr std::array<std::uint8_t, 18 + 12> kBytes = {
      0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0,
      255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  return kBytes;
}

}  // namespace fuzz
