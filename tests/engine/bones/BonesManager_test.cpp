/*
 * Drives a bones manager through its public calls and checks both the result codes and what they
 * leave in the character beneath. Settings are reached by number through typed getters and
 * setters; some live in the manager's table, some are derived, and some go to the selected bone
 * once there is one. Setup order matters in the skinned tests: bones, reference pose, mesh group
 * and weights come first, then the run that filters and packs the weights. Progress texts serve as
 * the trace of which stages ran and in what order. Refusals are checked twice, once by their code
 * and again by reading back that nothing changed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "IFXMeshGroup.h"
#include "ManagerTestKit.h"
#include "MeshAdapter.h"

namespace bones_manager_test {

using namespace bones;

namespace {

constexpr F32 kInfinity = std::numeric_limits<F32>::infinity();
constexpr F32 kNaN = std::numeric_limits<F32>::quiet_NaN();

// A manager whose character has a spine and, under it, a displaced right
// arm, skinned to a row of six vertices.
struct SkinnedRig {
  // Members are initialised in the order declared: the character is read from the manager, the
  // bones are added to the character, and the group must exist before the constructor body hands
  // its raw pointer to the manager. Reordering them would use members not yet set.
  ManagerPtr manager{CreateBonesManager()};
  Character* character = CharacterOf(*manager);
  BoneNode* spine = AddBone(*character, nullptr, "Bip01 Spine", 2.0f);
  BoneNode* arm = AddBone(*character, spine, "Bip01 R UpperArm", 2.0f, {0, 1, 0});
  std::unique_ptr<IFXMeshGroup> group = MakeGroup({Row(6)});

  // The weights name mesh, vertex, bone and share. Vertices 0 and 1 follow the spine alone, 3 to 5
  // the arm alone, and vertex 2 is split 0.5 and 0.5, so six vertices carry seven weights. Later
  // tests count on both numbers.
  SkinnedRig() {
    character->SetReferencePose();
    EXPECT_EQ(manager->SetMeshGroup(group.get(), nullptr), IFX_SUCCESS);
    SetWeights(character->GetSkin(), {Weight(0, 0, 0, 1), Weight(0, 1, 0, 1), Weight(0, 2, 0, 0.5f),
                                      Weight(0, 2, 1, 0.5f), Weight(0, 3, 1, 1), Weight(0, 4, 1, 1), Weight(0, 5, 1, 1)});
  }
};

// The out value starts at 99, so a getter that reports success without writing shows up as 99 and
// cannot pass for a real 0 or 1. The two helpers below work the same way.
U8 Bool(BonesManager& manager, U32 index) {
  U8 value = 99;
  EXPECT_EQ(manager.GetBool(index, &value), IFX_SUCCESS);
  return value;
}
I32 Integer(BonesManager& manager, U32 index) {
  I32 value = 99;
  EXPECT_EQ(manager.GetInteger(index, &value), IFX_SUCCESS);
  return value;
}
F32 Float(BonesManager& manager, U32 index) {
  F32 value = 99;
  EXPECT_EQ(manager.GetFloat(index, &value), IFX_SUCCESS);
  return value;
}

// Walks the whole of each table, so a new setting with a default other than 0 has to be added
// here. Call it on a manager without bones: the selected bone defaults to index 0, and with a bone
// there a setting such as kJointsEnabled would read that bone's 1 instead of the table's 0.
void ExpectDefaults(BonesManager& manager) {
  for (U32 i = 0; i < BonesManager::kBoolCount; ++i) {
    const bool on = i == kBlendByTime || i == kIKKeepPose || i == kCurrentCount;
    EXPECT_EQ(Bool(manager, i), on ? 1 : 0) << "bool " << i;
  }
  for (U32 i = 0; i < BonesManager::kIntegerCount; ++i) {
    EXPECT_EQ(Integer(manager, i), i == kIKIterations ? 1 : 0) << "integer " << i;
  }
  const std::pair<U32, F32> set[] = {{kBoneWidthFraction, 0.125f}, {kLargestBoneWidth, 2.0f}, {kGridSpacing, 12.0f},
                                     {kAxisLength, 1.0f},          {kGizmoLength, 36.0f},     {kIKLargestStep, 1.0f}};
  for (U32 i = 0; i < BonesManager::kFloatCount; ++i) {
    F32 expected = 0.0f;
    // Scans the short list for this index and keeps 0 when it is not listed; for example float
    // kGridSpacing gives 12, and a float missing from the list must read 0.
    for (const auto& [index, value] : set) expected = index == i ? value : expected;
    EXPECT_EQ(Float(manager, i), expected) << "float " << i;
  }
}

TEST(BonesManagerTest, StartsAndResetsAtTheDefaults) {
  ManagerPtr manager{CreateBonesManager()};
  ASSERT_NE(manager, nullptr);
  ExpectDefaults(*manager);
  // The two joint displays are left out because switching them on starts the joint calculation.
  // Results are ignored on purpose, since read-only entries such as kTimingReady and kBoneCount
  // refuse the write. The selected bone gets -1 because 7 would be out of range with no bones.
  for (U32 i = 0; i < BonesManager::kBoolCount; ++i) manager->SetBool(i, i != kDrawJointEllipses && i != kDrawJointBands);
  for (U32 i = 0; i < BonesManager::kIntegerCount; ++i) manager->SetInteger(i, i == kSelectedBone ? -1 : 7);
  // (Float 10 reads the blend's start, which only a blend request sets.)
  for (U32 i = 0; i < BonesManager::kFloatCount; ++i) {
    if (i != kBlendStart) manager->SetFloat(i, 0.75f);
  }
  // Proves that the writes took effect; without it, setters that did nothing would let the check
  // after Reset pass.
  EXPECT_EQ(Float(*manager, kGridSpacing), 0.75f);
  EXPECT_EQ(manager->Reset(), IFX_SUCCESS);
  ExpectDefaults(*manager);
}

// Indices past the table (bools 47, integers 8, floats 20, stage 12) are
// refused and change nothing; null outs are refused first.
TEST(BonesManagerTest, IndicesOutsideTheTableAreRefused) {
  ManagerPtr manager{CreateBonesManager()};
  U8 flag = 5;
  I32 integer = 5;
  F32 real = 5;
  struct Case {
    const char* what;
    IFXRESULT result;
    IFXRESULT expected;
  };
  // The calls run in listed order while the array is being filled, so all of them are done before
  // the first expectation. The maximum index would be -1 if read as signed and so slip under an
  // upper bound alone. The last four rows take the highest valid index of each table, which pins
  // the limit from both sides.
  const Case cases[] = {
      {"SetBool 47", manager->SetBool(47, true), IFX_E_BAD_INDEX},
      {"SetBool max", manager->SetBool(0xFFFFFFFFu, true), IFX_E_BAD_INDEX},
      {"GetBool 47", manager->GetBool(47, &flag), IFX_E_BAD_INDEX},
      {"SetInteger 8", manager->SetInteger(8, 1), IFX_E_BAD_INDEX},
      {"GetInteger 8", manager->GetInteger(8, &integer), IFX_E_BAD_INDEX},
      {"SetFloat 20", manager->SetFloat(20, 1), IFX_E_BAD_INDEX},
      {"GetFloat 20", manager->GetFloat(20, &real), IFX_E_BAD_INDEX},
      {"GetTimingAverage 12", manager->GetTimingAverage(12, &real), IFX_E_BAD_INDEX},
      {"GetBool null", manager->GetBool(0, nullptr), IFX_E_NULL_ARGUMENT},
      {"GetInteger null", manager->GetInteger(0, nullptr), IFX_E_NULL_ARGUMENT},
      {"GetFloat null", manager->GetFloat(0, nullptr), IFX_E_NULL_ARGUMENT},
      {"GetTimingAverage null", manager->GetTimingAverage(0, nullptr), IFX_E_NULL_ARGUMENT},
      {"GetBool 46", manager->GetBool(46, &flag), IFX_SUCCESS},
      {"GetInteger 7", manager->GetInteger(7, &integer), IFX_SUCCESS},
      {"GetFloat 19", manager->GetFloat(19, &real), IFX_SUCCESS},
      {"GetTimingAverage 11", manager->GetTimingAverage(11, &real), IFX_SUCCESS},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  // The refused writes carried values unlike the defaults, such as 1 for a float, so a stray write
  // into a table entry that defaults to 0 would show here.
  ExpectDefaults(*manager);
}

TEST(BonesManagerTest, ReadOnlySettingsRefuseWrites) {
  ManagerPtr manager{CreateBonesManager()};
  Character* character = CharacterOf(*manager);
  AddBone(*character, nullptr, "a", 1);
  AddBone(*character, nullptr, "b", 1);
  EXPECT_EQ(manager->SetBool(kTimingReady, true), IFX_E_REFUSED);
  EXPECT_EQ(manager->SetInteger(kBoneCount, 9), IFX_E_REFUSED);
  EXPECT_EQ(manager->SetFloat(kReach, 9), IFX_E_REFUSED);
  // These values are derived, so the reads must give the real state and not the refused 9: two
  // bones were added, and with no meshes there is nothing to reach.
  EXPECT_EQ(Bool(*manager, kTimingReady), 0);
  EXPECT_EQ(Integer(*manager, kBoneCount), 2);
  EXPECT_EQ(Float(*manager, kReach), 0.0f);
}

TEST(BonesManagerTest, TheSelectedBoneMustBeABoneOrNone) {
  ManagerPtr manager{CreateBonesManager()};
  Character* character = CharacterOf(*manager);
  AddBone(*character, nullptr, "a", 1);
  AddBone(*character, nullptr, "b", 1);
  // With two bones the accepted range is -1 to 1. Both neighbours of that range are tried, 2 and
  // -2, and the earlier choice of 1 has to survive them.
  EXPECT_EQ(manager->SetInteger(kSelectedBone, 1), IFX_SUCCESS);
  EXPECT_EQ(manager->SetInteger(kSelectedBone, 2), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(manager->SetInteger(kSelectedBone, -2), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(Integer(*manager, kSelectedBone), 1);
  EXPECT_EQ(manager->SetInteger(kSelectedBone, -1), IFX_SUCCESS);
  EXPECT_EQ(Integer(*manager, kSelectedBone), -1);
}

// Values a file can set that drive work are bounded; a refused value leaves
// the setting as it was.
TEST(BonesManagerTest, SettingsThatDriveWorkAreBounded) {
  ManagerPtr manager{CreateBonesManager()};
  struct IntegerCase {
    U32 index;
    I32 value;
    IFXRESULT expected;
  };
  for (const IntegerCase& c : {IntegerCase{kIKIterations, 10000, IFX_SUCCESS},
                               IntegerCase{kIKIterations, 10001, IFX_E_OUT_OF_RANGE},
                               IntegerCase{kLinksPerBone, 1000, IFX_SUCCESS},
                               IntegerCase{kLinksPerBone, 1001, IFX_E_OUT_OF_RANGE},
                               IntegerCase{kLinksPerBone, std::numeric_limits<I32>::max(), IFX_E_OUT_OF_RANGE},
                               IntegerCase{kLinkCount, 1000, IFX_SUCCESS},
                               IntegerCase{kLinkCount, 1001, IFX_E_OUT_OF_RANGE}}) {
    // Read afresh for each case, because the cases build on one another: 10000 is accepted first,
    // so after 10001 is refused the setting must still be 10000, not the default 1.
    const I32 before = Integer(*manager, c.index);
    EXPECT_EQ(manager->SetInteger(c.index, c.value), c.expected) << c.index << " := " << c.value;
    EXPECT_EQ(Integer(*manager, c.index), c.expected == IFX_SUCCESS ? c.value : before);
  }
  for (U32 index : {U32{kToleranceRange}, U32{kToleranceScale}}) {
    EXPECT_EQ(manager->SetFloat(index, 100.0f), IFX_SUCCESS);
    // NaN makes any ordered comparison false, so a check written as value > limit would let it in.
    // The 100 stored just before is what must remain after each refusal.
    for (F32 value : {kInfinity, -kInfinity, kNaN}) {
      EXPECT_EQ(manager->SetFloat(index, value), IFX_E_OUT_OF_RANGE) << index;
      EXPECT_EQ(Float(*manager, index), 100.0f);
    }
  }
}

TEST(BonesManagerTest, SelectedBoneSettingsReadAndWriteTheBone) {
  ManagerPtr manager{CreateBonesManager()};
  Character* character = CharacterOf(*manager);
  AddBone(*character, nullptr, "a", 1);
  BoneNode* b = AddBone(*character, nullptr, "b", 1);
  BoneData& data = b->Data();

  // No bone selected: the table alone.
  ASSERT_EQ(manager->SetInteger(kSelectedBone, -1), IFX_SUCCESS);
  // These table values differ from what the bone holds (joints 0 against 1, link count 4 against
  // 0, reach 7 against 1), so the reads after bone b is selected show which of the two places
  // answered.
  EXPECT_EQ(manager->SetBool(kJointsEnabled, false), IFX_SUCCESS);
  EXPECT_EQ(manager->SetBool(kLinksEnabled, true), IFX_SUCCESS);
  EXPECT_EQ(manager->SetInteger(kLinkCount, 4), IFX_SUCCESS);
  EXPECT_EQ(manager->SetFloat(kLinkReach, 7.0f), IFX_SUCCESS);
  EXPECT_EQ(Bool(*manager, kLinksEnabled), 1);
  EXPECT_EQ(Integer(*manager, kLinkCount), 4);
  EXPECT_EQ(Float(*manager, kLinkReach), 7.0f);
  EXPECT_EQ(data.jointsEnabled, 1);
  EXPECT_EQ(data.linkCount, 0);
  EXPECT_EQ(data.linkReach, 1.0f);

  // Bone b selected: reads come from the bone, writes go to it.
  ASSERT_EQ(manager->SetInteger(kSelectedBone, 1), IFX_SUCCESS);
  EXPECT_EQ(Bool(*manager, kJointsEnabled), 1);
  EXPECT_EQ(Integer(*manager, kLinkCount), 0);
  EXPECT_EQ(Float(*manager, kLinkReach), 1.0f);
  EXPECT_EQ(manager->SetBool(kJointsEnabled, false), IFX_SUCCESS);
  EXPECT_EQ(manager->SetBool(kLinksEnabled, false), IFX_SUCCESS);
  EXPECT_EQ(manager->SetBool(kWeightingEnabled, false), IFX_SUCCESS);
  EXPECT_EQ(manager->SetInteger(kLinkCount, 3), IFX_SUCCESS);
  EXPECT_EQ(manager->SetFloat(kLinkReach, 2.5f), IFX_SUCCESS);
  EXPECT_EQ(data.jointsEnabled, 0);
  EXPECT_EQ(data.linksEnabled, 0);
  EXPECT_EQ(data.weightingEnabled, 0);
  EXPECT_EQ(data.linkCount, 3);
  EXPECT_EQ(data.linkReach, 2.5f);
  // Changed behind the manager's back after a false was written through it. Reading 1 shows that
  // the manager looks at the bone each time and keeps no copy of its own.
  data.weightingEnabled = 1;
  EXPECT_EQ(Bool(*manager, kWeightingEnabled), 1);

  // Floats 16-19 address the joint side bool 45 names.
  const U32 joint[] = {kJointCentreY, kJointCentreZ, kJointRadiusY, kJointRadiusZ};
  for (U32 i = 0; i < 4; ++i) EXPECT_EQ(manager->SetFloat(joint[i], 1.0f + F32(i)), IFX_SUCCESS);
  EXPECT_EQ(manager->SetBool(kEndJoint, true), IFX_SUCCESS);
  for (U32 i = 0; i < 4; ++i) EXPECT_EQ(manager->SetFloat(joint[i], 5.0f + F32(i)), IFX_SUCCESS);
  EXPECT_EQ(data.startJointCentre.y, 1.0f);
  EXPECT_EQ(data.startJointCentre.z, 2.0f);
  EXPECT_EQ(data.startJointRadii.y, 3.0f);
  EXPECT_EQ(data.startJointRadii.z, 4.0f);
  EXPECT_EQ(data.endJointCentre.y, 5.0f);
  EXPECT_EQ(data.endJointRadii.z, 8.0f);
  data.endJointRadii.y = 9.5f;
  EXPECT_EQ(Float(*manager, kJointRadiusY), 9.5f);
  // Switching sides moves no data, it only changes which joint is addressed: radius y goes from
  // the end joint's 9.5 back to the start joint's 3.
  EXPECT_EQ(manager->SetBool(kEndJoint, false), IFX_SUCCESS);
  EXPECT_EQ(Float(*manager, kJointRadiusY), 3.0f);
}

TEST(BonesManagerTest, FinalCalcJointsRunsOnceUntilReset) {
  ManagerPtr manager{CreateBonesManager()};
  BoneNode* bone = AddBone(*CharacterOf(*manager), nullptr, "a", 1);
  ProgressRecorder progress;
  // Counts over all texts recorded so far, so the expected numbers add up through the test: 0,
  // then 1, still 1, and 2 after the reset.
  auto finals = [&] {
    return std::count(progress.Texts().begin(), progress.Texts().end(), std::string("Final Calc Joints"));
  };
  EXPECT_EQ(manager->SetBool(kDrawJointEllipses, false), IFX_SUCCESS);
  EXPECT_EQ(finals(), 0);
  // The turn is there so that the pose reset, a side effect of the joint calculation, can be seen.
  // Code that switches on a joint display loses the current pose the first time.
  bone->Rotation() = Turn(1.0f, 2);
  EXPECT_EQ(manager->SetBool(kDrawJointEllipses, true), IFX_SUCCESS);
  EXPECT_EQ(finals(), 1);
  EXPECT_EQ(bone->Rotation(), Quaternion{});  // the pose was reset
  // Both joint displays share one done state: repeating the first flag or turning on the other
  // does not calculate again. Reset clears that state, although the bone itself stays.
  EXPECT_EQ(manager->SetBool(kDrawJointEllipses, true), IFX_SUCCESS);
  EXPECT_EQ(manager->SetBool(kDrawJointBands, true), IFX_SUCCESS);
  EXPECT_EQ(finals(), 1);
  manager->Reset();
  EXPECT_EQ(manager->SetBool(kDrawJointBands, true), IFX_SUCCESS);
  EXPECT_EQ(finals(), 2);
}

TEST(BonesManagerTest, BonesAreFoundByNameWhateverTheCaseAndNamedByIndex) {
  ManagerPtr manager{CreateBonesManager()};
  Character* character = CharacterOf(*manager);
  character->Definition().name.Assign("Root");
  AddBone(*character, nullptr, "Hips", 1);
  BoneNode* arm = AddBone(*character, nullptr, "Left Arm", 1);
  // Starts at 7 so that the later -1 must have been written by the failed search. A caller can
  // therefore test the index alone, without the result code.
  I32 index = 7;
  EXPECT_EQ(manager->FindBone(KitString("LEFT arm"), &index), IFX_SUCCESS);
  EXPECT_EQ(index, arm->GetIndex());
  EXPECT_EQ(manager->FindBone(KitString("Tail"), &index), IFX_E_NOT_FOUND);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(manager->FindBone(KitString("root"), &index), IFX_E_NOT_FOUND);  // the character is not a bone
  EXPECT_EQ(index, -1);
  EXPECT_EQ(manager->FindBone(KitString("Hips"), nullptr), IFX_E_NULL_ARGUMENT);

  KitString name;
  EXPECT_EQ(manager->GetBoneName(1, &name), IFX_SUCCESS);
  EXPECT_EQ(name.View(), "Left Arm");
  // Leaves the table with an empty slot, so the bad indices cover three different cases: below the
  // table, an empty slot within it, and past its end.
  ASSERT_EQ(character->SetBoneSlot(3, nullptr), IFX_SUCCESS);
  for (I32 bad : {-1, 3, 4}) EXPECT_EQ(manager->GetBoneName(bad, &name), IFX_E_BAD_INDEX) << bad;
  EXPECT_EQ(manager->GetBoneName(0, nullptr), IFX_E_NULL_ARGUMENT);
}

TEST(BonesManagerTest, IKChainsNeedTwoBonesOfTheTable) {
  ManagerPtr manager{CreateBonesManager()};
  Character* character = CharacterOf(*manager);
  BoneNode* upper = AddBone(*character, nullptr, "upper", 1);
  BoneNode* lower = AddBone(*character, upper, "lower", 1);
  BoneNode* hand = AddBone(*character, lower, "hand", 1);
  ASSERT_EQ(character->SetBoneSlot(4, nullptr), IFX_SUCCESS);  // slot 3 and 4 empty
  // Pairs a bad index with a good one on either side: negative, 5 just past the five slots, and
  // the empty slots 3 and 4. An index within the table is not enough, the slot must also hold a
  // bone.
  const std::pair<I32, I32> refused[] = {{-1, 2}, {0, -1}, {0, 5}, {5, 2}, {3, 2}, {0, 3}, {0, 4}};
  for (const auto& [base, end] : refused) {
    EXPECT_EQ(manager->SetIKChain(base, end), IFX_E_BAD_INDEX) << base << ", " << end;
  }
  EXPECT_EQ(upper->IKEffectors().Head(), nullptr);
  EXPECT_EQ(manager->SetIKChain(0, 2), IFX_SUCCESS);
  // The end bone is entered as effector on itself and on the bones above it, stopping short of the
  // base. For the chain 0 to 2 that means hand and lower.
  EXPECT_EQ(hand->IKEffectors().Head()->item, hand);
  EXPECT_EQ(lower->IKEffectors().Head()->item, hand);
  EXPECT_EQ(upper->IKEffectors().Head(), nullptr);  // the base is not turned
}

TEST(BonesManagerTest, RunWeightsLinksAndPacksInOrder) {
  SkinnedRig rig;
  BonesManager& manager = *rig.manager;
  ASSERT_EQ(manager.SetBool(kBoneLinks, true), IFX_SUCCESS);
  ASSERT_EQ(manager.SetInteger(kLinksPerBone, 2), IFX_SUCCESS);
  ASSERT_EQ(manager.SetBool(kDrawJointEllipses, true), IFX_SUCCESS);  // joints done; the run clears that
  {
    ProgressRecorder progress;
    ASSERT_EQ(manager.Run(), IFX_SUCCESS);
    EXPECT_EQ(progress.Texts(), (std::vector<std::string>{"Adopt VertexMap", "Find Overlap", "Filter Weights",
                                                          "Cache Vertices", "", "Final Calc Joints", "Calc Joints 0%",
                                                          "Create BoneLinks", ""}));
  }
  EXPECT_EQ(rig.character->GetBoneCount(), 4);  // two links for the arm
  Skin& skin = rig.character->GetSkin();
  ASSERT_EQ(skin.PackedWeights().size(), 1u);
  // Packing writes one header per vertex, not per weight: vertex 2 has two entries under a single
  // header, so seven weights give six headers.
  EXPECT_EQ(skin.PackedWeights()[0].GetHeaderCount(), 6u);
  EXPECT_TRUE(skin.Weights().empty());  // no saved copy asked for
  EXPECT_EQ(manager.ApplySavedWeights(nullptr, 0), IFX_E_NOT_SET_UP);

  // The run fitted the joints for the links; a run without links leaves
  // them to be fitted when a joint display is asked for.
  ProgressRecorder progress;
  // Turning on the display gives no text at all, which shows that the run's own fitting was
  // counted as done.
  ASSERT_EQ(manager.SetBool(kDrawJointBands, true), IFX_SUCCESS);
  EXPECT_TRUE(progress.Texts().empty());
  ASSERT_EQ(manager.SetBool(kBoneLinks, false), IFX_SUCCESS);
  ASSERT_EQ(manager.Run(), IFX_SUCCESS);
  ASSERT_EQ(manager.SetBool(kDrawJointEllipses, true), IFX_SUCCESS);
  // This recorder also holds the texts of the second run, so only the last two are compared; they
  // come from the display request after it.
  EXPECT_EQ(progress.Texts().back(), "Calc Joints 0%");
  EXPECT_EQ(progress.Texts()[progress.Texts().size() - 2], "Final Calc Joints");
}

TEST(BonesManagerTest, SavedWeightsAreKeptAndLentBack) {
  SkinnedRig rig;
  BonesManager& manager = *rig.manager;
  // Has to be set before Run, which otherwise drops the unpacked weights once they are packed and
  // leaves ApplySavedWeights with nothing to use.
  ASSERT_EQ(manager.SetBool(kSaveWeights, true), IFX_SUCCESS);
  ASSERT_EQ(manager.Run(), IFX_SUCCESS);
  Skin& skin = rig.character->GetSkin();
  const std::vector<SkinWeight> kept = WeightsOf(skin);
  EXPECT_EQ(kept.size(), 7u);
  rig.arm->Rotation() = Turn(0.5f, 2);
  EXPECT_EQ(manager.ApplySavedWeights(nullptr, 0), IFX_SUCCESS);
  EXPECT_EQ(rig.arm->Rotation(), Quaternion{});
  const std::vector<SkinWeight> after = WeightsOf(skin);
  ASSERT_EQ(after.size(), kept.size());
  // Compares the raw bytes at the same position, so the order of the weights must be kept along
  // with their values.
  for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(std::memcmp(&after[i], &kept[i], sizeof(SkinWeight)), 0) << i;
}

TEST(BonesManagerTest, LoadWeightsChecksItsInputsAndPassesOnTheRun) {
  // Only its address is used, as a source that is not null. The null check comes before the check
  // for meshes, as the two different codes below show.
  int source = 0;
  {
    ManagerPtr manager{CreateBonesManager()};
    EXPECT_EQ(manager->LoadWeights(nullptr), IFX_E_NULL_ARGUMENT);
    EXPECT_EQ(manager->LoadWeights(&source), IFX_E_NOT_SET_UP);  // no meshes
  }
  // A vertex map naming a copy outside the meshes makes the run fail.
  SkinnedRig rig;
  // The row has vertices 0 to 5, so vertex 9 does not exist. SetMeshGroup reports the error but
  // the map stays in place, and LoadWeights then fails on it again in its first stage; the single
  // progress text shows that no later stage was started.
  auto map = MakeVertexMap({{{{0, 0}, {0, 9}}}});
  EXPECT_EQ(rig.manager->SetMeshGroup(rig.group.get(), map.get()), IFX_E_OUT_OF_RANGE);
  ProgressRecorder progress;
  EXPECT_EQ(rig.manager->LoadWeights(&source), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(progress.Texts(), std::vector<std::string>{"Adopt VertexMap"});

  // With bool 36 the link bones go and the pose is reset first.
  SkinnedRig linked;
  // Two bones and two links make 4. Bool kBoneLinks is off by default, so the run inside
  // LoadWeights makes no new links and the count falls back to 2.
  ASSERT_EQ(linked.arm->CreateLinks(2), IFX_SUCCESS);
  ASSERT_EQ(linked.character->GetBoneCount(), 4);
  linked.arm->Rotation() = Turn(0.5f, 2);
  ASSERT_EQ(linked.manager->SetBool(kRebuildOnLoad, true), IFX_SUCCESS);
  EXPECT_EQ(linked.manager->LoadWeights(&source), IFX_SUCCESS);
  EXPECT_EQ(linked.character->GetBoneCount(), 2);
  EXPECT_EQ(linked.arm->Rotation(), Quaternion{});
}

// Keeps the pointers it is handed without owning them; the test compares them by address with the
// group's own meshes, so the group has to outlive the comparison.
struct Receiver final : OutputMeshReceiver {
  IFXRESULT TakeMesh(IFXMesh* mesh) override {
    taken.push_back(mesh);
    return IFX_SUCCESS;
  }
  std::vector<IFXMesh*> taken;
};

TEST(BonesManagerTest, MeshGroupsComeInThroughTheManagerAndGoOutByIndex) {
  ManagerPtr manager{CreateBonesManager()};
  Character* character = CharacterOf(*manager);
  Receiver receiver;
  IFXMeshGroup* out = nullptr;
  int source = 0;
  EXPECT_EQ(manager->SetMeshGroup(nullptr, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(manager->GetOutputMesh(nullptr, 0), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(manager->GetOutputMesh(&receiver, 0), IFX_E_NOT_SET_UP);
  EXPECT_EQ(manager->LoadMeshGroup(&source, &out), IFX_E_NOT_SET_UP);  // no external data
  EXPECT_EQ(manager->LoadMeshGroup(nullptr, &out), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(manager->LoadMeshGroup(&source, nullptr), IFX_E_NULL_ARGUMENT);

  auto group = MakeGroup({Row(2), Row(3)});
  EXPECT_EQ(manager->SetMeshGroup(group.get(), nullptr), IFX_SUCCESS);
  EXPECT_EQ(character->GetMeshShare().currentGroup, group.get());
  EXPECT_EQ(manager->GetOutputMesh(&receiver, 1), IFX_SUCCESS);
  EXPECT_EQ(manager->GetOutputMesh(&receiver, 2), IFX_E_BAD_INDEX);
  // One entry after two requests: the refused index 2 must not have reached the receiver.
  EXPECT_EQ(receiver.taken, std::vector<IFXMesh*>{group->GetMesh(1)});

  int external = 0;
  // SetMeshGroup had already set this field, so it is cleared here; otherwise the last check would
  // pass even if LoadMeshGroup left it alone.
  character->GetMeshShare().currentGroup = nullptr;
  EXPECT_EQ(manager->SetExternalData(&external), IFX_SUCCESS);
  EXPECT_EQ(manager->LoadMeshGroup(&source, &out), IFX_SUCCESS);
  EXPECT_EQ(out, group.get());
  EXPECT_EQ(character->GetExternalData(), &external);
  EXPECT_EQ(character->GetMeshShare().currentGroup, group.get());
}

// A copy shares the skeleton but starts at the default settings with its own
// pose and declares its own IK chains.
TEST(BonesManagerTest, ACopyHasItsOwnSettingsPoseAndChains) {
  ManagerPtr source{CreateBonesManager()};
  Character* original = CharacterOf(*source);
  BoneNode* upper = AddBone(*original, nullptr, "upper", 1);
  AddBone(*original, upper, "lower", 1);
  ASSERT_EQ(source->SetIKChain(0, 1), IFX_SUCCESS);
  ASSERT_EQ(source->SetBool(kDrawBones, true), IFX_SUCCESS);
  ASSERT_EQ(source->SetFloat(kGridSpacing, 3.0f), IFX_SUCCESS);

  // The source now has a chain and two settings that differ from the defaults, so anything carried
  // over to the copy would be seen.
  ManagerPtr copy{CreateBonesManager(source.get())};
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Bool(*copy, kDrawBones), 0);
  EXPECT_EQ(Float(*copy, kGridSpacing), 12.0f);
  Character* copied = CharacterOf(*copy);
  EXPECT_NE(copied, original);
  EXPECT_EQ(copied->GetManager(), copy.get());
  EXPECT_EQ(original->GetManager(), source.get());
  ASSERT_EQ(copied->GetBoneCount(), 2);
  // Compares addresses: both nodes use the very same BoneData, so a change to a bone's data
  // through one character is seen by the other. Rotation and effectors belong to the node and stay
  // separate.
  EXPECT_EQ(&copied->GetBone(0)->Data(), &upper->Data());
  EXPECT_EQ(copied->GetBone(1)->IKEffectors().Head(), nullptr);
  copied->GetBone(0)->Rotation() = Turn(1.0f, 1);
  EXPECT_EQ(upper->Rotation(), Quaternion{});
}

// Float 11 straightens the skeleton to measure, then leaves the bones in
// the reference pose.
TEST(BonesManagerTest, TheReachIsMeasuredWithTheSkeletonStraightened) {
  SkinnedRig rig;
  ASSERT_EQ(rig.manager->Run(), IFX_SUCCESS);
  rig.arm->Rotation() = Turn(1.0f, 2);
  // A getter with a side effect: the arm's turn is gone after the read, so a caller that needs the
  // current pose must save it first. The turn also shows that the pose does not enter the result.
  EXPECT_EQ(Float(*rig.manager, kReach), 5.0f);  // the row runs to (5, 0, 0)
  EXPECT_EQ(rig.arm->Rotation(), Quaternion{});
}

TEST(BonesManagerTest, TheTimeRangeComesFromTheCurrentMixer) {
  ManagerPtr manager{CreateBonesManager()};
  FakeMixer mixer({}, {});
  mixer.rangeStart = 0.5f;
  mixer.rangeEnd = 3.0f;
  // Without a mixer the written value is what comes back. Once one is set, its range hides the 9,
  // and the write itself is not an error.
  EXPECT_EQ(manager->SetFloat(kRangeStart, 9.0f), IFX_SUCCESS);
  EXPECT_EQ(Float(*manager, kRangeStart), 9.0f);  // no mixer: as written
  ASSERT_EQ(manager->SetMotion(&mixer), IFX_SUCCESS);
  EXPECT_EQ(Float(*manager, kRangeStart), 0.5f);
  EXPECT_EQ(Float(*manager, kRangeEnd), 3.0f);
}

// The overlap search stops with a reason before its lists pass their bound
// (a tolerance as large as the model links every pair); link creation that
// would pass the bone table's bound is refused before any link is made.
TEST(BonesManagerTest, HostileCountsFailBeforeTheWorkGrows) {
  CharacterPtr character = NewCharacter();
  // All 40 vertices coincide, so each matches the 39 others and a full search makes 40 x 39 = 1560
  // entries. The bound of 100 stops it early, with 99 or 100 entries kept.
  std::vector<HandVertex> cluster(40, HandVertex{{1, 2, 3}, {0, 0, 1}});
  auto group = MakeGroup({cluster});
  ASSERT_EQ(character->SetMesh(group.get(), nullptr), IFX_SUCCESS);
  EXPECT_EQ(character->FindOverlap(1.0f, 100), IFX_E_OUT_OF_RANGE);
  EXPECT_LE(character->GetSkin().Duplicates().GetItemCount(), 100u);
  EXPECT_GE(character->GetSkin().Duplicates().GetItemCount(), 99u);
  // Needed before the second search, which must start from empty lists to fit its bound. That
  // bound is exactly 1560, so reaching it is allowed and only passing it fails.
  ASSERT_EQ(character->AdoptVertexMap(), IFX_SUCCESS);  // empties the lists
  EXPECT_EQ(character->FindOverlap(1.0f, 40 * 39), IFX_SUCCESS);
  EXPECT_EQ(Character::kMaxDuplicateEntries, U64{1} << 26);

  BoneNode* spine = AddBone(*character, nullptr, "Spine", 1);
  for (int i = 0; i < 20; ++i) {
    BoneNode* arm = AddBone(*character, spine, ("Bip01 R Arm" + std::to_string(i)).c_str(), 1);
    arm->Data().linksEnabled = 0;
    // Written straight into the bone, past the limit of 1000 that SetInteger applies, so link
    // creation has to check the total itself. It adds up before it builds: the count stays at 21,
    // the spine and twenty arms.
    arm->Data().linkCount = 1000000;  // twenty million links would pass the table's bound
  }
  EXPECT_EQ(character->CreateBoneLinks(2), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(character->GetBoneCount(), 21);
}

TEST(BonesManagerTest, TheProgressCallbackIsProcessWide) {
  ManagerPtr manager{CreateBonesManager()};
  // Static because a lambda converts to a plain function pointer only if it captures nothing, and
  // a static can be used without capture. It outlives the test body, hence the clear for repeated
  // runs.
  static std::vector<std::string> texts;
  texts.clear();
  EXPECT_EQ(manager->SetProgressCallback([](const char* text) { texts.emplace_back(text); }), IFX_SUCCESS);
  ReportBonesProgress("x");
  // Taking the callback out again matters beyond this test: it is shared by the process, so one
  // left in place would go on receiving texts from later tests. Reporting with none set is allowed
  // and does nothing here.
  EXPECT_EQ(manager->SetProgressCallback(nullptr), IFX_SUCCESS);
  ReportBonesProgress("y");
  EXPECT_EQ(texts, std::vector<std::string>{"x"});
}

}  // namespace

}  // namespace bones_manager_test
