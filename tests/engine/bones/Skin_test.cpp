/*
 * Drives Skin through its whole path: weight records are sorted or filtered, given their reference
 * vertices by CacheVertices, packed into one block per mesh, and blended with the bones'
 * transforms into the meshes. Caching has to happen while the meshes still hold the reference
 * pose, because Deform writes into the very meshes it was cached from. The tests then move bones,
 * call Rig::Deform and read the vertices back through the shared mesh adapter.
 */
#include "Skin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

#include "BonesTestKit.h"
#include "MeshAdapter.h"

namespace skin_test {

namespace {

// The cached position is left out, so records can be compared before and after CacheVertices.
std::tuple<I32, I32, I32, F32> Key(const SkinWeight& record) {
  return {record.mesh, record.vertex, record.bone, record.weight};
}

// The order is kept, so comparing two results checks the sorting as well as the contents.
std::vector<std::tuple<I32, I32, I32, F32>> Keys(std::vector<SkinWeight> records) {
  std::vector<std::tuple<I32, I32, I32, F32>> keys;
  for (const SkinWeight& record : records) keys.push_back(Key(record));
  return keys;
}

// A character with `bones` top-level bones of length 1 at the origin in their
// reference pose, skinning the given meshes.
struct Rig {
  explicit Rig(const std::vector<std::vector<HandVertex>>& meshes, U32 bones = 2, bool normals = true)
      : group(MakeGroup(meshes, normals)) {
    // All bones share one name; tests reach them by index. The reference pose is taken once they
    // exist, so a displacement set later is a movement away from it.
    for (U32 b = 0; b < bones; ++b) AddBone(*character, nullptr, "bone", 1);
    character->SetReferencePose();
    character->SetMesh(group.get(), nullptr);
  }
  Skin& skin() { return character->GetSkin(); }
  MeshAdapter& mesh(U32 index) {
    // There is a single output adapter, and this call switches it. A reference kept from an
    // earlier call reads whichever mesh was selected last.
    MeshAdapter& adapter = character->GetMeshShare().output;
    adapter.SelectMesh(index);
    return adapter;
  }
  // Caches, packs, moves the bones as asked, and deforms.
  void Deform(bool renormalise = false, bool currentCount = true) {
    // Changes to a bone's displacement or rotation have to reach its global transform before the
    // skin is blended, so this comes first.
    character->UpdateTransforms(Character::kStoreGlobal);
    skin().Deform(*character, renormalise, currentCount);
  }

  CharacterPtr character = NewCharacter();
  std::unique_ptr<IFXMeshGroup> group;
};

TEST(SkinTest, SortOrdersByMeshVertexAndBoneDescendingAndStartsEachMesh) {
  Rig rig({Row(3), Row(3), Row(3), Row(3)});
  Skin& skin = rig.skin();
  SetWeights(skin, {Weight(2, 1, 0, 0.5f), Weight(3, 0, 1, 0.1f), Weight(2, 0, 1, 0.2f), Weight(9, 0, 0, 0.9f),
                    Weight(2, 0, 4, 0.3f), Weight(2, 0, 1, 0.7f)});
  skin.Sort();
  // The two records for mesh 2, vertex 0, bone 1 compare equal and keep the order they were given
  // in, 0.2 before 0.7.
  EXPECT_EQ(Keys(WeightsOf(skin)),
            (Keys({Weight(2, 0, 4, 0.3f), Weight(2, 0, 1, 0.2f), Weight(2, 0, 1, 0.7f), Weight(2, 1, 0, 0.5f),
                   Weight(3, 0, 1, 0.1f), Weight(9, 0, 0, 0.9f)})));
  // Meshes 0 and 1 have no records and start where mesh 2 does; the record
  // of a mesh the group lacks falls in no mesh's range.
  EXPECT_EQ(skin.MeshStarts(), (std::vector<I32>{0, 0, 0, 4, 5, 6}));
  // Packing makes a block for each of the group's four meshes, empty ones included, and none for
  // mesh 9. Mesh 2 has two vertices, hence 2 headers, but 4 entries: the repeated bone is not
  // merged here, that is the work of FilterWeights.
  ASSERT_EQ(skin.PackWeights(), IFX_SUCCESS);
  ASSERT_EQ(skin.PackedWeights().size(), 4u);
  EXPECT_EQ(skin.PackedWeights()[0].GetHeaderCount(), 0u);
  EXPECT_EQ(skin.PackedWeights()[1].GetHeaderCount(), 0u);
  EXPECT_EQ(skin.PackedWeights()[2].GetHeaderCount(), 2u);
  EXPECT_EQ(skin.PackedWeights()[2].GetEntryCount(), 4u);
  EXPECT_EQ(skin.PackedWeights()[3].GetEntryCount(), 1u);

  SetWeights(skin, {Weight(-1, 0, 0, 1), Weight(1, 2, 0, 1)});
  skin.Sort();
  // The record of mesh -1 sorts to position 0 and lies before all ranges. Mesh 0 is empty, so it
  // starts at 1 together with mesh 1, and the closing 2 is the record count.
  EXPECT_EQ(skin.MeshStarts(), (std::vector<I32>{1, 1, 2}));
  skin.Weights().clear();
  skin.Sort();
  // Without records only the closing count is left.
  EXPECT_EQ(skin.MeshStarts(), std::vector<I32>{0});
}

TEST(SkinTest, FilterWeightsMergesAndDropsWhatCannotBeUsed) {
  Rig rig({Row(3), Row(2)});
  Skin& skin = rig.skin();
  const F32 nan = std::numeric_limits<F32>::quiet_NaN();
  SetWeights(skin, {
      Weight(0, 0, 1, 0.3f),     // merged with the next: 0.7
      Weight(0, 0, 1, 0.4f),     //
      Weight(0, 0, 0, 0.0009f),  // too small
      Weight(0, 1, 0, 0.001f),   // kept
      Weight(1, 1, 1, 0.5f),     // kept
      Weight(1, 2, 0, 0.5f),     // vertex past the mesh
      Weight(2, 0, 0, 0.5f),     // mesh past the group
      Weight(-1, 0, 0, 0.5f),    //
      Weight(0, 2, 2, 0.5f),     // bone past the table
      Weight(0, 2, -1, 0.5f),    //
      Weight(0, 2, 0, nan),      //
      Weight(0, 2, 1, 0.25f),    // kept
  });
  skin.FilterWeights(*rig.character);
  std::vector<SkinWeight> kept = WeightsOf(skin);
  // The filtered records are stored again and sorted before comparing, so the test does not depend
  // on the order the filter leaves them in.
  SetWeights(skin, kept);
  skin.Sort();
  // The merged weight is written as the same float addition, because the literal 0.7f could differ
  // from it in the last bit.
  EXPECT_EQ(Keys(WeightsOf(skin)), (Keys({Weight(0, 0, 1, 0.3f + 0.4f), Weight(0, 1, 0, 0.001f),
                                          Weight(0, 2, 1, 0.25f), Weight(1, 1, 1, 0.5f)})));

  WeightLists lists;
  // The lists hold positions in the sorted records, not bones: record 2 is (mesh 0, vertex 2) and
  // record 3 is (mesh 1, vertex 1). Vertices without weights still have a slot, with an empty
  // list.
  ASSERT_EQ(skin.BuildWeightLists(rig.character->GetMeshShare().input, lists), IFX_SUCCESS);
  ASSERT_EQ(lists.Slots().GetMeshCount(), 2u);
  EXPECT_EQ(lists.Slots().GetVertexCount(0), 3u);
  EXPECT_EQ(lists.Slots().GetVertexCount(1), 2u);
  EXPECT_EQ(ListOf(lists, 0, 2), std::vector<U32>{2});
  EXPECT_EQ(ListOf(lists, 1, 1), std::vector<U32>{3});
  EXPECT_TRUE(ListOf(lists, 1, 0).empty());
}

// Identity bones give back the reference vertex whatever the weights add up
// to; a moved bone moves the vertex fully however its weights are scaled.
TEST(SkinTest, DeformDividesByTheWeightSum) {
  Rig rig({Row(5)});
  Skin& skin = rig.skin();
  SetWeights(skin, {Weight(0, 0, 0, 1.0f), Weight(0, 1, 0, 0.5f), Weight(0, 2, 0, 0.001f), Weight(0, 3, 0, 0.0f),
                    Weight(0, 4, 0, 0.25f), Weight(0, 4, 1, 0.25f)});
  skin.CacheVertices(*rig.character);
  ASSERT_EQ(skin.PackWeights(), IFX_SUCCESS);
  // The meshes are overwritten so that a correct result can only come from the cached reference
  // vertices.
  for (U32 v = 0; v < 5; ++v) rig.mesh(0).SetPosition(v, {-7, -7, -7});
  rig.Deform();
  MeshAdapter& mesh = rig.mesh(0);
  EXPECT_EQ(mesh.ReadPosition(0), (Vector3{0, 0, 0}));
  EXPECT_EQ(mesh.ReadPosition(1), (Vector3{1, 0, 0}));
  ExpectNear(mesh.ReadPosition(2), {2, 0, 0}, 1e-6f);
  // The weights of vertex 3 add up to 0, so there is nothing to divide by and the reference
  // position is used. It stays there below too, when bone 0 moves.
  EXPECT_EQ(mesh.ReadPosition(3), (Vector3{3, 0, 0}));
  EXPECT_EQ(mesh.ReadPosition(4), (Vector3{4, 0, 0}));
  EXPECT_EQ(mesh.ReadNormal(1), (Vector3{0, 0, 1}));

  rig.character->GetBone(0)->Displacement() = {0, 1, 0};
  rig.character->GetBone(1)->Displacement() = {2, 0, 0};
  rig.Deform();
  ExpectNear(mesh.ReadPosition(1), {1, 1, 0});
  // Even a weight of 0.001 moves the vertex by the full displacement, since the sum is 0.001 as
  // well. For vertex 4 the sum is 0.25 * (4, 1, 0) + 0.25 * (6, 0, 0) = (2.5, 0.25, 0), and
  // dividing by 0.5 gives (5, 0.5, 0).
  ExpectNear(mesh.ReadPosition(2), {2, 1, 0});
  EXPECT_EQ(mesh.ReadPosition(3), (Vector3{3, 0, 0}));
  ExpectNear(mesh.ReadPosition(4), {5, 0.5f, 0});  // the mean of (4, 1, 0) and (6, 0, 0)
}

TEST(SkinTest, DeformTurnsPositionsAndNormals) {
  Rig rig({{{{1, 0, 0}, {1, 0, 0}}}}, 1);
  Skin& skin = rig.skin();
  SetWeights(skin, {Weight(0, 0, 0, 1)});
  skin.CacheVertices(*rig.character);
  skin.PackWeights();
  rig.character->GetBone(0)->Rotation() = Turn(1.5707964f, 2);
  rig.character->GetBone(0)->Displacement() = {0, 0, 3};
  rig.Deform();
  // The quarter turn about z takes (1, 0, 0) to (0, 1, 0) and the displacement adds 3 in z. The
  // normal takes only the turn.
  ExpectNear(rig.mesh(0).ReadPosition(0), {0, 1, 3});
  ExpectNear(rig.mesh(0).ReadNormal(0), {0, 1, 0});
}

TEST(SkinTest, CurrentCountStopsAtTheMeshResolution) {
  Rig rig({Row(200)}, 1);
  Skin& skin = rig.skin();
  for (I32 v = 0; v < 200; ++v) AddWeight(skin, Weight(0, v, 0, 1));
  skin.CacheVertices(*rig.character);
  skin.PackWeights();
  rig.character->GetBone(0)->Displacement() = {0, 0, 1};
  MeshAdapter& mesh = rig.mesh(0);
  // The count is lowered after packing, so the block still covers 200 vertices and only the flag
  // given to Deform decides where writing stops: at 99 with the current count, at 199 without it.
  mesh.SetVertexCount(100);
  for (U32 v = 0; v < 200; ++v) mesh.SetPosition(v, {-7, -7, -7});
  rig.Deform(false, true);
  EXPECT_EQ(mesh.ReadPosition(99), (Vector3{99, 0, 1}));
  EXPECT_EQ(mesh.ReadPosition(100), (Vector3{-7, -7, -7}));
  EXPECT_EQ(mesh.ReadPosition(199), (Vector3{-7, -7, -7}));
  rig.Deform(false, false);
  EXPECT_EQ(rig.mesh(0).ReadPosition(199), (Vector3{199, 0, 1}));
}

TEST(SkinTest, RenormalisingScalesNormalsByTheInverseLengthTable) {
  Rig rig({{{{0, 0, 0}, {0, 0.05f, 0}}, {{1, 0, 0}, {0.5f, 0, 0}}, {{2, 0, 0}, {0, 0, 1}}, {{3, 0, 0}, {0, 0, 2}}}},
          1);
  Skin& skin = rig.skin();
  // The values fit sqrt(189 / i) for entry i, with 0 for entry 0. The index is the squared length
  // times 189: a normal of length 0.5 gives 0.25 * 189 = 47.25, so entry 47, about 2.0053.
  EXPECT_EQ(skin.InverseLength(0), 0.0f);
  EXPECT_NEAR(skin.InverseLength(47), 2.0053122f, 1e-6f);
  EXPECT_NEAR(skin.InverseLength(189), 1.0f, 1e-6f);
  EXPECT_NEAR(skin.InverseLength(188), 1.0026561f, 1e-6f);
  for (I32 v = 0; v < 4; ++v) AddWeight(skin, Weight(0, v, 0, 1));
  skin.CacheVertices(*rig.character);
  skin.PackWeights();
  rig.Deform(true, true);
  MeshAdapter& mesh = rig.mesh(0);
  // A squared length of 0.0025 gives 0.47, which falls in entry 0, so a very short normal becomes
  // zero instead of being blown up.
  EXPECT_EQ(mesh.ReadNormal(0), (Vector3{0, 0, 0}));
  EXPECT_EQ(mesh.ReadNormal(1), (Vector3{0.5f * skin.InverseLength(47), 0, 0}));
  // The tolerance leaves room for rounding to fall into entry 188, whose factor is 1.00266.
  EXPECT_NEAR(mesh.ReadNormal(2).CalcMagnitude(), 1.0f, 0.003f);
  // A squared length of 4 would give index 756; the lookup stops at entry 199. The factor there is
  // about 0.975, so a normal this long ends near 1.95, not at unit length.
  EXPECT_EQ(mesh.ReadNormal(3), (Vector3{0, 0, 2 * skin.InverseLength(199)}));

  // A mesh without normals is left alone.
  Rig bare({Row(2)}, 1, false);
  SetWeights(bare.skin(), {Weight(0, 1, 0, 1)});
  bare.skin().CacheVertices(*bare.character);
  bare.skin().PackWeights();
  bare.Deform(true, true);
  EXPECT_EQ(bare.mesh(0).ReadPosition(1), (Vector3{1, 0, 0}));
}

// Bone 0xFFFF (a file's -1), an empty table slot, groups and records outside
// the meshes: identity or nothing, never memory outside the meshes.
TEST(SkinTest, BadIndicesAreCheckedBeforeUse) {
  Rig rig({Row(3)}, 2);
  // Setting slot 3 stretches the table to four, so bone 2 is a valid index that leads to no bone.
  rig.character->SetBoneSlot(3, nullptr);  // slot 2 and 3 empty
  Skin& skin = rig.skin();
  SetWeights(skin, {Weight(0, 0, -1, 1), Weight(0, 1, 2, 1), Weight(0, 2, 0, 1), Weight(0, 7, 0, 1),
                    Weight(4, 0, 0, 1)});
  skin.CacheVertices(*rig.character);
  EXPECT_EQ(skin.Weights()[3].position, Vector3{});  // vertex 7 of a 3-vertex mesh
  EXPECT_EQ(skin.Weights()[4].position, Vector3{});  // mesh 4 of one
  // Caching skips a record whose bone is missing; the weight store would
  // carry its vertex.
  EXPECT_EQ(skin.Weights()[1].position, Vector3{});
  // The position is filled in by hand so that the packed header carries the true vertex and the
  // identity result below can be recognised.
  skin.Weights()[1].position = {1, 0, 0};
  ASSERT_EQ(skin.PackWeights(), IFX_SUCCESS);
  // Vertices 0, 1 and 2 are packed; the records for vertex 7 and mesh 4 are left out. Bone -1 is
  // kept as the 16-bit value 0xFFFF.
  EXPECT_EQ(skin.PackedWeights()[0].GetHeaderCount(), 3u);
  VertexWeightBlock::Group group;
  ASSERT_TRUE(skin.PackedWeights()[0].FindVertex(0, group));
  EXPECT_EQ(skin.PackedWeights()[0].ReadEntry(group, 0).bone, 0xFFFF);

  // A hand-made block for a vertex past the mesh, and one for a mesh the
  // group does not have.
  VertexWeightBlock stray;
  stray.Allocate(20, 1);
  stray.AppendHeader(17, {5, 5, 5}, {}), stray.AppendEntry(1, 0);
  // This becomes block 1 of a group with a single mesh, so Deform has no mesh to match it with.
  skin.PackedWeights().push_back(std::move(stray));
  rig.character->GetBone(0)->Displacement() = {0, 0, 1};
  rig.Deform(false, false);
  MeshAdapter& mesh = rig.mesh(0);
  // Vertices 0 and 1 have no usable bone and keep their reference positions, while vertex 2
  // follows bone 0 to z = 1.
  EXPECT_EQ(mesh.ReadPosition(0), (Vector3{0, 0, 0}));
  EXPECT_EQ(mesh.ReadPosition(1), (Vector3{1, 0, 0}));
  EXPECT_EQ(mesh.ReadPosition(2), (Vector3{2, 0, 1}));

  VertexWeightBlock past;
  past.Allocate(20, 1);
  past.AppendHeader(17, {5, 5, 5}, {}), past.AppendEntry(1, 0);
  // Now the block of the existing mesh names vertex 17 of 3. Nothing is written, so vertex 2 keeps
  // the position of the previous deform.
  skin.PackedWeights()[0] = std::move(past);
  rig.Deform(false, false);
  EXPECT_EQ(rig.mesh(0).ReadPosition(2), (Vector3{2, 0, 1}));
  // Neither block yields a record, as neither one's vertex exists in the meshes.
  skin.UnpackWeights();
  EXPECT_TRUE(skin.Weights().empty());

  Vector3 position, normal;
  // Index 3 is one past the last vertex and mesh 1 one past the last mesh. The successful capture
  // returns the deformed z = 1, which shows that capturing reads the meshes as they stand now.
  EXPECT_EQ(skin.CaptureVertex(0, 3, position, normal), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(skin.CaptureVertex(1, 0, position, normal), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(skin.CaptureVertex(0, 2, position, normal), IFX_SUCCESS);
  EXPECT_EQ(position, (Vector3{2, 0, 1}));
  EXPECT_EQ(normal, (Vector3{0, 0, 1}));
}

TEST(SkinTest, DeformReportsItsThreeStagesAndNeedsWeightsAndMeshes) {
  Rig rig({Row(2)}, 1);
  Skin& skin = rig.skin();
  {
    StageRecorder stages;
    // With nothing to blend Deform returns before its first stage, so the recorder stays empty.
    // The braces end this recorder before the next one is made.
    rig.Deform(true, true);  // neither records nor blocks
    EXPECT_TRUE(stages.Calls().empty());
  }
  SetWeights(skin, {Weight(0, 1, 0, 1)});
  skin.CacheVertices(*rig.character);
  skin.PackWeights();
  StageRecorder stages;
  rig.Deform(false, true);
  // Stages 9, 10 and 11 each report a begin and an end, and one ends before the next begins.
  EXPECT_EQ(stages.Calls(), (std::vector<std::string>{"9+", "9-", "10+", "10-", "11+", "11-"}));
  EXPECT_EQ(stages.Characters().front(), rig.character.get());
  EXPECT_EQ(skin.Palette().size(), 1u);

  CharacterPtr unmeshed = NewCharacter();
  SetWeights(unmeshed->GetSkin(), {Weight(0, 0, 0, 1)});
  // Weights without a mesh are not enough either: the recorder is still listening, and its count
  // stays at the six calls from before.
  unmeshed->GetSkin().Deform(*unmeshed, true, true);
  EXPECT_EQ(stages.Calls().size(), 6u);
}

TEST(SkinTest, UnpackingRebuildsTheRecordsOfEveryBlock) {
  Rig rig({Row(3), Row(2)}, 3);
  Skin& skin = rig.skin();
  SetWeights(skin, {Weight(1, 1, 2, 0.75f), Weight(0, 2, 0, 1), Weight(1, 1, 0, 0.25f)});
  skin.CacheVertices(*rig.character);
  skin.PackWeights();
  skin.UnpackWeights();
  // The records come back by mesh, vertex and descending bone, although they were given mixed and
  // the test does not call Sort.
  EXPECT_EQ(Keys(WeightsOf(skin)), (Keys({Weight(0, 2, 0, 1), Weight(1, 1, 2, 0.75f), Weight(1, 1, 0, 0.25f)})));
  // The reference position survives the round trip as well: record 1 belongs to vertex 1 of mesh
  // 1, at x = 1.
  EXPECT_EQ(skin.Weights()[1].position, (Vector3{1, 0, 0}));
}

}  // namespace

}  // namespace skin_test
