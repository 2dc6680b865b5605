/*
 * Checks the affine matrix from its element layout up to its decompositions into translation,
 * rotation, shear and scale. ScaledAxes, RotatedScaled and RandomAffine build the inputs, and the
 * two ExpectNear forms compare results that carry rounding. Where a singular matrix must be
 * refused, the outputs are filled with marker values first, so that a partial write shows. Vectors
 * are columns: the first three columns are the axes, the fourth is the translation, and a pre
 * operation multiplies on the left while a local one multiplies on the right.
 */
#include "Matrix4x4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Pi.h"

namespace matrix4x4_test {

namespace {

// The index in the failure message counts down the columns: element 13 is row 1 of column 3, the y
// of the translation.
void ExpectNear(const Matrix4x4& actual, const Matrix4x4& expected, F32 tolerance) {
  for (U32 i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
}

void ExpectNear(const Vector3& actual, const Vector3& expected, F32 tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

Matrix4x4 ScaledAxes(F32 sx, F32 sy, F32 sz) {
  Matrix4x4 m;
  // The arguments go row by row, so 5, 6 and 7 end up in column 3. The translation is not zero, so
  // an operation that drops or scales it gives a visible difference.
  m.SetElements(sx, 0, 0, 5, 0, sy, 0, 6, 0, 0, sz, 7, 0, 0, 0, 1);
  return m;
}

// A rotation about a slanted axis, scaled by (sx, sy, sz), moved by (1, -2, 3).
Matrix4x4 RotatedScaled(F32 sx, F32 sy, F32 sz, Quaternion* rotation = nullptr) {
  Quaternion q;
  // The axis has unit length: 0.2304 + 0.36 + 0.4096 = 1.
  q.FromAxisAngle({0.48f, 0.6f, 0.64f}, 0.7f);
  if (rotation != nullptr) *rotation = q;
  Matrix4x4 m;
  m.SetRotation(q);
  // Scaling the columns after the rotation is set stretches the matrix along its own axes, M = R
  // S. Scaling the rows instead would give S R, which has shear when the factors differ and could
  // not be split back into the same rotation and factors.
  m.SetColumn(0, [&] { Vector3 a = m.GetColumn(0); a.Scale(sx); return a; }());
  m.SetColumn(1, [&] { Vector3 a = m.GetColumn(1); a.Scale(sy); return a; }());
  m.SetColumn(2, [&] { Vector3 a = m.GetColumn(2); a.Scale(sz); return a; }());
  m.SetColumn(3, {1, -2, 3});
  return m;
}

TEST(Matrix4x4Test, LayoutIsColumnMajorWithTranslationInColumnThree) {
  Matrix4x4 m;
  EXPECT_EQ(m, Matrix4x4::Identity());
  m.SetElements(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  // SetElements reads rows while m stores columns, so the second stored value is 5, the start of
  // the second row.
  const F32 expected[16] = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16};
  for (U32 i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], expected[i]);
  // SetAffine forces the bottom row to 0, 0, 0, 1: the 13 at (3, 0) becomes 0 and the 16 becomes
  // 1. The rows above it stay, as the checks that follow rely on.
  m.SetAffine(Matrix4x4(m));
  EXPECT_EQ(m.At(3, 0), 0.0f);
  EXPECT_EQ(m.At(3, 3), 1.0f);
  EXPECT_EQ(m.GetColumn(3), (Vector3{4, 8, 12}));
  // With a point of ones each result is a row sum, translation included: 1 + 2 + 3 + 4 = 10, then
  // 26 and 42.
  EXPECT_EQ(m.TransformPoint({1, 1, 1}), (Vector3{10, 26, 42}));
  EXPECT_EQ(m.TransformPoint({0, 0, 0}), m.GetColumn(3));

  Matrix4x4 t;
  t.Translate(1, 2, 3);
  const Vector4 moved = t.TransformVector4({1, 1, 1, 1});
  EXPECT_EQ(moved, (Vector4{2, 3, 4, 1}));
  // The translation is multiplied by w, so a vector with w = 0 is a direction and does not move.
  EXPECT_EQ(t.TransformVector4({1, 1, 1, 0}), (Vector4{1, 1, 1, 0}));
}

TEST(Matrix4x4Test, MultiplyOrders) {
  Matrix4x4 a, b;
  a.SetElements(1, 2, 0, 1, 0, 1, 0, 2, 3, 0, 1, 3, 0, 0, 0, 1);
  b.SetElements(2, 0, 1, 0, 1, 1, 0, 0, 0, 0, 1, 4, 0, 0, 0, 1);
  Matrix4x4 ab;
  ab.Multiply(a, b);
  Matrix4x4 expected;
  // For example, the first element is 1*2 + 2*1 + 0*0 = 4, and the z translation is 3*0 + 0*0 +
  // 1*4 + 3 = 7. The product b a would differ, so a swapped order is caught.
  expected.SetElements(4, 2, 1, 1, 1, 1, 0, 2, 6, 0, 4, 7, 0, 0, 0, 1);
  EXPECT_EQ(ab, expected);
  Matrix4x4 pre = b;
  // Called on b, PreMultiply(a) puts a on the left; called on a, PostMultiply(b) puts b on the
  // right. Both must therefore give a b.
  pre.PreMultiply(a);
  EXPECT_EQ(pre, expected);
  Matrix4x4 post = a;
  post.PostMultiply(b);
  EXPECT_EQ(post, expected);
  // The bottom row of this is kept by Pre- and PostMultiply.
  Matrix4x4 odd = a;
  odd.At(3, 0) = 9;
  odd.PostMultiply(Matrix4x4());
  EXPECT_EQ(odd.At(3, 0), 9.0f);
}

TEST(Matrix4x4Test, RotationsAreRightHandedPreAndLocal) {
  Matrix4x4 m;
  // A positive quarter turn takes x to y about z, y to z about x, and z to x about y. A wrong sign
  // in one of the three would flip its result.
  m.RotateZ(kPi / 2);
  Vector3 out;
  m.RotateVector({1, 0, 0}, out);
  ExpectNear(out, {0, 1, 0}, 1e-6f);
  m.MakeIdentity();
  m.RotateX(kPi / 2);
  m.RotateVector({0, 1, 0}, out);
  ExpectNear(out, {0, 0, 1}, 1e-6f);
  m.MakeIdentity();
  m.RotateY(kPi / 2);
  m.RotateVector({0, 0, 1}, out);
  ExpectNear(out, {1, 0, 0}, 1e-6f);

  // Pre rotations turn the translation too; local ones keep it.
  Matrix4x4 moved;
  moved.Translate(1, 0, 0);
  moved.RotateZ(kPi / 2);
  ExpectNear(moved.GetColumn(3), {0, 1, 0}, 1e-6f);
  moved.RotateLocalZ(kPi / 2);
  ExpectNear(moved.GetColumn(3), {0, 1, 0}, 1e-6f);
}

TEST(Matrix4x4Test, RotateLocalMatchesRotateOnTheIdentity) {
  using Rotate = void (Matrix4x4::*)(F32);
  const struct {
    Rotate pre;
    Rotate local;
  } pairs[] = {{&Matrix4x4::RotateX, &Matrix4x4::RotateLocalX},
               {&Matrix4x4::RotateY, &Matrix4x4::RotateLocalY},
               {&Matrix4x4::RotateZ, &Matrix4x4::RotateLocalZ}};
  for (const auto& pair : pairs) {
    Matrix4x4 twice, mixed;
    (twice.*pair.pre)(0.7f);
    (twice.*pair.pre)(0.7f);
    (mixed.*pair.pre)(0.7f);
    (mixed.*pair.local)(0.7f);
    // Turns about one axis commute, so left and right multiplication give the same matrix here.
    // The exact comparison also asks both forms to round alike.
    EXPECT_EQ(mixed, twice);
  }
}

TEST(Matrix4x4Test, RotateAxisMatchesTheAxisRotationsAndIgnoresAZeroAxis) {
  Matrix4x4 byAxis, byZ;
  byAxis.Translate(1, 2, 3);
  byZ.Translate(1, 2, 3);
  // The axis has length 5 and must be normalised before use; otherwise the result would not be a
  // pure rotation. The translation is turned as well, as it is by RotateZ.
  byAxis.RotateAxis({0, 0, 5}, 0.4f);
  byZ.RotateZ(0.4f);
  ExpectNear(byAxis, byZ, 1e-6f);

  Matrix4x4 untouched;
  untouched.Translate(1, 2, 3);
  Matrix4x4 same = untouched;
  // An axis this short has no usable direction, so the call leaves the matrix exactly as it was
  // instead of dividing by a tiny length.
  same.RotateAxis({0.00001f, 0, 0}, 1.0f);
  EXPECT_EQ(same, untouched);
}

TEST(Matrix4x4Test, TranslateLocalMovesAlongTheMatrixAxes) {
  Matrix4x4 m;
  m.TranslateLocal(1, 2, 3);
  EXPECT_EQ(m.GetColumn(3), (Vector3{1, 2, 3}));
  m.RotateLocalZ(kPi / 2);
  // After the quarter turn the matrix's x axis points along y, so a local step of 1 in x moves (1,
  // 2, 3) to (1, 3, 3).
  m.TranslateLocal(Vector3{1, 0, 0});
  ExpectNear(m.GetColumn(3), {1, 3, 3}, 1e-6f);
}

TEST(Matrix4x4Test, DeterminantsAndInverses) {
  const Matrix4x4 m = RotatedScaled(2, 3, 0.5f);
  // The rotation contributes a factor of 1 and the translation none, which leaves 2 * 3 * 0.5 = 3.
  EXPECT_NEAR(m.CalcDeterminant3x3(), 3.0f, 1e-5f);
  EXPECT_NEAR(m.Determinant(), 3.0f, 1e-5f);
  Matrix4x4 inverse, product;
  m.GetInverse(inverse);
  product.Multiply(m, inverse);
  ExpectNear(product, Matrix4x4(), 1e-5f);
  Matrix4x4 strict;
  EXPECT_EQ(m.InvertAffine(strict), IFX_SUCCESS);
  // For an invertible matrix the two inverses must agree to the last bit; they differ in how they
  // treat a singular one.
  EXPECT_EQ(strict, inverse);
}

TEST(Matrix4x4Test, SingularInverses) {
  Matrix4x4 m;
  m.SetElements(0, 0, 0, 4, 0, 2, 0, 5, 0, 0, 3, 6, 0, 0, 0, 1);  // x axis zero
  Matrix4x4 inverse;
  m.GetInverse(inverse);
  Matrix4x4 expected;
  // For a singular matrix GetInverse falls back to an identity 3x3 part and a negated translation.
  // The scales 2 and 3 on the other axes are not inverted either.
  expected.Translate(-4, -5, -6);
  EXPECT_EQ(inverse, expected);

  Matrix4x4 out = ScaledAxes(7, 7, 7);
  const Matrix4x4 before = out;
  // InvertAffine reports the singular matrix and keeps its output, while Invert3x3 below has no
  // result to report and writes the identity.
  EXPECT_EQ(m.InvertAffine(out), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(out, before);
  m.Invert3x3(out);
  EXPECT_EQ(out, Matrix4x4());
}

TEST(Matrix4x4Test, MirroredScale) {
  const Matrix4x4 m = ScaledAxes(2, 2, -2);
  Vector3 translation, scale;
  Matrix4x4 axes;
  // The determinant is -8, so the axes cannot all have positive scale and stay right-handed. The
  // mirror goes into the z scale, which leaves proper rotation axes that a quaternion can hold.
  ASSERT_TRUE(m.DecomposeAxes(translation, axes, scale));
  EXPECT_EQ(scale, (Vector3{2, 2, -2}));
  EXPECT_EQ(translation, (Vector3{5, 6, 7}));
  EXPECT_EQ(axes, Matrix4x4());  // right-handed
  EXPECT_GT(axes.CalcDeterminant3x3(), 0.0f);

  Quaternion rotation{0, 9, 9, 9};
  scale.Clear();
  // Decompose accepts null for a part that is not wanted. The odd starting rotation shows that the
  // identity below was really written.
  ASSERT_EQ(m.Decompose(nullptr, &rotation, &scale), IFX_SUCCESS);
  EXPECT_EQ(scale, (Vector3{2, 2, -2}));
  EXPECT_EQ(rotation, (Quaternion{1, 0, 0, 0}));

  // The same with a rotation in it.
  Quaternion turned;
  const Matrix4x4 r = RotatedScaled(2, 2, -2, &turned);
  ASSERT_EQ(r.Decompose(nullptr, &rotation, &scale), IFX_SUCCESS);
  ExpectNear(scale, {2, 2, -2}, 1e-5f);
  EXPECT_NEAR(rotation.w, turned.w, 1e-5f);
  EXPECT_NEAR(rotation.x, turned.x, 1e-5f);
  EXPECT_NEAR(rotation.y, turned.y, 1e-5f);
  EXPECT_NEAR(rotation.z, turned.z, 1e-5f);
}

TEST(Matrix4x4Test, ScaleSnappingBand) {
  struct Case {
    F32 factor;
    bool snaps;
  };
  // The band reaches about 0.0001 to either side of 1: 1.00005 becomes exactly 1, 1.0002 stays.
  // DecomposeAxes and GetScale snap, whereas Decompose returns the factor as stored.
  const Case cases[] = {{1.00005f, true}, {0.99995f, true}, {1.0002f, false}, {0.9998f, false}};
  for (const Case& c : cases) {
    const Matrix4x4 m = ScaledAxes(c.factor, c.factor, c.factor);
    Vector3 snapped, raw, translation;
    Matrix4x4 axes;
    ASSERT_TRUE(m.DecomposeAxes(translation, axes, snapped));
    ASSERT_EQ(m.Decompose(nullptr, nullptr, &raw), IFX_SUCCESS);
    EXPECT_EQ(snapped.x == 1.0f, c.snaps) << c.factor;
    EXPECT_EQ(snapped.z == 1.0f, c.snaps) << c.factor;
    EXPECT_EQ(raw.x, c.factor);  // never snapped
    Vector3 viaGetScale;
    ASSERT_TRUE(m.GetScale(viaGetScale));
    EXPECT_EQ(viaGetScale, snapped);
  }
}

TEST(Matrix4x4Test, DecompositionsRefuseSingularMatrices) {
  // The y axis has zero length, so the determinant is 0 and no rotation can be read from the
  // matrix.
  const Matrix4x4 flat = ScaledAxes(1, 0, 1);
  Vector3 translation{9, 9, 9}, scale{8, 8, 8};
  Matrix4x4 axes = ScaledAxes(3, 3, 3), shear1, shear2;
  const Matrix4x4 axesBefore = axes;
  Quaternion rotation{0, 1, 0, 0};
  F32 x = 5, y = 5, z = 5;
  EXPECT_FALSE(flat.DecomposeAxes(translation, axes, scale));
  EXPECT_FALSE(flat.GetScale(scale));
  EXPECT_FALSE(flat.GetEulerAngles(x, y, z));
  EXPECT_FALSE(flat.DecomposeWithShear(translation, shear2, shear1, axes, scale));
  EXPECT_EQ(flat.Decompose(&translation, &rotation, &scale), IFX_E_OUT_OF_RANGE);
  // RemoveScale and Recompose work in place, so they must find the matrix singular before they
  // change it.
  Matrix4x4 changed = flat;
  EXPECT_FALSE(changed.RemoveScale());
  EXPECT_FALSE(changed.Recompose());
  EXPECT_EQ(changed, flat);
  EXPECT_EQ(translation, (Vector3{9, 9, 9}));
  EXPECT_EQ(scale, (Vector3{8, 8, 8}));
  EXPECT_EQ(axes, axesBefore);
  EXPECT_EQ(rotation, (Quaternion{0, 1, 0, 0}));
  EXPECT_EQ(x, 5.0f);
}

TEST(Matrix4x4Test, ScaleChecks) {
  // The check that can refuse is skipped when all three factors are above 1. Otherwise both the
  // current scale and the new factors must be large enough; sizes count without their sign, so
  // -0.5 passes where 0.00005 does not.
  struct Case {
    Matrix4x4 start;
    Vector3 factors;
    IFXRESULT expected;
  };
  const Matrix4x4 zeroX = ScaledAxes(0, 1, 1);
  const Matrix4x4 tinyX = ScaledAxes(0.00005f, 1, 1);
  const Matrix4x4 plain = ScaledAxes(2, 3, 4);
  const Case cases[] = {
      {zeroX, {2, 2, 2}, IFX_SUCCESS},                   // all above 1: no check
      {zeroX, {0.5f, 0.5f, 0.5f}, IFX_E_OUT_OF_RANGE},   // singular
      {zeroX, {2, 2, 1}, IFX_E_OUT_OF_RANGE},            // one factor not above 1
      {tinyX, {0.5f, 0.5f, 0.5f}, IFX_E_OUT_OF_RANGE},   // current scale too small
      {plain, {0.5f, 0.00005f, 0.5f}, IFX_E_OUT_OF_RANGE},
      {plain, {-0.5f, 0.5f, 1}, IFX_SUCCESS},
      {plain, {-2, 3, 4}, IFX_SUCCESS},
  };
  for (const Case& c : cases) {
    Matrix4x4 m = c.start;
    EXPECT_EQ(m.Scale(c.factors.x, c.factors.y, c.factors.z), c.expected);
    if (c.expected == IFX_SUCCESS) {
      for (U32 column = 0; column < 3; ++column) {
        Vector3 axis = c.start.GetColumn(column);
        axis.Scale(c.factors[column]);
        // Scale multiplies the columns, not the rows, and the same single multiplication is done
        // here, so the comparison can be exact.
        EXPECT_EQ(m.GetColumn(column), axis);
      }
      EXPECT_EQ(m.GetColumn(3), c.start.GetColumn(3));
    } else {
      EXPECT_EQ(m, c.start);
    }
  }
}

TEST(Matrix4x4Test, SetScaleReplacesTheAxisLengths) {
  Matrix4x4 m = RotatedScaled(2, 3, 0.5f);
  // The old lengths 2, 3 and 0.5 are replaced, not multiplied: the x axis ends at 4, not 8.
  ASSERT_EQ(m.SetScale(4, 1, 6), IFX_SUCCESS);
  Vector3 lengths;
  m.GetAxisLengths(lengths);
  ExpectNear(lengths, {4, 1, 6}, 1e-5f);
  Matrix4x4 singular = ScaledAxes(0, 1, 1);
  // An axis of zero length has no direction to stretch, so no factor could give it the length 2.
  EXPECT_EQ(singular.SetScale(2, 2, 2), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(singular, ScaledAxes(0, 1, 1));
  EXPECT_EQ(m.SetScale(2, 0, 2), IFX_E_OUT_OF_RANGE);

  ASSERT_TRUE(m.RemoveScale());
  m.GetAxisLengths(lengths);
  ExpectNear(lengths, {1, 1, 1}, 1e-5f);
}

TEST(Matrix4x4Test, EulerAngles) {
  Matrix4x4 m;
  // With y at a quarter turn, x and z turn about the same line and only their combination can be
  // known. None was applied here, and both must come back as exactly 0.
  m.RotateY(kPi / 2);
  F32 x = 9, y = 9, z = 9;
  ASSERT_TRUE(m.GetEulerAngles(x, y, z));
  EXPECT_NEAR(y, kPi / 2, 1e-6f);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(z, 0.0f);

  // Away from the pole the three angles come back: M = Rz Ry Rx.
  const struct {
    F32 x, y, z;
  } cases[] = {{0.3f, -0.2f, 1.1f}, {-2.5f, 1.2f, 0.1f}, {0, 0, 0}};
  for (const auto& c : cases) {
    Matrix4x4 r;
    // These calls multiply on the left, so the x turn has to come first to give Rz Ry Rx. The y
    // angles stay within a quarter turn; beyond it another triple describes the same rotation and
    // would be returned instead.
    r.RotateX(c.x);
    r.RotateY(c.y);
    r.RotateZ(c.z);
    r.Scale(2, 3, 4);  // scale is taken out first
    ASSERT_TRUE(r.GetEulerAngles(x, y, z));
    EXPECT_NEAR(x, c.x, 1e-5f);
    EXPECT_NEAR(y, c.y, 1e-5f);
    EXPECT_NEAR(z, c.z, 1e-5f);
  }
}

// Random affine matrices with shear, scale (mirrored or not) and translation.
Matrix4x4 RandomAffine(std::mt19937& random) {
  std::uniform_real_distribution<F32> element(-3.0f, 3.0f);
  for (;;) {
    Matrix4x4 m;
    // Braces fix the order of the three draws from left to right, so one seed gives the same
    // matrices on each run. As plain function arguments they could be drawn in a different order
    // by another compiler.
    for (U32 c = 0; c < 4; ++c) m.SetColumn(c, {element(random), element(random), element(random)});
    // Matrices close to singular are drawn again, because decomposing them would be refused or
    // would magnify rounding beyond the tolerances used below.
    if (std::fabs(m.CalcDeterminant3x3()) > 0.5f) return m;
  }
}

TEST(Matrix4x4Test, RecomposeRebuildsRandomAffineMatrices) {
  std::mt19937 random(20240611);
  for (int i = 0; i < 200; ++i) {
    const Matrix4x4 original = RandomAffine(random);
    Matrix4x4 rebuilt = original;
    ASSERT_TRUE(rebuilt.Recompose());
    // Shears and scale deviations below 0.0001 are dropped as noise, which
    // moves elements of this size by up to about 0.001.
    ExpectNear(rebuilt, original, 1e-3f);

    Vector3 translation, scale;
    Matrix4x4 shear2, shear1, axes;
    ASSERT_TRUE(original.DecomposeWithShear(translation, shear2, shear1, axes, scale));
    // The determinant is +1 even for a mirrored original, since the mirror is carried by the
    // scale.
    EXPECT_NEAR(axes.CalcDeterminant3x3(), 1.0f, 1e-4f);
  }
}

TEST(Matrix4x4Test, RecomposeRemovesNoise) {
  Matrix4x4 noisy;
  noisy.RotateZ(0.5f);
  noisy.SetColumn(3, {1, 2, 3});
  Matrix4x4 clean = noisy;
  // Both disturbances, 0.00003 and 0.00004, lie below the 0.0001 limit, so Recompose drops them
  // while it rebuilds the matrix from its parts.
  noisy.At(0, 1) += 0.00003f;  // a shear of y into x
  noisy.At(2, 2) = 1.00004f;   // a scale just off 1
  ASSERT_TRUE(noisy.Recompose());
  ExpectNear(noisy, clean, 1e-6f);
  EXPECT_EQ(noisy.At(2, 2), 1.0f);
  EXPECT_EQ(noisy.At(0, 2), 0.0f);
}

TEST(Matrix4x4Test, DecomposeAndSetRotationRoundTrip) {
  std::mt19937 random(7);
  std::uniform_real_distribution<F32> unit(-1.0f, 1.0f);
  std::uniform_real_distribution<F32> size(0.2f, 4.0f);
  for (int i = 0; i < 200; ++i) {
    Vector3 axis{unit(random), unit(random), unit(random)};
    axis.Normalize();
    // Normalize turns a vector that is too short into zero, and a zero axis would not give a unit
    // quaternion.
    if (axis.CalcMagnitude() == 0.0f) continue;
    Quaternion q;
    q.FromAxisAngle(axis, 3.0f * unit(random));
    // Sizes start at 0.2, well above what Scale refuses, and odd rounds mirror z, the axis on
    // which Decompose reports a mirror.
    const Vector3 scale{size(random), size(random), (i % 2 ? -1.0f : 1.0f) * size(random)};
    const Vector3 translation{unit(random), unit(random), unit(random)};
    Matrix4x4 m;
    m.SetRotation(q);
    m.SetColumn(3, translation);
    ASSERT_EQ(m.Scale(scale.x, scale.y, scale.z), IFX_SUCCESS);

    Vector3 t, s;
    Quaternion r;
    ASSERT_EQ(m.Decompose(&t, &r, &s), IFX_SUCCESS);
    Matrix4x4 back;
    back.SetRotation(r);
    back.SetColumn(3, t);
    ASSERT_EQ(back.Scale(s.x, s.y, s.z), IFX_SUCCESS);
    // The rebuilt matrices are compared instead of the quaternions, because q and -q are the same
    // rotation and either may be returned.
    ExpectNear(back, m, 1e-4f);
    ExpectNear(s, scale, 1e-4f);
  }
}

TEST(Matrix4x4Test, ThreeByThreeHelpersDropTheTranslation) {
  const Matrix4x4 a = ScaledAxes(1, 2, 3);
  Matrix4x4 sum, scaled, expected;
  a.Add3x3(a, sum);
  // The 3x3 parts add up to 2, 4 and 6, but the corner is 1, not 2, and the translation is 0
  // instead of 10, 12 and 14.
  expected.SetElements(2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 6, 0, 0, 0, 0, 1);
  EXPECT_EQ(sum, expected);
  a.Scaled3x3(2, scaled);
  EXPECT_EQ(scaled, expected);
}

}  // namespace

}  // namespace matrix4x4_test
