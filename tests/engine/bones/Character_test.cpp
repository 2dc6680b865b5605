/*
 * Builds small skeletons with the kit's AddBone, poses them through the bones' mutable accessors,
 * then checks how a character walks, searches, copies, blends, resets and rebuilds its tree.
 * Positions are read from global transforms kept in the bones, so a walk with kStoreGlobal has to
 * run before Tip or Base reflect a new pose. Each test makes its own characters, but the bone
 * lists share one pool whose unit count spans characters, so the pool tests check it after their
 * characters are gone. The last two tests attach meshes and follow the link from character to mesh
 * share and skin.
 */
#include "Character.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "BonesTestKit.h"
#include "MeshAdapter.h"
#include "PairListTableArray.h"
#include "Pi.h"

namespace character_test {

namespace {

std::string Name(const CoreNode& node) { return std::string(node.Definition().name.View()); }

// The tip of a bone after a storing transform walk.
Vector3 Tip(BoneNode* bone) { return bone->GlobalTransform().TransformPoint({bone->GetLength(), 0, 0}); }
// The base is the bone's local origin, while Tip lies at the bone's length along local +x. Both
// read the stored global, so a pose changed since the last storing walk does not show here.
Vector3 Base(BoneNode* bone) { return bone->GlobalTransform().GetTranslation(); }

// Two top-level bones, the first with two children, is the smallest tree where pre-order,
// post-order and sibling order all give different strings. Default member initialisers run in
// declaration order, so the character must stay first and each parent must stay above its
// children.
struct Family {
  CharacterPtr character = NewCharacter();
  BoneNode* a = AddBone(*character, nullptr, "A", 1);
  BoneNode* a1 = AddBone(*character, a, "A1", 1);
  BoneNode* a2 = AddBone(*character, a, "A2", 1);
  BoneNode* b = AddBone(*character, nullptr, "B", 1);
};

TEST(CharacterTest, WalksVisitTheCharacterFirstOrLastAndSiblingsInOrder) {
  Family family;
  Character& character = *family.character;
  std::string pre, post, transformPre, transformPost;
  // The character is itself a node in the walk and carries the name "none", so it leads the
  // pre-order string and closes the post-order one.
  character.ForEachNode(0, [&](CoreNode& node) { pre += Name(node) + " "; });
  character.ForEachNode(Character::kPostOrder, [&](CoreNode& node) { post += Name(node) + " "; });
  character.UpdateTransforms(0, [&](CoreNode& node, TransformRecord&) { transformPre += Name(node) + " "; });
  character.UpdateTransforms(Character::kPostOrder,
                             [&](CoreNode& node, TransformRecord&) { transformPost += Name(node) + " "; });
  EXPECT_EQ(pre, "none A A1 A2 B ");
  EXPECT_EQ(post, "A1 A2 A B none ");
  EXPECT_EQ(transformPre, pre);
  EXPECT_EQ(transformPost, post);
  character.ForEachNode(0, {});  // an empty callback only visits
  EXPECT_EQ(family.a1->GetParent(), family.a);
  EXPECT_EQ(family.b->GetParent(), &character);
  EXPECT_EQ(character.GetParent(), nullptr);
  EXPECT_EQ(character.GetCharacter(), &character);
}

// With no displacement a child's base sits on its parent's tip: lengths 2 and 2 put the second
// base at x = 2 and its tip at x = 4.
TEST(CharacterTest, BonesChainFromTipToBase) {
  CharacterPtr character = NewCharacter();
  BoneNode* first = AddBone(*character, nullptr, "first", 2);
  BoneNode* second = AddBone(*character, first, "second", 2);
  character->UpdateTransforms(Character::kStoreGlobal);
  ExpectNear(Base(first), {0, 0, 0});
  ExpectNear(Base(second), {2, 0, 0});
  ExpectNear(Tip(second), {4, 0, 0});

  // Under a parent turned a quarter turn about z, a displacement (0, 1, 0)
  // lands at (-1, 0, 0) from the parent's tip.
  CharacterPtr turned = NewCharacter();
  BoneNode* parent = AddBone(*turned, nullptr, "parent", 1, {}, Turn(kPi / 2, 2));
  BoneNode* child = AddBone(*turned, parent, "child", 1, {0, 1, 0});
  turned->UpdateTransforms(Character::kStoreGlobal);
  const Vector3 parentTip = Tip(parent);
  ExpectNear(parentTip, {0, 1, 0});
  // The child's base is measured from the parent's tip, since the displacement adds to that point
  // and not to the parent's base. The absolute base is (-1, 1, 0); subtracting the tip (0, 1, 0)
  // leaves the turned displacement alone.
  Vector3 offset = Base(child);
  offset.Subtract(parentTip);
  ExpectNear(offset, {-1, 0, 0});
}

TEST(CharacterTest, AccumulatedScaleStretchesTipsAndDisplacements) {
  CharacterPtr character = NewCharacter();
  BoneNode* scaled = AddBone(*character, nullptr, "scaled", 1);
  scaled->Scale() = {2, 2, 2};
  BoneNode* atTip = AddBone(*character, scaled, "atTip", 1);
  BoneNode* displaced = AddBone(*character, scaled, "displaced", 1, {1, 0, 0});
  character->UpdateTransforms(Character::kStoreGlobal);
  ExpectNear(Tip(scaled), {2, 0, 0});
  ExpectNear(Base(atTip), {2, 0, 0});
  // The displacement is scaled as well as the parent's length: the tip at 1 * 2 = 2 plus the
  // displacement 1 * 2 = 2 gives 4.
  ExpectNear(Base(displaced), {4, 0, 0});
  // The scale carries down: the child's own length 1 also reaches 2.
  ExpectNear(Tip(atTip), {4, 0, 0});
  // A post-order walk without storing leaves the globals alone and hands
  // each bone the transform at its base.
  character->UpdateTransforms(Character::kPostOrder, [&](CoreNode& node, TransformRecord& transform) {
    // The displaced bone's base is at 4 and its tip at 6, so this value tells the two apart.
    // Comparing addresses picks the one node of interest out of the walk.
    if (&node == displaced) ExpectNear(transform.GetTranslation(), {4, 0, 0});
  });
}

TEST(CharacterTest, FindNodeFoldsAsciiCaseAndTakesTheFirstInPreOrder) {
  CharacterPtr character = NewCharacter();
  BoneNode* upper = AddBone(*character, nullptr, "Arm", 1);
  BoneNode* nested = AddBone(*character, upper, "arm", 1);
  AddBone(*character, nullptr, "ARM", 1);
  // A hex escape swallows every hex digit that follows it. The letter p is not one, so the literal
  // can run on; a name continuing with a to f would have to be split into two literals.
  BoneNode* accented = AddBone(*character, nested, "\xc3\xa9pine", 1);  // "épine"
  EXPECT_EQ(character->FindNode(KitString("aRm")), upper);
  // Renaming the outer bone leaves two matches, the nested "arm" and the later top-level "ARM".
  // The nested one wins because pre-order finishes a subtree before moving to the next sibling,
  // even though the other is nearer the root.
  upper->Definition().name.Assign("Leg");
  EXPECT_EQ(character->FindNode(KitString("ARM")), nested);
  EXPECT_EQ(character->FindNode(KitString("\xc3\xa9PINE")), accented);
  EXPECT_EQ(character->FindNode(KitString("\xc3\x89PINE")), nullptr);  // no folding past ASCII
  // The search covers the character node too, so its own name "none" finds the character and not a
  // bone.
  EXPECT_EQ(character->FindNode(KitString("NONE")), character.get());
  EXPECT_EQ(character->FindNode(KitString("hand")), nullptr);
}

TEST(CharacterTest, ACopySharesTheDefinitionButKeepsItsOwnPose) {
  CharacterPtr source = NewCharacter();
  BoneNode* root = AddBone(*source, nullptr, "root", 1, {1, 0, 0});
  BoneNode* leaf = AddBone(*source, root, "leaf", 1);
  AddBone(*source, nullptr, "other", 1);
  source->Displacement() = {0, 0, 5};
  leaf->Rotation() = Turn(0.5f, 1);
  leaf->BlendRotation() = Turn(0.25f, 1);
  ASSERT_EQ(leaf->IKEffectors().Append(leaf), IFX_SUCCESS);
  // Storing the source's globals first gives them values other than identity. The later identity
  // check on the copied leaf would prove nothing if the source had never been walked.
  source->UpdateTransforms(Character::kStoreGlobal);

  CharacterPtr copy = NewCharacter(source.get());
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->GetBoneCount(), 3);
  // AddBone numbered the bones in the order they were added, so slot 0 is the root, slot 1 the
  // leaf and slot 2 the other bone. The copy keeps these slots.
  BoneNode* copiedLeaf = copy->GetBone(1);
  EXPECT_NE(copiedLeaf, leaf);
  EXPECT_EQ(copiedLeaf->GetCharacter(), copy.get());
  EXPECT_EQ(copiedLeaf->GetParent(), copy->GetBone(0));
  EXPECT_EQ(copy->GetBone(0)->GetParent(), copy.get());
  // Addresses are compared here, not values: an edit to the definition or bone data through one
  // character is seen by the other.
  EXPECT_EQ(&copiedLeaf->Definition(), &leaf->Definition());
  EXPECT_EQ(&copiedLeaf->Data(), &leaf->Data());
  EXPECT_EQ(&copy->GetSkin(), &source->GetSkin());
  EXPECT_EQ(&copy->GetMeshShare(), &source->GetMeshShare());
  // One user for each of the two characters. Destroying the copy below has to bring the count back
  // to 1 and leave the source's bones in place.
  EXPECT_EQ(leaf->Data().GetUserCount(), 2u);
  // Current pose copied; blend pose, globals and IK lists not.
  EXPECT_EQ(copy->Displacement(), (Vector3{0, 0, 5}));
  EXPECT_EQ(copiedLeaf->Rotation(), leaf->Rotation());
  EXPECT_EQ(copiedLeaf->BlendRotation(), Quaternion{});
  EXPECT_EQ(copiedLeaf->GlobalTransform().GetMatrix(), Matrix4x4());
  EXPECT_TRUE(copiedLeaf->IKEffectors().IsEmpty());

  // The pose is the part that is not shared, so turning the copied leaf must leave the source leaf
  // at its old rotation.
  copiedLeaf->Rotation() = Turn(1.5f, 2);
  EXPECT_EQ(leaf->Rotation(), Turn(0.5f, 1));
  copy.reset();
  EXPECT_EQ(leaf->Data().GetUserCount(), 1u);
  EXPECT_EQ(source->FindNode(KitString("leaf")), leaf);
}

TEST(CharacterTest, ReferencePoseIsTakenAndRestored) {
  CharacterPtr character = NewCharacter();
  BoneNode* root = AddBone(*character, nullptr, "root", 2);
  BoneNode* child = AddBone(*character, root, "child", 1, {0, 1, 0}, Turn(0.3f, 0));
  character->SetReferencePose();
  EXPECT_EQ(child->Definition().referenceRotation, Turn(0.3f, 0));
  // The root's length 2 carries the child's base to (2, 0, 0), and its displacement (0, 1, 0) is
  // added unturned because the root has no rotation.
  ExpectNear(child->Definition().referenceGlobal.GetTranslation(), {2, 1, 0});
  EXPECT_TRUE(child->Definition().referenceGlobal.IsMatrixValid());

  child->Displacement() = {5, 5, 5};
  child->Rotation() = Turn(2.0f, 1);
  child->Scale() = {3, 3, 3};
  child->BlendScale() = {4, 4, 4};
  // The reset writes the reference values into the current pose and the blend pose alike. The
  // blend scale is set to 4 beforehand so that a reset of the current pose alone would be noticed.
  character->ResetPose();
  EXPECT_EQ(child->Displacement(), (Vector3{0, 1, 0}));
  EXPECT_EQ(child->Rotation(), Turn(0.3f, 0));
  EXPECT_EQ(child->Scale(), (Vector3{1, 1, 1}));
  EXPECT_EQ(child->BlendDisplacement(), (Vector3{0, 1, 0}));
  EXPECT_EQ(child->BlendScale(), (Vector3{1, 1, 1}));
}

TEST(CharacterTest, BlendPoseClampsTheFractionAndSkipsLinkBones) {
  CharacterPtr character = NewCharacter();
  BoneNode* bone = AddBone(*character, nullptr, "bone", 1);
  BoneNode* link = AddBone(*character, nullptr, "link", 1);
  link->Data().isLinkBone = 1;
  struct Case {
    F32 fraction;
    F32 x;
  };
  // The blend pose is at 1 and the current pose at 3, so the result is 1 + 2 * fraction. Fraction
  // 0.5 gives 2; -1 is clamped to 0 and gives 1; 2 is clamped to 1 and gives 3. NaN counts as 0,
  // which a clamp built from plain comparisons can easily miss.
  for (const Case& c : {Case{-1, 1}, Case{std::numeric_limits<F32>::quiet_NaN(), 1}, Case{0.5f, 2}, Case{2, 3}}) {
    for (BoneNode* node : {bone, link}) {
      // BlendPose writes its result over the current pose, so both poses are set afresh for each
      // case; otherwise one case would start from the previous result.
      node->Displacement() = {3, 0, 0};
      node->BlendDisplacement() = {1, 0, 0};
      node->Scale() = {3, 3, 3};
      node->BlendScale() = {1, 1, 1};
      node->Rotation() = Turn(1.0f, 2);
      node->BlendRotation() = Quaternion{};
    }
    character->BlendPose(c.fraction);
    EXPECT_EQ(bone->Displacement(), (Vector3{c.x, 0, 0})) << c.fraction;
    EXPECT_EQ(bone->Scale(), (Vector3{c.x, c.x, c.x})) << c.fraction;
    Quaternion expected;
    // Turns the expected x back into the clamped fraction: x = 2 gives (2 - 1) / 2 = 0.5. The
    // rotation is about z, so w and z are the components that carry it.
    expected.Slerp((c.x - 1) / 2, Quaternion{}, Turn(1.0f, 2));
    EXPECT_NEAR(bone->Rotation().w, expected.w, 1e-6f) << c.fraction;
    EXPECT_NEAR(bone->Rotation().z, expected.z, 1e-6f) << c.fraction;
    // The link bone stays at 3 even for fraction 0, where a blended bone would drop to 1.
    EXPECT_EQ(link->Displacement(), (Vector3{3, 0, 0}));
  }
}

TEST(CharacterTest, BoneTableSlotsAndBounds) {
  CharacterPtr character = NewCharacter();
  EXPECT_EQ(character->GetBone(0), nullptr);
  BoneNode* first = AddBone(*character, nullptr, "first", 1);
  EXPECT_EQ(character->GetBoneCount(), 1);
  // Filling a slot past the end grows the table to slot + 1, here 5, and the slots skipped on the
  // way read as null.
  EXPECT_EQ(character->SetBoneSlot(4, first), IFX_SUCCESS);
  EXPECT_EQ(character->GetBoneCount(), 5);
  EXPECT_EQ(character->GetBone(2), nullptr);
  EXPECT_EQ(character->GetBone(4), first);
  EXPECT_EQ(character->GetBone(-1), nullptr);
  EXPECT_EQ(character->GetBone(5), nullptr);
  // Valid slots run from 0 to kMaxBones - 1. A refused slot leaves the table at its old size, as
  // the count below confirms.
  EXPECT_EQ(character->SetBoneSlot(-1, first), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(character->SetBoneSlot(Character::kMaxBones, first), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(character->GetBoneCount(), 5);

  BoneNode* second = AddBone(*character, first, "second", 1);
  // The new bone goes after the last slot, not into one of the empty slots 1 to 3.
  EXPECT_EQ(second->GetIndex(), 5);
  // Removal clears the parent pointer, so a second removal finds nothing and the bone can then be
  // attached elsewhere, here directly under the character.
  EXPECT_EQ(first->RemoveChild(second), IFX_SUCCESS);
  EXPECT_EQ(second->GetParent(), nullptr);
  EXPECT_EQ(first->RemoveChild(second), IFX_E_NOT_FOUND);
  EXPECT_EQ(first->AddChild(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(character->AddChild(second), IFX_SUCCESS);
  EXPECT_EQ(second->GetParent(), character.get());
}

TEST(CharacterTest, RebuildBoneTableDropsTheLinkBones) {
  CharacterPtr character = NewCharacter();
  BoneNode* root = AddBone(*character, nullptr, "root", 1);
  BoneNode* arm = AddBone(*character, root, "arm", 1);
  BoneNode* link = AddBone(*character, root, "arm Link0", 1);
  AddBone(*character, link, "under the link", 1);
  BoneNode* hand = AddBone(*character, arm, "hand", 1);
  link->Data().isLinkBone = 1;
  // The arm refers to the link bone by its table index, 2. That slot will be empty after the
  // rebuild, so the entry must become -1, while the list keeps its length and linkCount stays 1.
  arm->Data().links = {link->GetIndex()};
  arm->Data().linkCount = 1;
  // Indices out of table order: the table follows each bone's data.
  character->SetBoneSlot(1, nullptr);
  // Slot 1 is emptied and the hand's index moved from 4 to 6. The rebuild puts the arm back at 1
  // and the hand at 6, and the table ends at the highest index plus one, 7.
  hand->Data().index = 6;
  const U32 unitsBefore = BoneList::PoolUnitsInUse();

  character->RebuildBoneTable();
  EXPECT_EQ(character->GetBoneCount(), 7);
  EXPECT_EQ(character->GetBone(0), root);
  EXPECT_EQ(character->GetBone(1), arm);
  EXPECT_EQ(character->GetBone(2), nullptr);
  EXPECT_EQ(character->GetBone(3), nullptr);
  EXPECT_EQ(character->GetBone(6), hand);
  EXPECT_EQ(root->Children().GetCount(), 1u);
  EXPECT_EQ(arm->Data().links, std::vector<I32>{-1});
  EXPECT_EQ(arm->Data().linkCount, 1);
  // Two units are returned: the link bone's and that of the ordinary bone below it, since dropping
  // a link bone drops its whole subtree.
  EXPECT_EQ(BoneList::PoolUnitsInUse(), unitsBefore - 2);
  EXPECT_EQ(character->FindNode(KitString("under the link")), nullptr);
}

TEST(CharacterTest, TheNodePoolLivesAsLongAsTheLists) {
  {
    CharacterPtr character = NewCharacter();
    // Each bone takes one pool unit, so 130 bones use 130 and the copy doubles that to 260. The
    // inner scope destroys both characters before the pool is checked for having gone.
    for (U32 i = 0; i < 130; ++i) AddBone(*character, nullptr, "bone", 1);
    EXPECT_TRUE(BoneList::PoolExists());
    EXPECT_EQ(BoneList::PoolUnitsInUse(), 130u);
    CharacterPtr copy = NewCharacter(character.get());
    EXPECT_EQ(BoneList::PoolUnitsInUse(), 260u);
  }
  EXPECT_FALSE(BoneList::PoolExists());
}

// At 100000 levels, a walk, copy or destructor that called itself once per bone would be likely to
// overflow the stack.
TEST(CharacterTest, ADeepChainIsWalkedCopiedAndDestroyedWithoutRecursion) {
  constexpr I32 kBones = 100000;
  CharacterPtr character = NewCharacter();
  CoreNode* parent = nullptr;
  for (I32 i = 0; i < kBones; ++i) {
    // The turns alternate in sign, so they cancel in pairs and the chain stays almost straight
    // along x instead of curling up. Only the final bone is named "last", which forces the name
    // search through the whole chain.
    parent = AddBone(*character, parent, i + 1 == kBones ? "last" : "link", 1, {}, Turn(i % 2 ? 0.001f : -0.001f, 2));
  }
  character->UpdateTransforms(Character::kStoreGlobal);
  BoneNode* last = character->GetBone(kBones - 1);
  EXPECT_NEAR(Base(last).x, kBones - 1, 5.0f);
  EXPECT_EQ(character->FindNode(KitString("LAST")), last);
  I32 visited = 0;
  character->ForEachNode(Character::kPostOrder, [&](CoreNode&) { ++visited; });
  // The extra visit is the character node itself.
  EXPECT_EQ(visited, kBones + 1);
  character->SetReferencePose();
  CharacterPtr copy = NewCharacter(character.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetBoneCount(), kBones);
  // The flags combine, and storing in post-order must give exactly the matrices of the pre-order
  // walk, hence the comparison without tolerance.
  copy->UpdateTransforms(Character::kStoreGlobal | Character::kPostOrder);
  EXPECT_EQ(copy->GetBone(kBones - 1)->GlobalTransform().GetMatrix(), last->GlobalTransform().GetMatrix());
  copy.reset();
  character.reset();
  EXPECT_FALSE(BoneList::PoolExists());
}

TEST(CharacterTest, GetReachStraightensTheSkeletonAndEndsInTheReferencePose) {
  CharacterPtr character = NewCharacter();
  BoneNode* root = AddBone(*character, nullptr, "root", 1, {0, 0, 2});
  BoneNode* arm = AddBone(*character, root, "arm", 1, {}, Turn(kPi / 2, 2));
  // Reference pose: the arm turned up; the vertex sits one past its base.
  character->SetReferencePose();
  auto group = MakeGroup({{{{1, 1, 2}, {0, 0, 1}}, {{0.5f, 0, 2}, {0, 0, 1}}}});
  ASSERT_EQ(character->SetMesh(group.get(), nullptr), IFX_SUCCESS);
  Skin& skin = character->GetSkin();
  // Each vertex follows a single bone with full weight, so its skinned position can be worked out
  // by hand from that bone's transform.
  SetWeights(skin, {Weight(0, 0, arm->GetIndex(), 1), Weight(0, 1, root->GetIndex(), 1)});
  skin.CacheVertices(*character);
  ASSERT_EQ(skin.PackWeights(), IFX_SUCCESS);
  // Both bones are moved away from the reference pose first, so the checks after GetReach can tell
  // a return to the reference pose from a return to the pose held before the call.
  arm->Rotation() = Turn(1.0f, 0);
  root->Displacement() = {9, 9, 9};

  // Straight: the root at the origin, the arm along x: the vertex at (2, 0, 0)
  // -> (1 + 1, 0, 0), the root's at (0.5, 0, 0).
  EXPECT_NEAR(character->GetReach(), 2.0f, 1e-5f);
  EXPECT_EQ(arm->Rotation(), Turn(kPi / 2, 2));
  EXPECT_EQ(root->Displacement(), (Vector3{0, 0, 2}));
  // The output mesh must end up matching the pose too: its vertices are back at their reference
  // positions, not left at the straightened ones.
  MeshAdapter& mesh = character->GetMeshShare().output;
  mesh.SelectMesh(0);
  ExpectNear(mesh.ReadPosition(0), {1, 1, 2});
  ExpectNear(mesh.ReadPosition(1), {0.5f, 0, 2});
}

TEST(CharacterTest, SetMeshHoldsTheGroupAndKeepsASameCall) {
  CharacterPtr character = NewCharacter();
  auto group = MakeGroup({Row(3), Row(2)});
  EXPECT_EQ(character->SetMesh(nullptr, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(character->SetMesh(group.get(), nullptr), IFX_SUCCESS);
  MeshShare& meshes = character->GetMeshShare();
  EXPECT_EQ(meshes.inputGroup, group.get());
  EXPECT_EQ(meshes.outputGroup, group.get());
  EXPECT_EQ(meshes.input.GetMeshCount(), 2u);
  EXPECT_EQ(character->GetSkin().GetInputAdapter(), &meshes.input);
  EXPECT_EQ(character->GetSkin().GetOutputAdapter(), &meshes.output);
  // Selecting mesh 1 leaves a mark on the input adapter, which lets the next check see that a
  // repeated call with the same group left the adapter as it was.
  meshes.input.SelectMesh(1);
  EXPECT_EQ(character->SetMesh(group.get(), nullptr), IFX_SUCCESS);
  EXPECT_EQ(meshes.input.GetCurrentMesh(), 1u);  // nothing changed
  // A new vertex map counts as a change, and is held (not owned).
  PairListTableArray map;
  EXPECT_EQ(character->SetMesh(group.get(), &map), IFX_SUCCESS);
  EXPECT_EQ(meshes.vertexMap, &map);
  // The two meshes have 3 and 2 vertices, and the skin's duplicates hold one slot for each, 5 in
  // total.
  EXPECT_EQ(character->GetSkin().Duplicates().Slots().GetSlotCount(), 5u);  // adopted
  // A null map in a later call means no new map; it does not clear the one already held.
  EXPECT_EQ(character->SetMesh(group.get(), nullptr), IFX_SUCCESS);
  EXPECT_EQ(meshes.vertexMap, &map);
}

}  // namespace

}  // namespace character_test
