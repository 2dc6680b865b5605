#pragma once
// The coder's divisions by an adaptive context's total as a multiply and a
// shift. Each numerator is a cumulative count (at most the total) times the
// interval's width (at most 2^16), so below 2^30 while totals stay below
// 2^14, as the rescale limit keeps them. ceil(2^(30 + L) / total) with
// 2^L >= total then gives the exact quotient over that whole range, and fits
// 32 bits. The count is multiplied first: it is known before the interval
// is, and the width's product then costs one multiply and a shift.

#include <array>
#include <bit>

#include "IFXDataTypes.h"

class TotalReciprocal {
 public:
  // The largest total a context reaches.
  static constexpr U32 kMostTotal = 0x3FFF;

  // `total` from 1 to kMostTotal.
  explicit TotalReciprocal(U32 total)
      : m_magic(kMagic[total]), m_shift(30 + static_cast<U32>(std::bit_width(total - 1))) {}

  // A count of the context (at most the total) times the magic number.
  U64 Scale(U32 count) const { return U64{count} * m_magic; }
  // count x width / total, for a `scaled` count and a width up to 2^16.
  U32 Quotient(U64 scaled, U32 width) const { return static_cast<U32>((scaled * width) >> m_shift); }

 private:
  static const std::array<U32, kMostTotal + 1> kMagic;

  U32 m_magic;
  U32 m_shift;
};

namespace total_reciprocal {
// ceil(2^(30 + L) / total), index 0 unused.
constexpr std::array<U32, TotalReciprocal::kMostTotal + 1> MakeMagic() {
  std::array<U32, TotalReciprocal::kMostTotal + 1> magic{};
  for (U32 total = 1; total <= TotalReciprocal::kMostTotal; ++total) {
    const U32 shift = 30 + static_cast<U32>(std::bit_width(total - 1));
    magic[total] = static_cast<U32>(((U64{1} << shift) + total - 1) / total);
  }
  return magic;
}
}  // namespace total_reciprocal

inline constexpr std::array<U32, TotalReciprocal::kMostTotal + 1> TotalReciprocal::kMagic =
    total_reciprocal::MakeMagic();
