/*
 * Tests how a MotionMixer binds bones to motion tracks, samples them and writes the result into
 * poses or IK targets. Most tests build a MixerRig, register motions with Add, bind them with
 * MapMotion or MapTrack, then inspect the channels or call ApplyPoses. Channels are indexed by
 * bone, and each keeps its motion, its track index and its flags. FakeSource holds raw pointers,
 * so a test's motion must stay alive while the mixer is being called.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "BonesManager.h"
#include "BonesTestKit.h"
#include "IFXMotion.h"
#include "MotionMixer.h"
#include "MotionSource.h"

namespace motion_mixer_test {

namespace {

struct ManagerDeleter {
  void operator()(BonesManager* manager) const { delete manager; }
};
using ManagerPtr = std::unique_ptr<BonesManager, ManagerDeleter>;

// Motions by index, as the motion palette would give them.
class FakeSource final : public MotionSource {
 public:
  // An index past the end gives null, which the mapping calls report as IFX_E_NOT_SET_UP.
  IFXMotion* GetMotion(I32 index) override {
    return index >= 0 && static_cast<U64>(index) < motions.size() ? motions[static_cast<U64>(index)] : nullptr;
  }
  std::vector<IFXMotion*> motions;
};

MotionKeyFrame Key(F32 time, const Vector3& position, const Quaternion& rotation = {}, const Vector3& scale = {1, 1, 1}) {
  MotionKeyFrame key;
  key.position = position;
  key.rotation = rotation;
  key.scale = scale;
  key.time = time;
  return key;
}

// A motion named `name` with the given tracks and their keys.
std::unique_ptr<IFXMotion> MakeMotion(const char* name,
                                      const std::vector<std::pair<const char*, std::vector<MotionKeyFrame>>>& tracks) {
  auto motion = std::make_unique<IFXMotion>();
  EXPECT_EQ(motion->Initialize(), IFX_SUCCESS);
  motion->SetName(SharedString(name));
  for (const auto& [trackName, keys] : tracks) {
    // AddTrack reports where the track went, and the keys are inserted there. The mapping test
    // relies on tracks being numbered in the order listed: "spine", third in its list, is track 2.
    U32 index = 0;
    EXPECT_EQ(motion->AddTrack(SharedString(trackName), &index), IFX_SUCCESS);
    for (const MotionKeyFrame& key : keys) EXPECT_EQ(motion->GetTrack(index)->InsertKeyFrame(key.time, key), IFX_SUCCESS);
  }
  return motion;
}

// A manager whose character is named "Root" and has bones HIPS, Spine
// (under HIPS) and Arm.
struct MixerRig {
  // Members are destroyed in reverse order, so the mixer goes first, then the source, and the
  // manager that owns the character last.
  ManagerPtr manager{CreateBonesManager()};
  Character* character = nullptr;
  BoneNode* hips;
  BoneNode* spine;
  BoneNode* arm;
  FakeSource source;
  MotionMixer mixer;

  MixerRig() {
    EXPECT_EQ(manager->GetCharacter(&character), IFX_SUCCESS);
    // The track named "root" in the mapping test binds nothing because of this name.
    character->Definition().name.Assign("Root");
    // The order of these three calls fixes the bone indices that the tests use as plain numbers:
    // HIPS 0, Spine 1, Arm 2.
    hips = AddBone(*character, nullptr, "HIPS", 1.0f, {0, 1, 0});
    spine = AddBone(*character, hips, "Spine", 1.0f, {}, Turn(0.5f, 2));
    arm = AddBone(*character, nullptr, "Arm", 1.0f, {2, 0, 0});
    EXPECT_EQ(mixer.SetMotionSource(&source), IFX_SUCCESS);
    EXPECT_EQ(mixer.SetCharacter(manager.get()), IFX_SUCCESS);
  }
  // Motions are only appended, so an index returned earlier stays valid.
  I32 Add(IFXMotion* motion) {
    source.motions.push_back(motion);
    return I32(source.motions.size() - 1);
  }
  // Gives null where the mixer has no channel for the bone, as before anything is mapped. A test
  // that dereferences the result must have bound or flagged that bone, or a later one, first.
  MotionChannel* Channel(I32 bone) {
    MotionChannel* channel = nullptr;
    return IFXSUCCESS(mixer.GetChannel(bone, &channel)) ? channel : nullptr;
  }
};

TEST(MotionMixerTest, SourcesOwnMotionsAndCharactersExcludeEachOther) {
  FakeSource a, b;
  auto motion = MakeMotion("m", {});
  IFXMotion* table[1] = {motion.get()};
  MotionMixer mixer;
  EXPECT_EQ(mixer.SetMotionSource(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(mixer.SetMotionSource(&a), IFX_SUCCESS);
  // Setting the same source again is accepted; a different one is refused until Reset.
  EXPECT_EQ(mixer.SetMotionSource(&a), IFX_SUCCESS);
  EXPECT_EQ(mixer.SetMotionSource(&b), IFX_E_ALREADY_SET_UP);
  // A source and an own track table exclude each other, and the check after Reset shows the same
  // in the other direction.
  EXPECT_EQ(mixer.SetTrackTable(1, table), IFX_E_ALREADY_SET_UP);
  mixer.Reset();
  EXPECT_EQ(mixer.SetTrackTable(1, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(mixer.SetTrackTable(1, table), IFX_SUCCESS);
  EXPECT_EQ(mixer.SetMotionSource(&a), IFX_E_ALREADY_SET_UP);

  ManagerPtr first{CreateBonesManager()};
  ManagerPtr copy{CreateBonesManager(first.get())};
  EXPECT_EQ(mixer.SetCharacter(nullptr), IFX_E_NULL_ARGUMENT);
  // The table does hold a motion 0, so the error here is due to the character not being set yet.
  EXPECT_EQ(mixer.MapMotion(0), IFX_E_NOT_SET_UP);
  EXPECT_EQ(mixer.SetCharacter(first.get()), IFX_SUCCESS);
  EXPECT_EQ(mixer.SetCharacter(first.get()), IFX_SUCCESS);
  // The copy is a manager of its own, so it counts as a second character even though it was made
  // from the first.
  EXPECT_EQ(mixer.SetCharacter(copy.get()), IFX_E_ALREADY_SET_UP);
  EXPECT_EQ(mixer.MapMotion(0), IFX_SUCCESS);  // from the own table
  // The table has one entry: index 1 finds no motion there, while a negative index is rejected
  // with a different code.
  EXPECT_EQ(mixer.MapMotion(1), IFX_E_NOT_SET_UP);
  EXPECT_EQ(mixer.MapMotion(-1), IFX_E_OUT_OF_RANGE);
  Character* character = nullptr;
  ASSERT_EQ(copy->GetCharacter(&character), IFX_SUCCESS);
  // The copied character must point back to its new manager, not to the one it was copied from.
  EXPECT_EQ(character->GetManager(), copy.get());
  EXPECT_EQ(copy->GetCharacter(nullptr), IFX_E_NULL_ARGUMENT);
}

// Bones are found by name whatever the letter case, tracks only by exact
// name; a track named like the character binds nothing.
TEST(MotionMixerTest, MappingBindsTracksToBones) {
  MixerRig rig;
  auto walk = MakeMotion("walk", {{"hips", {Key(0, {1, 0, 0})}}, {"root", {}}, {"spine", {}}, {"tail", {}}});
  const I32 index = rig.Add(walk.get());
  ASSERT_EQ(rig.mixer.MapMotion(index), IFX_SUCCESS);
  // The list of channels reaches only to the highest bound bone. HIPS is 0 and Spine is 1, so
  // there are two, and Arm has none yet.
  ASSERT_EQ(rig.mixer.GetChannelCount(), 2u);
  EXPECT_EQ(rig.Channel(0)->motion, walk.get());
  EXPECT_EQ(rig.Channel(0)->trackIndex, 0);
  EXPECT_EQ(rig.Channel(1)->trackIndex, 2);

  KitString upper("HIPS");
  // MapTrack compares exactly, so "HIPS" misses the track "hips" that MapMotion had found. The
  // failed call also clears the bone's earlier binding, as the next check shows.
  EXPECT_EQ(rig.mixer.MapTrack(index, upper, rig.hips->GetIndex()), IFX_E_NOT_FOUND);
  EXPECT_EQ(rig.Channel(0)->motion, nullptr);
  EXPECT_EQ(rig.mixer.MapTrack(index, KitString(""), 2), IFX_SUCCESS);
  EXPECT_EQ(rig.Channel(2)->trackIndex, 0);
  // Bone and motion errors have separate codes: a bad bone index gives IFX_E_BAD_INDEX, a negative
  // motion index IFX_E_OUT_OF_RANGE, and one past the last motion IFX_E_NOT_SET_UP.
  EXPECT_EQ(rig.mixer.MapTrack(index, upper, -1), IFX_E_BAD_INDEX);
  EXPECT_EQ(rig.mixer.MapTrack(index, upper, Character::kMaxBones), IFX_E_BAD_INDEX);
  EXPECT_EQ(rig.mixer.MapTrack(-1, upper, 0), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(rig.mixer.MapTrack(index + 1, upper, 0), IFX_E_NOT_SET_UP);
  auto empty = MakeMotion("empty", {});
  EXPECT_EQ(rig.mixer.MapTrack(rig.Add(empty.get()), KitString(""), 0), IFX_E_NOT_FOUND);

  // A subtree binds each bone to the track of its own name; the first
  // failure (Spine has no track "Spine") is the result.
  auto exact = MakeMotion("exact", {{"HIPS", {}}, {"Arm", {}}});
  const I32 exactIndex = rig.Add(exact.get());
  // The failure at Spine leaves HIPS bound to the new motion and clears Spine's own binding. Arm
  // is outside the subtree and keeps the walk motion.
  EXPECT_EQ(rig.mixer.MapSubtree(exactIndex, rig.hips->GetIndex()), IFX_E_NOT_FOUND);
  EXPECT_EQ(rig.Channel(0)->motion, exact.get());
  EXPECT_EQ(rig.Channel(1)->motion, nullptr);
  EXPECT_EQ(rig.Channel(2)->motion, walk.get());
  // Bone 3 is one past the last. Index -1 is valid here and takes in the whole character, so Arm
  // is now bound as well, although Spine still makes the result a failure.
  EXPECT_EQ(rig.mixer.MapSubtree(exactIndex, 3), IFX_E_BAD_INDEX);
  EXPECT_EQ(rig.mixer.MapSubtree(exactIndex, -1), IFX_E_NOT_FOUND);
  EXPECT_EQ(rig.Channel(2)->motion, exact.get());
}

// A name beginning with the 13 characters "DefaultMotion" drives every bone
// with its reference pose.
TEST(MotionMixerTest, DefaultMotionsPoseTheBonesAsReferenced) {
  const std::pair<const char*, bool> names[] = {
      {"DefaultMotion", true}, {"DefaultMotionWalk", true}, {"DefaultMotio", false}, {"defaultMotion", false}};
  for (const auto& [name, isDefault] : names) {
    MixerRig rig;
    auto motion = MakeMotion(name, {{"Arm", {Key(0, {5, 5, 5})}}});
    const I32 index = rig.Add(motion.get());
    ASSERT_EQ(rig.mixer.MapMotion(index), IFX_SUCCESS);
    // Neither the reference pose nor the key holds these values, so they show whether ApplyPoses
    // really wrote. Arm must end at (2, 0, 0) from the reference pose or at (5, 5, 5) from the
    // key, with scale 1 either way.
    rig.arm->Displacement() = {9, 9, 9};
    rig.arm->Scale() = {3, 3, 3};
    ASSERT_EQ(rig.mixer.ApplyPoses(0.0f, false), IFX_SUCCESS);
    // Both kinds of motion give three channels: binding Arm, which has index 2, is enough to
    // extend the list that far.
    EXPECT_EQ(rig.mixer.GetChannelCount(), 3u);
    EXPECT_EQ(rig.Channel(2)->defaultPose, isDefault ? 1 : 0) << name;
    EXPECT_EQ(rig.arm->Displacement(), (isDefault ? Vector3{2, 0, 0} : Vector3{5, 5, 5})) << name;
    EXPECT_EQ(rig.arm->Scale(), (Vector3{1, 1, 1}));
    // With a default motion the track name does not matter, since the bone takes its reference
    // pose. With an ordinary one an unknown name fails.
    EXPECT_EQ(rig.mixer.MapTrack(index, KitString("none"), 0), isDefault ? IFX_SUCCESS : IFX_E_NOT_FOUND);
    EXPECT_EQ(rig.Channel(0)->defaultPose, isDefault ? 1 : 0);
  }
}

TEST(MotionMixerTest, ChannelTimesWrapIntoTheRange) {
  struct Case {
    bool loop, pingPong;
    F32 start, length, time, mapped;
  };
  const F32 nan = std::numeric_limits<F32>::quiet_NaN();
  // Looping repeats the range: with start 1 and length 2, time 6.5 is 5.5 past the start, which
  // leaves 1.5 after two full turns and maps to 2.5. Ping-pong runs every second pass backwards:
  // 1.25 is 0.25 into the return pass and maps to 0.75, and -0.25 mirrors to 0.25.
  const Case cases[] = {
      {false, false, 0, 1, 2.25f, 2.25f}, {true, false, 0, 1, 2.25f, 0.25f},  {true, false, 0, 1, -0.25f, 0.75f},
      {false, true, 0, 1, 2.25f, 0.25f},  {false, true, 0, 1, 1.25f, 0.75f},  {false, true, 0, 1, -0.25f, 0.25f},
      {true, false, 1, 2, 6.5f, 2.5f},    {true, false, 0, 0, 2.25f, 2.25f},  {true, false, 0, 1e-3f, 1e12f, 1e12f},
      {true, false, 0, 1, -1e20f, -1e20f}, {true, true, 0, 1, 3.5f, 0.5f},
  };
  // A range of length 0 cannot be wrapped into, and times that are huge beside the range, such as
  // 1e12 against 1e-3, also come back unchanged.
  for (const Case& c : cases) {
    MotionChannel channel;
    channel.loop = c.loop;
    channel.pingPong = c.pingPong;
    channel.rangeStart = c.start;
    channel.rangeLength = c.length;
    EXPECT_FLOAT_EQ(channel.MapTime(c.time), c.mapped) << c.loop << c.pingPong << " " << c.time;
  }
  MotionChannel looping;
  looping.loop = 1;
  // NaN has no place in the range and comes back as NaN.
  EXPECT_TRUE(std::isnan(looping.MapTime(nan)));
  looping.timeScale = 2.0f;
  looping.offset = 0.5f;
  EXPECT_FLOAT_EQ(looping.MapTime(1.0f), 0.5f);
}

// Only tracks with keys count; none gives 0, 0.
TEST(MotionMixerTest, TheTimeRangeSpansTheKeysOfBoundTracks) {
  MixerRig rig;
  F32 first = -1, last = -1;
  EXPECT_EQ(rig.mixer.GetTimeRange(&first, nullptr), IFX_E_NULL_ARGUMENT);
  // With nothing bound the call still succeeds, and it overwrites both -1 values.
  ASSERT_EQ(rig.mixer.GetTimeRange(&first, &last), IFX_SUCCESS);
  EXPECT_EQ(first, 0.0f);
  EXPECT_EQ(last, 0.0f);
  auto keyless = MakeMotion("keyless", {{"Arm", {}}, {"Spine", {}}});
  ASSERT_EQ(rig.mixer.MapMotion(rig.Add(keyless.get())), IFX_SUCCESS);
  ASSERT_EQ(rig.mixer.GetTimeRange(&first, &last), IFX_SUCCESS);
  EXPECT_EQ(first, 0.0f);
  EXPECT_EQ(last, 0.0f);
  auto keyed = MakeMotion("keyed", {{"hips", {Key(0.5f, {}), Key(2.0f, {})}}});
  ASSERT_EQ(rig.mixer.MapMotion(rig.Add(keyed.get())), IFX_SUCCESS);
  // The channel's time scale stretches its keys on the mixer's time line: keys at 0.5 and 2 with
  // scale 2 span 1 to 4.
  rig.Channel(0)->timeScale = 2.0f;
  ASSERT_EQ(rig.mixer.GetTimeRange(&first, &last), IFX_SUCCESS);
  EXPECT_EQ(first, 1.0f);
  EXPECT_EQ(last, 4.0f);
}

TEST(MotionMixerTest, SamplingAndApplyingPoses) {
  MixerRig rig;
  auto motion = MakeMotion("walk", {{"Spine", {Key(0, {0, 0, 0}), Key(2, {2, 4, 0}, Turn(1.0f, 2), {3, 3, 3})}},
                                    {"Arm", {Key(0, {1, 1, 1}), Key(1, {3, 1, 1})}}});
  ASSERT_EQ(rig.mixer.MapMotion(rig.Add(motion.get())), IFX_SUCCESS);
  rig.mixer.SetTimeOffset(10.0f);
  // Adding changes the offset already set, 10 - 9 = 1. The offset is subtracted from the time
  // given, so each sample below reads its track one unit earlier.
  rig.mixer.AddTimeOffset(-9.0f);
  F32 offset = 0.0f;
  ASSERT_EQ(rig.mixer.GetTimeOffset(&offset), IFX_SUCCESS);
  EXPECT_EQ(offset, 1.0f);

  Vector3 displacement, scale;
  Quaternion rotation;
  // Time 2 less the offset 1 is track time 1, halfway between Spine's keys at 0 and 2.
  // Displacement is therefore half of (2, 4, 0), and scale lies midway between 1 and 3.
  ASSERT_EQ(rig.mixer.SampleBone(rig.spine->GetIndex(), 2.0f, &displacement, &rotation, &scale), IFX_SUCCESS);
  EXPECT_EQ(displacement, (Vector3{1, 2, 0}));
  EXPECT_EQ(scale, (Vector3{2, 2, 2}));
  ASSERT_EQ(rig.mixer.SampleBone(rig.hips->GetIndex(), 2.0f, &displacement, &rotation, &scale), IFX_SUCCESS);
  EXPECT_EQ(displacement, (Vector3{0, 1, 0}));  // no track: the reference pose
  EXPECT_EQ(rotation, Quaternion{});
  EXPECT_EQ(scale, (Vector3{1, 1, 1}));
  // SampleBone reports a bad bone as IFX_E_OUT_OF_RANGE, while the pose setters further down use
  // IFX_E_BAD_INDEX.
  EXPECT_EQ(rig.mixer.SampleBone(-1, 2.0f, &displacement, nullptr, nullptr), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(rig.mixer.SampleBone(3, 2.0f, nullptr, nullptr, nullptr), IFX_E_OUT_OF_RANGE);

  // Arm is position-only: its track drives its IK target, not its pose.
  ASSERT_EQ(rig.mixer.SetPositionOnly(rig.arm->GetIndex(), true), IFX_SUCCESS);
  // Track time is 0.5: a quarter of the way along Spine's keys, giving (0.5, 1, 0), and halfway
  // along Arm's, giving the target (2, 1, 1). Arm's own displacement stays at its reference value.
  ASSERT_EQ(rig.mixer.ApplyPoses(1.5f, false), IFX_SUCCESS);
  EXPECT_EQ(rig.spine->Displacement(), (Vector3{0.5f, 1, 0}));
  EXPECT_EQ(rig.arm->Displacement(), (Vector3{2, 0, 0}));
  EXPECT_EQ(rig.arm->IKTargetPosition(), (Vector3{2, 1, 1}));
  EXPECT_EQ(rig.arm->IKTarget(), 1);
  EXPECT_EQ(rig.spine->IKTarget(), 0);
  // Track time 2 is Spine's last key. Sampling into the blend pose must leave the result of the
  // previous call in the main pose.
  ASSERT_EQ(rig.mixer.ApplyPoses(3.0f, true), IFX_SUCCESS);
  EXPECT_EQ(rig.spine->BlendDisplacement(), (Vector3{2, 4, 0}));
  EXPECT_EQ(rig.spine->Displacement(), (Vector3{0.5f, 1, 0}));

  // Setting a driven bone's pose unbinds it; the position-only flag stays.
  const Vector3 set{7, 7, 7};
  ASSERT_EQ(rig.mixer.SetBonePose(rig.spine->GetIndex(), &set, nullptr, nullptr), IFX_SUCCESS);
  // For a position-only bone the displacement goes to the IK target, as it does when a track
  // drives it.
  ASSERT_EQ(rig.mixer.SetBonePose(rig.arm->GetIndex(), &set, nullptr, nullptr), IFX_SUCCESS);
  EXPECT_EQ(rig.arm->IKTargetPosition(), set);
  EXPECT_EQ(rig.Channel(rig.arm->GetIndex())->positionOnly, 1);
  // Bound tracks would now move Spine to (1, 2, 0) and Arm's target to (3, 1, 1). Both keep the
  // set value because they are no longer driven.
  ASSERT_EQ(rig.mixer.ApplyPoses(2.0f, false), IFX_SUCCESS);
  EXPECT_EQ(rig.spine->Displacement(), set);
  EXPECT_EQ(rig.arm->IKTargetPosition(), set);
  EXPECT_EQ(rig.mixer.SetBonePose(9, &set, nullptr, nullptr), IFX_E_BAD_INDEX);
  EXPECT_EQ(rig.mixer.SetPositionOnly(-1, true), IFX_E_BAD_INDEX);
}

TEST(MotionMixerTest, PosesAndMatricesOfBonesAndCharacter) {
  MixerRig rig;
  MotionMixer bare;
  Vector3 displacement;
  F32 matrix[16];
  EXPECT_EQ(bare.GetBonePose(0, &displacement, nullptr, nullptr), IFX_E_NOT_SET_UP);
  EXPECT_EQ(bare.GetBoneMatrix(0, matrix), IFX_E_NOT_SET_UP);
  EXPECT_EQ(bare.ApplyPoses(0.0f, false), IFX_E_NOT_SET_UP);
  // Unlike the calls above, refreshing without a character is no error.
  EXPECT_EQ(bare.RefreshCharacter(), IFX_SUCCESS);
  rig.character->Displacement() = {0, 0, 3};
  // Index -1 stands for the character itself, which makes -2 the first invalid negative index.
  ASSERT_EQ(rig.mixer.GetBonePose(-1, &displacement, nullptr, nullptr), IFX_SUCCESS);
  EXPECT_EQ(displacement, (Vector3{0, 0, 3}));
  ASSERT_EQ(rig.mixer.GetBonePose(rig.arm->GetIndex(), &displacement, nullptr, nullptr), IFX_SUCCESS);
  EXPECT_EQ(displacement, (Vector3{2, 0, 0}));
  EXPECT_EQ(rig.mixer.GetBonePose(-2, nullptr, nullptr, nullptr), IFX_E_BAD_INDEX);
  EXPECT_EQ(rig.mixer.GetBonePose(3, nullptr, nullptr, nullptr), IFX_E_BAD_INDEX);

  rig.character->UpdateTransforms(Character::kStoreGlobal);
  // Only the decomposed rotation changes, and the stored matrix keeps the old one. GetBoneMatrix
  // must therefore build its answer from the decomposition.
  rig.arm->GlobalTransform().SetDecomposition(Turn(1.5707964f, 2), {1, 1, 1});  // stale matrix
  ASSERT_EQ(rig.mixer.GetBoneMatrix(rig.arm->GetIndex(), matrix), IFX_SUCCESS);
  EXPECT_NEAR(matrix[1], 1.0f, 1e-6f);  // x axis turned onto y
  // Elements 12 to 14 hold the translation: x is Arm's 2, and z is the character's 3, so the
  // matrix is global and not relative to the character.
  EXPECT_NEAR(matrix[12], 2.0f, 1e-6f);
  EXPECT_NEAR(matrix[14], 3.0f, 1e-6f);
  EXPECT_EQ(rig.mixer.GetBoneMatrix(rig.arm->GetIndex(), nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(rig.mixer.GetBoneMatrix(-5, matrix), IFX_E_BAD_INDEX);

  MotionChannel* channel = nullptr;
  EXPECT_EQ(rig.mixer.GetChannel(0, nullptr), IFX_E_NULL_ARGUMENT);
  // Bone 0 exists, but nothing was mapped or flagged, so it has no channel.
  EXPECT_EQ(rig.mixer.GetChannel(0, &channel), IFX_E_BAD_INDEX);
  EXPECT_EQ(rig.mixer.GetChannel(-1, &channel), IFX_E_BAD_INDEX);
}

// A position-only end bone's track gives the IK goal that refreshing the
// character solves for.
TEST(MotionMixerTest, RefreshingSolvesTowardsTheTrackedTarget) {
  MixerRig rig;
  auto motion = MakeMotion("reach", {{"Arm", {Key(0, {2, 3, 0})}}});
  rig.character->UpdateTransforms(Character::kStoreGlobal);
  rig.character->SetReferencePose();
  ASSERT_EQ(rig.character->AddIKChain(rig.arm, nullptr), IFX_SUCCESS);
  ASSERT_EQ(rig.mixer.SetPositionOnly(rig.arm->GetIndex(), true), IFX_SUCCESS);
  ASSERT_EQ(rig.mixer.MapMotion(rig.Add(motion.get())), IFX_SUCCESS);
  ASSERT_EQ(rig.mixer.SetPositionOnly(rig.arm->GetIndex(), true), IFX_SUCCESS);  // mapping reset it
  // This must come before the refresh: it writes the track's position into Arm's IK target, and
  // the refresh then turns the bone towards it.
  ASSERT_EQ(rig.mixer.ApplyPoses(0.0f, false), IFX_SUCCESS);
  ASSERT_EQ(rig.mixer.RefreshCharacter(), IFX_SUCCESS);
  Vector3 tip;
  // Arm starts at (2, 0, 0) and the goal is (2, 3, 0), straight along y. The goal lies 3 away and
  // the bone is 1 long, so it can only point there: its x axis turns onto y.
  rig.arm->Rotation().RotateVector({1, 0, 0}, tip);
  EXPECT_NEAR(tip.x, 0.0f, 1e-5f);
  EXPECT_NEAR(tip.y, 1.0f, 1e-5f);
}

}  // namespace

}  // namespace motion_mixer_test
