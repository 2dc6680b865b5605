#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <tuple>
#include <string>

#include "GLEntryPoints.h"
#include "GLRecorder.h"
#include "IFXMeshGroup.h"
#include "ManagerTestKit.h"
#include "MeshAdapter.h"
#include "Pi.h"
#include "SkeletonDebugDrawer.h"

namespace bones_display_test {

using namespace bones;

namespace {

// A manager drawing through the recording GL table.
struct DisplayRig {
  ManagerPtr manager{CreateBonesManager()};
  Character* character = CharacterOf(*manager);
  SkeletonDebugDrawer drawer{WorkingGL()};

  DisplayRig() { EXPECT_EQ(manager->SetDrawer(&drawer), IFX_SUCCESS); }
  void Set(U32 flag, bool on = true) { ASSERT_EQ(manager->SetBool(flag, on), IFX_SUCCESS); }
  std::vector<GLPrimitive> Draw() {
    ClearGLCalls();
    EXPECT_EQ(manager->Draw(), IFX_SUCCESS);
    return RecordedPrimitives();
  }
};

std::vector<GLPrimitive> OfMode(const std::vector<GLPrimitive>& primitives, U32 mode, size_t vertices = 0) {
  std::vector<GLPrimitive> out;
  for (const GLPrimitive& p : primitives) {
    if (p.mode == mode && (vertices == 0 || p.vertices.size() == vertices)) out.push_back(p);
  }
  return out;
}

F32 Length(const Vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

TEST(BonesDisplayTest, WithEveryFlagOffOnlyTheTransformsAreRecomputed) {
  DisplayRig rig;
  BoneNode* bone = AddBone(*rig.character, nullptr, "a", 2.0f);
  bone->Displacement() = {0, 0, 5};
  StageRecorder stages;
  EXPECT_TRUE(rig.Draw().empty());
  EXPECT_TRUE(RecordedGLCalls().empty());
  EXPECT_EQ(bone->GlobalTransform().GetTranslation(), (Vector3{0, 0, 5}));
  EXPECT_EQ(stages.Calls(), (std::vector<std::string>{"1+", "1-"}));

  EXPECT_EQ(rig.manager->SetDrawer(nullptr), IFX_SUCCESS);
  EXPECT_EQ(rig.manager->Draw(), IFX_E_BAD_INDEX);
  // A drawer without GL answers every call with a failure the display
  // does not look at.
  SkeletonDebugDrawer failed(nullptr);
  EXPECT_EQ(rig.manager->SetDrawer(&failed), IFX_SUCCESS);
  rig.Set(kDrawBones);
  rig.Set(kDrawGrid);
  ClearGLCalls();
  EXPECT_EQ(rig.manager->Draw(), IFX_SUCCESS);
  EXPECT_TRUE(RecordedGLCalls().empty());
}

// Width = length x f3, replaced by f4 below 0.001 or above f4; a bone shape's
// corner C1 lies at (0.2 length, width / 2, 0).
TEST(BonesDisplayTest, BoneWidthsAreCutToTheLargestWidth) {
  DisplayRig rig;
  AddBone(*rig.character, nullptr, "zero", 0.0f);
  AddBone(*rig.character, nullptr, "long", 100.0f);
  AddBone(*rig.character, nullptr, "short", 4.0f, {0, 0, 1});
  rig.Set(kDrawBones);
  ASSERT_EQ(rig.manager->SetInteger(kSelectedBone, -1), IFX_SUCCESS);
  const auto shapes = OfMode(rig.Draw(), gl::kLineStrip, 12);
  ASSERT_EQ(shapes.size(), 3u);
  struct Expected {
    Vector3 c1, tip, colour;
  };
  const Expected expected[] = {{{0, 1, 0}, {0, 0, 0}, {1, 1, 0}},
                               {{20, 1, 0}, {100, 0, 0}, {1, 1, 0}},
                               {{0.8f, 0.25f, 1}, {4, 0, 1}, {1, 0.7f, 0}}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ExpectNear(shapes[i].vertices[4], expected[i].c1);
    ExpectNear(shapes[i].vertices[8], expected[i].tip);
    ExpectNear(shapes[i].colours[0], expected[i].colour);
    ExpectNear(shapes[i].vertices[0], shapes[i].vertices[3]);  // O, C2, C3, O
  }
}

TEST(BonesDisplayTest, TheGridHasFortyOneLinesEachWay) {
  DisplayRig rig;
  rig.Set(kDrawGrid);
  const auto lines = OfMode(rig.Draw(), gl::kLines, 2);
  ASSERT_EQ(lines.size(), 82u);
  for (size_t k = 0; k < 41; ++k) {
    const F32 x = -240.0f + 12.0f * F32(k);
    EXPECT_EQ(lines[2 * k].vertices[0], (Vector3{x, -240, 0}));
    EXPECT_EQ(lines[2 * k].vertices[1], (Vector3{x, 240, 0}));
    EXPECT_EQ(lines[2 * k + 1].vertices[0], (Vector3{-240, x, 0}));
    EXPECT_EQ(lines[2 * k + 1].vertices[1], (Vector3{240, x, 0}));
    EXPECT_EQ(lines[2 * k].colours[0], (Vector3{0.6f, 0, 0}));
  }
  // A spacing whose extent is not finite and above 0 draws nothing (1e38
  // would make the extent infinite and the walk endless).
  for (F32 spacing : {1e38f, std::numeric_limits<F32>::infinity(), std::numeric_limits<F32>::quiet_NaN(), 0.0f,
                      -12.0f}) {
    ASSERT_EQ(rig.manager->SetFloat(kGridSpacing, spacing), IFX_SUCCESS);
    EXPECT_TRUE(rig.Draw().empty()) << spacing;
  }
  ASSERT_EQ(rig.manager->SetFloat(kGridSpacing, 1e37f), IFX_SUCCESS);
  EXPECT_EQ(rig.Draw().size(), 82u);
}

TEST(BonesDisplayTest, TheGizmoPointsAlongTheThreeAxes) {
  DisplayRig rig;
  rig.Set(kDrawGizmo);
  const auto shapes = OfMode(rig.Draw(), gl::kLineStrip, 12);
  ASSERT_EQ(shapes.size(), 3u);
  const Vector3 tips[3] = {{36, 0, 0}, {0, 36, 0}, {0, 0, 36}};
  const Vector3 colours[3] = {{0.8f, 0, 0}, {0, 0.8f, 0}, {0, 0, 0.8f}};
  for (size_t i = 0; i < 3; ++i) {
    ExpectNear(shapes[i].vertices[8], tips[i], 1e-4f);
    EXPECT_EQ(shapes[i].colours[0], colours[i]);
    EXPECT_NEAR(shapes[i].vertices[4][U32(i)], 0.2f * 36.0f, 1e-4f);  // C1 a fifth along
  }
}

// The limit gauges: an allowed, limited axis draws its forbidden range dim
// and its allowed range bright as arcs of the circle's 64 steps.
TEST(BonesDisplayTest, LimitArcsFollowTheirRange) {
  struct Case {
    F32 lower, upper;
    std::vector<size_t> strips;  // arc point counts, dim then bright
  };
  const Case cases[] = {
      {0.0f, 1.0f, {55, 11}},                            // 1 radian: 11 points
      {0.0f, 62.6f / 64.0f * kTwoPi, {2}},               // more than 63 steps: no bright arc
      {0.0f, 1e30f, {}},                                 // too long to count either way
      {0.0f, std::numeric_limits<F32>::quiet_NaN(), {}}  // nothing to count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.upper);
    DisplayRig rig;
    BoneNode* bone = AddBone(*rig.character, nullptr, "a", 1.0f);
    rig.character->SetReferencePose();
    JointConstraints& limits = bone->Data().constraints;
    limits.rotationAllowed[0] = limits.rotationAllowed[1] = 0;
    limits.limited[2] = 1;
    limits.lower[2] = c.lower;
    limits.upper[2] = c.upper;
    rig.Set(kDrawBones);
    rig.Set(kDrawLimits);
    const auto primitives = rig.Draw();
    std::vector<size_t> strips;
    const auto all = OfMode(primitives, gl::kLineStrip);
    ASSERT_EQ(all.at(0).vertices.size(), 12u);  // the bone itself
    for (size_t i = 1; i < all.size(); ++i) {
      const GLPrimitive& p = all[i];
      strips.push_back(p.vertices.size());
      for (const Vector3& v : p.vertices) EXPECT_NEAR(Length(v), 0.3f, 1e-5f);  // r = 0.3 x length
    }
    EXPECT_EQ(strips, c.strips);
    // Three axis lines, the reference tick and the current tick of z.
    EXPECT_EQ(OfMode(primitives, gl::kLines, 2).size(), 5u);
  }
  // An unlimited axis draws the whole circle.
  DisplayRig rig;
  AddBone(*rig.character, nullptr, "a", 1.0f);
  rig.character->SetReferencePose();
  rig.Set(kDrawBones);
  rig.Set(kDrawLimits);
  const auto strips = OfMode(rig.Draw(), gl::kLineStrip, BonesManager::kCirclePoints);
  EXPECT_EQ(strips.size(), 3u);
}

TEST(BonesDisplayTest, LabelsNeedAFontAndAreWrittenWhole) {
  DisplayRig rig;
  const std::string name(300, 'n');
  AddBone(*rig.character, nullptr, "a", 2.0f);
  AddBone(*rig.character, nullptr, name.c_str(), 4.0f, {0, 1, 0});
  rig.Set(kDrawBones);
  rig.Set(kDrawLabels);
  rig.Draw();
  EXPECT_EQ(CountGLCalls("glCallLists"), 0u);
  rig.drawer.SetListBase(1);
  rig.Draw();
  std::vector<GLCall> texts, positions;
  for (const GLCall& call : RecordedGLCalls()) {
    if (call.name == "glCallLists") texts.push_back(call);
    if (call.name == "glRasterPos3fv") positions.push_back(call);
  }
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "0:a");
  EXPECT_EQ(texts[1].text, "1:" + name);
  EXPECT_EQ(texts[1].args[0], 302);
  EXPECT_EQ(positions[1].args, (std::vector<double>{2, 1, 0}));  // the middle of the bone
}

// Each of the per-bone flags adds its shapes to every bone (link bones only
// with bool 12, and no joints for them).
TEST(BonesDisplayTest, EachBoneFlagAddsItsShapes) {
  DisplayRig rig;
  BoneNode* parent = AddBone(*rig.character, nullptr, "parent", 2.0f);
  BoneNode* child = AddBone(*rig.character, parent, "child", 2.0f, {0, 1, 0});
  rig.character->SetReferencePose();
  rig.character->UpdateTransforms(Character::kStoreGlobal);
  rig.character->RefreshConnectors();
  child->IKTarget() = 1;
  child->IKTargetPosition() = {5, 5, 5};
  ASSERT_EQ(rig.manager->SetInteger(kSelectedBone, 1), IFX_SUCCESS);
  rig.Set(kDrawBones);
  const auto bones = OfMode(rig.Draw(), gl::kLineStrip, 12);
  ASSERT_EQ(bones.size(), 2u);
  EXPECT_EQ(bones[0].colours[0], (Vector3{1, 1, 0}));  // not a sibling of the selected one
  EXPECT_EQ(bones[1].colours[0], (Vector3{0.5f, 0.5f, 1}));     // the selected one

  struct Case {
    U32 flag;
    U32 mode;
    size_t vertices;
    size_t count;
  };
  const Case cases[] = {
      {kDrawConnectors, gl::kLineStrip, 12, 3},           // one connector
      {kDrawBoneAxes, gl::kLines, 2, 6},                  // three axes each
      {kDrawJointBands, gl::kTriangleStrip, 36, 2},       // one band each
      {kDrawJointEllipses, gl::kLineStrip, 65, 4},        // two ellipses each
      {kDrawIKTargets, gl::kLineStrip, 12, 3},            // one target
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    rig.Set(c.flag);
    EXPECT_EQ(OfMode(rig.Draw(), c.mode, c.vertices).size(), c.count);
    rig.Set(c.flag, false);
  }
  rig.Set(kDrawIKTargets);
  const auto target = OfMode(rig.Draw(), gl::kLineStrip, 12).back();
  EXPECT_EQ(target.colours[0], (Vector3{1, 0, 1}));
  ExpectNear(target.vertices[0], {5, 5, 5});
  ExpectNear(target.vertices[8], {5.5f, 5, 5});  // length 2 w, w = 2 x 0.125
  rig.Set(kDrawIKTargets, false);

  rig.Set(kDrawConnectors);
  const auto connector = OfMode(rig.Draw(), gl::kLineStrip, 12)[1];
  EXPECT_EQ(connector.colours[0], (Vector3{0.6f, 1, 0.2f}));
  ExpectNear(connector.vertices[0], {2, 0, 0});  // the parent's tip
  ExpectNear(connector.vertices[8], {2, 1, 0});  // the child's base
  rig.Set(kDrawConnectors, false);

  rig.Set(kDrawJointBands);
  const auto band = OfMode(rig.Draw(), gl::kTriangleStrip, 36)[1];
  EXPECT_NEAR(band.colours[4].x, 0.6f, 1e-6f);  // k = 2: the shaded band, x 1.2 for the selected bone
  EXPECT_EQ(band.colours[0].x, 0.0f);

  ASSERT_EQ(child->CreateLinks(2), IFX_SUCCESS);
  rig.Set(kDrawJointBands, false);
  EXPECT_EQ(OfMode(rig.Draw(), gl::kLineStrip, 12).size(), 2u);
  rig.Set(kDrawLinkBones);
  rig.Set(kDrawJointBands);
  const auto primitives = rig.Draw();
  EXPECT_EQ(OfMode(primitives, gl::kLineStrip, 12).size(), 4u);
  EXPECT_EQ(OfMode(primitives, gl::kTriangleStrip, 36).size(), 2u);
  EXPECT_EQ(OfMode(primitives, gl::kLineStrip, 12)[2].colours[0], (Vector3{0.7f, 0.5f, 0}));  // a link
}

// A skin with one mesh of four vertices whose second face names a vertex
// the mesh lacks, and a packed block whose third group names a vertex
// past the mesh.
struct WeightsRig : DisplayRig {
  BoneNode* a = AddBone(*character, nullptr, "a", 2.0f);
  BoneNode* b = AddBone(*character, nullptr, "b", 2.0f, {0, 0, 3});
  std::unique_ptr<IFXMeshGroup> group =
      MakeMeshGroup({{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 2, 99}}}});

  WeightsRig() {
    character->SetReferencePose();
    EXPECT_EQ(manager->SetMeshGroup(group.get(), nullptr), IFX_SUCCESS);
    std::vector<VertexWeightBlock>& blocks = character->GetSkin().PackedWeights();
    blocks.resize(1);
    VertexWeightBlock& block = blocks[0];
    EXPECT_EQ(block.Allocate(60, 10), IFX_SUCCESS);
    const Vector3 n{0, 0, 1};
    EXPECT_EQ(block.AppendHeader(0, {0, 0, 0}, n), IFX_SUCCESS);
    EXPECT_EQ(block.AppendEntry(1.0f, 0), IFX_SUCCESS);
    EXPECT_EQ(block.AppendHeader(2, {0, 1, 0}, n), IFX_SUCCESS);
    EXPECT_EQ(block.AppendEntry(0.5f, 1), IFX_SUCCESS);
    EXPECT_EQ(block.AppendEntry(0.5f, 0), IFX_SUCCESS);
    EXPECT_EQ(block.AppendHeader(50, {9, 9, 9}, n), IFX_SUCCESS);
    EXPECT_EQ(block.AppendEntry(1.0f, 1), IFX_SUCCESS);
  }
  std::vector<Vector3> PointColours(const std::vector<GLPrimitive>& primitives) {
    std::vector<Vector3> colours;
    for (const GLPrimitive& p : OfMode(primitives, gl::kPoints)) colours.insert(colours.end(), p.colours.begin(), p.colours.end());
    return colours;
  }
};

TEST(BonesDisplayTest, WeightsAndNormalsSkipWhatTheMeshesLack) {
  WeightsRig rig;
  ASSERT_EQ(rig.manager->SetInteger(kSelectedBone, 1), IFX_SUCCESS);
  BoneData& selected = rig.b->Data();
  selected.closestMesh = 0;
  selected.closestVertex = 3;
  rig.Set(kDrawWeights);
  auto primitives = rig.Draw();
  const F32 half = std::sqrt(0.5f);
  EXPECT_EQ(rig.PointColours(primitives),
            (std::vector<Vector3>{{1, 0, 0}, {half, half, 0}, {1, 1, 1}}));  // vertex 50 left out
  // Lines from each vertex to the middle of the selected bone and its
  // siblings, in the bone's index colour.
  const auto lines = OfMode(primitives, gl::kLines, 2);
  ASSERT_EQ(lines.size(), 3u);
  ExpectNear(lines[0].vertices[1], {1, 0, 0});
  EXPECT_EQ(lines[0].colours[0], (Vector3{1, 0, 0}));
  ExpectNear(lines[1].vertices[1], {1, 0, 3});
  EXPECT_EQ(lines[1].colours[0], (Vector3{0, 1, 0}));
  ExpectNear(lines[2].vertices[0], {0, 1, 0});
  std::vector<double> sizes;
  for (const GLCall& call : RecordedGLCalls()) {
    if (call.name == "glPointSize") sizes.push_back(call.args[0]);
  }
  EXPECT_EQ(sizes, (std::vector<double>{4, 6, 1}));

  // Stale: a closest vertex and mesh the meshes lack, a display mesh past
  // the group.
  for (auto [mesh, vertex] : {std::pair{0, 4}, std::pair{1, 0}, std::pair{-1, 0}}) {
    selected.closestMesh = mesh;
    selected.closestVertex = vertex;
    EXPECT_EQ(rig.PointColours(rig.Draw()).size(), 2u);
  }
  ASSERT_EQ(rig.manager->SetInteger(kDisplayMesh, 2), IFX_SUCCESS);
  EXPECT_TRUE(rig.PointColours(rig.Draw()).empty());
  ASSERT_EQ(rig.manager->SetInteger(kDisplayMesh, 1), IFX_SUCCESS);
  EXPECT_EQ(rig.PointColours(rig.Draw()).size(), 2u);
  rig.Set(kDrawWeights, false);

  // The selected bone's weights as points: (1 - w, w, 0.5).
  rig.Set(kDrawBones);
  rig.Set(kDrawSelectedWeights);
  EXPECT_EQ(rig.PointColours(rig.Draw()), (std::vector<Vector3>{{0.5f, 0.5f, 0.5f}}));
  rig.Set(kDrawSelectedWeights, false);
  rig.Set(kDrawBones, false);

  // Normals: five corners of the faces name vertices of the mesh (two lines
  // each), then one line per vertex.
  rig.Set(kDrawNormals);
  primitives = rig.Draw();
  std::map<std::tuple<F32, F32, F32>, int> byColour;
  for (const GLPrimitive& p : OfMode(primitives, gl::kLines, 2)) ++byColour[{p.colours[0].x, p.colours[0].y, p.colours[0].z}];
  EXPECT_EQ(byColour[std::make_tuple(1.0f, 0.0f, 0.0f)], 5);
  EXPECT_EQ(byColour[std::make_tuple(1.0f, 1.0f, 0.0f)], 5);
  EXPECT_EQ(byColour[std::make_tuple(0.6f, 0.0f, 0.0f)], 4);
  EXPECT_EQ(OfMode(primitives, gl::kLines, 2)[0].vertices[1], (Vector3{0, 0, 1}));
}

// A rebuilt bone table leaves a selected link bone's index past the table:
// the display then treats it as no selection.
TEST(BonesDisplayTest, ASelectionLeftPastTheTableSelectsNothing) {
  WeightsRig rig;
  BoneNode* arm = AddBone(*rig.character, rig.a, "arm", 1.0f, {0, 1, 0});
  ASSERT_EQ(arm->CreateLinks(2), IFX_SUCCESS);
  ASSERT_EQ(rig.manager->SetInteger(kSelectedBone, 4), IFX_SUCCESS);
  rig.character->RebuildBoneTable();
  ASSERT_EQ(rig.character->GetBoneCount(), 3);
  for (U32 flag : {U32{kDrawBones}, U32{kDrawWeights}, U32{kDrawSelectedWeights}, U32{kDrawJointBands}}) rig.Set(flag);
  const auto primitives = rig.Draw();
  for (const GLPrimitive& shape : OfMode(primitives, gl::kLineStrip, 12)) {
    EXPECT_NE(shape.colours[0], (Vector3{0.5f, 0.5f, 1}));
  }
  EXPECT_EQ(rig.PointColours(primitives).size(), 2u);  // no closest-vertex point
}

// Bool 13 empties the display meshes' packed blocks (their announced weight
// count kept): deformation and the weight readers then find no groups.
TEST(BonesDisplayTest, EmptyingThePackedBlocksLeavesNothingToDeform) {
  WeightsRig rig;
  auto second = MakeGroup({Row(3), Row(3)});
  ASSERT_EQ(rig.manager->SetMeshGroup(second.get(), nullptr), IFX_SUCCESS);
  Skin& skin = rig.character->GetSkin();
  SetWeights(skin, {Weight(0, 1, 1, 1), Weight(1, 2, 1, 1)});
  skin.CacheVertices(*rig.character);
  ASSERT_EQ(skin.PackWeights(), IFX_SUCCESS);
  ASSERT_EQ(rig.manager->SetInteger(kDisplayMesh, 2), IFX_SUCCESS);
  rig.Set(kEmptyPackedBlocks);
  rig.Draw();
  EXPECT_EQ(skin.PackedWeights()[0].GetHeaderCount(), 1u);
  VertexWeightBlock& emptied = skin.PackedWeights()[1];
  EXPECT_EQ(emptied.GetHeaderCount(), 0u);
  EXPECT_EQ(emptied.GetWeightCount(), 1u);
  EXPECT_EQ(emptied.GetWrittenBytes(), 0u);
  VertexWeightBlock::Group group;
  EXPECT_FALSE(emptied.FindVertex(2, group));

  rig.b->Rotation() = Turn(1.0f, 2);
  IFXMeshGroup* out = nullptr;
  ASSERT_EQ(rig.manager->UpdateMotion(second.get(), &out), IFX_SUCCESS);
  MeshAdapter adapter;
  adapter.SetMeshGroup(second.get());
  ASSERT_EQ(adapter.SelectMesh(1), IFX_SUCCESS);
  EXPECT_EQ(adapter.ReadPosition(2), (Vector3{2, 0, 0}));
  ASSERT_EQ(adapter.SelectMesh(0), IFX_SUCCESS);
  EXPECT_NE(adapter.ReadPosition(1), (Vector3{1, 0, 0}));
  skin.Weights().clear();
  ASSERT_EQ(skin.UnpackWeights(), IFX_SUCCESS);
  EXPECT_EQ(skin.Weights().size(), 1u);  // only the first mesh's group
}

}  // namespace

}  // namespace bones_display_test
