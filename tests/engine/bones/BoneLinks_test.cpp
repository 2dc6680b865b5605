#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "BonesTestKit.h"

namespace bone_links_test {

namespace {

std::string Name(const CoreNode* node) { return std::string(node->Definition().name.View()); }

std::vector<std::string> ChildNames(CoreNode* node) {
  std::vector<std::string> names;
  for (BoneList::Node* child = node->Children().Head(); child != nullptr; child = child->next) {
    names.push_back(Name(child->item));
  }
  return names;
}

TEST(BoneLinksTest, SidedBonesGetNamedLinkSiblings) {
  CharacterPtr character = NewCharacter();
  BoneNode* spine = AddBone(*character, nullptr, "Bip Spine", 1);
  BoneNode* arm = AddBone(*character, spine, "Bip R UpperArm", 2);
  AddBone(*character, spine, "Bip R Clavicle", 1);
  AddBone(*character, spine, "BipR Arm", 1);
  BoneNode* hand = AddBone(*character, arm, "Bip L Hand", 1);
  AddBone(*character, nullptr, "Top R Level", 1);  // no parent bone
  arm->Data().startJointRadii = {0, 0.5f, 0.5f};
  ASSERT_EQ(character->CreateBoneLinks(2), IFX_SUCCESS);

  EXPECT_EQ(ChildNames(spine), (std::vector<std::string>{"Bip R UpperArm", "Bip R Clavicle", "BipR Arm",
                                                          "Bip R UpperArm Link0", "Bip R UpperArm Link1"}));
  EXPECT_EQ(ChildNames(arm), (std::vector<std::string>{"Bip L Hand", "Bip L Hand Link0", "Bip L Hand Link1"}));
  EXPECT_EQ(character->GetBoneCount(), 10);
  // Children first: the hand's links come before the arm's.
  EXPECT_EQ(hand->Data().links, (std::vector<I32>{6, 7}));
  EXPECT_EQ(arm->Data().links, (std::vector<I32>{8, 9}));
  EXPECT_EQ(arm->Data().linkCount, 2);
  EXPECT_FLOAT_EQ(arm->Data().linkReach, 1.5f * 0.5f + 0.3f * 2);
  BoneNode* link = character->GetBone(9);
  EXPECT_EQ(Name(link), "Bip R UpperArm Link1");
  EXPECT_TRUE(link->IsLinkBone());
  EXPECT_EQ(link->Data().linkTarget, arm->GetIndex());
  EXPECT_EQ(link->GetIndex(), 9);
  EXPECT_EQ(link->GetParent(), spine);

  // The arm lies straight on from the spine's tip: its links cover the reach
  // half behind and half ahead of its base, each one spacing long, and their
  // placement became their reference pose.
  const F32 spacing = arm->Data().linkReach / 2;
  EXPECT_FLOAT_EQ(link->GetLength(), spacing);
  EXPECT_NEAR(character->GetBone(8)->Displacement().x, -spacing, 1e-6f);
  EXPECT_NEAR(link->Displacement().x, 0.0f, 1e-6f);
  EXPECT_EQ(link->Definition().referenceDisplacement, link->Displacement());
  EXPECT_EQ(link->Definition().referenceRotation, link->Rotation());
  EXPECT_EQ(link->Definition().referenceGlobal.GetTranslation(), link->GlobalTransform().GetTranslation());

  // A second run adds further links; a negative count makes none.
  ASSERT_EQ(character->CreateBoneLinks(1), IFX_SUCCESS);
  EXPECT_EQ(character->GetBoneCount(), 12);
  EXPECT_EQ(arm->Data().links, std::vector<I32>{11});
  ASSERT_EQ(character->CreateBoneLinks(-3), IFX_SUCCESS);
  EXPECT_EQ(character->GetBoneCount(), 12);
  EXPECT_EQ(arm->Data().linkCount, 0);
  EXPECT_TRUE(arm->Data().links.empty());
}

// An upper bone of length 2 and a sided lower bone at its tip that gets two
// links; each vertex lies on the lower bone's axis at x from its base.
struct LinkedArm {
  explicit LinkedArm(F32 radius = 0.5f, F32 length = 2) {
    upper = AddBone(*character, nullptr, "Bip Upper", 2);
    lower = AddBone(*character, upper, "Bip R Lower", length);
    lower->Data().startJointRadii = {0, radius, radius};
    character->SetReferencePose();
  }
  void Vertex(U32 mesh, F32 x, const Vector3& normal, std::vector<std::pair<I32, F32>> weights) {
    if (meshes.size() <= mesh) meshes.resize(mesh + 1);
    const I32 vertex = static_cast<I32>(meshes[mesh].size());
    meshes[mesh].push_back({{2 + x, 0, 0}, normal});
    for (auto [bone, weight] : weights) records.push_back(Weight(static_cast<I32>(mesh), vertex, bone, weight));
  }
  std::vector<SkinWeight> Link() {
    group = MakeGroup(meshes);
    character->SetMesh(group.get(), nullptr);
    Skin& skin = character->GetSkin();
    SetWeights(skin, records);
    skin.CacheVertices(*character);
    character->RefreshConnectors();
    EXPECT_EQ(character->CreateBoneLinks(2), IFX_SUCCESS);
    return WeightsOf(skin);
  }

  CharacterPtr character = NewCharacter();
  BoneNode* upper;
  BoneNode* lower;
  std::vector<std::vector<HandVertex>> meshes;
  std::vector<SkinWeight> records;
  std::unique_ptr<IFXMeshGroup> group;
};

struct Expected {
  I32 mesh, vertex, bone;
  F32 weight;
};

void ExpectWeights(const std::vector<SkinWeight>& actual, const std::vector<Expected>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (U32 i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(actual[i].mesh, expected[i].mesh) << i;
    EXPECT_EQ(actual[i].vertex, expected[i].vertex) << i;
    EXPECT_EQ(actual[i].bone, expected[i].bone) << i;
    EXPECT_NEAR(actual[i].weight, expected[i].weight, 1e-5f) << i;
  }
}

// Reach 1.35, spacing 0.675: a vertex a quarter spacing behind the lower
// bone's base lies at slot 1.25, between link 0 (bone 2) and link 1 (bone 3).
TEST(BoneLinksTest, AShareOfAWeightIsSplitBetweenNeighbouringSlots) {
  LinkedArm arm;
  const F32 quarter = -0.675f / 4;
  arm.Vertex(0, quarter, {0, 1, 0}, {{1, 0.5f}, {0, 0.5f}});  // split: the normal is across the bone
  arm.Vertex(0, 0.5f, {0, 1, 0}, {{1, 1.0f}});                // a full weight is never split
  arm.Vertex(0, quarter, {1, 0, 0}, {{1, 0.5f}, {0, 0.5f}});  // facing along the bone: all to the parent
  // Vertex 2 of another mesh sorts next to the one above but is not one of
  // its records: it has no parent record, and adds nothing to the one above.
  arm.Vertex(1, 0, {0, 1, 0}, {});
  arm.Vertex(1, 0, {0, 1, 0}, {});
  arm.Vertex(1, quarter, {0, 1, 0}, {{1, 0.5f}});
  ExpectWeights(arm.Link(), {{0, 0, 3, 0.25f}, {0, 0, 2, 0.75f}, {0, 1, 1, 1.0f}, {0, 2, 0, 1.0f}, {1, 2, 1, 0.5f}});
}

// No reach (no start radii, no length): every weight goes to the parent's
// slot, and nothing becomes NaN.
TEST(BoneLinksTest, ZeroSpacingSendsTheWeightToTheParent) {
  LinkedArm arm(0, 0);
  arm.Vertex(0, 0.1f, {0, 1, 0}, {{1, 0.5f}, {0, 0.5f}});
  arm.Vertex(0, -0.1f, {0, 1, 0}, {{1, 0.25f}, {0, 0.75f}});
  const std::vector<SkinWeight> weights = arm.Link();
  ExpectWeights(weights, {{0, 0, 0, 1.0f}, {0, 1, 0, 1.0f}});
  for (const SkinWeight& record : weights) EXPECT_TRUE(std::isfinite(record.weight));
}

}  // namespace

}  // namespace bone_links_test
