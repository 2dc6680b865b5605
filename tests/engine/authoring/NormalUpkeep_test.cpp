// Normal upkeep: smooth groups split at the crease angle, the nearest-normal
// look-up, neighbour regrouping stopping on the update capacity, and the fast
// forms against the plain ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "LiteralNormalUpkeep.h"
#include "MRMSharedState.h"
#include "Pi.h"
#include "RecorderTestKit.h"

namespace {

class UpkeepTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetSharedMRMStateForTests(); }
};

// Regroups one vertex of a set-up graph and leaves the corners in the mesh.
class RegroupingRecorder final : public ContractionRecorder {
 public:
  using ContractionRecorder::ContractionRecorder;
  bool Regroup(U32 vertex) { return PrepareCounts() && RegroupNormals(vertex); }
};

// The normal indices at `vertex` of every input face, after regrouping it.
std::vector<U32> CornersAfterRegroup(const MRMMesh& mesh, F32 crease, U32 vertex) {
  std::unique_ptr<MRMInstance> instance(MRMInstance::Create(mesh));
  RegroupingRecorder recorder(*instance);
  MRMGenerator generator(*instance->mesh, &recorder);
  MRMAuthorParams params;
  params.SetModeAndCreaseAngle(1, crease);
  EXPECT_TRUE(generator.SetUp(&params));
  EXPECT_TRUE(recorder.Regroup(vertex));
  std::vector<U32> corners;
  for (U32 f = 0; f < mesh.faceCount; ++f) {
    for (U32 c = 0; c < 3; ++c) {
      if (mesh.faces[f].position[c] == vertex) corners.push_back(instance->mesh->faceAttributes[f].normal[c]);
    }
  }
  return corners;
}

Vector3 FaceNormal(const Vector3& p0, const Vector3& p1, const Vector3& p2) {
  return MRMNormalise(Cross(Minus(p1, p0), Minus(p2, p0)));
}

// Two faces hinged on the edge from vertex 0 along x, their normals at dot
// product `dot`. The mesh's normals are the two face normals (0, 1) and
// their unit mean (2); every corner starts at normal 3, (0, 0, -1). Joined
// faces both take the mean; split ones keep their own.
TEST_F(UpkeepTest, CreaseAngleSplitsTheFan) {
  struct Case {
    F32 crease, dot;
    bool joined;
  };
  const Case cases[] = {
      {75.0f, 0.0f, false},    // a right angle is past 75 degrees
      {120.0f, 0.0f, true},    // and within 120
      {80.0f, 0.3f, true},     // cos 80 = 0.17 < 0.3
      {60.0f, 0.3f, false},    // cos 60 = 0.5
      {92.0f, 0.0f, false},    // cos 92 = -0.035, snapped to 0: 0 is not above it
      {88.5f, 0.03f, false},   // cos 88.5 = 0.026 and the dot product 0.03 are both snapped to 0
      {0.0f, 0.999f, false},   // cos 0 = 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.crease << " degrees, dot " << c.dot);
    const F32 s = std::sqrt(1.0f - c.dot * c.dot);
    const std::vector<Vector3> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -c.dot, s}};
    MRMMeshPtr mesh = MakeMesh(p, {{0, 1, 2}, {0, 3, 1}});
    const Vector3 a = FaceNormal(p[0], p[1], p[2]);
    const Vector3 b = FaceNormal(p[0], p[3], p[1]);
    ASSERT_NEAR(Dot(a, b), c.dot, 1e-6);
    const Vector3 mean = MRMNormalise({a.x + b.x, a.y + b.y, a.z + b.z});
    AddNormals(*mesh, {a, b, mean, {0, 0, -1}}, {{3, 3, 3}, {3, 3, 3}});
    const std::vector<U32> expected = c.joined ? std::vector<U32>{2, 2} : std::vector<U32>{0, 1};
    EXPECT_EQ(CornersAfterRegroup(*mesh, c.crease, 0), expected);
  }
}

// The corner of a cube: three sides of two triangles each meet at vertex 0.
// At 75 degrees each side is one group (its triangles agree) and the sides
// are split (dot products 0), so each side takes its own normal.
TEST_F(UpkeepTest, CubeCorner) {
  MRMMeshPtr mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}},
                             {{0, 2, 4}, {0, 4, 1}, {0, 1, 6}, {0, 6, 3}, {0, 3, 5}, {0, 5, 2}});
  AddNormals(*mesh, {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}}, std::vector<Corners3>(6, {3, 3, 3}));
  EXPECT_EQ(CornersAfterRegroup(*mesh, 75.0f, 0), (std::vector<U32>{2, 2, 1, 1, 0, 0}));
  // At 100 degrees the whole corner is one group, nearest to (-1, -1, -1).
  const std::vector<U32> joined = CornersAfterRegroup(*mesh, 100.0f, 0);
  EXPECT_EQ(joined, std::vector<U32>(6, joined[0]));
}

// A flat fan around vertex 0 (protected, so it only ever survives), every
// corner on normal 1 (0, 0, -1) where the faces say (0, 0, 1). The first
// contraction joins two rim positions and lists vertex 0 among the
// neighbours: with 100 faces it is regrouped and its corners turn to normal
// 0 (but on the face that collapsed); with 6000 faces (more than the 5000 updates the buffer holds) the
// regrouping stops there and they stay.
TEST_F(UpkeepTest, NeighbourRegroupingStopsOnTheCapacity) {
  for (const U32 rim : {100u, 6000u}) {
    SCOPED_TRACE(rim);
    ResetSharedMRMStateForTests();
    std::vector<Vector3> positions{{0, 0, 0}};
    std::vector<Corners3> faces;
    for (U32 i = 0; i < rim; ++i) {
      const F64 angle = 2.0 * kPi64 * i / rim;
      positions.push_back({static_cast<F32>(100 * std::cos(angle)), static_cast<F32>(100 * std::sin(angle)), 0});
      faces.push_back({0, 1 + i, 1 + (i + 1) % rim});
    }
    MRMMeshPtr mesh = MakeMesh(positions, faces);
    AddNormals(*mesh, {{0, 0, 1}, {0, 0, -1}}, std::vector<Corners3>(rim, {1, 1, 1}));
    std::unique_ptr<MRMInstance> instance(MRMInstance::Create(*mesh));
    ContractionRecorder recorder(*instance);
    MRMGenerator generator(*instance->mesh, &recorder);
    U32 centre = 0;
    MRMAuthorParams params;
    params.flags |= MRMAuthorParams::kProtectedVertices;
    params.protectedVertexCount = 1;
    params.protectedVertices = &centre;
    ASSERT_TRUE(generator.SetUp(&params));
    ASSERT_TRUE(generator.Step());
    const ContractionRecord& first = instance->records[rim];
    ASSERT_NE(first.addedPosition, 0);
    ASSERT_NE(first.parentPosition, 0);
    EXPECT_EQ(recorder.UpdateCapacity(), 5000u);
    U32 changed = 0;
    for (U32 f = 0; f < rim; ++f) changed += instance->mesh->faceAttributes[f].normal[0] == 0 ? 1 : 0;
    EXPECT_EQ(changed, rim == 100 ? rim - 1 : 0u);  // the collapsed face is not regrouped
  }
}

// The grid's size and the non-finite directions.
TEST_F(UpkeepTest, LookupGridShape) {
  NormalLookupGrid grid;
  const std::vector<Vector3> one{{0, 0, 1}};
  ASSERT_TRUE(grid.Build(one.data(), 1));
  EXPECT_EQ(grid.Columns(), 5u);
  EXPECT_EQ(grid.Rows(), 3u);
  for (const Vector3& d : {Vector3{0, 0, -1}, Vector3{1, 0, 0}, Vector3{0.3f, -0.4f, 0.1f}}) EXPECT_EQ(grid.Nearest(d), 0u);

  std::vector<Vector3> many(400, Vector3{0, 1, 0});
  ASSERT_TRUE(grid.Build(many.data(), 400));
  EXPECT_EQ(grid.Columns(), 10u);
  EXPECT_EQ(grid.Rows(), 5u);
  ASSERT_TRUE(grid.Build(many.data(), 100));  // 5 columns but 2 rows: the smallest grid
  EXPECT_EQ(grid.Columns(), 5u);
  EXPECT_EQ(grid.Rows(), 3u);

  // Angles that are not numbers: cell 0, and normal 0 when nothing is nearer.
  const F32 nan = std::nanf("");
  EXPECT_EQ(grid.CellOf(nan, 0.5f), 0u);
  EXPECT_EQ(grid.CellOf(1.0f, INFINITY), 0u);
  many[0] = {1, 0, 0};
  ASSERT_TRUE(grid.Build(many.data(), 400));
  F32 distance = 0;
  EXPECT_EQ(grid.Nearest({nan, 0, 1}, &distance), 0u);
  EXPECT_EQ(distance, NormalLookupGrid::kStartDistance);
  EXPECT_EQ(grid.Nearest({0, 1, 0}), 1u);  // equal normals: the lowest index
}

std::vector<Vector3> RandomDirections(U32 count, std::mt19937& random, F32 spread, bool up) {
  std::normal_distribution<F32> normal(0.0f, 1.0f);
  std::vector<Vector3> out;
  for (U32 i = 0; i < count; ++i) {
    Vector3 v{normal(random) * spread, normal(random) * spread, up ? 1.0f : normal(random)};
    out.push_back(MRMNormalise(v));
  }
  return out;
}

Vector3 AtAngles(F32 polar, F32 azimuth) {
  return {std::sin(polar) * std::sin(azimuth), std::sin(polar) * std::cos(azimuth), std::cos(polar)};
}

// Within about `spread` of the direction at (polar, azimuth).
std::vector<Vector3> DirectionsAround(F32 polar, F32 azimuth, U32 count, std::mt19937& random, F32 spread) {
  std::normal_distribution<F32> normal(0.0f, spread);
  const Vector3 centre = AtAngles(polar, azimuth);
  std::vector<Vector3> out;
  for (U32 i = 0; i < count; ++i) {
    out.push_back(MRMNormalise({centre.x + normal(random), centre.y + normal(random), centre.z + normal(random)}));
  }
  return out;
}

// A UV sphere's normals, jittered: even in both angles, a few per cell.
std::vector<Vector3> LatticeDirections(U32 rings, U32 segments, std::mt19937& random) {
  std::uniform_real_distribution<F32> jitter(-0.2f, 0.2f);
  std::vector<Vector3> out;
  for (U32 i = 0; i < rings; ++i) {
    for (U32 j = 0; j < segments; ++j) {
      out.push_back(AtAngles((static_cast<F32>(i) + 0.5f + jitter(random)) * kPi / static_cast<F32>(rings),
                             (static_cast<F32>(j) + 0.5f + jitter(random)) * kTwoPi / static_cast<F32>(segments) - kPi));
    }
  }
  return out;
}

// The fast look-up against the plain one: spread, clustered (a bumpy
// surface) and CAD-like (few distinct normals, each many times) sets, kept
// in trees, and a UV sphere's normals alone and with one crowded cell, kept
// in blocks (the crowded cell in a tree), with random queries, queries near
// the crowd and queries equal to the normals.
TEST_F(UpkeepTest, LookupMatchesThePlainForm) {
  std::mt19937 random(7);
  struct Set {
    const char* name;
    std::vector<Vector3> normals;
    std::vector<Vector3> near = {};
    bool blocks = false;
  };
  std::vector<Set> sets;
  sets.push_back({"spread", RandomDirections(1500, random, 1.0f, false)});
  sets.push_back({"clustered", RandomDirections(3000, random, 0.05f, true)});
  std::vector<Vector3> cad;
  for (U32 i = 0; i < 3000; ++i) {
    const F32 s = (i % 2 == 0) ? 1.0f : -1.0f;
    const U32 axis = (i / 2) % 3;
    cad.push_back({axis == 0 ? s : 0.0f, axis == 1 ? s : 0.0f, axis == 2 ? s : 0.0f});
  }
  sets.push_back({"cad", cad});
  sets.push_back({"seven", RandomDirections(7, random, 1.0f, false)});
  sets.push_back({"lattice", LatticeDirections(32, 64, random), {}, true});
  std::vector<Vector3> crowded = DirectionsAround(1.3f, 1.0f, 200, random, 0.01f);
  const std::vector<Vector3> lattice = LatticeDirections(32, 64, random);
  crowded.insert(crowded.end(), lattice.begin(), lattice.end());
  sets.push_back({"a crowded cell", crowded, DirectionsAround(1.3f, 1.0f, 500, random, 0.03f), true});
  U64 fullSearches = 0;
  for (const Set& set : sets) {
    SCOPED_TRACE(set.name);
    NormalLookupGrid grid;
    ASSERT_TRUE(grid.Build(set.normals.data(), static_cast<U32>(set.normals.size())));
    EXPECT_EQ(grid.UsesBlocks(), set.blocks);
    std::vector<Vector3> queries = RandomDirections(1500, random, 1.0f, false);
    const std::vector<Vector3> near = RandomDirections(500, random, 0.1f, true);
    queries.insert(queries.end(), near.begin(), near.end());
    queries.insert(queries.end(), set.near.begin(), set.near.end());
    for (U32 i = 0; i < 300; ++i) queries.push_back(set.normals[i % set.normals.size()]);
    const LiteralLookup literal(set.normals);
    U32 mismatches = 0;
    for (const Vector3& q : queries) {
      F32 plainDistance = 0;
      const U32 plain = literal.Nearest(q, &plainDistance);
      F32 fastDistance = 0;
      const U32 fast = grid.Nearest(q, &fastDistance);
      if (fast != plain || fastDistance != plainDistance) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0u);
    fullSearches += grid.FullSearches();
  }
  EXPECT_GT(fullSearches, 0u);  // the whole search was taken too
}

// Ties: normals in mirror pairs (x and -x, so equally far from any
// direction with x = 0) and normals repeated at scattered indices, looked up
// from directions with x = 0. With an even column count the mirror line is a
// column border, so ties fall across cells; with an odd one inside a cell;
// the clustered sets have cells of more entries than a leaf holds (ties
// across leaves, the middle one split on the mirror line) and empty
// neighbourhoods below them (ties in the whole search).
TEST_F(UpkeepTest, LookupTiesMatchThePlainForm) {
  std::mt19937 random(11);
  auto mirrored = [&](U32 pairs, F32 spread, bool up) {
    const std::vector<Vector3> half = RandomDirections(pairs, random, spread, up);
    std::vector<Vector3> out;
    for (const Vector3& v : half) {
      out.push_back(v);
      out.push_back({-v.x, v.y, v.z});
    }
    std::shuffle(out.begin(), out.end(), random);
    return out;
  };
  struct Set {
    const char* name;
    std::vector<Vector3> normals;
    U32 columns;
    bool wholeSearches;
  };
  std::vector<Set> sets;
  sets.push_back({"mirrored, odd columns", mirrored(1500, 1.0f, false), 27, false});
  sets.push_back({"mirrored, even columns", mirrored(1600, 1.0f, false), 28, false});
  sets.push_back({"mirrored clustered", mirrored(1600, 0.05f, true), 28, true});
  sets.push_back({"mirrored clustered, odd columns", mirrored(2500, 0.05f, true), 35, true});
  std::vector<Vector3> repeated;
  const std::vector<Vector3> distinct = RandomDirections(800, random, 1.0f, false);
  for (U32 copy = 0; copy < 4; ++copy) repeated.insert(repeated.end(), distinct.begin(), distinct.end());
  std::shuffle(repeated.begin(), repeated.end(), random);
  sets.push_back({"repeated", repeated, 28, false});
  for (const Set& set : sets) {
    SCOPED_TRACE(set.name);
    NormalLookupGrid grid;
    const U32 count = static_cast<U32>(set.normals.size());
    ASSERT_TRUE(grid.Build(set.normals.data(), count));
    EXPECT_EQ(grid.Columns(), set.columns);
    std::vector<Vector3> queries = RandomDirections(600, random, 1.0f, false);
    const std::vector<Vector3> near = RandomDirections(600, random, 0.1f, true);
    queries.insert(queries.end(), near.begin(), near.end());
    for (U32 i = 0; i < 600; ++i) queries.push_back(set.normals[i]);
    for (Vector3& q : queries) q = MRMNormalise({0.0f, q.y, q.z});
    // At a normal's own polar angle (the look-up takes the polar angle from z
    // alone): the tie is then as near as the box of the mirror's side.
    for (const Vector3& n : set.normals) queries.push_back({0.0f, 1.0f, n.z});
    for (U32 i = 0; i < 300; ++i) queries.push_back(set.normals[i]);
    const LiteralLookup literal(set.normals);
    std::vector<F32> polar(count), azimuth(count);
    for (U32 i = 0; i < count; ++i) NormalLookupGrid::Angles(set.normals[i], polar[i], azimuth[i]);
    U32 mismatches = 0, ties = 0;
    for (const Vector3& q : queries) {
      F32 plainDistance = 0, fastDistance = 0;
      const U32 plain = literal.Nearest(q, &plainDistance);
      const U32 fast = grid.Nearest(q, &fastDistance);
      if (fast != plain || fastDistance != plainDistance) ++mismatches;
      // Another normal exactly as near, with other angles or another index.
      F32 qp = 0, qa = 0;
      NormalLookupGrid::Angles(q, qp, qa);
      for (U32 i = 0; i < count; ++i) {
        const F32 dp = qp - polar[i], da = qa - azimuth[i];
        if (i != plain && dp * dp + da * da == plainDistance) {
          ++ties;
          break;
        }
      }
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_GT(ties, 100u);
    if (set.wholeSearches) {
      EXPECT_GT(grid.FullSearches(), 0u);
    }
  }
}

MRMMeshPtr MakeCone(U32 rim, F32 height, U32 seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<F32> jitter(-0.05f, 0.05f);
  std::vector<Vector3> positions{{0, 0, height}};
  std::vector<Corners3> faces;
  std::vector<Vector3> normals{{0, 0, 1}};
  for (U32 i = 0; i < rim; ++i) {
    const F64 angle = 2.0 * kPi64 * i / rim;
    const F32 r = 10.0f * (1.0f + jitter(random));
    positions.push_back({static_cast<F32>(r * std::cos(angle)), static_cast<F32>(r * std::sin(angle)), jitter(random)});
    normals.push_back(MRMNormalise({static_cast<F32>(std::cos(angle)), static_cast<F32>(std::sin(angle)), 1.0f}));
    faces.push_back({0, 1 + i, 1 + (i + 1) % rim});
  }
  MRMMeshPtr mesh = MakeMesh(positions, faces);
  AddNormals(*mesh, normals, faces);
  return mesh;
}

// Whole generations with the fast and the plain upkeep give the same records
// and the same mesh: spheres at three crease angles, cone fans above and below
// the 200-face limit, and a box whose sides repeat one normal per corner.
TEST_F(UpkeepTest, RegroupingMatchesThePlainForm) {
  struct Case {
    const char* name;
    MRMMeshPtr mesh;
    F32 crease;
  };
  std::vector<Case> cases;
  cases.push_back({"sphere 30", MakeSphere(12, 18, 1), 30.0f});
  cases.push_back({"sphere 75", MakeSphere(15, 20, 2), 75.0f});
  cases.push_back({"sphere 120", MakeSphere(10, 16, 3), 120.0f});
  cases.push_back({"cone 150", MakeCone(150, 3.0f, 4), 75.0f});
  cases.push_back({"cone 260", MakeCone(260, 6.0f, 5), 45.0f});
  {
    // A box of 4 x 4 quads per side, every corner with its own copy of its
    // side's normal.
    std::vector<Vector3> positions;
    std::vector<Corners3> faces;
    std::vector<Vector3> normals;
    std::vector<Corners3> indices;
    for (U32 side = 0; side < 6; ++side) {
      const U32 axis = side / 2;
      const F32 sign = side % 2 == 0 ? 1.0f : -1.0f;
      const U32 base = static_cast<U32>(positions.size());
      for (U32 i = 0; i <= 4; ++i) {
        for (U32 j = 0; j <= 4; ++j) {
          F32 p[3];
          p[axis] = sign > 0 ? 4.0f : 0.0f;
          p[(axis + 1) % 3] = static_cast<F32>(sign > 0 ? j : 4 - j);
          p[(axis + 2) % 3] = static_cast<F32>(i);
          positions.push_back({p[0], p[1], p[2]});
        }
      }
      const Vector3 n{axis == 0 ? sign : 0.0f, axis == 1 ? sign : 0.0f, axis == 2 ? sign : 0.0f};
      for (U32 i = 0; i < 4; ++i) {
        for (U32 j = 0; j < 4; ++j) {
          const U32 a = base + i * 5 + j;
          for (const Corners3& f : {Corners3{a, a + 1, a + 6}, Corners3{a, a + 6, a + 5}}) {
            faces.push_back(f);
            const U32 first = static_cast<U32>(normals.size());
            normals.insert(normals.end(), {n, n, n});
            indices.push_back({first, first + 1, first + 2});
          }
        }
      }
    }
    MRMMeshPtr box = MakeMesh(positions, faces);
    AddNormals(*box, normals, indices);
    cases.push_back({"box", std::move(box), 75.0f});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MRMAuthorParams params;
    params.SetModeAndCreaseAngle(1, c.crease);
    ResetSharedMRMStateForTests();
    RecordedGeneration fast = RunRecordedWith<ContractionRecorder>(*c.mesh, &params);
    ResetSharedMRMStateForTests();
    RecordedGeneration plain = RunRecordedWith<LiteralRecorder>(*c.mesh, &params);
    ASSERT_TRUE(fast.completed);
    ASSERT_TRUE(plain.completed);
    const RecordDump dump = DumpRecords(fast.instance->header);
    EXPECT_EQ(dump, DumpRecords(plain.instance->header));
    EXPECT_EQ(StateOf(*fast.instance->mesh), StateOf(*plain.instance->mesh));
    U32 normalUpdates = 0;
    const ContractionRecordHeader& header = fast.instance->header;
    for (U32 k = 0; k < header.recordCount; ++k) {
      for (U32 u = 0; u < header.records[k].updateCount; ++u) {
        normalUpdates += static_cast<U32>(header.records[k].updates[u].kind - 4) < 3u ? 1 : 0;
      }
    }
    EXPECT_GT(normalUpdates, 0u);
  }
}

}  // namespace
