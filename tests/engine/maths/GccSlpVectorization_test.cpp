// The smallest program found that GCC 12 miscompiles at -O2: its SLP
// vectorizer divides two of the coefficients below as one pair and then uses
// the quotients at double precision, dropping the conversions to float that
// the source asks for. The CLOD normal writer has this shape, so its normals
// (and the W3D bytes after them) came out differently from clang's. The build
// turns that vectorizer off for GCC (-fno-tree-slp-vectorize beside
// -ffp-contract=off); this test fails when the flag is gone. The expected
// values were worked out with each step rounded as written.

#include <gtest/gtest.h>

#include <cmath>

namespace {

[[gnu::noinline]] void RotateBack(float* out, const double (&p)[3], double u, double v, double w) {
  const double s = std::sqrt(1.0 - p[2] * p[2]);
  const double c1 = static_cast<float>(p[2] * p[0] / s);
  const double c2 = static_cast<float>(-p[1] / s);
  const double c3 = static_cast<float>(p[2] * p[1] / s);
  const double c4 = static_cast<float>(p[0] / s);
  const double c5 = static_cast<float>(-s);
  out[0] = static_cast<float>((u * c1 + w * p[0]) + c2 * v);
  out[1] = static_cast<float>((w * p[1] + u * c3) + c4 * v);
  out[2] = static_cast<float>(w * p[2] + u * c5);
}

TEST(GccSlpVectorization, ConversionsToFloatKeepTheirRounding) {
  // Read through volatile, out of reach of constant folding.
  volatile double in[6] = {0x1.e1b532p-2, 0x1.dfb0e4p-6, 0x1.c39p-1, 0x1.5f9aaep-4, -0x1.be279a98b9412p-7, 0x1.fe1p-1};
  const double p[3] = {in[0], in[1], in[2]};
  float out[3];
  RotateBack(out, p, in[3], in[4], in[5]);
  EXPECT_EQ(out[0], 0x1.17102cp-1f);
  EXPECT_EQ(out[1], 0x1.4c47d4p-6f);  // 0x1.4c47d2p-6 when c4 stays a double
  EXPECT_EQ(out[2], 0x1.ad237ap-1f);
}

}  // namespace
