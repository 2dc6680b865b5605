// The skeleton block of a skeleton modifier in a model resource's chain:
// payloads worked out by hand, after the CLOD blocks of the chain's head.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "AuthorBone.h"
#include "ClodTestKit.h"
#include "ComponentRegistry.h"
#include "IFXModifierEncoder.h"
#include "SceneFakes.h"
#include "SkeletonStubs.h"
#include "W3dFileReader.h"

namespace skeleton_block_test {

namespace {

using namespace clod_test;
using w3d_test::ExpectedBytes;

using w3d_test::kSkeletonBlock;

// Bones and weight totals as a skeleton holds them; a record it fills keeps
// the two spare values it was handed.
class Bones final : public IFXComponent<Bones, fakes::SkeletonModifierStub, fakes::SkeletonStub> {
 public:
  using Answered = IFXInterfaceList<IFXModifier, IFXSkeletonModifier, IFXSkeleton>;
  IFXRESULT GetBoneInfo(U32 index, AuthorBone* bone) override {
    if (index >= bones.size()) return IFX_E_OUT_OF_RANGE;
    F32 spare[2];
    std::memcpy(spare, bone->spareValues, sizeof spare);
    *bone = bones[index];
    std::memcpy(bone->spareValues, spare, sizeof spare);
    return IFX_SUCCESS;
  }
  IFXRESULT GetTotalBoneWeightCount(U32 mesh, U32* total) override {
    const auto found = totals.find(mesh);
    if (found == totals.end()) return IFX_E_OUT_OF_RANGE;
    if (IFXFAILURE(found->second)) return found->second;
    *total = static_cast<U32>(found->second);
    return IFX_SUCCESS;
  }
  IFXRESULT GetVertexWeightCount(U32, U32, U32* count) override {
    *count = 0;
    return IFX_SUCCESS;
  }
  IFXRESULT DeformMeshes(IFXMeshGroup* group) override {
    posed.push_back(group);
    return IFX_SUCCESS;
  }
  std::vector<AuthorBone> bones;
  std::map<U32, IFXRESULT> totals;  // a count, or a failure to answer
  std::vector<IFXMeshGroup*> posed;
};

// A chain element of no kind.
class Plain final : public IFXComponent<Plain, CIFXModifier<IFXModifier>> {
 public:
  using Answered = IFXInterfaceList<IFXModifier>;
};

struct Encoded {
  IFXRESULT result = IFX_SUCCESS;
  std::vector<writer_test::DrainedBlock> blocks;
};

Encoded Encode(IFXModifier* head) {
  IFXPtr<IFXModifierEncoder> encoder;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXModifierEncoder, encoder), IFX_SUCCESS);
  const KitString name("Body");
  EXPECT_EQ(encoder->Initialize(head, &name), IFX_SUCCESS);
  IFXPtr<IFXEncoder> blocks;
  EXPECT_EQ(encoder.Query(blocks), IFX_SUCCESS);
  Encoded encoded;
  for (;;) {
    IFXPtr<IFXDataBlock> block;
    encoded.result = blocks->GetNextBlock(block.ReceiveTyped());
    if (IFXFAILURE(encoded.result)) return encoded;
    encoded.blocks.push_back(writer_test::Describe(*block));
    if (encoded.result == IFX_W_LAST_BLOCK) return encoded;
  }
}

AuthorBone Bone(U32 flags) {
  AuthorBone bone;
  bone.name = KitString("Hip");
  bone.parent = 2;
  bone.length = 2.5f;
  bone.displacement = {1.0f, -2.0f, 3.0f};
  bone.rotation.Set(0.5f, -0.5f, 0.25f, 0.75f);
  bone.flags = flags;
  for (U32 i = 0; i < 6; ++i) bone.limits[i] = 10.0f + static_cast<F32>(i);
  for (U32 i = 0; i < 8; ++i) bone.jointPoints[i / 2][i % 2] = 20.0f + static_cast<F32>(i);
  bone.linkTarget = 1;
  return bone;
}

// The fields every bone writes: name to flag word.
ExpectedBytes& Common(ExpectedBytes& bytes, U32 flags) {
  return bytes.String("Hip").I32(2).F32(2.5f).F32s({1.0f, -2.0f, 3.0f}).F32s({0.5f, -0.5f, 0.25f, 0.75f}).U32(flags);
}

TEST(SkeletonBlock, BonesByTheirFlagWords) {
  struct Case {
    const char* name;
    U32 flags;
    std::vector<F32> after;  // the values after the flag word
  };
  const std::vector<Case> cases = {
      {"flag word 0", 0x00, {}},
      {"limits 4 and 1", 0x09, {10.0f, 11.0f}},
      {"one switch of a pair", 0x01, {}},
      {"limits 5 and 2, 6 and 3", 0x36, {12.0f, 13.0f, 14.0f, 15.0f}},
      {"joint points", 0x80, {20.0f, 21.0f, 22.0f, 23.0f, 24.0f, 25.0f, 26.0f, 27.0f}},
      {"linked: the flag word only", 0x100, {}},
      {"high bits do not switch", 0x7F00, {}},
  };
  for (const Case& c : cases) {
    auto model = MakeModel(MakeGridFixture(3, 3, 2, 1), true, false);
    IFXPtr<Bones> bones = fakes::Make<Bones>();
    bones->bones = {Bone(c.flags)};
    bones->totals = {{0, 7}, {1, 3}};
    ASSERT_EQ(model->resource->AppendModifier(bones.Get()), IFX_SUCCESS);
    const Encoded encoded = Encode(model->Head());
    ASSERT_EQ(encoded.result, IFX_W_LAST_BLOCK) << c.name;
    const writer_test::DrainedBlock& last = encoded.blocks.back();
    EXPECT_EQ(last.type, kSkeletonBlock) << c.name;
    EXPECT_EQ(last.priority, 0u) << c.name;
    ExpectedBytes expected;
    Common(expected.String("Body").U32(1), c.flags);
    for (F32 value : c.after) expected.F32(value);
    expected.U32(7).U32(3);
    EXPECT_EQ(last.payload, expected.Get()) << c.name;
    ASSERT_EQ(bones->posed.size(), 2u) << c.name;  // before the first chunk and before the block
    EXPECT_EQ(bones->posed[1], model->group) << c.name;
  }
}

// The two spare values travel as they come back from a freshly reset
// record: a word of 0 and 1.0.
TEST(SkeletonBlock, TheSpareValuesOfAFreshRecord) {
  auto model = MakeModel(MakeGridFixture(3, 3, 1, 1), true, false);
  IFXPtr<Bones> bones = fakes::Make<Bones>();
  bones->bones = {Bone(0x40), Bone(0xC9)};
  bones->bones[1].parent = -1;
  bones->totals = {{0, 9}};
  ASSERT_EQ(model->resource->AppendModifier(bones.Get()), IFX_SUCCESS);
  const Encoded encoded = Encode(model->Head());
  ASSERT_EQ(encoded.result, IFX_W_LAST_BLOCK);
  ExpectedBytes expected;
  Common(expected.String("Body").U32(2), 0x40).U32(0).F32(1.0f);
  expected.String("Hip").I32(-1).F32(2.5f).F32s({1.0f, -2.0f, 3.0f}).F32s({0.5f, -0.5f, 0.25f, 0.75f}).U32(0xC9);
  expected.U32(0).F32(1.0f).F32s({20.0f, 21.0f, 22.0f, 23.0f, 24.0f, 25.0f, 26.0f, 27.0f}).F32s({10.0f, 11.0f});
  expected.U32(9);
  EXPECT_EQ(encoded.blocks.back().payload, expected.Get());
}

// No bones: the count, then the meshes' totals; a mesh the skeleton holds no
// weights for writes 0.
TEST(SkeletonBlock, NoBonesAndAMeshWithoutWeights) {
  auto model = MakeModel(MakeGridFixture(3, 3, 2, 1), true, false);
  IFXPtr<Bones> bones = fakes::Make<Bones>();
  bones->totals = {{0, 12}};
  ASSERT_EQ(model->resource->AppendModifier(bones.Get()), IFX_SUCCESS);
  const Encoded encoded = Encode(model->Head());
  ASSERT_EQ(encoded.result, IFX_W_LAST_BLOCK);
  EXPECT_EQ(encoded.blocks.back().type, kSkeletonBlock);
  EXPECT_EQ(encoded.blocks.back().payload, ExpectedBytes().String("Body").U32(0).U32(12).U32(0).Get());
}

// Without a model resource at the head there are no declared meshes: no
// totals, and nothing to pose.
TEST(SkeletonBlock, AChainWithoutAModelResource) {
  IFXPtr<Plain> head = fakes::Make<Plain>();
  IFXPtr<Bones> bones = fakes::Make<Bones>();
  bones->bones = {Bone(0)};
  bones->totals = {{0, 12}};
  ASSERT_EQ(head->AppendModifier(bones.Get()), IFX_SUCCESS);
  const Encoded encoded = Encode(head.Get());
  ASSERT_EQ(encoded.result, IFX_W_LAST_BLOCK);
  ASSERT_EQ(encoded.blocks.size(), 1u);
  ExpectedBytes expected;
  Common(expected.String("Body").U32(1), 0);
  EXPECT_EQ(encoded.blocks[0].payload, expected.Get());
  EXPECT_TRUE(bones->posed.empty());
}

// A weight total that fails otherwise ends the block: nothing of it is
// queued, and the encoder reports the failure.
TEST(SkeletonBlock, AFailingWeightTotalEndsTheBlock) {
  auto model = MakeModel(MakeGridFixture(3, 3, 2, 1), true, false);
  IFXPtr<Bones> bones = fakes::Make<Bones>();
  bones->totals = {{0, 1}, {1, IFX_E_NULL_ARGUMENT}};
  ASSERT_EQ(model->resource->AppendModifier(bones.Get()), IFX_SUCCESS);
  const Encoded encoded = Encode(model->Head());
  EXPECT_EQ(encoded.result, IFX_E_NULL_ARGUMENT);
  EXPECT_TRUE(encoded.blocks.empty());
}

}  // namespace

}  // namespace skeleton_block_test
