/*
 * Checks the table of author bones and the values a new AuthorBone starts with. SetBoneCount
 * builds a table of default bones, GetBone gives a pointer into it for filling in place, and
 * SetBone copies a whole bone, name included, into a slot that already exists. A new count always
 * starts over, so bones have to be filled in after it. Running out of memory while the table is
 * built leaves it empty.
 */
#include "CIFXAuthorBones.h"

#include <gtest/gtest.h>

#include "ComponentRegistry.h"
#include "TestAllocators.h"

namespace {

void ExpectDefaults(const AuthorBone& bone) {
  EXPECT_EQ(bone.name.View(), "<unnamed>");
  EXPECT_EQ(bone.parent, -1);
  EXPECT_EQ(bone.length, 1.0f);
  EXPECT_EQ(bone.displacement, (Vector3{0, 0, 0}));
  EXPECT_EQ(bone.rotation, (Quaternion{1, 0, 0, 0}));
  EXPECT_EQ(bone.flags, 0u);
  for (F32 limit : bone.limits) EXPECT_EQ(limit, 0.0f);
  EXPECT_EQ(bone.spareValues[0], 0.0f);
  EXPECT_EQ(bone.spareValues[1], 1.0f);
  for (const auto& point : bone.jointPoints) {
    EXPECT_EQ(point[0], 0.0f);
    EXPECT_EQ(point[1], 0.0f);
  }
  EXPECT_EQ(bone.linkTarget, 0);
}

IFXPtr<IFXAuthorBones> NewBones() {
  IFXPtr<IFXAuthorBones> bones;
  IFXCreateComponent(CID_CIFXAuthorBones, bones);
  return bones;
}

TEST(AuthorBoneTest, DefaultsAndLimitOrder) {
  ExpectDefaults(AuthorBone{});
  // Stored order: limit 4, 1, 5, 2, 6, 3.
  const U32 expected[] = {6, 1, 3, 5, 0, 2, 4, 6};
  // Limit numbers start at 1, so limit 1 is in slot 1, limit 4 in slot 0 and limit 6 in slot 4.
  // Numbers outside 1 to 6, here 0 and 7, give 6, which belongs to no limit.
  for (U32 limit = 0; limit <= 7; ++limit) EXPECT_EQ(AuthorBone::LimitSlot(limit), expected[limit]) << limit;
}

TEST(AuthorBonesTest, NewBonesHaveTheDefaults) {
  IFXPtr<IFXAuthorBones> bones = NewBones();
  ASSERT_TRUE(bones);
  EXPECT_EQ(bones->GetBoneCount(), 0u);
  ASSERT_EQ(bones->SetBoneCount(3), IFX_SUCCESS);
  EXPECT_EQ(bones->GetBoneCount(), 3u);
  for (U32 i = 0; i < 3; ++i) ExpectDefaults(*bones->GetBone(i));
  EXPECT_EQ(bones->GetBone(3), nullptr);

  bones->GetBone(1)->name.Assign("Spine");  // filled in place, as readers do
  bones->GetBone(1)->parent = 0;
  ASSERT_EQ(bones->SetBoneCount(2), IFX_SUCCESS);  // replaces every bone
  // Bone 1 exists before and after the change from 3 to 2, yet its name and parent are gone.
  ExpectDefaults(*bones->GetBone(1));

  ASSERT_EQ(bones->SetBoneCount(0), IFX_SUCCESS);
  EXPECT_EQ(bones->GetBone(0), nullptr);
  ASSERT_EQ(bones->SetBoneCount(1), IFX_SUCCESS);
  EXPECT_EQ(bones->Clear(), IFX_SUCCESS);
  EXPECT_EQ(bones->GetBoneCount(), 0u);
}

TEST(AuthorBonesTest, SetBoneCopiesEveryField) {
  IFXPtr<IFXAuthorBones> bones = NewBones();
  ASSERT_TRUE(bones);
  ASSERT_EQ(bones->SetBoneCount(2), IFX_SUCCESS);
  // The values set here differ from the defaults, so a field that the copy leaves out shows up
  // below.
  AuthorBone bone;
  bone.name.Assign("Arm");
  bone.parent = 0;
  bone.length = 2.5f;
  bone.displacement = {1, 2, 3};
  bone.rotation = {0, 1, 0, 0};
  bone.flags = 0x1FF;
  for (U32 i = 0; i < 6; ++i) bone.limits[i] = static_cast<F32>(i + 1);
  bone.spareValues[0] = 7;
  bone.spareValues[1] = 8;
  bone.jointPoints[3][1] = 9;
  bone.linkTarget = 1;

  EXPECT_EQ(bones->SetBone(2, &bone), IFX_E_OUT_OF_RANGE);
  ExpectDefaults(*bones->GetBone(1));
  EXPECT_EQ(bones->SetBone(1, nullptr), IFX_E_NULL_ARGUMENT);
  ASSERT_EQ(bones->SetBone(1, &bone), IFX_SUCCESS);
  const AuthorBone& copy = *bones->GetBone(1);
  EXPECT_EQ(copy.name.View(), "Arm");
  EXPECT_EQ(copy.parent, 0);
  EXPECT_EQ(copy.length, 2.5f);
  EXPECT_EQ(copy.displacement, (Vector3{1, 2, 3}));
  EXPECT_EQ(copy.rotation, (Quaternion{0, 1, 0, 0}));
  EXPECT_EQ(copy.flags, 0x1FFu);
  EXPECT_EQ(copy.limits[5], 6.0f);
  EXPECT_EQ(copy.spareValues[0], 7.0f);
  EXPECT_EQ(copy.spareValues[1], 8.0f);
  EXPECT_EQ(copy.jointPoints[3][1], 9.0f);
  EXPECT_EQ(copy.linkTarget, 1);
  // Source and target share one name here. A copy that dropped the old name before reading the new
  // one would lose "Arm".
  EXPECT_EQ(bones->SetBone(1, bones->GetBone(1)), IFX_SUCCESS);  // onto itself
  EXPECT_EQ(bones->GetBone(1)->name.View(), "Arm");
}

TEST(AuthorBonesTest, ExhaustionIsReported) {
  IFXPtr<IFXAuthorBones> bones = NewBones();
  ASSERT_TRUE(bones);
  ASSERT_EQ(bones->SetBoneCount(2), IFX_SUCCESS);
  AuthorBone bone;
  bone.name.Assign("Leg");
  for (long granted : {0L, 1L, 2L}) {  // the table, then each default name
    SCOPED_TRACE(granted);
    FailingAllocations failing(granted);
    EXPECT_EQ(bones->SetBoneCount(2), IFX_E_NO_MEMORY);
    // The table held two bones before the first failure, so a failed call does not keep the old
    // ones.
    EXPECT_EQ(bones->GetBoneCount(), 0u);
    EXPECT_EQ(bones->GetBone(0), nullptr);
  }
  ASSERT_EQ(bones->SetBoneCount(1), IFX_SUCCESS);
  // Stays in force to the end of the test, so the slot has to be made first. What SetBone then
  // lacks is memory for its copy of the name.
  FailingAllocations failing(0);
  EXPECT_EQ(bones->SetBone(0, &bone), IFX_E_NO_MEMORY);
}

}  // namespace
