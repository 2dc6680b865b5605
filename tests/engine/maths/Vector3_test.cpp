/*
 * Checks the three and four component vectors, the iterator that steps by bytes, and the constants
 * for pi. Member operations such as Add and Scale on Vector3 change the vector in place, whereas
 * the free forms Minus, Plus and Cross return a new one. Inputs are largely chosen so that results
 * are exact in binary and can be compared with equality. The rounding tests do the opposite and
 * pick values at which the order or the type of the sum decides the result.
 */
#include "Vector3.h"

#include <gtest/gtest.h>

#include <bit>
#include <type_traits>

#include "Matrix4x4.h"
#include "Pi.h"
#include "StridedIterator.h"
#include "Vector4.h"

namespace {

TEST(Vector3Test, NormalizeZeroesVectorsBelowTheTolerance) {
  struct Case {
    Vector3 in;
    Vector3 expected;
  };
  // The limit lies between 0.0000999 and 0.0002. Below it the vector becomes zero, which avoids
  // dividing by a length close to 0; callers can test for zero to find that no direction existed.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{0.00005f, 0, 0}, {0, 0, 0}},
      {{0, -0.0000999f, 0}, {0, 0, 0}},
      {{0.0002f, 0, 0}, {1, 0, 0}},
      {{3, 0, -4}, {0.6f, 0, -0.8f}},
  };
  for (const Case& c : cases) {
    Vector3 v = c.in;
    v.Normalize();
    EXPECT_FLOAT_EQ(v.x, c.expected.x);
    EXPECT_FLOAT_EQ(v.y, c.expected.y);
    EXPECT_FLOAT_EQ(v.z, c.expected.z);
  }
}

TEST(Vector3Test, ArithmeticAndComparison) {
  Vector3 v{1, 2, 3};
  v.Add({1, 1, 1});
  v.Subtract({0, 0, 2});
  EXPECT_EQ(v, (Vector3{2, 3, 2}));
  v.Scale(2.0f);
  EXPECT_EQ(v, (Vector3{4, 6, 4}));
  v.DivideBy(4.0f);
  EXPECT_EQ(v, (Vector3{1, 1.5f, 1}));
  EXPECT_FLOAT_EQ(v.DotProduct({2, 2, 2}), 7.0f);
  EXPECT_FLOAT_EQ((Vector3{2, 3, 6}).CalcMagnitude(), 7.0f);

  // Components are compared one by one with a tolerance of about 0.0001: differences of 0.00009
  // pass, 0.0002 in x alone fails.
  EXPECT_TRUE(v.IsNearlyEqual({1.00009f, 1.49991f, 1}));
  EXPECT_FALSE(v.IsNearlyEqual({1.0002f, 1.5f, 1}));

  Vector3 mix;
  // x is 0.75*0 + 0.25*4 = 1 and y is 0.75*4 + 0.25*0 = 3, so t is the weight of the second
  // vector.
  mix.Lerp(0.25f, {0, 4, 8}, {4, 0, 8});
  EXPECT_EQ(mix, (Vector3{1, 3, 8}));
  // The result may be one of the inputs.
  mix.Lerp(0.5f, mix, {3, 3, 0});
  EXPECT_EQ(mix, (Vector3{2, 3, 4}));
}

TEST(Vector3Test, OuterProductPlacesThisInRowsAndTheArgumentInColumns) {
  const Matrix4x4 m = Vector3{1, 2, 3}.OuterProduct({4, 5, 6});
  for (U32 r = 0; r < 3; ++r) {
    // Element (0, 1) is 1*5 = 5; with rows and columns swapped it would be 2*4 = 8.
    for (U32 c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(m.At(r, c), static_cast<F32>((r + 1) * (c + 4)));
    EXPECT_EQ(m.At(3, r), 0.0f);
  }
  EXPECT_EQ(m.GetColumn(3), (Vector3{0, 0, 0}));
  EXPECT_EQ(m.At(3, 3), 1.0f);
}

TEST(Vector4Test, DefaultsToThePointAtTheOriginAndKeepsWWhereSaid) {
  const Vector4 origin;
  EXPECT_EQ(origin, (Vector4{0, 0, 0, 1}));
  const Vector4 a{1, 2, 3, 5};
  const Vector4 b{4, 6, 8, 7};
  Vector4 out;
  // Sum and Difference work on x, y and z and take w from the object itself: 5 here, not the 7 of
  // the argument. CrossProduct sets w to 1 instead.
  a.Difference(out, b);
  EXPECT_EQ(out, (Vector4{-3, -4, -5, 5}));
  a.Sum(out, b);
  EXPECT_EQ(out, (Vector4{5, 8, 11, 5}));
  Vector4{1, 0, 0, 9}.CrossProduct(out, Vector4{0, 1, 0, 9});
  EXPECT_EQ(out, (Vector4{0, 0, 1, 1}));
  EXPECT_EQ(a.Negated(), (Vector4{-1, -2, -3, 5}));
  // Scaled multiplies w too, giving 10, while Negated and Divided keep it at 5.
  EXPECT_EQ(a.Scaled(2), (Vector4{2, 4, 6, 10}));
  EXPECT_EQ(a.Divided(2), (Vector4{0.5f, 1, 1.5f, 5}));
  out.SetPoint(7, 8, 9);
  EXPECT_EQ(out, (Vector4{7, 8, 9, 1}));
  const F32 values[4] = {1, 2, 3, 4};
  out.SetValues(values);
  EXPECT_EQ(out, (Vector4{1, 2, 3, 4}));
}

TEST(StridedIteratorTest, StepsByTheStrideInBytes) {
  struct Vertex {
    F32 position[3];
    U32 tag;
  };
  Vertex vertices[3] = {{{1, 2, 3}, 10}, {{4, 5, 6}, 11}, {{7, 8, 9}, 12}};
  StridedIterator it;
  EXPECT_EQ(it.GetStride(), 0u);
  EXPECT_EQ(it.Next(), nullptr);
  // The walk starts at the tag, 12 bytes into the first vertex, and steps by a whole vertex, so it
  // lands on the next tag. NextAs returns the current element before it steps, hence 10 comes
  // first.
  it.SetPointer(&vertices[0].tag);
  it.SetStride(sizeof(Vertex));
  for (U32 expected = 10; expected < 13; ++expected) EXPECT_EQ(*it.NextAs<U32>(), expected);
}

TEST(Vector3Test, ComponentWiseProductAndQuotient) {
  Vector3 v{2, -3, 4};
  v.MultiplyComponents({0.5f, 2, -1});
  EXPECT_EQ(v, (Vector3{1, -6, -4}));
  v.DivideComponents({2, -3, 8});
  EXPECT_EQ(v, (Vector3{0.5f, 2, -0.5f}));
}

TEST(Vector3Test, FreeFormsWorkComponentByComponent) {
  struct Case {
    Vector3 a, b;
    Vector3 minus, plus, cross;
    F32 dot;
  };
  // In the third case the cross product is (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3) and the
  // dot product 4 + 10 + 18 = 32. The first two swap the operands, which flips the sign of the
  // cross product.
  const Case cases[] = {
      {{1, 0, 0}, {0, 1, 0}, {1, -1, 0}, {1, 1, 0}, {0, 0, 1}, 0},
      {{0, 1, 0}, {1, 0, 0}, {-1, 1, 0}, {1, 1, 0}, {0, 0, -1}, 0},
      {{1, 2, 3}, {4, 5, 6}, {-3, -3, -3}, {5, 7, 9}, {-3, 6, -3}, 32},
      {{0.5f, -2, 8}, {0.5f, -2, 8}, {0, 0, 0}, {1, -4, 16}, {0, 0, 0}, 68.25f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Minus(c.a, c.b), c.minus);
    EXPECT_EQ(Plus(c.a, c.b), c.plus);
    EXPECT_EQ(Cross(c.a, c.b), c.cross);
    EXPECT_EQ(Dot(c.a, c.b), c.dot);
    const F32 a[3] = {c.a.x, c.a.y, c.a.z};
    const F32 b[3] = {c.b.x, c.b.y, c.b.z};
    EXPECT_EQ(Dot(a, b), c.dot);
  }
}

TEST(Vector3Test, DotSumsLeftToRightInTheComponentsType) {
  // (1e8 + 1) rounds back to 1e8 in F32 before the last term: 0, not 1.
  const Vector3 big{1e8f, 1, -1e8f};
  const Vector3 ones{1, 1, 1};
  EXPECT_EQ(Dot(big, ones), 0.0f);
  const F32 a[3] = {1e8f, 1, -1e8f};
  const F32 b[3] = {1, 1, 1};
  EXPECT_EQ(Dot(a, b), 0.0f);
  // A double vector keeps what F32 would lose.
  struct Wide {
    F64 x, y, z;
  };
  // The result type follows the components, so sums of F64 are not narrowed to F32 on the way out.
  static_assert(std::is_same_v<decltype(Dot(Wide{}, Wide{})), F64>);
  EXPECT_EQ(Dot(Wide{1, 0x1p-40, 0}, Wide{1, 1, 1}), 1 + 0x1p-40);
  // F64 has 53 significant bits, so 2^60 + 1 rounds back to 2^60 and the sum is 0. Adding the
  // outer terms first would give 1.
  EXPECT_EQ(Dot(Wide{0x1p60, 1, -0x1p60}, Wide{1, 1, 1}), 0.0);
}

TEST(PiTest, EachFormIsPiRoundedAsNamed) {
  // Comparing bit patterns leaves no room for rounding in the comparison. The rounded-down forms
  // are one unit in the last place lower, and doubling changes the exponent alone: 0x40490FDB
  // becomes 0x40C90FDB.
  EXPECT_EQ(std::bit_cast<U64>(kPi64), 0x400921FB54442D18u);
  EXPECT_EQ(std::bit_cast<U32>(kPi), 0x40490FDBu);
  EXPECT_EQ(std::bit_cast<U32>(kPiRoundedDown), 0x40490FDAu);
  EXPECT_EQ(std::bit_cast<U32>(kTwoPi), 0x40C90FDBu);
  EXPECT_EQ(std::bit_cast<U32>(kTwoPiRoundedDown), 0x40C90FDAu);
  // The rounded-down forms lie below pi and 2 pi, the nearest ones above.
  EXPECT_LT(static_cast<F64>(kPiRoundedDown), kPi64);
  EXPECT_GT(static_cast<F64>(kPi), kPi64);
  EXPECT_LT(static_cast<F64>(kTwoPiRoundedDown), 2 * kPi64);
  EXPECT_GT(static_cast<F64>(kTwoPi), 2 * kPi64);
}

}  // namespace
