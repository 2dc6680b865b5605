/*
 * Pins down the matrix conventions: storage, multiplication order, Euler order and how a matrix is
 * split back into its parts. Axes are stored as rows with the translation in the last row, while
 * products read right to left, so the right factor acts first. Helpers build simple transforms
 * whose results can be written out by hand. Exact equality is demanded where no rounding is
 * acceptable, and a small distance elsewhere.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FbxSdkTestKit.h"
#include "KFbxXMatrix.h"

namespace {

// Sine and cosine of 45 degrees, the half angle that a quarter turn puts into a quaternion.
const double kHalfRoot2 = std::sqrt(0.5);

KFbxXMatrix Translation(double x, double y, double z) {
  KFbxXMatrix m;
  m.SetTranslationRotationScaling({x, y, z, 0}, {}, {1, 1, 1, 0});
  return m;
}

KFbxXMatrix Rotation(double x, double y, double z) {
  KFbxXMatrix m;
  m.SetRotation({x, y, z, 0});
  return m;
}

KFbxXMatrix TurnedScaledMoved() {  // T(1,2,3) * Rz(90) * S(2,3,4)
  KFbxXMatrix m;
  m.SetTranslationRotationScaling({1, 2, 3, 0}, {0, 0, 90, 0}, {2, 3, 4, 0});
  return m;
}

TEST(KFbxXMatrix, ProductAppliesTheRightFactorFirst) {
  // Swapping the factors shows the order: scaling first leaves the move at (1, 2, 3), while moving
  // first has it doubled to (2, 4, 6).
  KFbxXMatrix scale;
  scale.SetTranslationRotationScaling({}, {}, {2, 2, 2, 0});
  struct Case {
    KFbxXMatrix product;
    double rows[4][4];
  } cases[] = {
      {Translation(1, 2, 3) * scale, {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {1, 2, 3, 1}}},
      {scale * Translation(1, 2, 3), {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {2, 4, 6, 1}}},
      {Translation(5, 0, 0) * Rotation(0, 0, 90), {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {5, 0, 0, 1}}},
      {Rotation(0, 0, 90) * Translation(5, 0, 0), {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 5, 0, 1}}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.product, MatrixFromRows(c.rows));
}

TEST(KFbxXMatrix, TranslationRotationScalingAndTheirReadings) {
  const KFbxXMatrix m = TurnedScaledMoved();
  // The x axis is scaled by 2 and then turned onto y, giving the row (0, 2, 0); y is scaled by 3
  // and lands on -x.
  const double rows[4][4] = {{0, 2, 0, 0}, {-3, 0, 0, 0}, {0, 0, 4, 0}, {1, 2, 3, 1}};
  EXPECT_EQ(m, MatrixFromRows(rows));
  // A translation reads back as a point with w = 1, a scaling with w = 0.
  EXPECT_EQ(m.Translation(), (KFbxVector4{1, 2, 3, 1}));
  EXPECT_EQ(m.Scaling(), (KFbxVector4{2, 3, 4, 0}));
  const KFbxQuaternion q = m.RotationQuaternion();
  EXPECT_NEAR(q.x, 0.0, 1e-15);
  EXPECT_NEAR(q.y, 0.0, 1e-15);
  EXPECT_NEAR(q.z, kHalfRoot2, 1e-15);
  EXPECT_NEAR(q.w, kHalfRoot2, 1e-15);
  const KFbxVector4 euler = m.RotationEuler();
  EXPECT_NEAR(euler.x, 0.0, 1e-12);
  EXPECT_NEAR(euler.y, 0.0, 1e-12);
  EXPECT_NEAR(euler.z, 90.0, 1e-12);
  // Step by step, (1, 1, 1) scales to (2, 3, 4), turns to (-3, 2, 4) and moves to (-2, 4, 7).
  EXPECT_EQ(m.TransformPoint({1, 1, 1, 1}), (KFbxVector4{-2, 4, 7, 1}));
}

TEST(KFbxXMatrix, InverseUndoesTheTransformAndSingularGivesIdentity) {
  // The last row is the move undone in reverse order: (-1, -2, -3) turned back is (-2, 1, -3), and
  // divided by (2, 3, 4) it is (-1, 1/3, -0.75).
  const double rows[4][4] = {{0, -1.0 / 3, 0, 0}, {0.5, 0, 0, 0}, {0, 0, 0.25, 0}, {-1, 1.0 / 3, -0.75, 1}};
  EXPECT_LT(MatrixDistance(TurnedScaledMoved().Inverse(), MatrixFromRows(rows)), 1e-15);
  EXPECT_LT(MatrixDistance(TurnedScaledMoved() * TurnedScaledMoved().Inverse(), KFbxXMatrix()), 1e-15);

  KFbxXMatrix flat;
  // A zero y scale flattens space, so no inverse exists and identity is returned. A NaN entry
  // below is handled the same way.
  flat.SetTranslationRotationScaling({4, 5, 6, 0}, {10, 20, 30, 0}, {1, 0, 1, 0});
  EXPECT_EQ(flat.Inverse(), KFbxXMatrix());
  KFbxXMatrix broken;
  broken.Set(1, 2, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(broken.Inverse(), KFbxXMatrix());
}

// R = Rz * Ry * Rx: the x turn acts first. Quarter turns are exact.
TEST(KFbxXMatrix, EulerAnglesTurnXThenYThenZAndQuarterTurnsAreExact) {
  // Equality is exact on purpose: the cosine of a rounded pi/2 is about 6e-17, not 0, so plain
  // trigonometry would fail these rows. Angles outside a half turn must match their equivalents,
  // 270 with -90 and 450 with 90. In the last case y goes to z by the x turn, then to x by the y
  // turn, which gives the row (1, 0, 0).
  struct Case {
    double x, y, z;
    double rows[3][3];  // the stored axis rows
  } cases[] = {
      {90, 0, 0, {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}},
      {-90, 0, 0, {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
      {270, 0, 0, {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
      {0, 90, 0, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}},
      {0, -90, 0, {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},
      {0, 0, 90, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},
      {180, 0, 0, {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}},
      {0, 0, 450, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},
      {90, 90, 0, {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}}},
  };
  for (const Case& c : cases) {
    const double rows[4][4] = {{c.rows[0][0], c.rows[0][1], c.rows[0][2], 0},
                               {c.rows[1][0], c.rows[1][1], c.rows[1][2], 0},
                               {c.rows[2][0], c.rows[2][1], c.rows[2][2], 0},
                               {0, 0, 0, 1}};
    EXPECT_EQ(Rotation(c.x, c.y, c.z), MatrixFromRows(rows)) << c.x << " " << c.y << " " << c.z;
  }
  const KFbxQuaternion q = Rotation(0, -90, 0).RotationQuaternion();
  EXPECT_NEAR(q.y, -kHalfRoot2, 1e-15);
  EXPECT_NEAR(q.w, kHalfRoot2, 1e-15);
}

TEST(KFbxXMatrix, EulerAnglesReadBackIncludingGimbalLock) {
  // With y at 90 or -90 the x and z turns share one axis, so many angle pairs describe the same
  // rotation. The matrices are therefore compared, not the angles.
  const double angles[][3] = {{10, 20, 30}, {-45, 60, 170}, {30, 90, 0}, {30, -90, 0}};
  for (const auto& a : angles) {
    const KFbxVector4 euler = Rotation(a[0], a[1], a[2]).RotationEuler();
    EXPECT_LT(MatrixDistance(Rotation(euler.x, euler.y, euler.z), Rotation(a[0], a[1], a[2])), 1e-12);
  }
}

TEST(KFbxXMatrix, MirroringNegatesTheXScaleAndRecomposes) {
  // Only y is negative here, but a mirrored matrix does not tell which axis was flipped. The sign
  // is reported on x, and a half turn about z makes up the difference: diag(-1, -1, 1) times (-1,
  // 2, 3) gives (1, -2, 3).
  const double rows[4][4] = {{1, 0, 0, 0}, {0, -2, 0, 0}, {0, 0, 3, 0}, {7, 8, 9, 1}};
  const KFbxXMatrix mirror = MatrixFromRows(rows);
  EXPECT_EQ(mirror.Scaling(), (KFbxVector4{-1, 2, 3, 0}));
  const KFbxQuaternion q = mirror.RotationQuaternion();  // a half turn about z
  // A quaternion and its negative are the same rotation, so either sign of z is accepted.
  EXPECT_NEAR(std::abs(q.z), 1.0, 1e-15);
  KFbxXMatrix again;
  // Scaling and rotation have to be used together, since the negative x scale is correct only
  // alongside that half turn.
  again.SetTranslationQuaternionScaling(mirror.Translation(), q, mirror.Scaling());
  EXPECT_LT(MatrixDistance(again, mirror), 1e-15);
}

}  // namespace
