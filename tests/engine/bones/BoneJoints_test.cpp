#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "BonesHooks.h"
#include "BonesTestKit.h"
#include "JointPointIndex.h"
#include "Pi.h"

namespace {

// A parent of length 2 along x and a child bone of length 2 at its tip.
struct Arm {
  Arm() {
    parent = AddBone(*character, nullptr, "upper", 2);
    bone = AddBone(*character, parent, "lower", 2);
    character->SetReferencePose();
  }
  // Points weighted to `owner`: rings of radius `radius` around the x axis
  // at each of the given x.
  void Ring(BoneNode* owner, std::initializer_list<F32> xs, F32 radius) {
    for (F32 x : xs) {
      for (U32 k = 0; k < 8; ++k) {
        const F32 a = static_cast<F32>(k) * kPi / 4;
        vertices.push_back({{x, radius * std::cos(a), radius * std::sin(a)}, {0, 1, 0}});
        owners.push_back(owner->GetIndex());
      }
    }
  }
  void Skin() {
    group = MakeGroup({vertices});
    character->SetMesh(group.get(), nullptr);
    for (U32 v = 0; v < owners.size(); ++v) {
      AddWeight(character->GetSkin(), Weight(0, static_cast<I32>(v), owners[v], 1));
    }
  }

  CharacterPtr character = NewCharacter();
  BoneNode* parent;
  BoneNode* bone;
  std::vector<HandVertex> vertices;
  std::vector<I32> owners;
  std::unique_ptr<IFXMeshGroup> group;
};

TEST(BoneJointTest, ABoneWithoutOwnPointsHasNoJointAndTwoPointsKeepTheDefault) {
  Arm arm;
  arm.Ring(arm.parent, {1.0f}, 0.5f);
  arm.Skin();
  arm.bone->Data().startJointRadii = {0, 3, 3};
  arm.character->GetSkin().CalcJoints(*arm.character, true, true);
  EXPECT_EQ(arm.bone->Data().startJointRadii, (Vector3{0, 0, 0}));
  EXPECT_EQ(arm.bone->Data().startJointCentre, (Vector3{0, 0, 0}));
  EXPECT_EQ(arm.bone->Data().endJointRadii, (Vector3{0, 0, 0}));

  // Two points of its own and none from a neighbour: too few to fit.
  Arm few;
  few.vertices = {{{2.5f, 0.3f, 0}, {}}, {{3.0f, -0.3f, 0}, {}}};
  few.owners = {1, 1};
  few.Skin();
  few.parent->Data().jointsEnabled = 0;
  few.character->GetSkin().CalcJoints(*few.character, true, true);
  EXPECT_EQ(few.bone->Data().startJointRadii, (Vector3{0, 0.1f, 0.1f}));
  EXPECT_EQ(few.bone->Data().endJointRadii, (Vector3{0, 0.1f, 0.1f}));
  EXPECT_EQ(few.bone->Data().endJointCentre, (Vector3{0, 0, 0}));
}

TEST(BoneJointTest, ARingFitsARoundJointAndAChildlessEndStaysWithinTheStart) {
  Arm arm;
  arm.Ring(arm.bone, {2.5f, 3.5f}, 0.4f);
  arm.Ring(arm.bone, {3.8f}, 0.2f);
  arm.Skin();
  arm.parent->Data().jointsEnabled = 0;
  arm.character->GetSkin().CalcJoints(*arm.character, true, true);
  const BoneData& data = arm.bone->Data();
  EXPECT_NEAR(data.startJointRadii.y, data.startJointRadii.z, 1e-4f);
  // The measure adds half the distance along the bone: the nearest ring,
  // 0.5 from the base, sets (0.25 + 0.4) / 1.001.
  EXPECT_NEAR(data.startJointRadii.y, 0.65f / 1.001f, 1e-4f);
  EXPECT_NEAR(data.startJointCentre.y, 0.0f, 1e-4f);
  EXPECT_NEAR(data.startJointCentre.z, 0.0f, 1e-4f);
  EXPECT_EQ(data.startJointCentre.x, 0.0f);
  EXPECT_LE(data.endJointRadii.y, data.startJointRadii.y);
  EXPECT_LE(data.endJointRadii.z, data.startJointRadii.z);
  EXPECT_GE(data.endJointRadii.y, data.startJointRadii.y - 0.5f * data.length);
  EXPECT_EQ(data.endJointCentre.x, 2.0f);
  EXPECT_EQ(arm.parent->Data().startJointRadii, Vector3{});  // disabled: untouched

  // The same points from the packed blocks when the skin has no records.
  const Vector3 fromRecords = data.startJointRadii;
  Skin& skin = arm.character->GetSkin();
  ASSERT_EQ(skin.PackWeights(), IFX_SUCCESS);
  skin.Weights().clear();
  arm.bone->Data().startJointRadii = {};
  skin.CalcJoints(*arm.character, false, true);
  EXPECT_EQ(data.startJointRadii, fromRecords);
}

TEST(BoneJointTest, AParentsEndRadiusBoundsTheStartWhenEndJointsAreIncluded) {
  Arm arm;
  arm.Ring(arm.bone, {2.5f, 3.0f}, 1.0f);
  arm.Skin();
  arm.parent->Data().jointsEnabled = 0;
  arm.parent->Data().endJointRadii = {0, 0.2f, 0.3f};
  Skin& skin = arm.character->GetSkin();
  skin.CalcJoints(*arm.character, true, false);
  EXPECT_GT(arm.bone->Data().startJointRadii.y, 0.5f);
  skin.CalcJoints(*arm.character, true, true);
  EXPECT_EQ(arm.bone->Data().startJointRadii.y, 0.2f);
  EXPECT_EQ(arm.bone->Data().startJointRadii.z, 0.3f);

  // Link bones and bones with joints switched off keep what they had.
  arm.bone->Data().isLinkBone = 1;
  arm.bone->Data().startJointRadii = {0, 7, 7};
  skin.CalcJoints(*arm.character, true, true);
  EXPECT_EQ(arm.bone->Data().startJointRadii, (Vector3{0, 7, 7}));
}

TEST(BoneJointTest, ProgressNamesEveryFifthBone) {
  CharacterPtr character = NewCharacter();
  CoreNode* parent = nullptr;
  for (U32 i = 0; i < 20; ++i) parent = AddBone(*character, parent, "bone", 1);
  ProgressRecorder progress;
  character->GetSkin().CalcJoints(*character, true, true);
  EXPECT_EQ(progress.Texts(),
            (std::vector<std::string>{"Calc Joints 0%", "Calc Joints 25%", "Calc Joints 50%", "Calc Joints 75%"}));
}

TEST(BoneJointTest, HooksAreIdleUntilSet) {
  ReportBonesProgress("nobody listens");
  TimeBonesStage(nullptr, 3, true);
  EXPECT_EQ(GetBoneProgressCallback(), nullptr);
  EXPECT_EQ(GetBoneStageTimingHook(), nullptr);
  {
    ProgressRecorder progress;
    EXPECT_NE(GetBoneProgressCallback(), nullptr);
    ReportBonesProgress("");
    EXPECT_EQ(progress.Texts(), std::vector<std::string>{""});
  }
  EXPECT_EQ(GetBoneProgressCallback(), nullptr);
}

TEST(BoneJointTest, ConnectorsRunFromTheParentsTipToTheBase) {
  CharacterPtr character = NewCharacter();
  BoneNode* parent = AddBone(*character, nullptr, "parent", 2, {0, 0, 5});
  BoneNode* displaced = AddBone(*character, parent, "displaced", 1, {0, 1, 0});
  BoneNode* atTip = AddBone(*character, parent, "atTip", 1, {0.0005f, 0, 0}, Turn(0.5f, 0));
  character->UpdateTransforms(Character::kStoreGlobal);
  character->RefreshConnectors();
  const F32 h = std::sqrt(0.5f);
  const Quaternion& up = displaced->Data().connectorRotation;
  EXPECT_NEAR(up.w, h, 1e-6f);
  EXPECT_NEAR(up.z, h, 1e-6f);
  EXPECT_EQ(displaced->Data().connectorLength, 1.0f);
  EXPECT_EQ(displaced->Data().workingConnectorLength, 1.0f);
  // Not displaced: measured from behind the parent's base, straight on.
  EXPECT_EQ(atTip->Data().connectorRotation, Turn(0.5f, 0));
  EXPECT_EQ(atTip->Data().connectorLength, 0.0005f);
  EXPECT_EQ(parent->Data().connectorRotation, Quaternion{});  // no parent bone

  // A parent scaled to nothing puts its tip on the bone's origin: no
  // direction, no turn (rather than a quaternion that is no rotation).
  parent->Scale() = {0, 0, 0};
  character->UpdateTransforms(Character::kStoreGlobal);
  character->RefreshConnectors();
  EXPECT_EQ(displaced->Data().connectorRotation, Quaternion{});
}

}  // namespace
