/*
 * Checks a quaternion stored with w first: its product, its interpolation, and its conversions to
 * and from axis and angle, Euler angles and matrices. Conversions are tested by going there and
 * back, or by building the same rotation in a second way. Two rules run through the tests: in a
 * product the right factor acts on a vector first, and q and -q are one rotation, so signs must be
 * settled before components are compared.
 */
#include "Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Matrix4x4.h"
#include "Pi.h"
#include "Vector4.h"

namespace quaternion_test {

namespace {

// This compares components, not rotations: q and -q count as different, so the caller has to bring
// both to the same sign.
void ExpectNear(const Quaternion& actual, const Quaternion& expected, F32 tolerance = 1e-6f) {
  EXPECT_NEAR(actual.w, expected.w, tolerance);
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectNear(const Vector3& actual, const Vector3& expected, F32 tolerance = 1e-6f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(QuaternionTest, ProductIsTheHamiltonProductWithWFirst) {
  const Quaternion i{0, 1, 0, 0}, j{0, 0, 1, 0}, k{0, 0, 0, 1};
  Quaternion q;
  q.Product(i, j);
  EXPECT_EQ(q, k);
  q.Product(j, i);
  EXPECT_EQ(q, (Quaternion{0, 0, 0, -1}));
  q.Product(k, k);
  EXPECT_EQ(q, (Quaternion{-1, 0, 0, 0}));
  // General terms, with the result written over an argument.
  Quaternion a{1, 2, 3, 4};
  // The new w is 1*5 - 2*6 - 3*7 - 4*8 = -60 and the new x is 1*6 + 2*5 + 3*8 - 4*7 = 12. Both
  // need the old w, so Product must read its arguments before it writes the result.
  a.Product(a, Quaternion{5, 6, 7, 8});
  EXPECT_EQ(a, (Quaternion{-60, 12, 30, 24}));
}

TEST(QuaternionTest, FromAxisAngleForms) {
  const F32 angle = 1.2f;
  const F32 c = std::cos(angle / 2), s = std::sin(angle / 2);
  const Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (U32 index = 0; index < 3; ++index) {
    Quaternion byIndex, byAxis;
    byIndex.FromAxisAngle(angle, index);
    byAxis.FromAxisAngle(axes[index], angle);
    EXPECT_EQ(byIndex, byAxis);
    EXPECT_EQ(byIndex.w, c);
    EXPECT_EQ(index == 0 ? byIndex.x : index == 1 ? byIndex.y : byIndex.z, s);
  }
  Quaternion other;
  // Index 3 names no axis: w still gets the cosine of the half angle, while x, y and z stay 0, so
  // the result is not of unit length.
  other.FromAxisAngle(angle, 3);
  EXPECT_EQ(other, (Quaternion{c, 0, 0, 0}));
}

TEST(QuaternionTest, RotateVectorTurnsAboutTheAxis) {
  Quaternion q;
  q.FromAxisAngle(kPi / 2, 2);
  Vector3 out;
  q.RotateVector({1, 0, 0}, out);
  ExpectNear(out, {0, 1, 0});
  q.FromAxisAngle(kPi / 2, 0);
  // A quarter turn about x takes y to z and z to -y, so (0, 1, 2) becomes (0, -2, 1).
  q.RotateVector({0, 1, 2}, out);
  ExpectNear(out, {0, -2, 1}, 1e-5f);
}

TEST(QuaternionTest, SlerpTakesTheShortPathBetweenQAndMinusQ) {
  Quaternion q;
  q.FromAxisAngle({0.6f, 0.0f, 0.8f}, 0.9f);
  const Quaternion minusQ{-q.w, -q.x, -q.y, -q.z};
  for (F32 t : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
    Quaternion r;
    // The cosine between the ends is -1. Slerp flips the second end, which makes both equal, and
    // the result stays at q for each t. Blending without the flip would pass through zero at t =
    // 0.5.
    r.Slerp(t, q, minusQ);
    ExpectNear(r, q);
  }
}

TEST(QuaternionTest, SlerpUsesLinearWeightsForNearlyEqualEnds) {
  const Quaternion from{1, 0, 0, 0};
  const Quaternion to{0.9999999f, 0.0001f, 0, 0};  // cosine 1 - 1e-7
  Quaternion r;
  // Here the sine of the angle is almost 0 and dividing by it would magnify rounding, so the
  // weights are plainly 1 - t = 0.75 and t = 0.25.
  r.Slerp(0.25f, from, to);
  EXPECT_EQ(r.w, 0.75f * from.w + 0.25f * to.w);
  EXPECT_EQ(r.x, 0.75f * from.x + 0.25f * to.x);
}

TEST(QuaternionTest, SlerpInterpolatesTheAngle) {
  Quaternion from, to, expected, r;
  to.FromAxisAngle(kPi / 2, 2);
  expected.FromAxisAngle(kPi / 8, 2);
  // A default quaternion is the identity, so a quarter of the way to a turn of pi / 2 is a turn of
  // pi / 8.
  r.Slerp(0.25f, from, to);
  ExpectNear(r, expected);
  // The result may be written over an argument.
  from.Slerp(0.25f, from, to);
  EXPECT_EQ(from, r);
}

TEST(QuaternionTest, ToAxisAngle) {
  struct Case {
    Quaternion q;
    Vector3 axis;
    F32 angle;
  };
  // With no turn the axis is undefined and z is returned. A negative w is handled by flipping the
  // sign of the whole quaternion, which keeps the angle within pi: the second case gives pi / 2
  // about -x, not 3 pi / 2 about x.
  const Case cases[] = {
      {{1, 0, 0, 0}, {0, 0, 1}, 0},
      {{-0.7071f, 0.7071f, 0, 0}, {-1, 0, 0}, kPi / 2},
      {{0.7071f, 0, 0.7071f, 0}, {0, 1, 0}, kPi / 2},
      {{0, 0, 0, 1}, {0, 0, 1}, kPi},
      // A quaternion that is not of unit length must not give NaN.
      {{1.5f, 0.1f, 0, 0}, {1, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    F32 angle = -1;
    Vector3 axis;
    c.q.ToAxisAngle(angle, axis);
    EXPECT_NEAR(angle, c.angle, 1e-4f);
    ExpectNear(axis, c.axis, 1e-5f);
  }
}

TEST(QuaternionTest, SetFromMatrixCoversEveryDiagonalBranch) {
  // Half turns have a trace of -1 and use the largest diagonal element.
  const Vector3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.6f, 0.8f, 0}, {0, 0.6f, -0.8f}};
  // The trace is 1 + 2 cos(angle): about 2.9 for 0.3, 0.17 for 2.0, -1 for pi and -0.94 for -2.9.
  // The first two can be solved from the trace, the others need the diagonal.
  for (F32 angle : {0.3f, 2.0f, kPi, -2.9f}) {
    for (const Vector3& axis : axes) {
      Quaternion q, back;
      q.FromAxisAngle(axis, angle);
      Matrix4x4 m;
      m.SetRotation(q);
      back.SetFromMatrix(m);
      // q and -q are the same rotation.
      if (back.w * q.w + back.x * q.x + back.y * q.y + back.z * q.z < 0) {
        back.Set(-back.w, -back.x, -back.y, -back.z);
      }
      ExpectNear(back, q, 2e-6f);
    }
  }
}

TEST(QuaternionTest, SetFromMatrixOfAZeroMatrixIsTheIdentity) {
  Matrix4x4 zero;
  zero.SetElements(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
  Quaternion q{0, 1, 2, 3};
  q.SetFromMatrix(zero);
  // Trace 0: s = 1, x = 0.5, the rest 0; normalised.
  EXPECT_EQ(q, (Quaternion{0, 1, 0, 0}));
}

TEST(QuaternionTest, CopyFourWordsCopiesAllSixteenBytes) {
  Quaternion a{1, 2, 3, 4}, b;
  CopyFourWords(b, a);
  EXPECT_EQ(b, a);
  Vector4 v{5, 6, 7, 8}, u;
  CopyFourWords(u, v);
  EXPECT_EQ(u, v);
}

TEST(QuaternionTest, PostMultiplyAndRotateAboutAxisMultiplyOnTheRight) {
  const Quaternion i{0, 1, 0, 0}, j{0, 0, 1, 0};
  Quaternion q = i;
  q.PostMultiply(j);
  EXPECT_EQ(q, (Quaternion{0, 0, 0, 1}));
  q = j;
  q.PostMultiply(i);
  EXPECT_EQ(q, (Quaternion{0, 0, 0, -1}));
  Quaternion a{1, 2, 3, 4};
  a.PostMultiply(Quaternion{5, 6, 7, 8});
  EXPECT_EQ(a, (Quaternion{-60, 12, 30, 24}));

  // Rx Rz: the z turn acts on a vector first.
  Quaternion turned;
  turned.FromAxisAngle(kPi / 2, 0);
  turned.RotateAboutAxis(kPi / 2, 2);
  Quaternion expected, about;
  expected.FromAxisAngle(kPi / 2, 0);
  about.FromAxisAngle(kPi / 2, 2);
  expected.Product(expected, about);
  EXPECT_EQ(turned, expected);
  Vector3 out;
  turned.RotateVector({1, 0, 0}, out);  // x -> y, then y -> z
  ExpectNear(out, {0, 0, 1});
}

TEST(QuaternionTest, ConjugateAndNonNegativeW) {
  Quaternion q{-0.5f, 0.5f, -0.5f, 0.5f};
  q.Conjugate();
  EXPECT_EQ(q, (Quaternion{-0.5f, -0.5f, 0.5f, -0.5f}));
  // Conjugate left w at -0.5, as it negates x, y and z alone. This call negates all four parts,
  // which keeps the rotation, and calling it again changes nothing.
  q.MakeWNonNegative();
  EXPECT_EQ(q, (Quaternion{0.5f, 0.5f, -0.5f, 0.5f}));
  q.MakeWNonNegative();
  EXPECT_EQ(q, (Quaternion{0.5f, 0.5f, -0.5f, 0.5f}));
}

TEST(QuaternionTest, SetAxisAngleNormalisesAndIgnoresATinyAxis) {
  Quaternion q{0, 1, 2, 3};
  // The length is about 0.00005, too short to give a direction. The old value is replaced by the
  // identity, not kept.
  q.SetAxisAngle(1.0f, 0.00003f, -0.00003f, 0.00003f);
  EXPECT_EQ(q, Quaternion{});
  q.SetAxisAngle(kPi, 0, 0, 5);
  ExpectNear(q, {0, 0, 0, 1});
  // The axis (3, 0, 4) has length 5, so x and z take 0.6 and 0.8 of the sine of the half angle.
  q.SetAxisAngle(kPi / 2, 3, 0, 4);
  const F32 s = std::sin(kPi / 4);
  ExpectNear(q, {std::cos(kPi / 4), 0.6f * s, 0, 0.8f * s});
}

TEST(QuaternionTest, EulerAnglesComposeZThenYThenXAndRoundTrip) {
  const Vector3 angles{0.3f, -0.2f, 1.1f};
  Quaternion q;
  q.FromEulerAngles(angles);
  Quaternion expected, about;
  // The z turn stands leftmost and x rightmost, so a vector is turned about x first, then y, then
  // z.
  expected.FromAxisAngle(1.1f, 2);
  about.FromAxisAngle(-0.2f, 1);
  expected.PostMultiply(about);
  about.FromAxisAngle(0.3f, 0);
  expected.PostMultiply(about);
  EXPECT_EQ(q, expected);
  ExpectNear(q.ToEulerAngles(), angles, 2e-6f);
  // The same rotation written with w below 0 gives the same angles.
  const Quaternion negated{-q.w, -q.x, -q.y, -q.z};
  ExpectNear(negated.ToEulerAngles(), angles, 2e-6f);
  for (const Vector3& other : {Vector3{-2.5f, 0.7f, -3.0f}, Vector3{0, 0, 0}, Vector3{1.5f, 1.2f, 0.1f}}) {
    q.FromEulerAngles(other);
    ExpectNear(q.ToEulerAngles(), other, 4e-6f);
  }
}

TEST(QuaternionTest, ToEulerAnglesClampsTheArcSine) {
  // Not of unit length: what is left for x lies past +-1.
  EXPECT_EQ((Quaternion{0, 2, 0, 0}).ToEulerAngles().x, 3.1415925f);
  EXPECT_EQ((Quaternion{0, -2, 0, 0}).ToEulerAngles().x, -3.1415925f);
  // The clamped result is the float just below kPi, so a comparison with kPi itself would fail.
  EXPECT_LT(3.1415925f, kPi);
}

}  // namespace

}  // namespace quaternion_test
