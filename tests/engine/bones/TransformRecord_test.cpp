/*
 * Checks a transform that is held in up to three forms, a matrix, a rotation with scale, and an
 * inverse, each with its own validity flag. Setting one form makes the others stale, and the
 * Ensure methods rebuild a form from one that is still valid. The translation sits in the matrix's
 * fourth column and can be read even while the rest of the matrix is stale. Tests therefore look
 * at the flags as well as the numbers.
 */
#include "TransformRecord.h"

#include <gtest/gtest.h>

#include "BonesTestKit.h"
#include "Pi.h"

namespace {

TEST(TransformRecordTest, ResetStateAndTranslationOnly) {
  TransformRecord record;
  // The record is changed first, so that Reset has something to undo.
  record.SetRotation(Turn(1.0f, 0));
  record.Reset();
  EXPECT_EQ(record.GetMatrix(), Matrix4x4());
  EXPECT_EQ(record.GetInverse(), Matrix4x4());
  EXPECT_TRUE(record.IsMatrixValid());
  // The inverse already holds the identity but is not marked valid, so the value alone does not
  // tell whether it may be used.
  EXPECT_FALSE(record.IsInverseValid());
  EXPECT_FALSE(record.IsDecompositionValid());
  // A translation leaves the decomposition at rotation identity, scale 1.
  record.SetTranslation({1, 2, 3});
  record.EnsureDecomposition();
  EXPECT_EQ(record.GetRotation(), Quaternion{});
  EXPECT_EQ(record.GetScale(), (Vector3{1, 1, 1}));
  EXPECT_EQ(record.GetTranslation(), (Vector3{1, 2, 3}));
}

TEST(TransformRecordTest, MatrixIsTranslationRotationScale) {
  TransformRecord record;
  record.SetDecomposition(Turn(kPi / 2, 2), {2, 3, 4});
  record.SetTranslation({1, 0, 0});
  EXPECT_FALSE(record.IsMatrixValid());
  // SetDecomposition left the matrix stale; it is rebuilt before the transforms below are checked.
  record.EnsureMatrix();
  // S first: x -> (2, 0, 0), then the quarter turn about z, then T.
  ExpectNear(record.TransformPoint({1, 0, 0}), {1, 2, 0});
  // Scaling gives (0, 3, 0), the turn (-3, 0, 0), and the translation (-2, 0, 0).
  ExpectNear(record.TransformPoint({0, 1, 0}), {-2, 0, 0});
  ExpectNear(record.TransformPoint({0, 0, 1}), {1, 0, 4});
  // RotateVector applies the scale too and leaves out only the translation. TransformDirection
  // uses the other order: (1, 0, 0) is turned to (0, 1, 0) first and then scaled by the y factor
  // 3, where scaling first would give (0, 2, 0).
  ExpectNear(record.RotateVector({0, 0, 1}), {0, 0, 4});
  ExpectNear(record.TransformDirection({1, 0, 0}), {0, 3, 0});
}

TEST(TransformRecordTest, EnsureInverseDividesByTheScaleAndZeroStaysZero) {
  TransformRecord record;
  record.SetDecomposition(Quaternion{}, {2, 0, 4});
  record.SetTranslation({2, 3, 4});
  record.EnsureInverse();
  const Matrix4x4& inverse = record.GetInverse();
  EXPECT_EQ(inverse.At(0, 0), 0.5f);
  // A scale of 0 has no reciprocal and gives 0 here instead of infinity. The translation follows
  // the same factors: -2 * 0.5 = -1, -3 * 0 = -0 and -4 * 0.25 = -1.
  EXPECT_EQ(inverse.At(1, 1), 0.0f);
  EXPECT_EQ(inverse.At(2, 2), 0.25f);
  EXPECT_EQ(inverse.GetColumn(3), (Vector3{-1, -0.0f, -1}));
  EXPECT_EQ(inverse.At(3, 3), 1.0f);
  EXPECT_TRUE(record.IsInverseValid());
}

// The inverse inverts T R S also when a rotated record has unequal scale
// factors (scaling the inverse's columns would invert T S R instead).
TEST(TransformRecordTest, InverseUndoesTheMatrixWithUnequalScale) {
  TransformRecord record;
  record.SetDecomposition(Turn(kPi / 2, 2), {1, 2, 3});
  record.SetTranslation({1, 2, 3});
  for (const Vector3& p : {Vector3{1, 0, 0}, Vector3{0.5f, -2, 7}, Vector3{-3, 4, 0.25f}}) {
    // No Ensure call comes before this, so both directions have to work from a record with a stale
    // matrix and inverse. For (1, 0, 0) the point goes to (0, 1, 0) and then (1, 3, 3), and back
    // the same way.
    ExpectNear(record.InverseTransformPoint(record.TransformPoint(p)), p);
  }
  // Uniform scale: the same the other way round.
  record.SetDecomposition(Turn(0.7f, 1), {2, 2, 2});
  ExpectNear(record.TransformPoint(record.InverseTransformPoint({1, 2, 3})), {1, 2, 3});
  ExpectNear(record.InverseRotate(record.RotateVector({0, 1, 0})), {0, 1, 0});
}

TEST(TransformRecordTest, CopyFromTakesTheValidFormsOnly) {
  TransformRecord source;
  source.SetRotation(Turn(0.5f, 0));
  source.SetTranslation({4, 5, 6});
  TransformRecord copy;
  // The copy gets a valid matrix and inverse of its own first, to show that CopyFrom clears both
  // flags when the source has neither form.
  copy.ScaleColumns({7, 7, 7});
  copy.EnsureInverse();
  copy.CopyFrom(source);
  // Decomposition only: the translation comes along in the fourth column.
  EXPECT_FALSE(copy.IsMatrixValid());
  EXPECT_TRUE(copy.IsDecompositionValid());
  EXPECT_FALSE(copy.IsInverseValid());
  EXPECT_EQ(copy.GetRotation(), source.GetRotation());
  EXPECT_EQ(copy.GetTranslation(), (Vector3{4, 5, 6}));
  EXPECT_EQ(copy.GetMatrix().At(3, 3), 1.0f);
  copy.EnsureMatrix();
  source.EnsureMatrix();
  EXPECT_EQ(copy.GetMatrix(), source.GetMatrix());

  // Matrix only (a product): the whole matrix, no decomposition.
  TransformRecord product;
  product.Multiply(source, copy);
  TransformRecord second;
  // This time the target starts with a valid decomposition, which must not outlive the copy of a
  // record that has only a matrix.
  second.SetRotation(Turn(1.0f, 2));
  second.CopyFrom(product);
  EXPECT_TRUE(second.IsMatrixValid());
  EXPECT_FALSE(second.IsDecompositionValid());
  EXPECT_EQ(second.GetMatrix(), product.GetMatrix());
}

TEST(TransformRecordTest, MoveAlongAxesFollowsTheRotatedScaledAxes) {
  TransformRecord record;
  record.SetDecomposition(Turn(kPi / 2, 2), {2, 2, 2});
  record.SetTranslation({1, 1, 1});
  // The axes are the matrix's columns, so the matrix has to be built before moving. Here the x
  // axis is (0, 2, 0), which takes (1, 1, 1) to (1, 3, 1).
  record.EnsureMatrix();
  record.MoveAlongAxes({1, 0, 0});
  ExpectNear(record.GetTranslation(), {1, 3, 1});
  EXPECT_FALSE(record.IsMatrixValid());
  // The matrix is marked stale by now, but its axis columns are still used: -0.5 along (0, 0, 2)
  // lowers z by 1.
  record.MoveAlongAxes({0, 0, -0.5f});
  ExpectNear(record.GetTranslation(), {1, 3, 0});
  // Translate takes the matrix's axes as well.
  record.Translate({0, 1, 0});
  // The y axis is (-2, 0, 0), so one step along it takes x from 1 to -1.
  ExpectNear(record.GetTranslation(), {-1, 3, 0});
}

TEST(TransformRecordTest, ProductsRotationsAndColumns) {
  TransformRecord a, b;
  a.SetRotation(Turn(kPi / 2, 2));
  a.SetTranslation({1, 0, 0});
  b.SetTranslation({1, 0, 0});
  TransformRecord product;
  product.Multiply(a, b);
  // The translation of `b` is turned by `a` to (0, 1, 0) before that of `a` is added; the other
  // order would give (2, 0, 0).
  ExpectNear(product.GetTranslation(), {1, 1, 0});
  a.PostMultiply(b);
  // PostMultiply forms the same product in place and leaves only the matrix valid.
  EXPECT_EQ(a.GetMatrix(), product.GetMatrix());
  EXPECT_TRUE(a.IsMatrixValid());
  EXPECT_FALSE(a.IsDecompositionValid());

  TransformRecord turning;
  turning.RotateAboutAxis(kPi / 2, 0);
  ExpectNear(turning.RotateVector({0, 1, 0}), {0, 0, 1});
  turning.ScaleColumns({1, 3, 1});
  // Scaling the columns acts before the turn: y is stretched to 3 and then turned onto z. The
  // decomposition finds the factors again as the column lengths 1, 3 and 1.
  ExpectNear(turning.RotateVector({0, 1, 0}), {0, 0, 3});
  turning.EnsureDecomposition();
  ExpectNear(turning.GetScale(), {1, 3, 1});

  TransformRecord pure;
  pure.SetTranslation({5, 5, 5});
  // FromRotation replaces the whole transform, so the translation set before is gone.
  pure.FromRotation(Turn(kPi, 1));
  EXPECT_EQ(pure.GetTranslation(), Vector3{});
  ExpectNear(pure.RotateVector({1, 0, 0}), {-1, 0, 0});
}

}  // namespace
