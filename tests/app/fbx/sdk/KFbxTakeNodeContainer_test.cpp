/*
 * Exercises time conversion, keyed transforms and the node tree that carries them. A node's local
 * matrix is the product of its transform parts, each with a default value and optionally keys in a
 * named take. Setting valid curves makes that take current, and the matrix and interval queries
 * then work from it; without keys they fall back to the defaults. Global matrices multiply the
 * locals down from the root.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "FbxSdkTestKit.h"
#include "KFbxNode.h"
#include "KTime.h"

namespace k_fbx_take_node_container_test {

namespace {

KTime Seconds(double s) { return KTime::SecondsToTime(s); }

// Rotation is zero and scaling one, so the matrix is a pure translation.
KFbxXMatrix Moved(double x, double y, double z) {
  KFbxXMatrix m;
  m.SetTranslationRotationScaling({x, y, z, 0}, {}, {1, 1, 1, 0});
  return m;
}

TEST(KTime, TicksAndSeconds) {
  // Times are whole tick counts, so they can be compared exactly, and a thirtieth of a second is
  // 46186158000 / 30 = 1539538600 ticks without remainder.
  EXPECT_EQ(KTime::kTicksPerSecond, 46186158000);
  EXPECT_EQ(Seconds(1.0).Ticks(), 46186158000);
  EXPECT_EQ(Seconds(1.0 / 30.0).Ticks(), 1539538600);  // whole ticks at 30 frames a second
  EXPECT_EQ(Seconds(-0.5).Ticks(), -23093079000);
  EXPECT_DOUBLE_EQ(KTime(23093079000).TimeToSeconds(), 0.5);
  // A time too large for 64 bits is clamped to the largest tick count, and NaN becomes 0; a bare
  // cast to an integer would be undefined for both.
  EXPECT_EQ(Seconds(1e300).Ticks(), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(Seconds(std::nan("")).Ticks(), 0);
}

TEST(KFbxTakeNodeContainer, WithoutKeysTheCurrentTakeIsTheDefaultAndTheIntervalEmpty) {
  KFbxNode node("n");
  node.AddTransformPart(Moved(1, 2, 3));
  node.SetTakeSpan({Seconds(0), Seconds(5)});  // a take the node has no keys in
  EXPECT_EQ(node.CurrentTakeNode(), node.DefaultTakeNode());
  const KTimeSpan interval = node.AnimationInterval();
  // Equal start and stop is how an empty interval is reported, even though a take span of five
  // seconds was set.
  EXPECT_EQ(interval.start, interval.stop);
  EXPECT_EQ(node.LocalMatrixAtTime(Seconds(5)), Moved(1, 2, 3));

  // Keys at one time only are a pose: the take's span makes no motion of them.
  KFbxNode posed("p");
  const int part = posed.AddTransformPart(KFbxXMatrix());
  KFbxTransformCurves pose;
  pose.translation = {{Seconds(2), {1, 0, 0, 0}}};
  ASSERT_TRUE(posed.SetTransformCurves(part, pose, "Take"));
  posed.SetTakeSpan({Seconds(0), Seconds(5)});
  EXPECT_EQ(posed.AnimationInterval().start, posed.AnimationInterval().stop);
}

// Parts are applied part 0 outermost; an animated part replaces its value
// by its keys, interpolated and clamped, while components without keys keep
// the default value.
TEST(KFbxTakeNodeContainer, KeysAreInterpolatedClampedAndComposedInPartOrder) {
  KFbxNode node("n");
  node.AddTransformPart(Moved(10, 0, 0));
  KFbxXMatrix scaled;
  scaled.SetTranslationRotationScaling({}, {}, {2, 2, 2, 0});
  // The returned index is what SetTransformCurves needs to address this part; the translation by
  // 10 added before it is part 0 and stays without keys.
  const int animated = node.AddTransformPart(scaled);
  KFbxTransformCurves curves;
  curves.translation = {{Seconds(1), {0, 0, 0, 0}}, {Seconds(3), {4, 0, 0, 0}}};
  // A quaternion holds the sine and cosine of half the angle, so a quarter turn has sin 45 = cos
  // 45 = sqrt(0.5) in z and w.
  const double s = std::sqrt(0.5);
  curves.rotation = {{Seconds(1), {0, 0, 0, 1}}, {Seconds(3), {0, 0, s, s}}};  // a quarter turn about z
  ASSERT_TRUE(node.SetTransformCurves(animated, curves, "Take"));

  EXPECT_NE(node.CurrentTakeNode(), node.DefaultTakeNode());
  EXPECT_EQ(node.CurrentTakeNode()->ObjectName(), "Take");
  EXPECT_EQ(node.AnimationInterval().start, Seconds(1));
  EXPECT_EQ(node.AnimationInterval().stop, Seconds(3));
  // The take's stated span widens the interval; keys beyond it widen it
  // further.
  node.SetTakeSpan({Seconds(0), Seconds(5)});
  EXPECT_EQ(node.AnimationInterval().start, Seconds(0));
  EXPECT_EQ(node.AnimationInterval().stop, Seconds(5));
  // A span lying inside the keys does not cut them off: 2 to 2.5 joined with keys at 1 and 3 gives
  // 1 to 3.
  node.SetTakeSpan({Seconds(2), Seconds(2.5)});
  EXPECT_EQ(node.AnimationInterval().start, Seconds(1));
  EXPECT_EQ(node.AnimationInterval().stop, Seconds(3));
  // The default take ignores the keys, so the second part still contributes just its scaling.
  EXPECT_EQ(node.LocalMatrixDefaultTake(), Moved(10, 0, 0) * scaled);

  // Halfway: translation 2, an eighth turn, the default scaling 2.
  const KFbxXMatrix half = node.LocalMatrixAtTime(Seconds(2));
  // Doubling the angle of pi/8 by 2 * cos² - 1 gives cos 45 degrees, which is also sin 45 degrees
  // and so serves for all four turned entries.
  const double c = 2 * std::cos(M_PI / 8) * std::cos(M_PI / 8) - 1;  // cos 45 degrees
  // The last row holds the translation: 10 from part 0 plus 2 from the keys. Part 0 is outermost,
  // so the scaling by 2 does not touch it.
  const double rows[4][4] = {{2 * c, 2 * c, 0, 0}, {-2 * c, 2 * c, 0, 0}, {0, 0, 2, 0}, {12, 0, 0, 1}};
  EXPECT_LT(MatrixDistance(half, MatrixFromRows(rows)), 1e-12);
  // Before the first and after the last key the end keys hold.
  EXPECT_EQ(node.LocalMatrixAtTime(Seconds(-4)), node.LocalMatrixAtTime(Seconds(1)));
  EXPECT_EQ(node.LocalMatrixAtTime(Seconds(9)), node.LocalMatrixAtTime(Seconds(3)));
  // The first key's translation is zero, which leaves just the 10 of part 0.
  EXPECT_EQ(node.LocalMatrixAtTime(Seconds(1)).Translation(), (KFbxVector4{10, 0, 0, 1}));
}

TEST(KFbxTakeNodeContainer, KeysOutOfOrderOrAMissingPartAreRefused) {
  KFbxNode node("n");
  const int part = node.AddTransformPart(KFbxXMatrix());
  KFbxTransformCurves backwards;
  // Keys must come in rising time order; here 2 seconds precedes 1.
  backwards.scaling = {{Seconds(2), {1, 1, 1, 0}}, {Seconds(1), {2, 2, 2, 0}}};
  EXPECT_FALSE(node.SetTransformCurves(part, backwards, "Take"));
  // The part index must exist even when the curves are empty, and part + 1 is one past the last.
  EXPECT_FALSE(node.SetTransformCurves(part + 1, KFbxTransformCurves(), "Take"));
  // A refused call must leave no trace, so the current take is still the default one.
  EXPECT_EQ(node.CurrentTakeNode(), node.DefaultTakeNode());
}

TEST(KFbxNode, GlobalsChainTheParentsAndTheFrameTurnsOnlyItsOwnNode) {
  KFbxNode root;
  KFbxNode& parent = root.AddChild("parent");
  parent.AddTransformPart(Moved(1, 0, 0));
  KFbxNode& child = parent.AddChild("child");
  child.AddTransformPart(Moved(0, 2, 0));
  EXPECT_EQ(child.ParentNode(), &parent);
  EXPECT_EQ(root.ChildAt(0), &parent);
  EXPECT_EQ(root.ChildAt(1), nullptr);
  EXPECT_EQ(root.ChildAt(-1), nullptr);

  KFbxXMatrix turn;
  turn.SetRotation({0, 0, 90, 0});
  // The frame applies after the node's own transform and is not handed down. Were it inherited,
  // the child's offset (0, 2, 0) would turn to (-2, 0, 0) and the child would land at (-1, 0, 0)
  // instead of (1, 2, 0).
  parent.SetAttributeFrame(turn);
  EXPECT_EQ(parent.GlobalMatrixDefaultTake(), Moved(1, 0, 0) * turn);
  EXPECT_EQ(child.GlobalMatrixDefaultTake(), Moved(1, 2, 0));
  // With no keys anywhere in the chain, the matrix at a given time equals the default one.
  EXPECT_EQ(child.GlobalMatrixAtTime(KTime(7)), Moved(1, 2, 0));
}

TEST(KFbxNode, AttributesByKind) {
  KFbxNode node("n");
  EXPECT_EQ(node.DefaultAttribute(), nullptr);
  node.SetSkeleton(std::make_unique<KFbxSkeleton>("bone"));
  ASSERT_NE(node.DefaultAttribute(), nullptr);
  EXPECT_EQ(node.DefaultAttribute()->AttributeType(), KFbxNodeAttribute::kSkeleton);
  // The skeleton is held apart from the other attribute: the mesh becomes the default attribute,
  // yet the skeleton can still be fetched.
  node.SetAttribute(std::make_unique<KFbxMesh>("mesh"));
  EXPECT_EQ(node.DefaultAttribute()->AttributeType(), 4);
  EXPECT_NE(node.MeshAttribute(), nullptr);
  EXPECT_EQ(node.CameraAttribute(), nullptr);
  EXPECT_NE(node.SkeletonAttribute(), nullptr);
  // Setting another attribute changes the type reported as default. The bare numbers pin the
  // values of the type constants, so renumbering those breaks this test.
  node.SetAttribute(std::make_unique<KFbxCamera>("camera"));
  EXPECT_EQ(node.DefaultAttribute()->AttributeType(), 7);
  node.SetAttribute(std::make_unique<KFbxLight>("light"));
  EXPECT_EQ(node.DefaultAttribute()->AttributeType(), 9);
  node.SetAttribute(std::make_unique<KFbxNull>("null"));
  EXPECT_EQ(node.DefaultAttribute()->AttributeType(), KFbxNodeAttribute::kNull);
  EXPECT_EQ(node.LookAtTarget(), nullptr);
}

TEST(KFbxNode, AVeryDeepTreeIsTakenDown) {
  auto root = std::make_unique<KFbxNode>("root");
  KFbxNode* tip = root.get();
  // Builds a single chain 200000 levels deep. Destructors that called each other down the chain
  // would need a stack frame or more per level.
  for (int i = 0; i < 200000; ++i) tip = &tip->AddChild("n");
  root.reset();  // no stack overflow
}

}  // namespace

}  // namespace k_fbx_take_node_container_test
