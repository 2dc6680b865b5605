#include <gtest/gtest.h>

#include <cmath>

#include "BonesTestKit.h"
#include "Character.h"
#include "Pi.h"

namespace {

// The character's bones posed as built and made the reference pose.
void Settle(Character& character) {
  character.UpdateTransforms(Character::kStoreGlobal);
  character.SetReferencePose();
}

Vector3 TipOf(BoneNode& bone) {
  bone.GlobalTransform().EnsureMatrix();
  return bone.GlobalTransform().TransformPoint({bone.GetLength(), 0.0f, 0.0f});
}

void Aim(BoneNode& end, const Vector3& target) {
  end.IKTarget() = 1;
  end.IKTargetPosition() = target;
}

TEST(BoneIKTest, ChainsListTheirEndUpToTheBase) {
  CharacterPtr character = NewCharacter();
  BoneNode* a = AddBone(*character, nullptr, "a", 1.0f);
  BoneNode* b = AddBone(*character, a, "b", 1.0f);
  BoneNode* c = AddBone(*character, b, "c", 1.0f);
  BoneNode* other = AddBone(*character, nullptr, "other", 1.0f);
  ASSERT_EQ(character->AddIKChain(c, a), IFX_SUCCESS);
  EXPECT_EQ(c->IKEffectors().GetCount(), 1u);
  EXPECT_EQ(b->IKEffectors().GetCount(), 1u);
  EXPECT_TRUE(a->IKEffectors().IsEmpty());
  ASSERT_EQ(character->AddIKChain(c, other), IFX_SUCCESS);  // not an ancestor: up to the character
  EXPECT_EQ(c->IKEffectors().GetCount(), 2u);
  EXPECT_EQ(a->IKEffectors().GetCount(), 1u);
  EXPECT_EQ(character->IKEffectors().GetCount(), 1u);
  EXPECT_EQ(character->AddIKChain(nullptr, a), IFX_E_NULL_ARGUMENT);
}

// A target on the line of the tip turns nothing; nor does an end bone
// without its target flag. A target within sqrt(0.1) of a bone's base is
// ignored by that bone only, and a bone without effectors never turns.
TEST(BoneIKTest, OnlyBonesWithSomethingToReachTurn) {
  struct Case {
    Vector3 target;
    bool flagged, upperTurns, lowerTurns;
  };
  const Case cases[] = {{{3, 0, 0}, true, false, false},
                        {{0, 3, 0}, false, false, false},
                        {{0.3f, 0, 0}, true, false, true},
                        {{1.1f, 0.2f, 0}, true, true, false}};
  for (const Case& c : cases) {
    CharacterPtr character = NewCharacter();
    BoneNode* upper = AddBone(*character, nullptr, "upper", 1.0f);
    BoneNode* lower = AddBone(*character, upper, "lower", 1.0f);
    BoneNode* idle = AddBone(*character, nullptr, "idle", 1.0f, {}, Turn(0.3f, 2));
    Settle(*character);
    ASSERT_EQ(character->AddIKChain(lower, nullptr), IFX_SUCCESS);
    Aim(*lower, c.target);
    lower->IKTarget() = c.flagged ? 1 : 0;
    character->SolveIK();
    EXPECT_EQ(upper->Rotation() != Quaternion{}, c.upperTurns) << c.target.x;
    EXPECT_EQ(lower->Rotation() != Quaternion{}, c.lowerTurns) << c.target.x;
    EXPECT_EQ(idle->Rotation(), Turn(0.3f, 2));
  }
}

TEST(BoneIKTest, OneBoneTurnsOntoItsTarget) {
  CharacterPtr character = NewCharacter();
  BoneNode* arm = AddBone(*character, nullptr, "arm", 1.0f, {1, 2, 0});
  Settle(*character);
  ASSERT_EQ(character->AddIKChain(arm, nullptr), IFX_SUCCESS);
  Aim(*arm, {1, 5, 0});
  character->SolveIK();
  ExpectNear(Turned(arm->Rotation(), {1, 0, 0}), {0, 1, 0});
  ExpectNear(TipOf(*arm), {1, 3, 0});
}

// A target straight behind the base: half a turn about y for a tip on x,
// about x for a tip on z.
TEST(BoneIKTest, ATargetBehindTurnsHalfway) {
  {
    CharacterPtr character = NewCharacter();
    BoneNode* arm = AddBone(*character, nullptr, "arm", 1.0f);
    Settle(*character);
    ASSERT_EQ(character->AddIKChain(arm, nullptr), IFX_SUCCESS);
    Aim(*arm, {-2, 0, 0});
    character->SolveIK();
    ExpectNear(Turned(arm->Rotation(), {1, 0, 0}), {-1, 0, 0});
    ExpectNear(Turned(arm->Rotation(), {0, 1, 0}), {0, 1, 0});
  }
  CharacterPtr character = NewCharacter();
  BoneNode* hub = AddBone(*character, nullptr, "hub", 0.0f);
  BoneNode* spoke = AddBone(*character, hub, "spoke", 1.0f, {}, Turn(-kPi / 2, 1));
  Settle(*character);
  ASSERT_EQ(hub->IKEffectors().Append(spoke), IFX_SUCCESS);
  ExpectNear(TipOf(*spoke), {0, 0, 1});
  Aim(*spoke, {0, 0, -2});
  character->SolveIK();
  ExpectNear(Turned(hub->Rotation(), {1, 0, 0}), {1, 0, 0});
  ExpectNear(Turned(hub->Rotation(), {0, 0, 1}), {0, 0, -1});
  ExpectNear(TipOf(*spoke), {0, 0, -1});
}

// Two effectors each add half of their own turn.
TEST(BoneIKTest, TwoEffectorsShareTheTurn) {
  CharacterPtr character = NewCharacter();
  BoneNode* hub = AddBone(*character, nullptr, "hub", 0.0f);
  BoneNode* first = AddBone(*character, hub, "first", 1.0f);
  BoneNode* second = AddBone(*character, hub, "second", 1.0f);
  Settle(*character);
  ASSERT_EQ(hub->IKEffectors().Append(first), IFX_SUCCESS);
  ASSERT_EQ(hub->IKEffectors().Append(second), IFX_SUCCESS);
  Aim(*first, {0, 2, 0});
  Aim(*second, {0, 0, 2});
  character->SolveIK();
  Quaternion expected = Turn(kPi / 4, 2);
  expected.PostMultiply(Turn(-kPi / 4, 1));
  const Quaternion& actual = hub->Rotation();
  const F32 sign = actual.w * expected.w < 0.0f ? -1.0f : 1.0f;
  EXPECT_NEAR(actual.w, sign * expected.w, 1e-5f);
  EXPECT_NEAR(actual.x, sign * expected.x, 1e-5f);
  EXPECT_NEAR(actual.y, sign * expected.y, 1e-5f);
  EXPECT_NEAR(actual.z, sign * expected.z, 1e-5f);
}

// A step of at most 0.1 radians: one iteration turns 0.1 of the 0.5
// wanted, four turn 0.4; the result is kept in the bone.
TEST(BoneIKTest, TheStepLimitCutsEachTurn) {
  for (I32 iterations : {1, 4}) {
    CharacterPtr character = NewCharacter();
    BoneNode* arm = AddBone(*character, nullptr, "arm", 1.0f);
    Settle(*character);
    ASSERT_EQ(character->AddIKChain(arm, nullptr), IFX_SUCCESS);
    Aim(*arm, {2 * std::cos(0.5f), 2 * std::sin(0.5f), 0});
    character->IK() = {1, 0.1f, 1, iterations};
    character->SolveIK();
    F32 angle = 0.0f;
    Vector3 axis;
    arm->Rotation().ToAxisAngle(angle, axis);
    EXPECT_NEAR(angle, 0.1f * F32(iterations), 1e-5f);
    ExpectNear(axis, {0, 0, 1});
    EXPECT_EQ(arm->IKResultRotation(), arm->Rotation());
  }
}

// The bone starts from its reference pose unless it keeps its current one.
TEST(BoneIKTest, ResettingThePoseFirst) {
  for (U8 keep : {0, 1}) {
    CharacterPtr character = NewCharacter();
    BoneNode* arm = AddBone(*character, nullptr, "arm", 1.0f);
    Settle(*character);
    ASSERT_EQ(character->AddIKChain(arm, nullptr), IFX_SUCCESS);
    arm->Rotation() = Turn(0.3f, 2);
    Aim(*arm, {0, 0, 2});
    character->IK() = {1, 0.0f, keep, 1};
    character->SolveIK();
    const Quaternion expected = keep ? Turn(0.3f, 2) : Quaternion{};
    EXPECT_NEAR(arm->Rotation().w, expected.w, 1e-6f) << int(keep);
    EXPECT_NEAR(arm->Rotation().z, expected.z, 1e-6f) << int(keep);
  }
}

// The wanted angle of a limited axis goes to the nearer limit, and stays
// on the side it was held at until the other limit is nearer by 10. Limits
// both on one side of 0 catch angles on either side of them.
TEST(BoneIKTest, JointLimitsClampEachAxis) {
  struct Step {
    F32 wanted, kept;
    U8 state;
  };
  struct Case {
    F32 lower, upper;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {-0.5f, 0.5f, {{0.7f, 0.5f, 1}, {-0.7f, 0.5f, 1}, {0.2f, 0.2f, 2}, {-0.7f, -0.5f, 0}, {0.7f, -0.5f, 0}}},
      {0.5f, -0.5f, {{3.0f, 0.5f, 1}, {-3.0f, 0.5f, 1}, {0.0f, 0.0f, 2}, {-3.0f, -0.5f, 0}}},
      {0.2f, 0.5f, {{0.7f, 0.5f, 1}, {0.3f, 0.3f, 2}, {0.1f, 0.2f, 0}, {-2.0f, 0.2f, 0}}},
      {-1.0f, -0.5f, {{-0.1f, -0.5f, 1}, {-0.7f, -0.7f, 2}, {-1.2f, -1.0f, 0}, {2.5f, -1.0f, 0}}},
      {1e30f, -1e30f, {{0.7f, 0.7f, 2}}},
      {-1e30f, -1e29f, {{0.7f, 0.7f, 2}}},  // more than a turn apart: every angle fits
  };
  for (const Case& c : cases) {
    CharacterPtr character = NewCharacter();
    BoneNode* bone = AddBone(*character, nullptr, "bone", 1.0f);
    JointConstraints& limits = bone->Data().constraints;
    limits.limited[2] = 1;
    limits.lower[2] = c.lower;
    limits.upper[2] = c.upper;
    for (const Step& step : c.steps) {
      Vector3 angles{0.1f, 0.2f, step.wanted};
      bone->ClampJointAngles(angles);
      EXPECT_EQ(angles.z, step.kept) << c.lower << ".." << c.upper << " wanted " << step.wanted;
      EXPECT_EQ(limits.clampState[2], step.state) << c.lower << ".." << c.upper << " wanted " << step.wanted;
      EXPECT_EQ(angles.x, 0.1f);
      EXPECT_EQ(limits.lastAngles[2], step.kept);
    }
  }
}

// An axis without rotation gets 0; near gimbal lock limited x and z keep
// their last accepted angles.
TEST(BoneIKTest, LockedAxesAndGimbalLock) {
  CharacterPtr character = NewCharacter();
  BoneNode* bone = AddBone(*character, nullptr, "bone", 1.0f);
  JointConstraints& limits = bone->Data().constraints;
  limits.rotationAllowed[1] = 0;
  Vector3 angles{0.4f, 0.3f, -0.2f};
  bone->ClampJointAngles(angles);
  ExpectNear(angles, {0.4f, 0.0f, -0.2f}, 0.0f);
  limits.rotationAllowed[1] = 1;
  limits.limited[0] = limits.limited[2] = 1;
  limits.lower[0] = limits.lower[2] = -1.0f;
  limits.upper[0] = limits.upper[2] = 1.0f;
  for (F32 ay : {1.55f, -1.59f}) {
    angles = {2.0f, ay, -2.0f};
    bone->ClampJointAngles(angles);
    ExpectNear(angles, {0.4f, ay, -0.2f}, 0.0f);
  }
  angles = {2.0f, 1.4f, -2.0f};
  bone->ClampJointAngles(angles);
  ExpectNear(angles, {1.0f, 1.4f, -1.0f}, 0.0f);
}

// The solver turns towards the target but no further than the joint allows.
TEST(BoneIKTest, TheSolverKeepsWithinTheLimits) {
  CharacterPtr character = NewCharacter();
  BoneNode* arm = AddBone(*character, nullptr, "arm", 1.0f, {}, Turn(0.2f, 2));
  Settle(*character);
  JointConstraints& limits = arm->Data().constraints;
  limits.limited[2] = 1;
  limits.lower[2] = -0.5f;
  limits.upper[2] = 0.5f;
  ASSERT_EQ(character->AddIKChain(arm, nullptr), IFX_SUCCESS);
  Aim(*arm, {-1, 1, 0});
  character->SolveIK();
  EXPECT_NEAR(arm->CalcJointAngles().z, 0.5f, 1e-5f);
  ExpectNear(TipOf(*arm), {std::cos(0.7f), std::sin(0.7f), 0});  // the joint angle counts from the reference
  EXPECT_EQ(limits.clampState[2], 1);
}

// A long chain: every bone's step walks the whole tree again inside the
// outer walk, whose transform stack grows under it.
TEST(BoneIKTest, AFortyBoneChainReachesItsTarget) {
  CharacterPtr character = NewCharacter();
  BoneNode* bone = nullptr;
  for (int i = 0; i < 40; ++i) bone = AddBone(*character, bone, "link", 0.25f, {}, Turn(0.05f, 2));
  Settle(*character);
  ASSERT_EQ(character->AddIKChain(bone, nullptr), IFX_SUCCESS);
  const Vector3 target{2.0f, 6.0f, 1.0f};
  Aim(*bone, target);
  character->IK().iterations = 10;
  character->SolveIK();
  Vector3 miss = TipOf(*bone);
  miss.Subtract(target);
  EXPECT_LT(miss.CalcMagnitude(), 0.05f);
}

}  // namespace
