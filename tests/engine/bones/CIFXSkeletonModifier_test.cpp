/*
 * Exercises the modifier that holds a model's skeleton and its skin weights: bone records are
 * written and read back, weight stores are sized and filled per mesh, and motions are bound to
 * bones. Data goes in through the skeleton interface and is checked both there and in the
 * character behind it. Writing has an order: a mesh group and scene graph first, then a store's
 * sizes, then vertices with rising indices. Refusals matter as much as successes, so many checks
 * expect a particular error code and then confirm that the stored data stayed as it was.
 */
#include "CIFXSkeletonModifier.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BoneNode.h"
#include "BonesManager.h"
#include "BoundingSphere.h"
#include "Character.h"
#include "ComponentRegistry.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "KitString.h"
#include "MotionMixer.h"
#include "SkeletonTestKit.h"
#include "TestAllocators.h"

namespace cifx_skeleton_modifier_test {

namespace {

using namespace skeleton_test;

// Bones 0 "Hip" (root), 1 "Spine" under it, 2 "Arm" under the spine.
std::vector<AuthorBone> ThreeBones() {
  return {Bone("Hip", -1, 1.0f), Bone("Spine", 0, 2.0f), Bone("Arm", 1, 1.0f)};
}

// Two meshes: three vertices along x, two along y from 3.
std::vector<std::vector<HandVertex>> TwoMeshes() {
  return {{{{0, 0, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 0, 1}}, {{2, 0, 0}, {0, 0, 1}}},
          {{{0, 3, 0}, {0, 0, 1}}, {{0, 4, 0}, {0, 0, 1}}}};
}

// Needs a modifier that already has its bones manager, since neither pointer is checked.
Character& CharacterOf(IFXSkeletonModifier& modifier) {
  Character* character = nullptr;
  modifier.GetBonesManager()->GetCharacter(&character);
  return *character;
}

// `result` is that of the weight read; both lists are empty for a vertex without weights.
struct ReadWeights {
  IFXRESULT result;
  std::vector<U32> bones;
  std::vector<F32> weights;
};

// Asks for the count first, because a read must name the exact number of weights stored. The count
// call succeeds for an unweighted vertex too, with 0. The vertex comes before the mesh in the
// arguments, unlike in the sizing calls, where the mesh comes first.
ReadWeights Read(IFXSkeleton& skeleton, U32 vertex, U32 mesh) {
  U32 count = 0;
  EXPECT_EQ(skeleton.GetVertexWeightCount(vertex, mesh, &count), IFX_SUCCESS);
  ReadWeights read{IFX_SUCCESS, std::vector<U32>(count), std::vector<F32>(count)};
  read.result = skeleton.GetVertexWeights(vertex, mesh, count, read.bones.data(), read.weights.data());
  // data() of an empty vector may or may not be null, so the result for a count of 0 is taken from
  // a call with plain nulls.
  if (count == 0) read.result = skeleton.GetVertexWeights(vertex, mesh, 0, nullptr, nullptr);
  return read;
}

// The first interface asked for settles which form the object takes, and the skeleton interface
// goes with the skeleton form. The base IFXModifier is open to the key-frame form as well.
TEST(SkeletonModifierTest, ThePersonalityIsFixedByTheFirstQuery) {
  SkeletonScene scene;
  IFXPtr<IFXSkeletonModifier> skeleton;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXSkeletonModifier, skeleton), IFX_SUCCESS);
  IFXPtr<IFXKeyFrameModifier> keyFrame;
  EXPECT_EQ(skeleton.Query(keyFrame), IFX_E_NOT_SUPPORTED);
  EXPECT_FALSE(keyFrame);
  IFXPtr<IFXSkeleton> bones;
  EXPECT_EQ(skeleton.Query(bones), IFX_SUCCESS);
  EXPECT_FALSE(skeleton->IsKeyFrameMode());

  IFXPtr<IFXKeyFrameModifier> key;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXSkeletonModifier, key), IFX_SUCCESS);
  EXPECT_EQ(key.Query(bones), IFX_E_NOT_SUPPORTED);
  IFXPtr<IFXSkeletonModifier> asSkeleton;
  EXPECT_EQ(key.Query(asSkeleton), IFX_E_NOT_SUPPORTED);
  EXPECT_TRUE(key->IsKeyFrameMode());
  IFXPtr<IFXModifier> modifier;
  EXPECT_EQ(key.Query(modifier), IFX_SUCCESS);

  // The key-frame form drives its node through one bone named "key".
  EXPECT_EQ(key->GetBoneCount(), 0u);
  // The single bone comes with the scene graph: the count is 0 before this call and 1 after it.
  ASSERT_EQ(key->SetSceneGraph(scene.sceneGraph.Get()), IFX_SUCCESS);
  EXPECT_EQ(key->GetBoneCount(), 1u);
  I32 index = 7;
  // Names are matched without regard to case, "KEY" for "key". The 7 set before shows that the
  // index was really written.
  EXPECT_EQ(key->FindBone(KitString("KEY"), &index), IFX_SUCCESS);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(key->FindBone(KitString("none"), &index), IFX_E_NOT_FOUND);
  EXPECT_EQ(index, 0);  // kept on failure
}

TEST(SkeletonModifierTest, BoneRecordsGoIntoTheBoneDataAndComeBack) {
  SkeletonScene scene;
  // The root is placed first so that bone 1 can name it as its parent.
  SkinnedModel model(scene, {Bone("Root", -1, 1.0f)}, TwoMeshes());
  AuthorBone bone = Bone("Arm", 0, 2.5f, {1, 2, 3});
  bone.rotation = {0.0f, 1.0f, 0.0f, 0.0f};
  // 0x2D is 101101 in binary: the low three bits, 101, allow rotation about x and z, and the next
  // three, 101, limit the same axes. The two high bits are inverted on the way in, so setting them
  // turns links and joints off.
  bone.flags = 0x2D | 0x40 | 0x80;  // allowed x and z, limited x and z, both switches off
  // The record stores an upper and a lower limit in turn for each axis: x (4, 1), y (5, 2), z (6,
  // 3). The bone data keeps them apart as lower {1, 2, 3} and upper {4, 5, 6}.
  const F32 stored[6] = {4, 1, 5, 2, 6, 3};  // limits 4, 1, 5, 2, 6, 3
  for (U32 i = 0; i < 6; ++i) bone.limits[i] = stored[i];
  bone.spareValues[0] = 7.0f;
  // Every number is distinct so that a swapped point would show: row 0 gives (1, 2) for the start
  // joint's centre and row 3 gives (31, 32) for the end joint's radii. The record has two
  // coordinates, and the third becomes 0.
  for (U32 j = 0; j < 4; ++j) {
    bone.jointPoints[j][0] = F32(10 * j + 1);
    bone.jointPoints[j][1] = F32(10 * j + 2);
  }
  ASSERT_EQ(model.skeleton->SetBoneInfo(1, &bone), IFX_SUCCESS);

  // Both references are kept over the later SetBoneInfo() calls, and the link added below is read
  // through `data`.
  BoneNode& node = *CharacterOf(*model.modifier).GetBone(1);
  const BoneData& data = node.Data();
  EXPECT_EQ(node.GetParentBone(), CharacterOf(*model.modifier).GetBone(0));
  EXPECT_EQ(data.index, 1);
  EXPECT_EQ(data.length, 2.5f);
  const JointConstraints& c = data.constraints;
  EXPECT_EQ(std::vector<F32>(c.lower, c.lower + 3), (std::vector<F32>{1, 2, 3}));
  EXPECT_EQ(std::vector<F32>(c.upper, c.upper + 3), (std::vector<F32>{4, 5, 6}));
  EXPECT_EQ(std::vector<U8>(c.rotationAllowed, c.rotationAllowed + 3), (std::vector<U8>{1, 0, 1}));
  EXPECT_EQ(std::vector<U8>(c.limited, c.limited + 3), (std::vector<U8>{1, 0, 1}));
  EXPECT_EQ(data.linksEnabled, 0);   // 0x40 inverted
  EXPECT_EQ(data.jointsEnabled, 0);  // 0x80 inverted
  EXPECT_EQ(data.startJointCentre, (Vector3{1, 2, 0}));
  EXPECT_EQ(data.endJointRadii, (Vector3{31, 32, 0}));
  EXPECT_EQ(node.Displacement(), (Vector3{1, 2, 3}));
  EXPECT_EQ(node.Definition().referenceRotation, bone.rotation);

  AuthorBone back;
  // Neither direction carries the spare values: the 7 written earlier does not come back, and the
  // 9 is not overwritten.
  back.spareValues[0] = 9.0f;  // the spare values stay as given
  ASSERT_EQ(model.skeleton->GetBoneInfo(1, &back), IFX_SUCCESS);
  EXPECT_STREQ(back.name.CStr(), "Arm");
  EXPECT_EQ(back.parent, 0);
  EXPECT_EQ(back.length, 2.5f);
  EXPECT_EQ(back.displacement, bone.displacement);
  EXPECT_EQ(back.rotation, bone.rotation);
  EXPECT_EQ(back.flags, bone.flags);
  EXPECT_EQ(std::vector<F32>(back.limits, back.limits + 6), std::vector<F32>(stored, stored + 6));
  EXPECT_EQ(back.spareValues[0], 9.0f);
  EXPECT_EQ(back.jointPoints[3][1], 32.0f);
  // An ordinary bone reads back with link target 0, so it is the 0x100 flag that tells a link bone
  // apart.
  EXPECT_EQ(back.linkTarget, 0);

  // A link bone follows its target; the target must exist.
  AuthorBone link = Bone("Arm link", 1, 0.5f);
  link.flags = 0x100;
  link.linkTarget = 1;
  ASSERT_EQ(model.skeleton->SetBoneInfo(2, &link), IFX_SUCCESS);
  // The link is recorded on its target: bone 1 now lists bone 2.
  EXPECT_EQ(data.links, (std::vector<I32>{2}));
  ASSERT_EQ(model.skeleton->GetBoneInfo(2, &back), IFX_SUCCESS);
  EXPECT_EQ(back.flags, 0x100u);
  EXPECT_EQ(back.linkTarget, 1);
  link.linkTarget = 9;
  // No bone 9 exists to take the link, so the call reports failure.
  EXPECT_EQ(model.skeleton->SetBoneInfo(3, &link), IFX_E_ABORTED);

  // Names keep at most 255 bytes, cut before a character that would not fit.
  std::string longName(254, 'a');
  // These two bytes are one UTF-8 character, so the name is 256 bytes long. Cutting at 255 would
  // split the character, hence the whole of it goes and 254 bytes remain.
  longName += "\xC3\xA9";
  AuthorBone named = Bone(longName.c_str(), 0, 1.0f);
  // Index 1 already holds a bone, so this call renames it.
  ASSERT_EQ(model.skeleton->SetBoneInfo(1, &named), IFX_SUCCESS);
  ASSERT_EQ(model.skeleton->GetBoneInfo(1, &back), IFX_SUCCESS);
  EXPECT_EQ(std::string(back.name.CStr()), std::string(254, 'a'));
}

// A parent that names no bone still places the bone, under the root, and the
// caller hears of it; the record reads back as a root bone.
TEST(SkeletonModifierTest, ABoneWithoutItsParentGoesUnderTheRoot) {
  SkeletonScene scene;
  SkinnedModel model(scene, ThreeBones(), TwoMeshes());
  struct Case {
    const char* name;
    U32 index;
    I32 parent;
  };
  // With three bones in place, 7 is past the table and 4 names the bone being placed. Placing
  // index 7 leaves 5 and 6 empty, and its parent 6 is such an empty place.
  const Case cases[] = {{"parent past the table", 3, 7}, {"itself", 4, 4}, {"an empty place", 7, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AuthorBone bone = Bone(c.name, c.parent, 1.0f);
    // The error reports the parent, not the bone: the bone is in place despite it, as the next
    // checks show.
    EXPECT_EQ(model.skeleton->SetBoneInfo(c.index, &bone), IFX_E_ABORTED);
    BoneNode* placed = CharacterOf(*model.modifier).GetBone(I32(c.index));
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->GetParent(), &CharacterOf(*model.modifier));
    AuthorBone back;
    // An impossible value beforehand, so that the -1 must have been written by the call.
    back.parent = 99;
    ASSERT_EQ(model.skeleton->GetBoneInfo(c.index, &back), IFX_SUCCESS);
    EXPECT_EQ(back.parent, -1);
    EXPECT_STREQ(back.name.CStr(), c.name);
  }
  AuthorBone back;
  // A gap below the highest index and an index past the end give the same error, so a caller
  // walking the bones up to the first failure stops at a gap.
  EXPECT_EQ(model.skeleton->GetBoneInfo(6, &back), IFX_E_OUT_OF_RANGE);  // an empty place
  EXPECT_EQ(model.skeleton->GetBoneInfo(8, &back), IFX_E_OUT_OF_RANGE);
  // An existing bone keeps its place in the tree.
  const AuthorBone moved = Bone("Arm", 0, 3.0f);
  // The record names bone 0 as parent, but bone 2 stays under bone 1. The call still succeeds, so
  // the return value does not tell that the parent was passed over.
  EXPECT_EQ(model.skeleton->SetBoneInfo(2, &moved), IFX_SUCCESS);
  EXPECT_EQ(CharacterOf(*model.modifier).GetBone(2)->GetParentBone()->GetIndex(), 1);

  IFXPtr<IFXSkeletonModifier> empty;
  IFXPtr<IFXSkeleton> none;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXSkeletonModifier, empty), IFX_SUCCESS);
  ASSERT_EQ(empty.Query(none), IFX_SUCCESS);
  // Asked before there is a scene graph and again after, when there are still no bones; both count
  // as out of range rather than as a different failure.
  EXPECT_EQ(none->GetBoneInfo(0, &back), IFX_E_OUT_OF_RANGE);
  ASSERT_EQ(empty->SetSceneGraph(scene.sceneGraph.Get()), IFX_SUCCESS);
  EXPECT_EQ(none->GetBoneInfo(0, &back), IFX_E_OUT_OF_RANGE);
}

TEST(SkeletonModifierTest, WeightsAreStoredInRisingVertexOrder) {
  SkeletonScene scene;
  SkinnedModel model(scene, ThreeBones(), TwoMeshes());
  IFXSkeleton& skeleton = *model.skeleton;
  const U32 one[] = {1};
  const U32 two[] = {0, 2};
  const F32 half[] = {0.5f, 0.5f};
  const F32 full[] = {1.0f};
  // The arguments are the mesh, the number of vertices to be stored and the number of weights. The
  // vertex figure counts records, not the highest index: vertex 3 is accepted below as the third
  // of three.
  ASSERT_EQ(skeleton.SetTotalBoneWeightCount(0, 3, 5), IFX_SUCCESS);
  ASSERT_EQ(skeleton.SetVertexWeights(0, 0, 2, two, half), IFX_SUCCESS);
  ASSERT_EQ(skeleton.SetVertexWeights(2, 0, 1, one, full), IFX_SUCCESS);
  EXPECT_EQ(skeleton.SetVertexWeights(1, 0, 1, one, full), IFX_E_ALREADY_SET_UP);  // after two records
  // A count of 0 succeeds even for a vertex out of order, because the order binds stored records
  // alone.
  EXPECT_EQ(skeleton.SetVertexWeights(1, 0, 0, one, full), IFX_SUCCESS);           // nothing to store
  EXPECT_EQ(skeleton.SetVertexWeights(0, 5, 1, one, full), IFX_E_OUT_OF_RANGE);

  const ReadWeights first = Read(skeleton, 0, 0);
  EXPECT_EQ(first.result, IFX_SUCCESS);
  EXPECT_EQ(first.bones, (std::vector<U32>{0, 2}));
  EXPECT_EQ(first.weights, (std::vector<F32>{0.5f, 0.5f}));
  EXPECT_EQ(Read(skeleton, 1, 0).result, IFX_E_NOT_FOUND);  // unweighted, between two weighted
  EXPECT_EQ(Read(skeleton, 2, 0).bones, (std::vector<U32>{1}));
  // Going back after a read further on must work, so reading, unlike writing, is not tied to
  // rising order.
  EXPECT_EQ(Read(skeleton, 0, 0).bones, (std::vector<U32>{0, 2}));  // an earlier vertex again
  U32 bones[2];
  F32 weights[2];
  // Vertex 0 has two weights. Asking for one is refused rather than answered with part of the
  // record.
  EXPECT_EQ(skeleton.GetVertexWeights(0, 0, 1, bones, weights), IFX_E_ALREADY_SET_UP);  // another count
  EXPECT_EQ(skeleton.GetVertexWeights(0, 4, 2, bones, weights), IFX_E_OUT_OF_RANGE);
  U32 count = 9;
  // A mesh without a store counts as having 0 weights here, whereas reading weights from the same
  // mesh is an error. The 9 shows that the 0 was written.
  EXPECT_EQ(skeleton.GetVertexWeightCount(0, 4, &count), IFX_SUCCESS);
  EXPECT_EQ(count, 0u);
  U32 total = 0;
  EXPECT_EQ(skeleton.GetTotalBoneWeightCount(0, &total), IFX_SUCCESS);
  EXPECT_EQ(total, 5u);
  EXPECT_EQ(skeleton.GetTotalBoneWeightCount(1, &total), IFX_E_OUT_OF_RANGE);  // no store yet

  // The store holds exactly what was announced: one more weight fits, a
  // vertex past the announced vertices does not, and a refused record
  // leaves nothing behind.
  const U32 three[] = {0, 1, 2};
  const F32 thirds[] = {0.3f, 0.3f, 0.4f};
  // Vertices 0 and 2 have used 3 of the 5 weights. Three more would make 6 and are refused; the
  // two stored next fill the store exactly.
  EXPECT_EQ(skeleton.SetVertexWeights(3, 0, 3, three, thirds), IFX_E_WRITE_ERROR);
  EXPECT_EQ(Read(skeleton, 3, 0).result, IFX_E_NOT_FOUND);
  ASSERT_EQ(skeleton.SetVertexWeights(3, 0, 2, two, half), IFX_SUCCESS);
  // Now three of three vertices and five of five weights are in use, so even a single weight is
  // refused.
  EXPECT_EQ(skeleton.SetVertexWeights(4, 0, 1, one, full), IFX_E_WRITE_ERROR);
  // Rising means strictly rising: the last stored vertex cannot be given again. The order is
  // checked ahead of the space, since the store is full and the error still concerns the order.
  EXPECT_EQ(skeleton.SetVertexWeights(3, 0, 1, one, full), IFX_E_ALREADY_SET_UP);
}

TEST(SkeletonModifierTest, AReadFindsOnlyRecordsInRisingOrder) {
  SkeletonScene scene;
  SkinnedModel model(scene, ThreeBones(), TwoMeshes());
  IFXSkeleton& skeleton = *model.skeleton;
  const U32 bone[] = {2};
  const F32 full[] = {1.0f};
  ASSERT_EQ(skeleton.SetTotalBoneWeightCount(1, 10, 3), IFX_SUCCESS);
  ASSERT_EQ(skeleton.SetVertexWeights(0, 1, 1, bone, full), IFX_SUCCESS);
  // Gaps between stored vertices are fine; 1 to 8 simply have no record. Vertex 5 comes too late
  // after 9, and the refusal must leave both the store and its order intact.
  ASSERT_EQ(skeleton.SetVertexWeights(9, 1, 1, bone, full), IFX_SUCCESS);
  EXPECT_EQ(skeleton.SetVertexWeights(5, 1, 1, bone, full), IFX_E_ALREADY_SET_UP);
  EXPECT_EQ(Read(skeleton, 9, 1).bones, (std::vector<U32>{2}));
  EXPECT_EQ(Read(skeleton, 5, 1).result, IFX_E_NOT_FOUND);
}

TEST(SkeletonModifierTest, BoneIdsKeepSixteenBitsAndVerticesAndCountsTheirFullSize) {
  SkeletonScene scene;
  SkinnedModel model(scene, ThreeBones(), TwoMeshes());
  IFXSkeleton& skeleton = *model.skeleton;
  // 300 weights on one vertex, more than an 8-bit count could hold.
  std::vector<U32> bones(300);
  std::vector<F32> weights(300, 1.0f / 300.0f);
  for (U32 i = 0; i < 300; ++i) bones[i] = i % 3;
  // Kept to 16 bits, 65537 = 65536 + 1 comes back as 1 and 0xFFFFFFFF as 65535. No error is raised
  // for either.
  bones[0] = 65537;
  bones[1] = 0xFFFFFFFFu;
  // Vertex 70000 does not fit 16 bits. Cut down it would turn into 70000 - 65536 = 4464, so that
  // vertex is read at the end to show that it has no record.
  ASSERT_EQ(skeleton.SetTotalBoneWeightCount(0, 70001, 300), IFX_SUCCESS);
  ASSERT_EQ(skeleton.SetVertexWeights(70000, 0, 300, bones.data(), weights.data()), IFX_SUCCESS);
  const ReadWeights read = Read(skeleton, 70000, 0);
  ASSERT_EQ(read.result, IFX_SUCCESS);
  ASSERT_EQ(read.bones.size(), 300u);
  EXPECT_EQ(read.bones[0], 1u);
  EXPECT_EQ(read.bones[1], 65535u);
  EXPECT_EQ(read.bones[299], 299u % 3);
  EXPECT_EQ(Read(skeleton, 70000 - 65536, 0).result, IFX_E_NOT_FOUND);
}

TEST(SkeletonModifierTest, StoresAreSizedPerMeshOfTheGroup) {
  SkeletonScene scene;
  SkinnedModel model(scene, ThreeBones(), TwoMeshes());
  IFXSkeleton& skeleton = *model.skeleton;
  const U32 bone[] = {1};
  const F32 full[] = {1.0f};
  // Before any record a second sizing replaces the store.
  ASSERT_EQ(skeleton.SetTotalBoneWeightCount(1, 2, 1), IFX_SUCCESS);
  ASSERT_EQ(skeleton.SetTotalBoneWeightCount(1, 2, 2), IFX_SUCCESS);
  U32 total = 0;
  EXPECT_EQ(skeleton.GetTotalBoneWeightCount(1, &total), IFX_SUCCESS);
  EXPECT_EQ(total, 2u);
  EXPECT_EQ(skeleton.GetTotalBoneWeightCount(0, &total), IFX_SUCCESS);  // mesh 0 came with it, empty
  EXPECT_EQ(total, 0u);
  ASSERT_EQ(skeleton.SetVertexWeights(1, 1, 1, bone, full), IFX_SUCCESS);
  // Refused even with the same numbers: once a record is in, sizing again would discard it. The
  // read after this shows that it survived.
  EXPECT_EQ(skeleton.SetTotalBoneWeightCount(1, 2, 2), IFX_E_ALREADY_SET_UP);
  EXPECT_EQ(Read(skeleton, 1, 1).bones, (std::vector<U32>{1}));

  // Only meshes the group has get a store.
  EXPECT_EQ(skeleton.SetTotalBoneWeightCount(2, 2, 2), IFX_E_OUT_OF_RANGE);
  // The largest mesh index, for which index + 1 wraps to 0 in 32 bits; it must fail like any other
  // index past the group's two meshes.
  EXPECT_EQ(skeleton.SetTotalBoneWeightCount(0xFFFFFFFFu, 2, 2), IFX_E_OUT_OF_RANGE);
  IFXPtr<IFXSkeletonModifier> loose;
  IFXPtr<IFXSkeleton> looseBones;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXSkeletonModifier, loose), IFX_SUCCESS);
  ASSERT_EQ(loose.Query(looseBones), IFX_SUCCESS);
  ASSERT_EQ(loose->SetSceneGraph(scene.sceneGraph.Get()), IFX_SUCCESS);
  // Without a mesh group even mesh 0 is out of range.
  EXPECT_EQ(looseBones->SetTotalBoneWeightCount(0, 2, 2), IFX_E_OUT_OF_RANGE);  // no mesh group
}

TEST(SkeletonModifierTest, ReplacingWeightsOverwritesOneRecordInPlace) {
  SkeletonScene scene;
  SkinnedModel model(scene, ThreeBones(), TwoMeshes());
  model.SetWeights({{{{0, 0.5f}, {1, 0.5f}}, {{1, 1.0f}}, {{2, 1.0f}}}});
  const U32 bones[] = {2, 0};
  const F32 weights[] = {0.25f, 0.75f};
  struct Case {
    U32 vertex, mesh, count;
    IFXRESULT expected;
  };
  // In turn: no weights given, no such mesh, no record for the vertex, a record of one weight
  // where two are given, and a match. A replacement keeps the record's size, so the counts must
  // agree.
  const Case cases[] = {{0, 0, 0, IFX_E_OUT_OF_RANGE}, {0, 3, 2, IFX_E_OUT_OF_RANGE}, {5, 0, 2, IFX_E_NOT_FOUND},
                        {1, 0, 2, IFX_E_ALREADY_SET_UP}, {0, 0, 2, IFX_SUCCESS}};
  for (const Case& c : cases) {
    EXPECT_EQ(model.modifier->ReplaceVertexWeights(c.vertex, c.mesh, c.count, bones, weights), c.expected)
        << c.vertex << " " << c.mesh << " " << c.count;
  }
  const ReadWeights read = Read(*model.skeleton, 0, 0);
  EXPECT_EQ(read.bones, (std::vector<U32>{2, 0}));
  EXPECT_EQ(read.weights, (std::vector<F32>{0.25f, 0.75f}));
  // The records behind the replaced one still read as before, so nothing was shifted.
  EXPECT_EQ(Read(*model.skeleton, 1, 0).bones, (std::vector<U32>{1}));
  EXPECT_EQ(Read(*model.skeleton, 2, 0).bones, (std::vector<U32>{2}));
}

// The compiler's sequence over a skinned two-mesh group: bones in index
// order, the data source, then per mesh the totals and the weighted
// vertices. The bones' reach widens the model's bounds.
TEST(SkeletonModifierTest, ACompiledSkinReadsBackAndWidensTheBounds) {
  SkeletonScene scene;
  SkinnedModel model(scene, {Bone("Hip", -1, 1.0f), Bone("Chest", 0, 2.0f)}, TwoMeshes());
  // Mesh 0 holds 1 + 2 + 1 = 4 weights and mesh 1 holds 1 + 1 = 2, the totals checked below.
  model.SetWeights({{{{0, 1.0f}}, {{0, 0.5f}, {1, 0.5f}}, {{1, 1.0f}}}, {{{1, 1.0f}}, {{1, 1.0f}}}});

  std::vector<std::string> names;
  AuthorBone bone;
  // There is no count to ask for here: the loop runs until an index is refused, which is 2 for two
  // bones.
  for (U32 i = 0; IFXSUCCESS(model.skeleton->GetBoneInfo(i, &bone)); ++i) {
    names.push_back(std::string(bone.name.CStr()) + "<" + std::to_string(bone.parent));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Hip<-1", "Chest<0"}));
  U32 totals[2] = {};
  ASSERT_EQ(model.skeleton->GetTotalBoneWeightCount(0, &totals[0]), IFX_SUCCESS);
  ASSERT_EQ(model.skeleton->GetTotalBoneWeightCount(1, &totals[1]), IFX_SUCCESS);
  EXPECT_EQ(totals[0], 4u);
  EXPECT_EQ(totals[1], 2u);
  EXPECT_EQ(Read(*model.skeleton, 1, 0).weights, (std::vector<F32>{0.5f, 0.5f}));
  EXPECT_EQ(Read(*model.skeleton, 1, 1).bones, (std::vector<U32>{1}));

  // In the reference pose the farthest vertex, (0, 4, 0), is the reach.
  EXPECT_FLOAT_EQ(model.modifier->GetFullResolutionValue(), 4.0f);
  // Discards the sphere worked out earlier, so that the next request takes the bones' reach into
  // account.
  model.data->InvalidateBounds();
  BoundingSphere sphere;
  ASSERT_EQ(model.data->GetBoundingSphere(&sphere), IFX_SUCCESS);
  // A sphere of radius 4 about the origin lies inside another when that one's radius is at least
  // the distance of its centre plus 4. The small addition absorbs rounding.
  EXPECT_GE(sphere.radius + 1e-4f, sphere.centre.CalcMagnitude() + 4.0f);  // holds the sphere of the reach
  IFXMesh* far = model.Group()->GetMesh(1);
  EXPECT_EQ(far->GetNumVertices(), 2u);  // counts restored
}

// Automatic weighting rebuilds the stores: the totals and the reads come
// from the new stores, from their start. Here it merges the two halves each
// vertex was given for one bone.
TEST(SkeletonModifierTest, ReweightingReplacesTheStores) {
  SkeletonScene scene;
  SkinnedModel model(scene, {Bone("Hip", -1, 2.0f), Bone("Chest", 0, 2.0f)}, TwoMeshes());
  model.SetWeights({{{{0, 0.5f}, {0, 0.5f}}, {{1, 0.5f}, {1, 0.5f}}, {{1, 0.5f}, {1, 0.5f}}},
                    {{{0, 0.5f}, {0, 0.5f}}, {{1, 0.5f}, {1, 0.5f}}}});
  EXPECT_EQ(Read(*model.skeleton, 2, 0).bones.size(), 2u);  // a cursor left in the old store
  AutoWeightRecord record;
  // Smoothing and links are switched off so that the merging can be seen by itself, with weights
  // that stay exact.
  record.smooth = false;
  record.createLinks = false;
  ASSERT_EQ(model.modifier->AutoWeight(record), IFX_SUCCESS);
  for (U32 mesh = 0; mesh < 2; ++mesh) {
    U32 total = 0;
    ASSERT_EQ(model.skeleton->GetTotalBoneWeightCount(mesh, &total), IFX_SUCCESS);
    // Each vertex went from two halves to one whole weight, so the totals fall from 6 and 4 to 3
    // and 2.
    EXPECT_EQ(total, mesh == 0 ? 3u : 2u) << mesh;
  }
  const ReadWeights first = Read(*model.skeleton, 0, 0);
  EXPECT_EQ(first.bones, (std::vector<U32>{0}));
  EXPECT_EQ(first.weights, (std::vector<F32>{1.0f}));
  EXPECT_EQ(Read(*model.skeleton, 1, 1).bones, (std::vector<U32>{1}));
}

// The chain walk takes the modifier's own parameter off the chain; an
// element of another kind is refused; the last link clears the change flags.
TEST(SkeletonModifierTest, TheChainUpdateTakesItsOwnParameter) {
  SkeletonScene scene;
  SkinnedModel model(scene, ThreeBones(), TwoMeshes());
  IFXPtr<fakes::FakeGroup> node = fakes::Make<fakes::FakeGroup>();
  IFXPtr<IFXSkeletonModifierParam> param = NewParam(scene, node.Get());
  IFXPtr<fakes::FakeModifierParam> other = fakes::Make<fakes::FakeModifierParam>();
  IFXModifier& link = *model.modifier;
  // Checked before the flags are set, so that the clearing seen below belongs to the accepted
  // call.
  EXPECT_EQ(link.Update(node.Get(), other.Get()), IFX_E_NOT_SUPPORTED);
  model.data->SetChangeFlags(5);
  // The parameter was not attached to this modifier beforehand; being of the right kind is enough
  // for the call to succeed.
  ASSERT_EQ(link.Update(node.Get(), param.Get()), IFX_SUCCESS);
  EXPECT_EQ(model.data->GetChangeFlags(), 0u);
}

TEST(SkeletonModifierTest, MotionsResolveThroughTheMixerPalette) {
  SkeletonScene scene;
  SkinnedModel model(scene, ThreeBones(), TwoMeshes());
  // The motion has no track for "Hip", and its times start at 0.5, so the range read back must
  // come from the keys rather than from 0.
  scene.AddMotion("Walk", {"Spine", "Arm"}, {{0.5f, 0.0f}, {2.5f, 1.0f}});
  scene.AddMixer("Walk", "Walk");
  scene.AddMixer("Empty", nullptr);
  auto entry = fakes::Create<IFXSkeletonMixer>(CID_CIFXSkeletonMixer);
  ASSERT_TRUE(entry);
  // The entry is given the modifier's bones before resolving, so that the motion's tracks can be
  // matched to them by name.
  ASSERT_EQ(entry->GetMotionMixer()->SetCharacter(model.modifier->GetBonesManager()), IFX_SUCCESS);
  // Three failures a caller can tell apart: a name the palette lacks, a palette entry without a
  // motion, and no entry to bind to.
  EXPECT_EQ(model.modifier->ResolveMotion(KitString("Run"), entry.Get()), IFX_E_NOT_FOUND);
  EXPECT_EQ(model.modifier->ResolveMotion(KitString("Empty"), entry.Get()), IFX_E_NOT_SET_UP);
  EXPECT_EQ(model.modifier->ResolveMotion(KitString("Walk"), nullptr), IFX_E_NULL_ARGUMENT);
  // Lower case on purpose: the palette look-up ignores case.
  ASSERT_EQ(model.modifier->ResolveMotion(KitString("walk"), entry.Get()), IFX_SUCCESS);
  F32 first = 0.0f;
  F32 last = 0.0f;
  ASSERT_EQ(entry->GetTimeRange(&first, &last), IFX_SUCCESS);
  EXPECT_EQ(first, 0.5f);
  EXPECT_EQ(last, 2.5f);
  MotionChannel* channel = nullptr;
  ASSERT_EQ(entry->GetMotionMixer()->GetChannel(2, &channel), IFX_SUCCESS);
  EXPECT_NE(channel->GetTrack(), nullptr);  // "Arm" found its track

  // The key-frame form drives its one bone with the motion's first track.
  IFXPtr<IFXKeyFrameModifier> key;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXSkeletonModifier, key), IFX_SUCCESS);
  ASSERT_EQ(key->SetSceneGraph(scene.sceneGraph.Get()), IFX_SUCCESS);
  auto keyEntry = fakes::Create<IFXSkeletonMixer>(CID_CIFXSkeletonMixer);
  ASSERT_EQ(keyEntry->GetMotionMixer()->SetCharacter(key->GetBonesManager()), IFX_SUCCESS);
  // The bone is called "key" and no track has that name, so this form cannot match by name as the
  // skeleton form does.
  ASSERT_EQ(key->ResolveMotion(KitString("Walk"), keyEntry.Get()), IFX_SUCCESS);
  ASSERT_EQ(keyEntry->GetTimeRange(&first, &last), IFX_SUCCESS);
  EXPECT_EQ(last, 2.5f);
}

// Binding a motion that runs out of memory says so, whichever allocation
// fails, rather than that the motion cannot be bound.
TEST(SkeletonModifierTest, AMotionBoundWithoutMemoryFailsForWantOfMemory) {
  SkeletonScene scene;
  SkinnedModel model(scene, ThreeBones(), TwoMeshes());
  scene.AddMotion("Walk", {"Spine", "Arm"}, {{0.5f, 0.0f}, {2.5f, 1.0f}});
  scene.AddMixer("Walk", "Walk");
  // A new entry for every attempt, so nothing bound earlier spares an allocation. The name is
  // built before the failures begin, which leaves the binding's own requests to be counted and
  // refused.
  const auto resolve = [&](long successes) {
    auto entry = fakes::Create<IFXSkeletonMixer>(CID_CIFXSkeletonMixer);
    EXPECT_EQ(entry->GetMotionMixer()->SetCharacter(model.modifier->GetBonesManager()), IFX_SUCCESS);
    const KitString name("Walk");
    FailingAllocations failing(successes);
    return model.modifier->ResolveMotion(name, entry.Get());
  };
  // An allowance far beyond the need, so this run succeeds and its number of requests is the
  // number of places where binding can fail.
  ASSERT_EQ(resolve(1L << 30), IFX_SUCCESS);
  const long needed = FailingAllocations::Requests();
  ASSERT_GT(needed, 0);
  // With `successes` requests granted, the next one is refused: 0 fails the first and needed - 1
  // the last.
  for (long successes = 0; successes < needed; ++successes) {
    EXPECT_EQ(resolve(successes), IFX_E_NO_MEMORY) << successes;
  }
}

TEST(SkeletonModifierTest, AFreshMixerEntry) {
  auto entry = fakes::Create<IFXSkeletonMixer>(CID_CIFXSkeletonMixer);
  ASSERT_TRUE(entry);
  EXPECT_EQ(NameOf(entry.Get()), "<no motion>");
  EXPECT_EQ(entry->GetClipEnd(), -0.001f);
  EXPECT_EQ(entry->GetTimeScale(), 1.0f);
  EXPECT_EQ(entry->GetState(), 1u);
  // The six switches are unsigned, so a sum of 0 stands for all of them being off.
  EXPECT_EQ(entry->GetLoop() + entry->GetSync() + entry->GetStarted() + entry->GetNeedsResolution() +
                entry->GetStartEventPosted() + entry->GetStartAtNextUpdate(),
            0u);
  EXPECT_EQ(entry->GetStartTime(), 0.0f);
  F32 first = 9.0f, last = 9.0f;
  // An entry without a motion still answers with success and the range 0 to 0; the nines show that
  // both ends were written.
  EXPECT_EQ(entry->GetTimeRange(&first, &last), IFX_SUCCESS);
  EXPECT_EQ(first + last, 0.0f);
  IFXSceneGraph* sceneGraph = nullptr;
  EXPECT_EQ(entry->GetSceneGraph(&sceneGraph), IFX_SUCCESS);
  EXPECT_EQ(entry->GetSceneGraph(nullptr), IFX_E_NULL_ARGUMENT);

  // A bone pose set through a matrix comes back.
  std::unique_ptr<BonesManager> manager(CreateBonesManager());
  Character* character = nullptr;
  manager->GetCharacter(&character);
  // The mixer needs a bone to set a pose on; this one, with no parent bone, is index 0.
  AddBone(*character, nullptr, "B", 1.0f);
  ASSERT_EQ(entry->GetMotionMixer()->SetCharacter(manager.get()), IFX_SUCCESS);
  Matrix4x4 pose;
  pose.RotateZ(0.5f);
  // The translation goes in after the rotation, straight into the fourth column, so it is not
  // turned by it.
  pose.SetColumn(3, Vector3{1, 2, 3});
  ASSERT_EQ(entry->SetBoneMatrix(0, pose.m), IFX_SUCCESS);
  F32 back[16];
  ASSERT_EQ(entry->GetBoneMatrix(0, back), IFX_SUCCESS);
  for (U32 i = 0; i < 16; ++i) EXPECT_NEAR(back[i], pose.m[i], 1e-5f) << i;
  EXPECT_EQ(entry->GetBoneModelMatrix(0, back), IFX_E_NOT_SET_UP);  // no owner model
}

}  // namespace

}  // namespace cifx_skeleton_modifier_test
