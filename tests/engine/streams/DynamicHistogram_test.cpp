// The histogram's sums against a plain count per symbol: cumulative counts
// and symbol look-ups at every symbol and target, across growth to the
// largest symbols, the block edges of the sums and rescales.

#include "DynamicHistogram.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct PlainCounts {
  std::vector<U32> counts = std::vector<U32>(1, 1);

  void Add(U32 symbol, U32 rescaleLimit) {
    if (symbol > DynamicHistogram::kMaxSymbol) return;
    if (Total() >= rescaleLimit) {
      for (U32& count : counts) count >>= 1;
      counts[0] += 1;
    }
    if (symbol >= counts.size()) counts.resize(symbol + 1, 0);
    ++counts[symbol];
  }
  U32 Total() const {
    U32 total = 0;
    for (U32 count : counts) total += count;
    return total;
  }
};

void ExpectSame(const DynamicHistogram& histogram, const PlainCounts& plain) {
  ASSERT_EQ(histogram.GetTotal(), plain.Total());
  U32 cumulative = 0;
  for (U32 s = 0; s <= histogram.GetCapacity(); ++s) {
    ASSERT_EQ(histogram.GetCumulativeCount(s), cumulative) << "symbol " << s;
    const U32 count = s < plain.counts.size() ? plain.counts[s] : 0;
    ASSERT_EQ(histogram.GetCount(s), s < histogram.GetCapacity() ? count : 0u) << "symbol " << s;
    for (U32 target = cumulative; target < cumulative + count; ++target) {
      ASSERT_EQ(histogram.FindSymbol(target), s) << "target " << target;
    }
    cumulative += count;
  }
  EXPECT_EQ(histogram.FindSymbol(cumulative), 0u);
}

TEST(DynamicHistogramTest, SumsMatchPlainCounts) {
  // Symbols at and beside the edges of the groups of 4 and blocks of 64, the
  // largest learned ones, and those past them (ignored).
  const U32 edges[] = {1, 3, 4, 63, 64, 65, 127, 128, 1023, 1024, 4095, 65471, 65472, 65535, 65536, 65600};
  struct Case {
    U32 rescaleLimit;
    U32 additions;
  };
  for (const Case& c : {Case{8191, 3000}, Case{40, 600}, Case{300, 2000}}) {
    SCOPED_TRACE(c.rescaleLimit);
    std::mt19937 random(c.rescaleLimit);
    DynamicHistogram histogram;
    ASSERT_EQ(histogram.Initialize(c.rescaleLimit), IFX_SUCCESS);
    PlainCounts plain;
    for (U32 i = 0; i < c.additions; ++i) {
      U32 symbol = random() % 3 == 0 ? edges[random() % std::size(edges)] : random() % 200;
      if (random() % 50 == 0) symbol = random() % 70000;
      ASSERT_EQ(histogram.AddSymbol(symbol), IFX_SUCCESS);
      plain.Add(symbol, c.rescaleLimit);
      if (i == c.additions / 2) ExpectSame(histogram, plain);
    }
    ExpectSame(histogram, plain);
  }
}

}  // namespace
