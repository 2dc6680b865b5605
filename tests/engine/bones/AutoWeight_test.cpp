/*
 * Tests automatic skin weighting: how coinciding vertices are linked as duplicates, how vertices
 * are measured against tapered bones, and which stages a whole run goes through. A rig bundles a
 * character, its mesh group and an optional vertex map; its bones are added first and Attach then
 * poses them and hands over the meshes, after which weights can be assigned. The arm and
 * single-bone rigs attach themselves in their constructors. Results are read back from the skin's
 * weight records and duplicate lists and from the closest vertex kept on each bone, while recorded
 * progress texts serve as a trace of the stages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "BonesTestKit.h"
#include "Character.h"
#include "TestAllocators.h"

namespace auto_weight_test {

namespace {

constexpr F32 kNaN = std::numeric_limits<F32>::quiet_NaN();
constexpr F32 kInf = std::numeric_limits<F32>::infinity();

// A character, the mesh group it skins and an optional vertex map.
struct WeightRig {
  CharacterPtr character = NewCharacter();
  std::unique_ptr<IFXMeshGroup> group;
  std::unique_ptr<PairListTableArray> map;

  explicit WeightRig(const std::vector<HandMesh>& meshes, const HandVertexMap* entries = nullptr)
      : group(MakeMeshGroup(meshes)) {
    // Without entries the map stays null, and Attach then hands over the meshes with no map.
    if (entries != nullptr) map = MakeVertexMap(*entries);
  }
  Skin& skin() { return character->GetSkin(); }
  // Poses the bones as built, makes it the reference pose and hands over
  // the meshes.
  IFXRESULT Attach() {
    // The bones have to be in place by now. One added after Attach needs another UpdateTransforms
    // call, as the test that keeps its records does.
    character->UpdateTransforms(Character::kStoreGlobal);
    character->SetReferencePose();
    return character->SetMesh(group.get(), map.get());
  }
};

// Two bones along +x, each of length 2, with joints of radius 1 tapering to
// 0.5, and a strip of quads along them from x = -1 to 5.
struct ArmRig : WeightRig {
  BoneNode* upper;
  BoneNode* lower;

  static HandMesh Strip() {
    HandMesh mesh;
    // Thirteen columns, 0.5 apart: i = 0 gives x = -1 and i = 12 gives x = 5. Column i adds vertex
    // 2i at y = 0.5 and 2i + 1 at y = -0.5, which makes 26 vertices.
    for (U32 i = 0; i <= 12; ++i) {
      const F32 x = -1.0f + 0.5f * static_cast<F32>(i);
      mesh.positions.push_back({x, 0.5f, 0.0f});
      mesh.positions.push_back({x, -0.5f, 0.0f});
    }
    for (U32 i = 0; i < 12; ++i) {
      // Quad i lies between columns i and i + 1 and is split along the edge from 2i + 1 to 2i + 2.
      // The two triangles run along that edge in opposite directions, so they face the same way.
      mesh.faces.push_back({2 * i, 2 * i + 1, 2 * i + 2});
      mesh.faces.push_back({2 * i + 1, 2 * i + 3, 2 * i + 2});
    }
    return mesh;
  }

  ArmRig() : WeightRig({Strip()}) {
    upper = AddBone(*character, nullptr, "upper", 2.0f);
    lower = AddBone(*character, upper, "lower", 2.0f);
    for (BoneNode* bone : {upper, lower}) {
      bone->Data().startJointRadii = {0.0f, 1.0f, 1.0f};
      bone->Data().endJointRadii = {0.0f, 0.5f, 0.5f};
    }
    EXPECT_EQ(Attach(), IFX_SUCCESS);
    // Vertices 0 to 11 are the columns from x = -1 to 1.5 and go to the upper bone. Vertex 12 is
    // at x = 2, where the lower bone starts, so it and the rest go to bone 1.
    for (I32 v = 0; v < 26; ++v) AddWeight(skin(), Weight(0, v, v < 12 ? 0 : 1, 1.0f));
  }
};

std::vector<std::string> Expected(std::initializer_list<const char*> texts) { return {texts.begin(), texts.end()}; }

TEST(AutoWeightTest, StagesReportTheirTextsInOrder) {
  // The percentages fit i x 100 / n rounded down: ten passes give steps of 10 here, and three
  // passes give 0, 33 and 66 in the regenerating case below.
  const std::vector<std::string> smooth = {"Smooth Weights 0%",  "Smooth Weights 10%", "Smooth Weights 20%",
                                           "Smooth Weights 30%", "Smooth Weights 40%", "Smooth Weights 50%",
                                           "Smooth Weights 60%", "Smooth Weights 70%", "Smooth Weights 80%",
                                           "Smooth Weights 90%"};
  struct Case {
    bool regenerate, rogue, smooth;
    std::vector<std::string> texts;
  };
  std::vector<std::string> onlySmooth = Expected({"Adopt VertexMap", "Find Overlap", "Filter Weights",
                                                  "Pre-Smooth Calc Joints", "Calc Joints 0%", "Smooth Weights"});
  onlySmooth.insert(onlySmooth.end(), smooth.begin(), smooth.end());
  onlySmooth.push_back("Cache Vertices");
  // A run that succeeds closes with an empty text; a run that fails does not send it.
  onlySmooth.push_back("");
  // All four runs share the first three stages and the caching at the end. Rogue removal on its
  // own first calculates joints and proximities, but after a regeneration it does not.
  // Regenerating smooths in three passes even though the smooth flag is off.
  const Case cases[] = {
      {false, false, true, onlySmooth},
      {true, true, false,
       Expected({"Adopt VertexMap", "Find Overlap", "Filter Weights", "Regenerate Weights 1", "Regenerate Joints 1",
                 "Calc Joints 0%", "Regenerate Smooth", "Smooth Weights 0%", "Smooth Weights 33%",
                 "Smooth Weights 66%", "Regenerate Joints 2", "Calc Joints 0%", "Regenerate Weights 2",
                 "Remove Rogue Weights", "Cache Vertices", ""})},
      {false, true, false,
       Expected({"Adopt VertexMap", "Find Overlap", "Filter Weights", "Pre-Rogue Calc Joints", "Calc Joints 0%",
                 "Pre-Rogue Proximities", "Remove Rogue Weights", "Refilter Weights", "Cache Vertices", ""})},
      {false, false, false, Expected({"Adopt VertexMap", "Find Overlap", "Filter Weights", "Cache Vertices", ""})},
  };
  for (const Case& c : cases) {
    // A new rig for each case, because a run changes the weights and duplicates that the next one
    // would start from.
    ArmRig rig;
    ProgressRecorder recorder;
    EXPECT_EQ(rig.character->AutoWeight(c.regenerate, c.rogue, c.smooth, 0.2f, 0.001f, 100.0f), IFX_SUCCESS);
    EXPECT_EQ(recorder.Texts(), c.texts) << c.regenerate << c.rogue << c.smooth;
  }
}

TEST(AutoWeightTest, WithoutMeshesOrWithABadCopyItStopsEarly) {
  CharacterPtr bare = NewCharacter();
  auto empty = MakeMeshGroup({});
  ASSERT_EQ(bare->SetMesh(empty.get(), nullptr), IFX_SUCCESS);
  {
    ProgressRecorder recorder;
    // An empty mesh group is refused before the first stage, so not even its text is sent.
    EXPECT_EQ(bare->AutoWeight(true, true, true, 0.2f, 0.001f, 100.0f), IFX_E_NOT_SET_UP);
    EXPECT_TRUE(recorder.Texts().empty());
  }
  // A copy at vertex 3 of a 3-vertex mesh: the map is refused when handed
  // over and again when weighting starts.
  const HandVertexMap entries = {{{{0, 0}, {0, 3}}}};
  WeightRig rig({{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {}}}, &entries);
  EXPECT_EQ(rig.Attach(), IFX_E_OUT_OF_RANGE);
  ProgressRecorder recorder;
  EXPECT_EQ(rig.character->AutoWeight(false, false, true, 0.2f, 0.001f, 100.0f), IFX_E_OUT_OF_RANGE);
  // A stage sends its text before it does its work, so the last text names the stage that failed.
  EXPECT_EQ(recorder.Texts(), Expected({"Adopt VertexMap"}));
}

TEST(AutoWeightTest, TheTopSpineLosesItsWeighting) {
  struct Case {
    std::vector<const char*> names;
    I32 chosen;  // -1: none
  };
  // Spine3 wins over the Spine2 on either side of it, and of the two Spine2 in the second row the
  // later one is taken. The last row holds near misses: three digits, a lower-case s, the words
  // swapped and a missing space. None of them is chosen.
  const Case cases[] = {
      {{"Bip01 Spine2", "Bip01 Spine3", "Bip01 Spine2"}, 1},
      {{"Bip01 Spine2", "Bip01 Head", "Bip02 Spine2"}, 2},
      {{"Bip01 Spine", "Bip01 Spine2"}, 1},
      {{"Bip001 Spine2", "Bip01 spine3", "Spine3 Bip01", "Bip01Spine3"}, -1},
  };
  for (const Case& c : cases) {
    CharacterPtr character = NewCharacter();
    for (const char* name : c.names) AddBone(*character, nullptr, name, 1.0f);
    character->SelectTopSpine();
    for (I32 b = 0; b < character->GetBoneCount(); ++b) {
      // At most one bone loses its weighting. With -1 no index matches, so all bones must stay
      // enabled.
      EXPECT_EQ(character->GetBone(b)->Data().weightingEnabled, b == c.chosen ? 0 : 1) << c.names[0] << " " << b;
    }
  }
}

// Author vertex i of entry f lists its copies; the first holds (f, i), the
// others (f, ~i) and are duplicates of the first.
TEST(AutoWeightTest, AdoptingAVertexMapPairsTheCopiesAndListsDuplicates) {
  // The pairs are mesh and vertex. Entry 1 has an author vertex 0 without copies, so the copies
  // after it must still be numbered 1.
  const HandVertexMap entries = {
      {{{0, 0}, {1, 2}, {0, 3}}, {{1, 0}}},
      {{}, {{0, 1}, {1, 1}}},
  };
  WeightRig rig({{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {}}, {{{0, 1, 0}, {1, 1, 0}, {2, 1, 0}}, {}}},
                &entries);
  ASSERT_EQ(rig.Attach(), IFX_SUCCESS);
  const MeshShare& meshes = rig.character->GetMeshShare();
  auto author = [&](I32 mesh, I32 vertex) {
    const AuthorVertex a = meshes.authorVertices[meshes.authorSlots.Slot(mesh, vertex)];
    return std::pair<I32, I32>{a.entry, a.index};
  };
  EXPECT_EQ(author(0, 0), (std::pair<I32, I32>{0, 0}));
  // ~0 is -1, so the sign marks a later copy and a second ~ gives the author vertex back. Plain
  // negation could not mark a copy of vertex 0.
  EXPECT_EQ(author(1, 2), (std::pair<I32, I32>{0, ~0}));
  EXPECT_EQ(author(0, 3), (std::pair<I32, I32>{0, ~0}));
  EXPECT_EQ(author(1, 0), (std::pair<I32, I32>{0, 1}));
  EXPECT_EQ(author(0, 1), (std::pair<I32, I32>{1, 1}));
  EXPECT_EQ(author(1, 1), (std::pair<I32, I32>{1, ~1}));
  EXPECT_EQ(author(0, 2), (std::pair<I32, I32>{0, 0}));  // not in the map

  const DuplicateLists& duplicates = rig.skin().Duplicates();
  // The map links one way, from the first copy to the others, whose own lists stay empty.
  // FindOverlap, by contrast, links both ways.
  EXPECT_EQ(ListOf(duplicates, 0, 0), (std::vector<VertexRef>{{1, 2}, {0, 3}}));
  EXPECT_EQ(ListOf(duplicates, 0, 1), (std::vector<VertexRef>{{1, 1}}));
  EXPECT_TRUE(ListOf(duplicates, 1, 2).empty());
  EXPECT_TRUE(ListOf(duplicates, 1, 0).empty());

  struct Case {
    I32 mesh, vertex;
    IFXRESULT result;
    VertexRef first;
  };
  // Vertex (1, 0) is in the map without further copies, so it is its own first copy. Mesh 0 has
  // four vertices, so vertex 4 is one past the end; mesh 2 and mesh -1 are out of range on either
  // side.
  const Case cases[] = {
      {0, 0, IFX_SUCCESS, {0, 0}},     {1, 2, IFX_SUCCESS, {0, 0}},  {0, 3, IFX_SUCCESS, {0, 0}},
      {1, 1, IFX_SUCCESS, {0, 1}},     {1, 0, IFX_SUCCESS, {1, 0}},  {0, 4, IFX_E_BAD_INDEX, {}},
      {2, 0, IFX_E_BAD_INDEX, {}},     {-1, 0, IFX_E_BAD_INDEX, {}},
  };
  for (const Case& c : cases) {
    I32 mesh = -7, vertex = -7;
    EXPECT_EQ(rig.character->GetFirstCopy(c.mesh, c.vertex, &mesh, &vertex), c.result) << c.mesh << "," << c.vertex;
    if (c.result == IFX_SUCCESS) {
      EXPECT_EQ((VertexRef{mesh, vertex}), c.first);
    }
  }
  I32 mesh = 0, vertex = 0;
  EXPECT_EQ(rig.character->GetFirstCopy(0, 0, nullptr, &vertex), IFX_E_NULL_ARGUMENT);
  CharacterPtr unmapped = NewCharacter();
  ASSERT_EQ(unmapped->SetMesh(rig.group.get(), nullptr), IFX_SUCCESS);
  // Without a map the lookup is an error; it does not fall back to calling each vertex its own
  // first copy.
  EXPECT_EQ(unmapped->GetFirstCopy(0, 0, &mesh, &vertex), IFX_E_NOT_SET_UP);
}

// --- Find Overlap ---

struct Gathered {
  VertexRef ref;
  Vector3 p;
};

// The search as a plain sweep: every vertex in gather order, stably sorted
// by z (NaN last), compared with the vertices after it while their z gap is
// below the tolerance.
std::vector<std::vector<VertexRef>> SweepModel(const std::vector<HandMesh>& meshes, F32 tolerance,
                                               std::vector<std::vector<VertexRef>> lists) {
  std::vector<Gathered> all;
  std::vector<U32> bases;
  for (U32 m = 0; m < meshes.size(); ++m) {
    // A mesh's base is the number of vertices in the meshes before it. It lets slot() find a
    // vertex's list by its original place after the sort has moved the vertex.
    bases.push_back(static_cast<U32>(all.size()));
    for (U32 v = 0; v < meshes[m].positions.size(); ++v) all.push_back({{I32(m), I32(v)}, meshes[m].positions[v]});
  }
  std::stable_sort(all.begin(), all.end(), [](const Gathered& a, const Gathered& b) {
    // NaN is never less than anything, and a number is less than NaN. Comparing z alone would make
    // NaN equal to every number, which is not a valid order for the sort.
    return !std::isnan(a.p.z) && (std::isnan(b.p.z) || a.p.z < b.p.z);
  });
  auto slot = [&](VertexRef r) { return bases[U32(r.mesh)] + U32(r.vertex); };
  for (U32 e = 0; e < all.size(); ++e) {
    // Once the gap reaches the tolerance, later vertices are no closer in z, so the sweep can
    // stop. A NaN gap also ends it, which loses nothing, since the vertices from there on have NaN
    // in z too.
    for (U32 k = e + 1; k < all.size() && all[k].p.z - all[e].p.z < tolerance; ++k) {
      Vector3 d = all[k].p;
      d.Subtract(all[e].p);
      // Written as not less, so that a NaN distance is skipped as well; a test for greater or
      // equal would let it through.
      if (!(d.CalcMagnitude() < tolerance)) continue;
      // Lists are compared element by element, so the order in which links are appended is part of
      // what is checked.
      lists[slot(all[e].ref)].push_back(all[k].ref);
      lists[slot(all[k].ref)].push_back(all[e].ref);
    }
  }
  return lists;
}

// Collects the lists by mesh and then by vertex, the order that slot() in SweepModel uses, so the
// result can serve as the model's starting lists and be compared with its answer.
std::vector<std::vector<VertexRef>> DuplicatesOf(Skin& skin, const std::vector<HandMesh>& meshes) {
  std::vector<std::vector<VertexRef>> lists;
  for (U32 m = 0; m < meshes.size(); ++m) {
    for (U32 v = 0; v < meshes[m].positions.size(); ++v) lists.push_back(ListOf(skin.Duplicates(), I32(m), I32(v)));
  }
  return lists;
}

TEST(FindOverlapTest, LinksPairsCloserThanTheTolerance) {
  struct Case {
    F32 tolerance;
    Vector3 second;
    bool linked;
  };
  // The limit is strict: 0.1 apart at tolerance 0.1 is no link, 0.099 is one. The full distance
  // counts, so 0.06 on each axis is about 0.104 and fails, while 0.05 gives about 0.087 and links.
  // Tolerance 0 does not link even coinciding points, but 1e-30 does, and NaN never links.
  const Case cases[] = {
      {0.1f, {0.1f, 0.0f, 0.0f}, false},  {0.1f, {0.099f, 0.0f, 0.0f}, true},
      {0.1f, {0.0f, 0.0f, 0.1f}, false},  {0.1f, {0.0f, 0.0f, 0.099f}, true},
      {0.1f, {0.06f, 0.06f, 0.06f}, false}, {0.1f, {0.05f, 0.05f, 0.05f}, true},
      {0.0f, {0.0f, 0.0f, 0.0f}, false},  {kNaN, {0.0f, 0.0f, 0.0f}, false},
      {0.1f, {kInf, 0.0f, 0.0f}, false},  {0.1f, {0.0f, kNaN, 0.0f}, false},
      {kInf, {1e10f, -1e10f, 5.0f}, true}, {1e-30f, {0.0f, 0.0f, 0.0f}, true},
  };
  for (const Case& c : cases) {
    WeightRig rig({{{{0, 0, 0}, c.second}, {}}});
    ASSERT_EQ(rig.Attach(), IFX_SUCCESS);
    ASSERT_EQ(rig.character->FindOverlap(c.tolerance), IFX_SUCCESS);
    const auto expected = c.linked ? std::vector<VertexRef>{{0, 1}} : std::vector<VertexRef>{};
    EXPECT_EQ(ListOf(rig.skin().Duplicates(), 0, 0), expected) << c.tolerance << " " << c.second.x;
  }
}

// A negative tolerance keeps the map's lists; a pair the map lists already
// is appended again.
TEST(FindOverlapTest, AddsToTheListsTheMapMade) {
  const HandVertexMap entries = {{{{0, 0}, {0, 1}}}};
  WeightRig rig({{{{0, 0, 0}, {0, 0, 0}, {5, 0, 0}}, {}}}, &entries);
  ASSERT_EQ(rig.Attach(), IFX_SUCCESS);
  ASSERT_EQ(rig.character->FindOverlap(-1.0f), IFX_SUCCESS);
  EXPECT_EQ(ListOf(rig.skin().Duplicates(), 0, 0), (std::vector<VertexRef>{{0, 1}}));
  ASSERT_EQ(rig.character->FindOverlap(0.1f), IFX_SUCCESS);
  EXPECT_EQ(ListOf(rig.skin().Duplicates(), 0, 0), (std::vector<VertexRef>{{0, 1}, {0, 1}}));
  // The search links both ways, so vertex 1 now lists vertex 0 once, while vertex 0 has the map's
  // link and the new one.
  EXPECT_EQ(ListOf(rig.skin().Duplicates(), 0, 1), (std::vector<VertexRef>{{0, 0}}));
}

std::vector<HandMesh> Cloud(std::mt19937& random, U32 meshes, U32 count, F32 flatShare, F32 step) {
  // Coordinates are multiples of the step, so many vertices share a z value, coincide, or lie
  // about the tolerance apart, where the order of links and the strict limit matter.
  std::uniform_int_distribution<int> cell(0, 12);
  std::uniform_real_distribution<F32> unit(0.0f, 1.0f);
  std::vector<HandMesh> cloud(meshes);
  for (U32 i = 0; i < count; ++i) {
    HandMesh& mesh = cloud[i % meshes];
    // One roll picks the special cases, so the bands are shares of the cloud: above 0.97 about 3%
    // copy the mesh's first vertex, and between 0.3 and 0.5 a fifth move off the grid. The order
    // of the lines matters: the NaN has to be set after the cluster copy, which would overwrite
    // it.
    const F32 roll = unit(random);
    Vector3 p{step * static_cast<F32>(cell(random)), step * static_cast<F32>(cell(random)),
              step * static_cast<F32>(cell(random))};
    if (roll < flatShare) p.z = 0.0f;                                // a flat layer
    if (roll > 0.97f && !mesh.positions.empty()) p = mesh.positions[0];  // a coincident cluster
    if (roll > 0.995f) p.z = kNaN;
    if (roll > 0.5f && roll < 0.505f) p.x = kInf;
    if (roll > 0.3f && roll < 0.5f) p.x += 0.013f * unit(random);
    mesh.positions.push_back(p);
  }
  return cloud;
}

TEST(FindOverlapTest, MatchesThePlainSweepOnRandomClouds) {
  // The seed is fixed, but the cases share one generator, so adding or moving a case changes the
  // clouds of the cases after it.
  std::mt19937 random(28);
  // These entries reach vertex 5 of mesh 1, so each cloud needs at least two meshes with six
  // vertices or the map is refused.
  const HandVertexMap entries = {{{{0, 0}, {1, 0}}, {{0, 2}, {0, 3}, {1, 5}}}};
  struct Case {
    U32 meshes, count;
    F32 flatShare, step, tolerance;
  };
  const Case cases[] = {{2, 600, 0.0f, 0.05f, 0.1f}, {3, 900, 0.6f, 0.05f, 0.1f}, {2, 700, 1.0f, 0.07f, 0.1f},
                        {2, 500, 0.3f, 0.1f, 0.1f},  {3, 800, 0.5f, 0.02f, 0.05f}};
  for (const Case& c : cases) {
    const std::vector<HandMesh> cloud = Cloud(random, c.meshes, c.count, c.flatShare, c.step);
    WeightRig rig(cloud, &entries);
    ASSERT_EQ(rig.Attach(), IFX_SUCCESS);
    // Read before the search: the model starts from the map's links and appends to them, as
    // FindOverlap does.
    const auto adopted = DuplicatesOf(rig.skin(), cloud);
    ASSERT_EQ(rig.character->FindOverlap(c.tolerance), IFX_SUCCESS);
    const auto found = DuplicatesOf(rig.skin(), cloud);
    EXPECT_EQ(found, SweepModel(cloud, c.tolerance, adopted)) << c.count << " " << c.flatShare;
    U64 links = 0;
    for (const auto& list : found) links += list.size();
    EXPECT_GT(links, c.count);  // the case links a good share of the cloud
  }
}

// --- Proximity weights ---

// One bone of length 2 along +x, radii 1 at the start and 0.5 at the end,
// and vertices at the given places.
struct BoneRig : WeightRig {
  BoneNode* bone;
  explicit BoneRig(const std::vector<Vector3>& points, F32 length = 2.0f) : WeightRig({{points, {}}}) {
    bone = AddBone(*character, nullptr, "bone", length);
    bone->Data().startJointRadii = {0.0f, 1.0f, 1.0f};
    bone->Data().endJointRadii = {0.0f, 0.5f, 0.5f};
    EXPECT_EQ(Attach(), IFX_SUCCESS);
  }
};

// Word 4 of each regenerated record is the vertex's distance in radii.
TEST(AssignWeightsTest, MeasuresAgainstATaperedCapsule) {
  struct Case {
    Vector3 point;
    F32 scaled;    // expected distance with joint radii
    F32 unscaled;  // and with radius 1
  };
  // The bone spans x = 0 to 2, and the distance to it is divided by the radius there. Midway that
  // is (1 + 0.5) / 2 = 0.75, so 0.75 becomes 1. Past an end the radius shrinks with the overshoot
  // in bone lengths: at x = 3, half a length, 1 / 0.25 = 4. At a whole length or more the factor
  // is 0.1, so x = 4 gives 2 / 0.05 = 40.
  const Case cases[] = {
      {{1.0f, 0.75f, 0.0f}, 1.0f, 0.75f},              // mid-way: radius 0.75
      {{0.0f, 0.0f, 2.0f}, 2.0f, 2.0f},                // at the start: radius 1
      {{3.0f, 0.0f, 0.0f}, 1.0f / (0.5f * 0.5f), 1.0f},  // half a length beyond: r1 x 0.5
      {{4.0f, 0.0f, 0.0f}, 2.0f / (0.5f * 0.1f), 2.0f},  // a length beyond: r1 x 0.1
      {{5.0f, 0.0f, 0.0f}, 3.0f / (0.5f * 0.1f), 3.0f},
      {{-1.0f, 0.0f, 0.0f}, 1.0f / 0.5f, 1.0f},         // half a length before: r0 x 0.5
      {{-3.0f, 0.0f, 0.0f}, 3.0f / 0.1f, 3.0f},         // far before: r0 x 0.1
  };
  for (bool scaled : {true, false}) {
    std::vector<Vector3> points;
    for (const Case& c : cases) points.push_back(c.point);
    BoneRig rig(points);
    ASSERT_EQ(rig.skin().AssignWeights(*rig.character, scaled, false), IFX_SUCCESS);
    ASSERT_EQ(rig.skin().Weights().size(), std::size(cases));
    for (U32 i = 0; i < std::size(cases); ++i) {
      const SkinWeight& record = rig.skin().Weights()[i];
      EXPECT_EQ(record.vertex, I32(i));
      EXPECT_EQ(record.bone, 0);
      EXPECT_EQ(record.weight, 1.0f);
      // position.x carries the distance here, not a coordinate.
      EXPECT_FLOAT_EQ(record.position.x, scaled ? cases[i].scaled : cases[i].unscaled) << i << " " << scaled;
    }
    // Vertex 0 is the nearest both ways: 1 against 2 or more when scaled, 0.75 against 1 or more
    // when not.
    EXPECT_EQ(rig.bone->Data().closestVertex, 0);
    EXPECT_EQ(rig.bone->Data().closestDistance, scaled ? 1.0f : 0.75f);
  }
}

// Radii never exceed twice the length; a bone of length 0 is skipped when
// scaled and measured as a point otherwise.
TEST(AssignWeightsTest, ShortAndEmptyBones) {
  // Twice the length is 0.5, which caps the start radius of 1, so the distance of 0.5 becomes 1.
  // Uncapped, the radius at x = 0.1 would be 0.8 and the result 0.625.
  BoneRig stub({{0.1f, 0.5f, 0.0f}}, 0.25f);
  ASSERT_EQ(stub.skin().AssignWeights(*stub.character, true, false), IFX_SUCCESS);
  EXPECT_FLOAT_EQ(stub.skin().Weights()[0].position.x, 0.5f / 0.5f);

  BoneRig point({{1.0f, 0.0f, 0.0f}, {-2.0f, 0.0f, 0.0f}}, 0.0f);
  ASSERT_EQ(point.skin().AssignWeights(*point.character, true, false), IFX_SUCCESS);
  // With its only bone skipped, a vertex has no candidate and gets no record, and the bone reports
  // -1 for having no closest vertex.
  EXPECT_TRUE(point.skin().Weights().empty());
  EXPECT_EQ(point.bone->Data().closestDistance, -1.0f);
  ASSERT_EQ(point.skin().AssignWeights(*point.character, false, false), IFX_SUCCESS);
  ASSERT_EQ(point.skin().Weights().size(), 2u);
  EXPECT_EQ(point.skin().Weights()[0].position.x, 1.0f);
  EXPECT_EQ(point.skin().Weights()[1].position.x, 2.0f);
}

// Two bones side by side: a vertex as far from both goes to the first, one
// nearer the second to it; a disabled bone is not a candidate when scaled.
TEST(AssignWeightsTest, TiesKeepTheEarlierBone) {
  // The bones lie at y = 0 and y = 2. The vertex at y = 1 is 1 away from both, the one at 1.5 is
  // 0.5 from the second, and the one at 0.2 is 0.2 from the first.
  WeightRig rig({{{{1, 1, 0}, {1, 1.5f, 0}, {1, 0.2f, 0}}, {}}});
  BoneNode* first = AddBone(*rig.character, nullptr, "first", 2.0f);
  BoneNode* second = AddBone(*rig.character, nullptr, "second", 2.0f, {0, 2, 0});
  for (BoneNode* bone : {first, second}) {
    bone->Data().startJointRadii = bone->Data().endJointRadii = {0.0f, 1.0f, 1.0f};
  }
  ASSERT_EQ(rig.Attach(), IFX_SUCCESS);
  ASSERT_EQ(rig.skin().AssignWeights(*rig.character, true, false), IFX_SUCCESS);
  ASSERT_EQ(rig.skin().Weights().size(), 3u);
  EXPECT_EQ(rig.skin().Weights()[0].bone, 0);
  EXPECT_EQ(rig.skin().Weights()[1].bone, 1);
  EXPECT_EQ(rig.skin().Weights()[2].bone, 0);
  // Now even the vertex at y = 0.2 must go to the second bone, 1.8 away. The -1 below also shows
  // that a run clears the closest distance left by the run before.
  first->Data().weightingEnabled = 0;
  ASSERT_EQ(rig.skin().AssignWeights(*rig.character, true, false), IFX_SUCCESS);
  for (const SkinWeight& record : rig.skin().Weights()) EXPECT_EQ(record.bone, 1);
  EXPECT_EQ(first->Data().closestDistance, -1.0f);
}

// A vertex by the segment from the parent's tip to a displaced child is
// credited to the parent; without the displacement there is no connector,
// and the parent's end and the child's start measure the same (the earlier
// bone keeps the tie).
TEST(AssignWeightsTest, ConnectorHitsGoToTheParent) {
  for (bool displaced : {true, false}) {
    WeightRig rig({{{{1.0f, 0.5f, 0.1f}}, {}}});
    BoneNode* parent = AddBone(*rig.character, nullptr, "parent", 1.0f);
    BoneNode* child = AddBone(*rig.character, parent, "child", 1.0f, displaced ? Vector3{0, 1, 0} : Vector3{});
    for (BoneNode* bone : {parent, child}) {
      bone->Data().startJointRadii = bone->Data().endJointRadii = {0.0f, 1.0f, 1.0f};
    }
    ASSERT_EQ(rig.Attach(), IFX_SUCCESS);
    rig.character->RefreshConnectors();
    ASSERT_EQ(rig.skin().AssignWeights(*rig.character, false, false), IFX_SUCCESS);
    ASSERT_EQ(rig.skin().Weights().size(), 1u);
    const SkinWeight& record = rig.skin().Weights()[0];
    EXPECT_EQ(record.bone, parent->GetIndex());
    // The displaced child starts at (1, 1, 0), so the connector passes the vertex at 0.1. Without
    // it the nearest point is the shared joint at (1, 0, 0), and the distance is the root of 0.25
    // + 0.01.
    EXPECT_NEAR(record.position.x, displaced ? 0.1f : std::sqrt(0.26f), 1e-6f);
    EXPECT_EQ(child->Data().closestDistance, -1.0f);
  }
}

// Keeping the records, each gets its own bone's distance; the closest
// vertices follow the nearest records.
TEST(AssignWeightsTest, KeepingRecordsWritesTheirDistances) {
  BoneRig rig({{1.0f, 0.75f, 0.0f}, {3.0f, 0.0f, 0.0f}});
  BoneNode* other = AddBone(*rig.character, nullptr, "other", 2.0f, {0, 0, 10});
  other->Data().startJointRadii = other->Data().endJointRadii = {0.0f, 1.0f, 1.0f};
  // The second bone came after Attach, so its global transform has to be stored before distances
  // are measured against it.
  rig.character->UpdateTransforms(Character::kStoreGlobal);
  SetWeights(rig.skin(), {Weight(0, 0, 0, 0.5f), Weight(0, 0, 1, 0.5f), Weight(0, 1, 0, 1.0f)});
  ASSERT_EQ(rig.skin().AssignWeights(*rig.character, true, true), IFX_SUCCESS);
  const SkinWeights& records = rig.skin().Weights();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_FLOAT_EQ(records[0].position.x, 1.0f);
  // The record keeps its own bone although the first bone is far nearer: 0.75 along y and 10 along
  // z, with radius 1.
  EXPECT_FLOAT_EQ(records[1].position.x, std::sqrt(0.75f * 0.75f + 100.0f));
  EXPECT_FLOAT_EQ(records[2].position.x, 4.0f);
  EXPECT_EQ(records[0].weight, 0.5f);
  EXPECT_EQ(rig.bone->Data().closestVertex, 0);
  // This bone has a record for vertex 0, but the first bone's record is nearer, so it is credited
  // with no closest vertex.
  EXPECT_EQ(other->Data().closestDistance, -1.0f);
}

// Every allocation of the run can fail: each failure ends the run with
// IFX_E_NO_MEMORY and no closing text, and a run with enough gives what an
// unlimited one gives.
TEST(AutoWeightTest, AFailedAllocationEndsTheRun) {
  auto run = [](long successes, std::vector<SkinWeight>& out, std::vector<std::string>& texts) {
    const HandVertexMap entries = {{{{0, 2}, {0, 4}}}};
    ArmRig rig;
    // The arm rig attached itself without a map. Handing over the meshes again with one makes the
    // run adopt it too, and doing so before the limit starts keeps this setup out of the count.
    rig.map = MakeVertexMap(entries);
    EXPECT_EQ(rig.character->SetMesh(rig.group.get(), rig.map.get()), IFX_SUCCESS);
    ProgressRecorder recorder;
    IFXRESULT result;
    {
      // The limit ends with this block, so copying the results out below is not subject to it.
      FailingAllocations failing(successes);
      result = rig.character->AutoWeight(true, true, true, 0.2f, 0.001f, 100.0f);
    }
    out = WeightsOf(rig.skin());
    texts = recorder.Texts();
    return result;
  };
  std::vector<SkinWeight> full;
  std::vector<std::string> fullTexts;
  ASSERT_EQ(run(1L << 30, full, fullTexts), IFX_SUCCESS);
  // The number of allocations the full run asked for. Limits from 0 to needed - 1 must each fail
  // somewhere, and needed itself must be just enough.
  const long needed = FailingAllocations::Requests();
  ASSERT_GT(needed, 20);
  for (long successes = 0; successes < needed; ++successes) {
    std::vector<SkinWeight> records;
    std::vector<std::string> texts;
    ASSERT_EQ(run(successes, records, texts), IFX_E_NO_MEMORY) << successes;
    // Even with no allocation granted, the first stage has already sent its text.
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(texts.back(), "") << successes;
  }
  std::vector<SkinWeight> records;
  std::vector<std::string> texts;
  ASSERT_EQ(run(needed, records, texts), IFX_SUCCESS);
  EXPECT_EQ(texts, fullTexts);
  ASSERT_EQ(records.size(), full.size());
  // Compares bytes, so the results must agree to the last bit. The sizes have to match first,
  // since memcmp reads full.size() records from both.
  EXPECT_EQ(std::memcmp(records.data(), full.data(), full.size() * sizeof(SkinWeight)), 0);
}

}  // namespace

}  // namespace auto_weight_test
