/*
 * Exercises the steps that clean up skin weights on a mesh surface: building the neighbour graph,
 * flooding a bone along it, reassigning cut-off patches and smoothing weights between neighbours.
 * SurfaceRig sets up a character over hand-made meshes, and Chain adds a hand-written graph so
 * that floods can be tested apart from BuildNeighbours. The graph itself is compared with a slow
 * model written as plain scans. Floods need both the neighbour lists and the weight lists, and the
 * latter are built from the records already in the skin.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "BonesTestKit.h"
#include "Character.h"

namespace {

// Owns the mesh group and the vertex map for as long as the test runs, since SetMesh is handed
// plain pointers to both. The constructor uses EXPECT because the ASSERT macros return from the
// function, which a constructor does not allow. Without entries the map pointer stays null, and
// both setup calls must still succeed.
struct SurfaceRig {
  CharacterPtr character = NewCharacter();
  std::unique_ptr<IFXMeshGroup> group;
  std::unique_ptr<PairListTableArray> map;

  explicit SurfaceRig(const std::vector<HandMesh>& meshes, const HandVertexMap* entries = nullptr)
      : group(MakeMeshGroup(meshes)) {
    if (entries != nullptr) map = MakeVertexMap(*entries);
    EXPECT_EQ(character->SetMesh(group.get(), map.get()), IFX_SUCCESS);
    EXPECT_EQ(character->AdoptVertexMap(), IFX_SUCCESS);
  }
  Skin& skin() { return character->GetSkin(); }
  MeshAdapter& input() { return *skin().GetInputAdapter(); }
  // A bone with start radii r and end radii r.
  BoneNode* Bone(F32 radius) {
    BoneNode* bone = AddBone(*character, nullptr, "bone", 1.0f);
    bone->Data().startJointRadii = bone->Data().endJointRadii = {0.0f, radius, radius};
    return bone;
  }
};

using Lists = std::vector<std::vector<VertexRef>>;

// Flattens the lists to one per vertex, mesh after mesh, which is the layout NeighbourModel
// returns, so that the two can be compared with a single ==.
Lists NeighboursOf(const NeighbourLists& lists, const std::vector<HandMesh>& meshes) {
  Lists all;
  for (U32 m = 0; m < meshes.size(); ++m) {
    for (U32 v = 0; v < meshes[m].positions.size(); ++v) all.push_back(ListOf(lists, I32(m), I32(v)));
  }
  return all;
}

// The graph as plain scans: presence checks walk the list, the edge search
// walks the row of the lower vertex.
Lists NeighbourModel(const std::vector<HandMesh>& meshes, const Lists& duplicates) {
  Lists lists(duplicates.size());
  // The index of each mesh's first vertex in the flat result: meshes of 40, 30 and 52 vertices
  // start at 0, 40 and 70.
  std::vector<U32> bases;
  U32 next = 0;
  for (const HandMesh& mesh : meshes) {
    bases.push_back(next);
    next += static_cast<U32>(mesh.positions.size());
  }
  // Appends unless already present, so the order of first insertion is kept. That order matters
  // because the final comparison is element by element.
  auto add = [&](U32 m, U32 v, VertexRef item) {
    auto& list = lists[bases[m] + v];
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
  };
  for (U32 m = 0; m < meshes.size(); ++m) {
    const U32 count = static_cast<U32>(meshes[m].positions.size());
    struct Edge {
      U32 high, opposite;
    };
    std::vector<std::vector<Edge>> rows(count);
    for (const auto& face : meshes[m].faces) {
      // A face with a corner past the mesh is dropped whole; its valid corners do not become
      // neighbours through it.
      if (face[0] >= count || face[1] >= count || face[2] >= count) continue;
      for (U32 k = 0; k < 3; ++k) {
        const U32 a = face[k], b = face[(k + 1) % 3], c = face[(k + 2) % 3];
        add(m, a, {I32(m), I32(b)});
        add(m, b, {I32(m), I32(a)});
        // An edge is filed under its lower vertex, so 1-2 and 2-1 from two faces meet in the same
        // row.
        auto& row = rows[std::min(a, b)];
        auto found = std::find_if(row.begin(), row.end(), [&](const Edge& e) { return e.high == std::max(a, b); });
        // The second face on an edge joins the two corners facing it. The stored corner is not
        // replaced, so a third face is joined to the first face's corner and not to the second's.
        if (found != row.end()) {
          add(m, c, {I32(m), I32(found->opposite)});
          add(m, found->opposite, {I32(m), I32(c)});
        } else {
          row.push_back({std::max(a, b), c});
        }
      }
    }
    // Duplicates are added after the faces of the mesh, so they come last in each list, and those
    // that are already neighbours are skipped.
    for (U32 v = 0; v < count; ++v) {
      for (const VertexRef& d : duplicates[bases[m] + v]) add(m, v, d);
    }
  }
  return lists;
}

TEST(BuildNeighboursTest, TwoTrianglesOnAnEdge) {
  // The triangles share edge 1-2, with corners 0 and 3 facing it. These two become neighbours
  // without an edge between them, and each comes last in the other's list because the link is
  // found on the second face's last edge.
  const std::vector<HandMesh> meshes = {{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3, 2}}}};
  SurfaceRig rig(meshes);
  NeighbourLists lists;
  ASSERT_EQ(rig.skin().BuildNeighbours(rig.input(), lists), IFX_SUCCESS);
  EXPECT_EQ(ListOf(lists, 0, 0), (std::vector<VertexRef>{{0, 1}, {0, 2}, {0, 3}}));
  EXPECT_EQ(ListOf(lists, 0, 3), (std::vector<VertexRef>{{0, 1}, {0, 2}, {0, 0}}));
  EXPECT_EQ(ListOf(lists, 0, 1), (std::vector<VertexRef>{{0, 0}, {0, 2}, {0, 3}}));
}

// The hub is vertex 0, the lower end of every spoke, so all spokes fall into one edge row.
// Fan(2000) gives the hub 2,001 neighbours.
HandMesh Fan(U32 blades) {
  HandMesh fan;
  fan.positions.push_back({0, 0, 0});
  for (U32 i = 0; i <= blades; ++i) fan.positions.push_back({F32(i), 1.0f, 0.0f});
  for (U32 i = 1; i <= blades; ++i) fan.faces.push_back({0, i, i + 1});
  return fan;
}

// Random faces over few vertices: shared edges met by three and more
// faces, degenerate faces, corners past the mesh (such a face is skipped),
// and duplicates from a vertex map and from the overlap search.
HandMesh RandomMesh(std::mt19937& random, U32 vertices, U32 faces) {
  // The range includes `vertices` itself, one past the last valid index, which produces the faces
  // that must be skipped.
  std::uniform_int_distribution<U32> pick(0, vertices);
  std::uniform_int_distribution<int> cell(0, 4);
  HandMesh mesh;
  // Positions lie on a 5 x 5 grid with a step of 0.1, so 40 vertices must share places. The step
  // is wider than the 0.05 given to FindOverlap, so two vertices either coincide or are clearly
  // apart.
  for (U32 v = 0; v < vertices; ++v) mesh.positions.push_back({0.1f * F32(cell(random)), 0.1f * F32(cell(random)), 0});
  for (U32 f = 0; f < faces; ++f) mesh.faces.push_back({pick(random), pick(random), pick(random)});
  return mesh;
}

TEST(BuildNeighboursTest, MatchesThePlainScans) {
  std::mt19937 random(2828);
  const HandVertexMap entries = {{{{0, 0}, {1, 3}, {2, 5}}, {{1, 0}, {0, 7}}}};
  const std::vector<std::vector<HandMesh>> cases = {
      {Fan(2000)},
      {RandomMesh(random, 40, 300), RandomMesh(random, 30, 200), Fan(50)},
      {RandomMesh(random, 12, 400), RandomMesh(random, 200, 150), RandomMesh(random, 9, 30)},
  };
  for (const auto& meshes : cases) {
    // The map entries refer to meshes 0, 1 and 2, so they fit only the cases with three meshes.
    const bool mapped = meshes.size() == 3;
    SurfaceRig rig(meshes, mapped ? &entries : nullptr);
    ASSERT_EQ(rig.character->FindOverlap(0.05f), IFX_SUCCESS);
    // The model starts from the duplicates the skin has already found, so a mismatch points at the
    // graph and not at the overlap search.
    Lists duplicates;
    for (U32 m = 0; m < meshes.size(); ++m) {
      for (U32 v = 0; v < meshes[m].positions.size(); ++v) {
        duplicates.push_back(ListOf(rig.skin().Duplicates(), I32(m), I32(v)));
      }
    }
    NeighbourLists lists;
    ASSERT_EQ(rig.skin().BuildNeighbours(rig.input(), lists), IFX_SUCCESS);
    EXPECT_EQ(NeighboursOf(lists, meshes), NeighbourModel(meshes, duplicates)) << meshes.size();
  }
}

// --- Floods and rogue weights ---

// A mesh of `count` vertices in a row, each the neighbour of the next, and
// one record of bone 0 per vertex.
struct Chain : SurfaceRig {
  NeighbourLists neighbours;
  WeightLists lists;

  explicit Chain(U32 count) : SurfaceRig({{std::vector<Vector3>(count), {}}}) {
    EXPECT_EQ(neighbours.Size(input()), IFX_SUCCESS);
    IFXRESULT result = IFX_SUCCESS;
    for (U32 v = 0; v < count; ++v) {
      // Once an append has failed the rest are skipped, so the first error is the one reported
      // below.
      if (v > 0 && IFXSUCCESS(result)) result = neighbours.AppendAt(v, {0, I32(v - 1)});
      if (v + 1 < count && IFXSUCCESS(result)) result = neighbours.AppendAt(v, {0, I32(v + 1)});
    }
    EXPECT_EQ(result, IFX_SUCCESS);
    skin().Weights().Resize(count);
    for (U32 v = 0; v < count; ++v) skin().Weights()[v] = Weight(0, I32(v), 0, 1.0f);
  }
  IFXRESULT Lists() { return skin().BuildWeightLists(input(), lists); }
};

TEST(FloodWeightsTest, AMillionRecordsOnOneChain) {
  const U32 count = 1000000;
  Chain chain(count);
  ASSERT_EQ(chain.Lists(), IFX_SUCCESS);
  // The seed is in the middle, so the flood has to run about 500,000 steps in both directions.
  // Each record it reaches ends with position.y at 1.
  ASSERT_EQ(chain.skin().FloodWeights(chain.neighbours, chain.lists, false, count / 2, 3), IFX_SUCCESS);
  const SkinWeights& records = chain.skin().Weights();
  EXPECT_TRUE(std::all_of(records.begin(), records.end(),
                          [](const SkinWeight& r) { return r.bone == 3 && r.position.y == 1.0f; }));
  // Picking: every record takes the bone of the one nearest its bone.
  for (U32 v = 0; v < count; ++v) {
    // The distance falls along the chain from 1,000,005 to 6, so the last record is the nearest.
    // Setting y to 0 clears the mark left by the first flood. The vertices stay as they were, so
    // the weight lists are used again.
    chain.skin().Weights()[v].position = {F32(count - v) + 5.0f, 0.0f, 0.0f};
    chain.skin().Weights()[v].bone = I32(v % 7);
  }
  // With pick on, the bone comes from the records and not from the last argument. The last record
  // has bone 999,999 % 7 = 0, and all take it.
  ASSERT_EQ(chain.skin().FloodWeights(chain.neighbours, chain.lists, true, 17, -1), IFX_SUCCESS);
  EXPECT_TRUE(std::all_of(records.begin(), records.end(),
                          [&](const SkinWeight& r) { return r.bone == I32((count - 1) % 7); }));
}

// Without pick a flood follows only the seed's bone; each step takes the
// first qualifying record of the next neighbour vertex.
TEST(FloodWeightsTest, FollowsTheSeedsBoneOnly) {
  Chain chain(6);
  // From record 0 the flood passes to the bone-1 record of vertex 1 and skips the bone-2 record
  // there. Vertex 2 has bone 2 alone, so the flood ends, and vertices 3 and 4 keep bone 1 although
  // it is the seed's bone.
  SetWeights(chain.skin(), {Weight(0, 0, 1, 1), Weight(0, 1, 1, 1), Weight(0, 1, 2, 1), Weight(0, 2, 2, 1),
                            Weight(0, 3, 1, 1), Weight(0, 4, 1, 1)});
  ASSERT_EQ(chain.Lists(), IFX_SUCCESS);
  ASSERT_EQ(chain.skin().FloodWeights(chain.neighbours, chain.lists, false, 0, 5), IFX_SUCCESS);
  std::vector<I32> bones;
  for (const SkinWeight& r : chain.skin().Weights()) bones.push_back(r.bone);
  EXPECT_EQ(bones, (std::vector<I32>{5, 5, 2, 2, 1, 1}));
  // There are six records, so index 6 is the first one past the end.
  EXPECT_EQ(chain.skin().FloodWeights(chain.neighbours, chain.lists, false, 6, 0), IFX_E_OUT_OF_RANGE);
}

// A strip of 2 x 13 vertices; column c holds vertices 2c and 2c + 1.
HandMesh Strip(U32 columns) {
  HandMesh mesh;
  for (U32 c = 0; c < columns; ++c) {
    mesh.positions.push_back({F32(c), 0.0f, 0.0f});
    mesh.positions.push_back({F32(c), 1.0f, 0.0f});
  }
  // The two triangles between neighbouring columns share the diagonal from 2c + 1 to 2c + 2. Since
  // corners facing a shared edge are neighbours too, all four vertices of a cell are linked.
  for (U32 c = 0; c + 1 < columns; ++c) {
    mesh.faces.push_back({2 * c, 2 * c + 2, 2 * c + 1});
    mesh.faces.push_back({2 * c + 1, 2 * c + 2, 2 * c + 3});
  }
  return mesh;
}

TEST(RemoveRogueWeightsTest, CutOffPatchesJoinTheirSurroundings) {
  // Columns 0-4 bone 0, 5-12 bone 1 but for a bone-0 patch on the first
  // row of columns 8 and 9 (the second row keeps bone 1's region whole); a
  // separate strip holds bones 0, 1 and 2 mixed.
  SurfaceRig rig({Strip(13), Strip(3)});
  for (I32 b = 0; b < 3; ++b) rig.Bone(1.0f);
  std::vector<SkinWeight> records;
  for (I32 v = 0; v < 26; ++v) {
    const I32 column = v / 2;
    const I32 bone = column < 5 || v == 16 || v == 18 ? 0 : 1;
    records.push_back(Weight(0, v, bone, 1.0f));
  }
  // All of the second strip is cut off, since no bone has its closest vertex there. position.x
  // stands for the distance of a record from its bone; records 2 and 4 tie at 0.5, and the earlier
  // one, with bone 1, decides for all six.
  const I32 islandBones[6] = {2, 0, 1, 1, 2, 0};
  const F32 islandDistances[6] = {4, 3, 0.5f, 2, 0.5f, 9};
  for (I32 v = 0; v < 6; ++v) {
    SkinWeight record = Weight(1, v, islandBones[v], 1.0f);
    record.position.x = islandDistances[v];
    records.push_back(record);
  }
  SetWeights(rig.skin(), records);
  auto closest = [&](I32 bone, I32 mesh, I32 vertex) {
    BoneData& data = rig.character->GetBone(bone)->Data();
    data.closestDistance = 0.0f;
    data.closestMesh = mesh;
    data.closestVertex = vertex;
  };
  // Vertex 2 is in column 1 and vertex 22 in column 11, inside the main regions of bones 0 and 1.
  // The patch at vertices 16 and 18 is not connected to vertex 2 through bone 0, so it goes to
  // bone 1.
  closest(0, 0, 2);
  closest(1, 0, 22);
  closest(2, 5, 0);  // outside the meshes: no region
  ASSERT_EQ(rig.skin().RemoveRogueWeights(*rig.character), IFX_SUCCESS);
  const SkinWeights& out = rig.skin().Weights();
  ASSERT_EQ(out.size(), 32u);
  for (I32 v = 0; v < 26; ++v) EXPECT_EQ(out[v].bone, v / 2 < 5 ? 0 : 1) << v;
  for (I32 v = 26; v < 32; ++v) EXPECT_EQ(out[v].bone, 1) << v;  // the first nearest: 0.5 of bone 1
  // A y of 1 in every record shows that none was left unvisited.
  for (const SkinWeight& r : out) EXPECT_EQ(r.position.y, 1.0f);
}

// --- Smoothing ---

TEST(SmoothWeightsTest, CoincidentCopiesEqualiseWhateverTheBoneRadius) {
  for (F32 radius : {1.0f, 0.0f, -1.0f}) {
    const HandVertexMap entries = {{{{0, 0}, {0, 1}}}};
    // There are no faces, so the vertex map is all that links the two vertices.
    SurfaceRig rig({{{{0, 0, 0}, {0, 0, 0}}, {}}}, &entries);
    rig.Bone(radius);
    rig.Bone(radius);
    SetWeights(rig.skin(), {Weight(0, 0, 0, 1.0f), Weight(0, 1, 1, 1.0f)});
    ASSERT_EQ(rig.skin().SmoothWeights(*rig.character, 1, 0.2f, 0.001f, 100.0f), IFX_SUCCESS);
    // Starts at zero so that a vertex without a record for a bone counts as having no weight
    // there.
    F32 weights[2][2] = {};
    for (const SkinWeight& r : rig.skin().Weights()) weights[r.vertex][r.bone] = r.weight;
    EXPECT_EQ(weights[0][0], weights[1][0]) << radius;
    EXPECT_EQ(weights[0][1], weights[1][1]) << radius;
    EXPECT_EQ(weights[0][0] + weights[0][1], 1.0f);
  }
}

// Neighbours 1 apart, amount 0.2, radius 1: e = 1 - 0.2 = 0.8 and 0.4 moves
// from the heavier to the lighter; the last pass only touches coincident
// vertices. A vertex far away takes nothing.
TEST(SmoothWeightsTest, WeightMovesByTheAllowedDifference) {
  SurfaceRig rig({{{{0, 0, 0}, {1, 0, 0}, {0.5f, 10, 0}}, {{0, 1, 2}}}});
  rig.Bone(1.0f);
  rig.Bone(1.0f);
  SetWeights(rig.skin(), {Weight(0, 0, 0, 1.0f), Weight(0, 1, 1, 1.0f)});
  // Has to exist before the call to catch its progress texts: two passes report 0% and 50%.
  ProgressRecorder recorder;
  ASSERT_EQ(rig.skin().SmoothWeights(*rig.character, 2, 0.2f, 0.001f, 100.0f), IFX_SUCCESS);
  EXPECT_EQ(recorder.Texts(), (std::vector<std::string>{"Smooth Weights 0%", "Smooth Weights 50%"}));
  F32 weights[3][2] = {};
  for (const SkinWeight& r : rig.skin().Weights()) weights[r.vertex][r.bone] = r.weight;
  // The difference left for each bone is 0.6 - 0.4 = 0.2, just what the amount allows over this
  // distance.
  EXPECT_NEAR(weights[0][0], 0.6f, 1e-6f);
  EXPECT_NEAR(weights[0][1], 0.4f, 1e-6f);
  EXPECT_NEAR(weights[1][0], 0.4f, 1e-6f);
  EXPECT_NEAR(weights[1][1], 0.6f, 1e-6f);
  // Vertices 0 and 1 each gain a record for the other's bone, which makes four; the distant vertex
  // gains none.
  EXPECT_EQ(rig.skin().Weights().size(), 4u);
}

TEST(SmoothWeightsTest, RecordsAtZeroStayAtZero) {
  SurfaceRig rig({{{{0, 0, 0}}, {}}});
  rig.Bone(1.0f);
  rig.Bone(1.0f);
  SetWeights(rig.skin(), {Weight(0, 0, 0, 0.0f), Weight(0, 0, 1, 0.0f)});
  ASSERT_EQ(rig.skin().SmoothWeights(*rig.character, 3, 0.2f, 0.001f, 100.0f), IFX_SUCCESS);
  // The weights of this vertex add up to 0. Dividing by that sum would give NaN, which is not
  // equal to 0 and would fail here.
  for (const SkinWeight& r : rig.skin().Weights()) EXPECT_EQ(r.weight, 0.0f);
}

}  // namespace
