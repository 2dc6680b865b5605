// The coder's multiply-and-shift quotients against plain division, for every
// total a context can reach, at the counts and widths at the edges of their
// ranges (where the products come nearest the bound the exactness rests on)
// and at random ones.

#include "TotalReciprocal.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

TEST(TotalReciprocalTest, QuotientsEqualDivisionForEveryTotal) {
  const U32 edgeWidths[] = {1, 2, 3, 0x7FFF, 0x8000, 0x8001, 0xFFFE, 0xFFFF, 0x10000};
  std::mt19937 random(7);
  for (U32 total = 1; total <= TotalReciprocal::kMostTotal; ++total) {
    const TotalReciprocal divide(total);
    std::vector<U32> counts = {0, 1, total / 2, total - 1, total};
    std::vector<U32> widths(std::begin(edgeWidths), std::end(edgeWidths));
    for (U32 i = 0; i < 3; ++i) {
      counts.push_back(static_cast<U32>(random() % (total + 1)));
      widths.push_back(1 + static_cast<U32>(random() % 0x10000));
    }
    for (U32 count : counts) {
      const U64 scaled = divide.Scale(count);
      for (U32 width : widths) {
        ASSERT_EQ(divide.Quotient(scaled, width), count * width / total)
            << "total " << total << " count " << count << " width " << width;
      }
    }
  }
}

}  // namespace
