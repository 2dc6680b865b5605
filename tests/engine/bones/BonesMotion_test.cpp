#include <gtest/gtest.h>

#include <string>

#include "IFXMeshGroup.h"
#include "ManagerTestKit.h"
#include "MeshAdapter.h"
#include "Pi.h"
#include "TestAllocators.h"

namespace bones_motion_test {

using namespace bones;

namespace {

Quaternion Euler(F32 x, F32 y, F32 z) {
  Quaternion q;
  q.FromEulerAngles({x, y, z});
  return q;
}

// A manager whose character has a top-level bone Hips (reference
// displacement (0, 1, 0)) and Spine under it (reference (2, 0, 0)), and two
// motions: A holds every bone at (10, 0, 0) turned 0.4 about z, B at
// (20, 0, 0) turned 0.8.
struct MotionRig {
  ManagerPtr manager{CreateBonesManager()};
  Character* character = CharacterOf(*manager);
  BoneNode* hips = AddBone(*character, nullptr, "Hips", 1.0f, {0, 1, 0});
  BoneNode* spine = AddBone(*character, hips, "Spine", 1.0f, {2, 0, 0});
  FakeMixer a{{10, 0, 0}, Turn(0.4f, 2)};
  FakeMixer b{{20, 0, 0}, Turn(0.8f, 2)};

  MotionRig() { character->SetReferencePose(); }
  void Update(F32 time) {
    ASSERT_EQ(manager->SetFloat(kCurrentTime, time), IFX_SUCCESS);
    IFXMeshGroup* out = nullptr;
    EXPECT_EQ(manager->UpdateMotion(nullptr, &out), IFX_SUCCESS);
  }
  // Plays A from time `now`, then fades to B.
  void FadeFromAToB(F32 now, const BlendRecord& blend) {
    ASSERT_EQ(manager->SetFloat(kCurrentTime, now), IFX_SUCCESS);
    ASSERT_EQ(manager->SetMotion(&a), IFX_SUCCESS);
    ASSERT_EQ(manager->BlendToMotion(&b, &blend), IFX_SUCCESS);
  }
  MotionMixer* Mixer(bool outgoing) {
    MotionMixer* mixer = nullptr;
    EXPECT_EQ(manager->GetMotionMixer(outgoing, &mixer), IFX_SUCCESS);
    return mixer;
  }
  F32 Float(U32 index) {
    F32 value = -1;
    EXPECT_EQ(manager->GetFloat(index, &value), IFX_SUCCESS);
    return value;
  }
};

BlendRecord Blend(U8 freeze, U8 fromPose, F32 start, F32 stretch, F32 length, F32 exponent) {
  return BlendRecord{freeze, fromPose, start, stretch, length, exponent};
}

using Samples = std::vector<std::pair<F32, bool>>;

// Half-way through a fade of length 0.5 that began at 1.0, the bones hold
// the mean of the two motions (the incoming one weighted f^exponent); at
// its end the outgoing motion is dropped.
TEST(BonesMotionTest, AFadeMixesTheTwoMotionsByItsEasedWeight) {
  struct Case {
    F32 exponent;
    F32 incomingWeight;
  };
  for (const Case& c : {Case{1.0f, 0.5f}, Case{2.0f, 0.25f}}) {
    SCOPED_TRACE(c.exponent);
    MotionRig rig;
    rig.FadeFromAToB(1.0f, Blend(0, 0, 1.0f, 0.0f, 0.5f, c.exponent));
    EXPECT_EQ(rig.Mixer(false), &rig.b);
    EXPECT_EQ(rig.Mixer(true), &rig.a);
    rig.Update(1.25f);
    EXPECT_EQ(rig.Float(kBlendFraction), 0.5f);
    EXPECT_EQ(rig.a.applied, (Samples{{1.25f, true}}));
    EXPECT_EQ(rig.b.applied, (Samples{{1.25f, false}}));
    ExpectNear(rig.spine->Displacement(), {10.0f + 10.0f * c.incomingWeight, 0, 0});
    ExpectSameTurn(rig.spine->Rotation(), Turn(0.4f + 0.4f * c.incomingWeight, 2));
    EXPECT_EQ(rig.Mixer(true), &rig.a);

    rig.Update(1.5f);
    EXPECT_EQ(rig.Mixer(true), nullptr);
    EXPECT_EQ(rig.a.applied.size(), 1u);
    EXPECT_EQ(rig.spine->Displacement(), (Vector3{20, 0, 0}));
    EXPECT_EQ(rig.spine->Rotation(), Turn(0.8f, 2));
  }
}

// With bool 35 off the fraction comes from float 9 and the fade's length
// follows from it: 0.25 after 0.1 seconds makes the length 0.4, which moves
// the incoming motion's time when the fade stretches it.
TEST(BonesMotionTest, AGivenFractionSetsTheFadesLength) {
  MotionRig rig;
  ASSERT_EQ(rig.manager->SetBool(kBlendByTime, false), IFX_SUCCESS);
  rig.FadeFromAToB(1.0f, Blend(0, 0, 1.0f, 0.1f, 0.5f, 1.0f));  // outgoing rate 1.2
  ASSERT_EQ(rig.manager->SetFloat(kBlendFraction, 0.25f), IFX_SUCCESS);
  rig.Update(1.1f);
  EXPECT_EQ(rig.Float(kBlendFraction), 0.25f);
  const F32 elapsed = 1.1f - 1.0f;
  const F32 length = elapsed / 0.25f;
  EXPECT_NEAR(length, 0.4f, 1e-6f);
  const F32 rate = (0.5f + 0.1f) / 0.5f;
  ASSERT_EQ(rig.b.applied.size(), 1u);
  EXPECT_EQ(rig.b.applied[0].first, length - (length - elapsed) * rate + 1.0f);
  EXPECT_NEAR(rig.b.applied[0].first, 1.04f, 1e-6f);
  ASSERT_EQ(rig.a.applied.size(), 1u);
  EXPECT_EQ(rig.a.applied[0].first, 1.0f + elapsed * rate);
  ExpectNear(rig.spine->Displacement(), {12.5f, 0, 0});
}

// A frozen outgoing motion is sampled at its time when the fade began; before
// the fade's start (f < 0) only the outgoing motion is seen.
TEST(BonesMotionTest, AFrozenOutgoingMotionStandsStill) {
  MotionRig rig;
  rig.FadeFromAToB(0.75f, Blend(1, 0, 1.0f, 0.0f, 0.5f, 1.0f));
  rig.Update(0.9f);
  EXPECT_TRUE(rig.b.applied.empty());
  EXPECT_EQ(rig.spine->Displacement(), (Vector3{10, 0, 0}));
  rig.Update(1.1f);
  rig.Update(1.2f);
  EXPECT_EQ(rig.a.applied, (Samples{{0.75f + (0.9f - 1.0f), true}, {0.75f, true}, {0.75f, true}}));
  EXPECT_EQ(rig.b.applied.size(), 2u);
}

// Blending from the pose: the outgoing motion is never sampled; the
// incoming one is written into the blend pose and mixed against whatever
// the bones hold, with weight f^exponent.
TEST(BonesMotionTest, AFadeFromThePoseMixesAgainstTheBones) {
  MotionRig rig;
  rig.FadeFromAToB(1.0f, Blend(0, 1, 1.0f, 0.0f, 0.5f, 2.0f));
  EXPECT_EQ(rig.spine->Displacement(), (Vector3{2, 0, 0}));  // the request reset the pose
  rig.Update(1.25f);
  EXPECT_TRUE(rig.a.applied.empty());
  EXPECT_EQ(rig.b.applied, (Samples{{1.25f, true}}));
  ExpectNear(rig.spine->Displacement(), {0.25f * 20.0f + 0.75f * 2.0f, 0, 0});
  rig.Update(1.4f);
  const F32 w = 0.8f * 0.8f;
  ExpectNear(rig.spine->Displacement(), {w * 20.0f + (1.0f - w) * 6.5f, 0, 0}, 1e-4f);
  EXPECT_TRUE(rig.a.applied.empty());
}

// Float 10 moves the fade's start and the outgoing motion's time base with it.
TEST(BonesMotionTest, MovingTheFadesStartMovesTheOutgoingTimeBase) {
  MotionRig rig;
  rig.FadeFromAToB(0.5f, Blend(1, 0, 1.0f, 0.0f, 0.5f, 1.0f));
  EXPECT_EQ(rig.Float(kBlendStart), 1.0f);
  ASSERT_EQ(rig.manager->SetFloat(kBlendStart, 2.5f), IFX_SUCCESS);
  EXPECT_EQ(rig.Float(kBlendStart), 2.5f);
  rig.Update(2.6f);
  EXPECT_EQ(rig.a.applied, (Samples{{0.5f + 1.5f, true}}));
}

// Bool 17 holds the reference pose whatever the mixers hold; bool 18 puts
// the top-level bones back at their reference displacement.
TEST(BonesMotionTest, ReferencePoseAndReferenceDisplacement) {
  MotionRig rig;
  rig.FadeFromAToB(1.0f, Blend(0, 0, 1.0f, 0.0f, 0.5f, 1.0f));
  ASSERT_EQ(rig.manager->SetBool(kExtractRootTranslation, true), IFX_SUCCESS);
  rig.Update(1.25f);
  TransformRecord root;
  rig.manager->GetReferenceTransform(root);
  EXPECT_NE(root.GetTranslation(), Vector3{});
  ASSERT_EQ(rig.manager->SetBool(kExtractRootTranslation, false), IFX_SUCCESS);

  ASSERT_EQ(rig.manager->SetBool(kReferencePose, true), IFX_SUCCESS);
  rig.a.applied.clear();
  rig.b.applied.clear();
  rig.Update(1.3f);
  EXPECT_TRUE(rig.a.applied.empty());
  EXPECT_TRUE(rig.b.applied.empty());
  EXPECT_EQ(rig.hips->Displacement(), (Vector3{0, 1, 0}));
  EXPECT_EQ(rig.spine->Displacement(), (Vector3{2, 0, 0}));
  EXPECT_EQ(rig.spine->Rotation(), Quaternion{});
  rig.manager->GetReferenceTransform(root);
  EXPECT_TRUE(root.IsMatrixValid());
  EXPECT_FALSE(root.IsDecompositionValid());
  EXPECT_EQ(root.GetMatrix(), Matrix4x4{});

  ASSERT_EQ(rig.manager->SetBool(kReferencePose, false), IFX_SUCCESS);
  ASSERT_EQ(rig.manager->SetBool(kRootReferenceDisplacement, true), IFX_SUCCESS);
  rig.Update(1.6f);
  EXPECT_EQ(rig.hips->Displacement(), (Vector3{0, 1, 0}));
  EXPECT_EQ(rig.spine->Displacement(), (Vector3{20, 0, 0}));
}

// Bools 19 and 20 move the root's translation and rotation out of the
// top-level bones into the reference transform.
TEST(BonesMotionTest, RootExtractionFillsTheReferenceTransform) {
  MotionRig rig;
  rig.a.scale = {2, 2, 2};
  ASSERT_EQ(rig.manager->SetMotion(&rig.a), IFX_SUCCESS);
  ASSERT_EQ(rig.manager->SetBool(kExtractRootTranslation, true), IFX_SUCCESS);
  rig.Update(0.0f);
  EXPECT_EQ(rig.hips->Displacement(), Vector3{});
  ExpectNear(rig.spine->Displacement(), {10, 0, 0});
  TransformRecord root;
  root.SetRotation(Turn(1.0f, 0));
  rig.manager->GetReferenceTransform(root);
  EXPECT_TRUE(root.IsMatrixValid());
  EXPECT_FALSE(root.IsDecompositionValid());
  ExpectNear(root.GetTranslation(), {10, 0, 0});
  EXPECT_EQ(root.GetMatrix().At(0, 0), 1.0f);

  ASSERT_EQ(rig.manager->SetBool(kExtractRootTranslation, false), IFX_SUCCESS);
  ASSERT_EQ(rig.manager->SetBool(kExtractRootRotation, true), IFX_SUCCESS);
  rig.Update(0.0f);
  ExpectNear(rig.hips->Displacement(), {10, 0, 0});
  EXPECT_EQ(rig.hips->Rotation(), Quaternion{});
  EXPECT_EQ(rig.hips->Scale(), (Vector3{1, 1, 1}));
  EXPECT_EQ(rig.spine->Scale(), (Vector3{2, 2, 2}));
  rig.manager->GetReferenceTransform(root);
  EXPECT_FALSE(root.IsMatrixValid());
  EXPECT_TRUE(root.IsDecompositionValid());
  EXPECT_FALSE(root.IsInverseValid());
  ExpectSameTurn(root.GetRotation(), Turn(0.4f, 2));
  ExpectNear(root.GetScale(), {2, 2, 2});
  EXPECT_EQ(root.GetTranslation(), Vector3{});
}

// Only the axes whose bools (26-34) are set carry over: the others are
// cleared in both offsets, rotations through their Euler angles.
TEST(BonesMotionTest, RootOffsetsKeepTheChosenAxes) {
  MotionRig rig;
  rig.a.displacement = {1, 0, 0};
  rig.a.rotation = Quaternion{};
  ASSERT_EQ(rig.manager->SetMotion(&rig.a), IFX_SUCCESS);
  BonesManager& manager = *rig.manager;
  manager.SetRootTranslation({1, 2, 3}, false);
  manager.SetRootRotation(Euler(0.1f, 0.2f, 0.3f), false);
  manager.SetRootScale({2, 3, 4}, false);
  manager.SetRootTranslation({5, 6, 7}, true);
  manager.SetRootRotation(Euler(0.4f, 0.5f, 0.6f), true);
  manager.SetRootScale({5, 6, 7}, true);
  for (U32 on : {26u, 28u, 29u, 31u, 33u}) {  // translation x, z; rotation x, z; scale y
    ASSERT_EQ(manager.SetBool(on, true), IFX_SUCCESS);
  }
  rig.Update(0.0f);
  const Quaternion current = Euler(0.1f, 0.0f, 0.3f);
  Vector3 expected = Turned(current, {1, 0, 0});
  expected.Add({1, 0, 3});
  ExpectNear(rig.hips->Displacement(), expected);
  ExpectSameTurn(rig.hips->Rotation(), current);
  ExpectNear(rig.hips->Scale(), {1, 3, 1});
  // The outgoing offset went onto the blend pose (the reference pose).
  const Quaternion outgoing = Euler(0.4f, 0.0f, 0.6f);
  expected = Turned(outgoing, {0, 6, 0});
  expected.Add({5, 0, 7});
  ExpectNear(rig.hips->BlendDisplacement(), expected);
  ExpectSameTurn(rig.hips->BlendRotation(), outgoing);
  ExpectNear(rig.hips->BlendScale(), {1, 6, 1});
  EXPECT_EQ(rig.spine->Displacement(), (Vector3{1, 0, 0}));  // only top-level bones

  // All axes off: the offsets become identity and the motion's values stay.
  for (U32 i = kKeepTranslationX; i <= kKeepScaleX + 2; ++i) ASSERT_EQ(manager.SetBool(i, false), IFX_SUCCESS);
  rig.a.rotation = Turn(0.7f, 1);
  rig.a.displacement = {3, -1, 2};
  rig.Update(0.0f);
  ExpectNear(rig.hips->Displacement(), {3, -1, 2});
  ExpectSameTurn(rig.hips->Rotation(), Turn(0.7f, 1));
  ExpectNear(rig.hips->Scale(), {1, 1, 1});
}

// Adding to the current offset turns and scales the step first; adding to
// the outgoing one does not. A fade takes the current offset as outgoing.
TEST(BonesMotionTest, RootOffsetOperationsComposeAsWritten) {
  MotionRig rig;
  rig.a.displacement = {};
  rig.a.rotation = Quaternion{};
  rig.b.displacement = {};
  rig.b.rotation = Quaternion{};
  BonesManager& manager = *rig.manager;
  ASSERT_EQ(manager.SetMotion(&rig.a), IFX_SUCCESS);
  for (U32 i = kKeepTranslationX; i <= kKeepScaleX + 2; ++i) ASSERT_EQ(manager.SetBool(i, true), IFX_SUCCESS);
  EXPECT_EQ(manager.SetRootRotation(Turn(kPi / 2, 2), false), IFX_SUCCESS);
  EXPECT_EQ(manager.SetRootScale({2, 2, 2}, false), IFX_SUCCESS);
  EXPECT_EQ(manager.AddRootTranslation({1, 0, 0}, false), IFX_SUCCESS);
  EXPECT_EQ(manager.AddRootTranslation({1, 0, 0}, true), IFX_SUCCESS);
  EXPECT_EQ(manager.AddRootRotation(Turn(0.5f, 0), true), IFX_SUCCESS);
  EXPECT_EQ(manager.MultiplyRootScale({1, 3, 1}, true), IFX_SUCCESS);
  rig.Update(0.0f);
  ExpectNear(rig.hips->Displacement(), {0, 2, 0});
  ExpectNear(rig.hips->Scale(), {2, 2, 2});
  // The blend pose is the reference pose (0, 1, 0) under the outgoing offset.
  ExpectNear(rig.hips->BlendDisplacement(), Plus(Turned(Turn(0.5f, 0), {0, 3, 0}), {1, 0, 0}));
  ExpectSameTurn(rig.hips->BlendRotation(), Turn(0.5f, 0));

  // A fade: the outgoing motion takes a copy of the current offset (not the
  // outgoing offset set above). At f = 0 the bones hold the outgoing pose.
  const BlendRecord blend = Blend(1, 0, 0.0f, 0.0f, 0.5f, 1.0f);
  ASSERT_EQ(manager.BlendToMotion(&rig.b, &blend), IFX_SUCCESS);
  rig.Update(0.0f);
  ExpectNear(rig.hips->Displacement(), {0, 2, 0});
  ExpectSameTurn(rig.hips->Rotation(), Turn(kPi / 2, 2));
  ExpectNear(rig.hips->Scale(), {2, 2, 2});
}

TEST(BonesMotionTest, MixersOfAnotherCharacterAreRefused) {
  MotionRig rig;
  ManagerPtr other{CreateBonesManager()};
  FakeMixer foreign({}, {});
  ASSERT_EQ(other->SetMotion(&foreign), IFX_SUCCESS);
  ASSERT_EQ(rig.manager->SetMotion(&rig.a), IFX_SUCCESS);
  EXPECT_EQ(rig.manager->SetMotion(&foreign), IFX_E_ALREADY_SET_UP);
  EXPECT_EQ(rig.Mixer(false), nullptr);
  const BlendRecord blend = Blend(0, 0, 0, 0, 0.5f, 1);
  ASSERT_EQ(rig.manager->SetMotion(&rig.a), IFX_SUCCESS);
  EXPECT_EQ(rig.manager->BlendToMotion(&foreign, &blend), IFX_SUCCESS);
  EXPECT_EQ(rig.Mixer(false), nullptr);
  EXPECT_EQ(rig.Mixer(true), &rig.a);
  EXPECT_EQ(rig.manager->BlendToMotion(&rig.b, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(rig.manager->SetMotion(nullptr), IFX_SUCCESS);
  EXPECT_EQ(rig.Mixer(true), nullptr);
  EXPECT_EQ(rig.manager->GetMotionMixer(false, nullptr), IFX_E_NULL_ARGUMENT);
  ASSERT_EQ(rig.manager->SetMotion(&rig.a), IFX_SUCCESS);
  EXPECT_EQ(rig.manager->ResetMotion(), IFX_SUCCESS);
  EXPECT_EQ(rig.Mixer(false), nullptr);
}

// Every update copies the IK settings into the character; the mixer's IK
// step runs only with bool 15.
TEST(BonesMotionTest, IKSettingsAreCopiedAndIKRunsOnlyWhenOn) {
  MotionRig rig;
  BonesManager& manager = *rig.manager;
  ASSERT_EQ(manager.SetMotion(&rig.a), IFX_SUCCESS);
  ASSERT_EQ(manager.SetBool(kIKLimitStep, true), IFX_SUCCESS);
  ASSERT_EQ(manager.SetFloat(kIKLargestStep, 0.3f), IFX_SUCCESS);
  ASSERT_EQ(manager.SetBool(kIKKeepPose, false), IFX_SUCCESS);
  ASSERT_EQ(manager.SetInteger(kIKIterations, 7), IFX_SUCCESS);
  rig.Update(0.0f);
  const IKParameters& ik = rig.character->IK();
  EXPECT_EQ(ik.limitStep, 1);
  EXPECT_EQ(ik.largestStep, 0.3f);
  EXPECT_EQ(ik.keepCurrentPose, 0);
  EXPECT_EQ(ik.iterations, 7);
  EXPECT_EQ(rig.a.ikSteps, 0);
  ASSERT_EQ(manager.SetBool(kIKOn, true), IFX_SUCCESS);
  rig.Update(0.0f);
  EXPECT_EQ(rig.a.ikSteps, 1);
  ASSERT_EQ(manager.SetBool(kReferencePose, true), IFX_SUCCESS);
  rig.Update(0.0f);
  EXPECT_EQ(rig.a.ikSteps, 1);
}

// A rig with a one-mesh skin packed for deformation: Hips weights the
// first two vertices, Spine the rest.
struct SkinnedMotionRig : MotionRig {
  std::unique_ptr<IFXMeshGroup> group = MakeGroup({Row(4)});
  SkinnedMotionRig() {
    EXPECT_EQ(manager->SetMeshGroup(group.get(), nullptr), IFX_SUCCESS);
    Skin& skin = character->GetSkin();
    SetWeights(skin, {Weight(0, 0, 0, 1), Weight(0, 1, 0, 1), Weight(0, 2, 1, 1), Weight(0, 3, 1, 1)});
    skin.CacheVertices(*character);
    EXPECT_EQ(skin.PackWeights(), IFX_SUCCESS);
  }
  Vector3 Vertex(U32 v) {
    MeshAdapter adapter;
    adapter.SetMeshGroup(group.get());
    EXPECT_EQ(adapter.SelectMesh(0), IFX_SUCCESS);
    return adapter.ReadPosition(v);
  }
};

TEST(BonesMotionTest, OneUpdateTimesItsStagesInOrder) {
  SkinnedMotionRig rig;
  const std::vector<std::string> deformation{"0-", "0+", "3+", "9+", "9-", "10+", "10-", "11+", "11-"};
  auto expected = [&](std::vector<std::string> before) {
    before.insert(before.end(), deformation.begin(), deformation.end());
    before.insert(before.end(), {"3-", "2+"});
    return before;
  };
  {
    StageRecorder stages;
    IFXMeshGroup* out = nullptr;
    EXPECT_EQ(rig.manager->UpdateMotion(rig.group.get(), &out), IFX_SUCCESS);
    EXPECT_EQ(stages.Calls(), expected({"2-", "4+", "4-", "8+", "8-", "4+", "4-"}));
    EXPECT_EQ(out, rig.group.get());
  }
  ASSERT_EQ(rig.manager->SetMotion(&rig.a), IFX_SUCCESS);
  StageRecorder stages;
  IFXMeshGroup* out = nullptr;
  EXPECT_EQ(rig.manager->UpdateMotion(rig.group.get(), &out), IFX_SUCCESS);
  EXPECT_EQ(stages.Calls(), expected({"2-", "5+", "5-", "4+", "4-", "7+", "7-", "6+", "6-", "4+", "4-", "8+", "8-",
                                      "4+", "4-"}));
  for (Character* character : stages.Characters()) EXPECT_EQ(character, rig.character);
}

F32 g_now = 0.0f;
F32 Now() { return g_now; }

// Averages are taken once stage 0 has accumulated more than 1000 units,
// over the frames counted (ends of stage 0); bool 24 then reads 1 once.
TEST(BonesMotionTest, StageTimesAreAveragedOverAMeasuringPeriod) {
  MotionRig rig;
  ManagerPtr other{CreateBonesManager()};  // installs the hook again
  BonesManager& manager = *rig.manager;
  TimeBonesStage(rig.character, 0, true);  // no time source: nothing
  EXPECT_EQ(manager.SetTimeSource(&Now), IFX_SUCCESS);
  auto frame = [&](F32 length) {
    TimeBonesStage(rig.character, 0, true);
    TimeBonesStage(rig.character, 5, true);
    g_now += 2.0f;
    TimeBonesStage(rig.character, 5, false);
    TimeBonesStage(rig.character, 7, true);
    g_now -= 1.0f;  // a clock that went back adds nothing
    TimeBonesStage(rig.character, 7, false);
    g_now += length - 1.0f;
    TimeBonesStage(rig.character, 0, false);
  };
  U8 ready = 9;
  F32 average = -1.0f;
  for (int i = 0; i < 100; ++i) frame(10.0f);  // 1000: not more than the period
  EXPECT_EQ(manager.GetBool(kTimingReady, &ready), IFX_SUCCESS);
  EXPECT_EQ(ready, 0);
  EXPECT_EQ(manager.GetTimingAverage(0, &average), IFX_SUCCESS);
  EXPECT_EQ(average, 0.0f);
  frame(10.0f);
  EXPECT_EQ(manager.GetTimingAverage(0, &average), IFX_SUCCESS);
  EXPECT_EQ(average, 10.0f);
  EXPECT_EQ(manager.GetTimingAverage(5, &average), IFX_SUCCESS);
  EXPECT_EQ(average, 2.0f);
  EXPECT_EQ(manager.GetTimingAverage(7, &average), IFX_SUCCESS);
  EXPECT_EQ(average, 0.0f);
  EXPECT_EQ(manager.GetBool(kTimingReady, &ready), IFX_SUCCESS);
  EXPECT_EQ(ready, 1);
  EXPECT_EQ(manager.GetBool(kTimingReady, &ready), IFX_SUCCESS);
  EXPECT_EQ(ready, 0);
  // The other manager's clock was never set: its averages stay 0.
  EXPECT_EQ(other->GetTimingAverage(0, &average), IFX_SUCCESS);
  EXPECT_EQ(average, 0.0f);
  // A new period starts from nothing.
  for (int i = 0; i < 50; ++i) frame(30.0f);
  EXPECT_EQ(manager.GetTimingAverage(0, &average), IFX_SUCCESS);
  EXPECT_EQ(average, 30.0f);
}

TEST(BonesMotionTest, DeformMeshAdoptsNewGroupsAndDeforms) {
  SkinnedMotionRig rig;
  BonesManager& manager = *rig.manager;
  IFXMeshGroup* out = nullptr;
  EXPECT_EQ(manager.DeformMesh(nullptr, &out), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(manager.DeformMesh(rig.group.get(), nullptr), IFX_E_NULL_ARGUMENT);

  // Bool 21: the update poses the bones but leaves the meshes.
  ASSERT_EQ(manager.SetMotion(&rig.a), IFX_SUCCESS);
  ASSERT_EQ(manager.SetBool(kNoDeformation, true), IFX_SUCCESS);
  ASSERT_EQ(manager.SetFloat(kCurrentTime, 0.0f), IFX_SUCCESS);
  EXPECT_EQ(manager.UpdateMotion(rig.group.get(), &out), IFX_SUCCESS);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(rig.Vertex(3), (Vector3{3, 0, 0}));
  EXPECT_EQ(manager.DeformMesh(rig.group.get(), &out), IFX_SUCCESS);
  EXPECT_EQ(out, rig.group.get());
  EXPECT_NE(rig.Vertex(3), (Vector3{3, 0, 0}));

  // A group that is not the current one is adopted first, and recorded as
  // current even when adopting it fails; the failure leaves `out` and the
  // meshes untouched.
  MeshShare& share = rig.character->GetMeshShare();
  auto replacement = MakeGroup({Row(4)});
  share.inputGroup = share.outputGroup = rig.group.release();
  share.vertexMap = MakeVertexMap({}).release();
  share.ownsObjects = true;  // adopting the new group frees these and re-reads the (missing) map
  IFXMeshGroup sentinel;
  IFXMeshGroup* untouched = &sentinel;
  out = untouched;
  {
    FailingAllocations failing(0);
    EXPECT_EQ(manager.DeformMesh(replacement.get(), &out), IFX_E_NO_MEMORY);
  }
  EXPECT_EQ(out, untouched);
  EXPECT_EQ(share.currentGroup, replacement.get());
  EXPECT_EQ(share.inputGroup, replacement.get());
  MeshAdapter adapter;
  adapter.SetMeshGroup(replacement.get());
  ASSERT_EQ(adapter.SelectMesh(0), IFX_SUCCESS);
  EXPECT_EQ(adapter.ReadPosition(3), (Vector3{3, 0, 0}));
  // Now current: no adoption, and the deformation runs.
  EXPECT_EQ(manager.DeformMesh(replacement.get(), &out), IFX_SUCCESS);
  EXPECT_EQ(out, replacement.get());
  EXPECT_NE(adapter.ReadPosition(3), (Vector3{3, 0, 0}));
}

// Integer 7 gives a bone's link count, which placing the links each frame
// reads: only the links the table holds are placed, spaced for the count.
TEST(BonesMotionTest, ALinkCountBeyondTheLinkTablePlacesOnlyTheTable) {
  MotionRig rig;
  ASSERT_EQ(rig.spine->CreateLinks(2), IFX_SUCCESS);
  ASSERT_EQ(rig.character->GetBoneCount(), 4);
  BoneData& data = rig.spine->Data();
  data.linkReach = 3.0f;
  ASSERT_EQ(rig.manager->SetInteger(kSelectedBone, rig.spine->GetIndex()), IFX_SUCCESS);
  ASSERT_EQ(rig.manager->SetInteger(kLinkCount, 1000), IFX_SUCCESS);
  EXPECT_EQ(data.linkCount, 1000);
  ASSERT_EQ(rig.manager->SetBool(kBoneLinks, true), IFX_SUCCESS);
  rig.Update(0.0f);
  EXPECT_EQ(rig.character->GetBone(data.links[0])->GetLength(), 3.0f / 1000.0f);
  EXPECT_EQ(rig.character->GetBone(data.links[1])->GetLength(), 3.0f / 1000.0f);
  ASSERT_EQ(rig.manager->SetInteger(kLinkCount, 1), IFX_SUCCESS);
  rig.character->GetBone(data.links[1])->Data().length = 0.0f;
  rig.Update(0.0f);
  EXPECT_EQ(rig.character->GetBone(data.links[0])->GetLength(), 3.0f);
  EXPECT_EQ(rig.character->GetBone(data.links[1])->GetLength(), 0.0f);  // past the count: untouched
}

}  // namespace

}  // namespace bones_motion_test
