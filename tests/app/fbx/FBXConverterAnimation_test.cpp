// Animation of scenes made with the layer's classes: a node's own keys and
// its skin's bones sampled into motions, played on the model, through the
// real builder.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FBXConverter.h"
#include "IFXMotionResource.h"
#include "IFXPalette.h"
#include "KFbxScene.h"
#include "KitString.h"
#include "TestPaths.h"
#include "W3dFileReader.h"

namespace fbx_converter_animation_test {

namespace {

using w3d_test::kModelNodeBlock;
using w3d_test::kMotionBlock;
using w3d_test::kSkeletonParamBlock;

KTime Seconds(double seconds) { return KTime::SecondsToTime(seconds); }

// Only x of the translation gets keys, one at 0 and one at stop, so the take's interval is exactly
// 0 to stop. The rotation and scaling curves stay empty, which the tests read back as an unchanged
// rotation and a scale of 1.
KFbxTransformCurves Moving(double stop, double fromX, double toX) {
  KFbxTransformCurves curves;
  curves.translation = {{Seconds(0.0), {fromX, 0, 0, 0}}, {Seconds(stop), {toX, 0, 0, 0}}};
  return curves;
}

// A pure translation. The scale has to be given as 1 on each axis, since zeros would flatten
// whatever the matrix is applied to.
KFbxXMatrix Placed(double x, double y, double z) {
  KFbxXMatrix matrix;
  matrix.SetTranslationRotationScaling({x, y, z, 0}, {0, 0, 0, 0}, {1, 1, 1, 0});
  return matrix;
}

// Holds one scene and one converter per test. The converter keeps a plain pointer to the scene, so
// the scene is declared first and destroyed last. The sample rate is left at its default, which
// the expected key counts show to be 12 keys a second.
class FBXConverterAnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test reaches the builder's
    // palettes after a failed Initialize.
    ASSERT_EQ(converter.builder.Initialize(), IFX_SUCCESS);
    converter.scene = &scene;
    converter.creaseAngle = 60.0;
  }
  // Makes a unit square of one four-cornered polygon facing +z. Its layer carries no normals, UVs
  // or materials, so these tests depend on nothing but the node's transforms and skin. The node
  // returned belongs to its parent.
  KFbxNode& AddMesh(KFbxNode& parent, const std::string& name) {
    KFbxNode& node = parent.AddChild(name);
    auto mesh = std::make_unique<KFbxMesh>();
    mesh->ControlPoints() = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}};
    mesh->BeginPolygonAt();
    for (int corner : {0, 1, 2, 3}) mesh->AddPolygonCorner(corner);
    mesh->AddLayer();
    node.SetAttribute(std::move(mesh));
    return node;
  }
  // Both streams are captured around the conversion and collected whatever the result, because a
  // capture left open would break the next one. The text goes into members so that a failed
  // assertion can print it.
  IFXRESULT Convert() {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const IFXRESULT result = converter.ConvertNodeTree();
    console = testing::internal::GetCapturedStdout();
    problems = testing::internal::GetCapturedStderr();
    return result;
  }
  // The motion of that name; null when the palette has none.
  IFXPtr<IFXMotionResource> Motion(const char* name) {
    IFXPtr<IFXMotionResource> motion;
    U32 index = 0;
    if (IFXSUCCESS(converter.builder.motionPalette->FindByText(name, &index))) {
      converter.builder.motionPalette->GetResourceInterface(index, IID_IFXMotionResource, motion.Receive());
    }
    return motion;
  }
  // Asks for the count first and sizes the buffer by it. A track without keys skips the second
  // call, since data() of an empty vector may be null.
  static std::vector<MotionKeyFrame> Keys(IFXMotionResource& motion, U32 track) {
    U32 count = 0;
    motion.GetKeyFrameCount(track, &count);
    std::vector<MotionKeyFrame> keys(count);
    if (count > 0) motion.GetKeyFrames(track, 0, count, keys.data());
    return keys;
  }
  static std::string TrackName(IFXMotionResource& motion, U32 track) {
    KitString name;
    motion.GetTrackName(track, &name);
    // A std::string must not be built from a null pointer, so a name without text becomes an empty
    // string.
    return name.CStr() ? name.CStr() : "";
  }

  KFbxScene scene;
  FBXConverter converter;
  std::string console;
  std::string problems;
};

TEST(FBXConverterKeyCount, RateTimesSpanRoundedUpPlusOne) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double most = static_cast<double>(kMaxFbxTrackKeys);
  // At 12 keys a second, 1.05 s gives 12.6 steps, rounded up to 13, plus the starting key: 14. A
  // span that is zero, negative, NaN or infinite still counts as one key, whereas a rate that is
  // zero, negative or not finite is refused whatever the span. A huge but finite span such as
  // 1e300 is refused for its size.
  const struct {
    double rate, span;
    bool counted;
    std::uint64_t keys;
  } cases[] = {
      {12, 1.05, true, 14},
      {12, 1.0, true, 13},
      {12, 0.0, true, 1},
      {12, -2.0, true, 1},  // backwards: its start only
      {12, nan, true, 1},
      {12, inf, true, 1},
      {1, most - 1, true, kMaxFbxTrackKeys},
      {1, most - 0.5, false, 0},  // one key more than a track holds
      {12, 1e300, false, 0},
      {0, 1.0, false, 0},
      {-12, 1.0, false, 0},
      {nan, 1.0, false, 0},
      {inf, 0.0, false, 0},
  };
  for (const auto& c : cases) {
    std::uint64_t keys = 0;
    EXPECT_EQ(FBXConverter::KeyCountOf(c.rate, c.span, keys), c.counted) << c.rate << " x " << c.span;
    // The count is compared only where one is promised, so what a refused call leaves in keys
    // stays open.
    if (c.counted) {
      EXPECT_EQ(keys, c.keys) << c.rate << " x " << c.span;
    }
  }
}

// 1.05 s at 12 keys a second: 14 keys, the last sampled at the interval's
// stop and timed 13/12 s; keys count from where the node stands at the start.
TEST_F(FBXConverterAnimationTest, ANodesOwnAnimationBecomesAKeyMotionPlayedOnItsModel) {
  KFbxNode& holder = scene.RootNode()->AddChild("Holder");
  // The parent's offset of 5 in y is there to be absent from the keys: were they taken in world
  // space, y would read 5 and not 0.
  holder.AddTransformPart(Placed(0, 5, 0));
  KFbxNode& cube = AddMesh(holder, "Cube");
  // The index returned here is what ties the curves to this part in the next call.
  const int part = cube.AddTransformPart(Placed(1, 0, 0));
  // The curve starts at x = 1, where the part already stands, and ends at 2. Counted from the
  // start, the keys therefore run from 0 to 1.
  ASSERT_TRUE(cube.SetTransformCurves(part, Moving(1.05, 1.0, 2.0), "Take 001"));
  ASSERT_EQ(Convert(), IFX_SUCCESS) << console << problems;
  EXPECT_EQ(console, "Group Holder\t Parent <NULL>\nGeometry Cube\nModel Cube\t Parent Holder\nMotion Cube-Key\n");
  IFXPtr<IFXMotionResource> motion = Motion("Cube-Key");
  ASSERT_TRUE(motion);
  U32 tracks = 0;
  motion->GetTrackCount(&tracks);
  ASSERT_EQ(tracks, 1u);
  EXPECT_EQ(TrackName(*motion, 0), "Cube");
  const std::vector<MotionKeyFrame> keys = Keys(*motion, 0);
  ASSERT_EQ(keys.size(), 14u);
  EXPECT_EQ(keys[0].time, 0.0f);
  EXPECT_EQ(keys[0].position.x, 0.0f);
  EXPECT_EQ(keys[0].position.y, 0.0f) << "not where the parent puts it";
  EXPECT_EQ(keys[12].time, 1.0f);
  // Key 12 falls at 12/12 = 1 s, before the stop, so it lies on the straight line between the two
  // curve keys: 1 / 1.05, about 0.952.
  EXPECT_NEAR(keys[12].position.x, 1.0 / 1.05, 1e-6);
  EXPECT_EQ(keys[13].time, static_cast<F32>(13.0 / 12.0));
  EXPECT_FLOAT_EQ(keys[13].position.x, 1.0f) << "sampled at the stop";
  EXPECT_FLOAT_EQ(keys[13].scale.z, 1.0f);
  EXPECT_FLOAT_EQ(keys[13].rotation.w, 1.0f);

  // Written: the motion and the model's player right after its node.
  TempTestFolder folder;
  const std::filesystem::path output = folder.Path() / "cube.w3d";
  ASSERT_EQ(converter.builder.Write(output.string()), IFX_SUCCESS);
  std::vector<w3d_test::W3dBlock> blocks;
  ASSERT_EQ(w3d_test::ReadW3dBlocks(w3d_test::ReadFileBytes(output.string()), blocks), "");
  std::vector<std::string> motions;
  bool played = false;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    w3d_test::PayloadReader in(blocks[i].payload);
    // Each payload is read as if it began with a string, but the result is used only for motion
    // and model node blocks.
    const std::string name = in.String();
    if (blocks[i].type == kMotionBlock) motions.push_back(name);
    if (blocks[i].type == kModelNodeBlock && name == "Cube") {
      // The player must be the very next block. The bounds check comes first because the model's
      // node could be the last block in the file.
      played = i + 1 < blocks.size() && blocks[i + 1].type == kSkeletonParamBlock;
    }
  }
  // The list is compared whole, so the palette's default motion turning up in the file would fail
  // here too.
  EXPECT_EQ(motions, std::vector<std::string>{"Cube-Key"});
  EXPECT_TRUE(played);
}

TEST_F(FBXConverterAnimationTest, NoKeyMotionWithoutATakeOrOverAnEmptyInterval) {
  AddMesh(*scene.RootNode(), "Still");
  KFbxNode& once = AddMesh(*scene.RootNode(), "Once");
  KFbxTransformCurves single;
  // A single key makes a take whose interval starts and stops at 0.5 s. It has a pose but no
  // length, so no motion is expected from it.
  single.translation = {{Seconds(0.5), {3, 0, 0, 0}}};
  ASSERT_TRUE(once.SetTransformCurves(once.AddTransformPart(KFbxXMatrix()), single, "Take 001"));
  // Makes sure that Once really has a take of its own; otherwise it would only repeat the case of
  // Still.
  ASSERT_NE(once.CurrentTakeNode(), once.DefaultTakeNode());
  ASSERT_EQ(Convert(), IFX_SUCCESS) << console << problems;
  EXPECT_EQ(console, "Geometry Still\nModel Still\t Parent <NULL>\nGeometry Once\nModel Once\t Parent <NULL>\n");
  U32 entries = 0;
  converter.builder.motionPalette->GetEntryCount(&entries);
  EXPECT_EQ(entries, 1u) << "the default motion only";
}

// Every node under the skeleton's root gets a track over its own interval:
// a bone's keys are its pose under its parent, other nodes' count from
// their start.
TEST_F(FBXConverterAnimationTest, TheSkinsBonesBecomeASkeletonMotionOfOneTrackPerNode) {
  KFbxNode& hips = scene.RootNode()->AddChild("Hips");
  hips.SetSkeleton(std::make_unique<KFbxSkeleton>());
  hips.AddTransformPart(Placed(0, 2, 0));
  KFbxNode& knee = hips.AddChild("Knee");
  knee.SetSkeleton(std::make_unique<KFbxSkeleton>());
  KFbxTransformCurves bend;
  // The sine and cosine of 45 degrees. As a quaternion in x, y, z, w order, {0, 0, half, half} is
  // a quarter turn about z.
  const double half = std::sqrt(0.5);
  bend.rotation = {{Seconds(0.0), {0, 0, 0, 1}}, {Seconds(0.5), {0, 0, half, half}}};
  ASSERT_TRUE(knee.SetTransformCurves(knee.AddTransformPart(Placed(3, 0, 0)), bend, "Take 001"));
  KFbxNode& prop = knee.AddChild("Prop");
  // Prop has no skeleton attribute. Its offset of 4 in z would show up in its key if it were
  // treated as a bone.
  prop.AddTransformPart(Placed(0, 0, 4));
  KFbxNode& leg = AddMesh(*scene.RootNode(), "Leg");
  auto skin = std::make_unique<KFbxSkin>();
  for (KFbxNode* bone : {&hips, &knee}) {
    KFbxCluster& cluster = skin->AddCluster();
    cluster.SetLinkNode(bone);
    // Each bone is bound where it stands in the default take, and every point gets 0.5 from both
    // bones, 1 in total.
    cluster.SetLinkMatrix(bone->GlobalMatrixDefaultTake());
    for (int point = 0; point < 4; ++point) cluster.AddControlPoint(point, 0.5);
  }
  leg.MeshAttribute()->AddDeformer(std::move(skin));
  ASSERT_EQ(Convert(), IFX_SUCCESS) << console << problems;
  EXPECT_EQ(console,
            "Group Hips\t Parent <NULL>\nGroup Knee\t Parent Hips\nGroup Prop\t Parent Knee\n"
            "Geometry Leg\nHips\nKnee\nModel Leg\t Parent <NULL>\nMotion Hips-Bones\n");
  IFXPtr<IFXMotionResource> motion = Motion("Hips-Bones");
  ASSERT_TRUE(motion);
  U32 tracks = 0;
  motion->GetTrackCount(&tracks);
  ASSERT_EQ(tracks, 3u);
  const char* names[] = {"Hips", "Knee", "Prop"};
  const std::size_t counts[] = {1, 7, 1};  // still: one key; 0.5 s at 12: 7
  // Tracks are expected parent first, then child, in the order of the node tree.
  for (U32 t = 0; t < 3; ++t) {
    EXPECT_EQ(TrackName(*motion, t), names[t]);
    EXPECT_EQ(Keys(*motion, t).size(), counts[t]) << names[t];
  }
  const std::vector<MotionKeyFrame> hipsKeys = Keys(*motion, 0);
  EXPECT_FLOAT_EQ(hipsKeys[0].position.y, 2.0f);
  EXPECT_EQ(hipsKeys[0].time, 0.0f);
  const std::vector<MotionKeyFrame> kneeKeys = Keys(*motion, 1);
  EXPECT_FLOAT_EQ(kneeKeys[0].position.x, 3.0f) << "a bone's pose, not its move";
  // Key 6 falls at 6/12 = 0.5 s, exactly the stop, so it holds the full quarter turn.
  EXPECT_EQ(kneeKeys[6].time, 0.5f);
  EXPECT_NEAR(kneeKeys[6].rotation.w, half, 1e-6);
  EXPECT_NEAR(kneeKeys[6].rotation.z, half, 1e-6);
  EXPECT_FLOAT_EQ(Keys(*motion, 2)[0].position.z, 0.0f) << "not a bone: from its start";
}

TEST_F(FBXConverterAnimationTest, ATrackOfMoreKeysThanItMayHoldFailsTheMesh) {
  KFbxNode& node = AddMesh(*scene.RootNode(), "Long");
  // 100000 s at 12 keys a second needs 1200001 keys, above the limit of 1048576 named in the
  // message. The model is already reported by then, so its line still appears in the console
  // before the failures.
  ASSERT_TRUE(node.SetTransformCurves(node.AddTransformPart(KFbxXMatrix()), Moving(100000.0, 0, 1), "Take 001"));
  EXPECT_EQ(Convert(), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(console,
            "Geometry Long\nModel Long\t Parent <NULL>\nMotion Long-Key\n"
            "Something Failed prior \nSomething Failed prior \nSomething Failed prior \n");
  EXPECT_EQ(problems, "w3dconv: the animation of \"Long\" needs more than 1048576 keys at this sample rate (-M)\n");
}

}  // namespace

}  // namespace fbx_converter_animation_test
