// The generator against the plain reading of the same rules, on meshes made
// to stress what the fast paths replace: high-valence fans, flat regions full
// of ties, folds that postpone pairs, non-manifold edges, duplicate faces,
// seams, material borders, protected positions, the metric switch and faces
// small against the mesh.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "ContractionTestKit.h"
#include "LiteralContraction.h"
#include "MRMSharedState.h"
#include "Pi.h"

namespace {

struct Shape {
  std::vector<Vector3> positions;
  std::vector<Corners3> faces;
};

F32 Uniform(std::mt19937& random, F32 low, F32 high) {
  return low + (high - low) * static_cast<F32>(random() % 1000000) / 1000000.0f;
}

// A grid with random diagonals; bumpy or flat.
Shape Grid(std::mt19937& random, U32 n, bool flat) {
  Shape shape;
  for (U32 i = 0; i <= n; ++i) {
    for (U32 j = 0; j <= n; ++j) {
      shape.positions.push_back({static_cast<F32>(j), static_cast<F32>(i), flat ? 0.0f : Uniform(random, -0.3f, 0.3f)});
    }
  }
  for (U32 i = 0; i < n; ++i) {
    for (U32 j = 0; j < n; ++j) {
      const U32 a = i * (n + 1) + j, b = a + 1, c = a + n + 1, d = c + 1;
      if (random() % 2) {
        shape.faces.push_back({a, b, d});
        shape.faces.push_back({a, d, c});
      } else {
        shape.faces.push_back({a, b, c});
        shape.faces.push_back({b, d, c});
      }
    }
  }
  return shape;
}

// Two fans of `valence` triangles around a pole each (a flat disc and a
// cone), sharing no position.
Shape Fans(std::mt19937& random, U32 valence) {
  Shape shape;
  for (U32 fan = 0; fan < 2; ++fan) {
    const U32 centre = static_cast<U32>(shape.positions.size());
    shape.positions.push_back({10.0f * fan, 0.0f, fan == 0 ? 0.0f : 2.0f});
    for (U32 k = 0; k < valence; ++k) {
      const F32 angle = kTwoPi * static_cast<F32>(k) / static_cast<F32>(valence);
      const F32 radius = fan == 0 ? 1.0f : Uniform(random, 0.8f, 1.2f);
      shape.positions.push_back({10.0f * fan + radius * std::cos(angle), radius * std::sin(angle), 0.0f});
    }
    for (U32 k = 0; k < valence; ++k) {
      shape.faces.push_back({centre, centre + 1 + k, centre + 1 + (k + 1) % valence});
    }
  }
  return shape;
}

// A noisy UV sphere: closed, with two high-valence poles.
Shape Sphere(std::mt19937& random, U32 rings, U32 segments) {
  Shape shape;
  shape.positions.push_back({0, 0, 1});
  for (U32 i = 1; i < rings; ++i) {
    const F32 theta = kPi * static_cast<F32>(i) / static_cast<F32>(rings);
    for (U32 j = 0; j < segments; ++j) {
      const F32 phi = kTwoPi * static_cast<F32>(j) / static_cast<F32>(segments);
      const F32 r = Uniform(random, 0.97f, 1.03f);
      shape.positions.push_back({r * std::sin(theta) * std::cos(phi), r * std::sin(theta) * std::sin(phi),
                                 r * std::cos(theta)});
    }
  }
  const U32 south = static_cast<U32>(shape.positions.size());
  shape.positions.push_back({0, 0, -1});
  auto at = [&](U32 ring, U32 j) { return 1 + (ring - 1) * segments + j % segments; };
  for (U32 j = 0; j < segments; ++j) shape.faces.push_back({0, at(1, j), at(1, j + 1)});
  for (U32 i = 1; i + 1 < rings; ++i) {
    for (U32 j = 0; j < segments; ++j) {
      shape.faces.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      shape.faces.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  }
  for (U32 j = 0; j < segments; ++j) shape.faces.push_back({south, at(rings - 1, j + 1), at(rings - 1, j)});
  return shape;
}

// Faces between random positions of a small cloud: non-manifold edges,
// duplicate and reversed faces, loose positions.
Shape Soup(std::mt19937& random, U32 positions, U32 faces) {
  Shape shape;
  for (U32 i = 0; i < positions; ++i) {
    shape.positions.push_back({Uniform(random, 0, 4), Uniform(random, 0, 4), Uniform(random, 0, 1)});
  }
  for (U32 f = 0; f < faces; ++f) {
    shape.faces.push_back({static_cast<U32>(random() % positions), static_cast<U32>(random() % positions),
                           static_cast<U32>(random() % positions)});
    if (random() % 5 == 0) shape.faces.push_back(shape.faces[random() % shape.faces.size()]);
  }
  return shape;
}

// The shape shrunk by `factor` beside one unused position at (1, 1, 1): its
// faces become small against the extent of the whole.
Shape Shrunk(Shape shape, F32 factor) {
  for (Vector3& position : shape.positions) position = {position.x * factor, position.y * factor, position.z * factor};
  shape.positions.push_back({1, 1, 1});
  return shape;
}

// What the comparisons went through, so that a case that stops exercising the
// postponement paths is noticed.
struct Totals {
  U64 events = 0, postponed = 0, cached = 0, forced = 0;
} totals;

struct Options {
  bool records = false;
  bool texCoords = false;
  U32 materials = 1;
  bool protect = false;
  I32 switchCount = -1;
  U32 meshFlags = 0;
};

void Compare(const Shape& shape, const Options& options, U32 seed) {
  std::mt19937 random(seed);
  auto build = [&]() {
    MRMMeshPtr mesh = MakeMesh(shape.positions, shape.faces);
    if (options.records) {
      std::vector<U32> materials;
      std::vector<Corners3> tex;
      std::vector<MRMTexCoord> coords;
      std::mt19937 r(seed);
      for (U32 f = 0; f < shape.faces.size(); ++f) {
        materials.push_back(static_cast<U32>(r() % options.materials));
        if (options.texCoords) {
          // Mostly shared per position, sometimes split: seams.
          Corners3 t;
          for (U32 c = 0; c < 3; ++c) t[c] = r() % 6 == 0 ? shape.faces[f][c] + static_cast<U32>(shape.positions.size()) : shape.faces[f][c];
          tex.push_back(t);
        }
      }
      if (options.texCoords) {
        for (U32 i = 0; i < 2 * shape.positions.size(); ++i) {
          coords.push_back({static_cast<F32>(i % shape.positions.size()) * (i < shape.positions.size() ? 1.0f : 2.0f), 0.5f});
        }
      }
      AddFaceRecords(*mesh, materials, options.materials, tex, coords);
    }
    mesh->flags |= options.meshFlags;
    return mesh;
  };
  MRMAuthorParams params;
  std::vector<U32> guarded;
  if (options.protect) {
    for (U32 i = 0; i < shape.positions.size(); ++i) {
      if (random() % 7 == 0) guarded.push_back(i);
    }
    params.flags |= MRMAuthorParams::kProtectedVertices;
    params.protectedVertices = guarded.data();
    params.protectedVertexCount = static_cast<U32>(guarded.size());
  }
  if (options.switchCount >= 0) {
    params.flags |= MRMAuthorParams::kMetricSwitchCount;
    params.metricSwitchCount = options.switchCount;
  }

  ResetSharedMRMStateForTests();
  MRMMeshPtr fastMesh = build();
  const GenerationLog fast = Generate(*fastMesh, &params);
  const U32 cursorAfterFast = SharedMRMState().jitterCursor;
  ResetSharedMRMStateForTests();
  MRMMeshPtr literalMesh = build();
  const std::vector<ContractionEvent> literal = LiteralContraction(*literalMesh, &params);
  EXPECT_EQ(SharedMRMState().jitterCursor, cursorAfterFast) << "seed " << seed;
  ASSERT_TRUE(fast.completed);
  ASSERT_EQ(fast.events.size(), literal.size()) << "seed " << seed;
  for (size_t k = 0; k < literal.size(); ++k) {
    ASSERT_EQ(fast.events[k], literal[k]) << "event " << k << ", seed " << seed;
  }
  EXPECT_EQ(fast.misordered, 0u);
  totals.events += fast.events.size();
  totals.postponed += fast.stats.postponed;
  totals.cached += fast.stats.postponedCached;
  totals.forced += fast.stats.forced;
}

TEST(MRMGeneratorDifferentialTest, GridsBumpyAndFlat) {
  totals = {};
  for (U32 seed = 1; seed <= 6; ++seed) {
    std::mt19937 random(seed);
    Compare(Grid(random, 6 + seed, seed % 2 == 0), Options{}, seed);
  }
  EXPECT_GT(totals.postponed, 0u);
}

// Faces of about 1e-6 and 1e-11 in a unit box: moved faces are measured
// against their own area, the smallest against the skip area.
TEST(MRMGeneratorDifferentialTest, FineGridsAndSpheres) {
  totals = {};
  for (U32 seed = 1; seed <= 4; ++seed) {
    std::mt19937 random(seed);
    const F32 factor = seed % 2 ? 1.5e-3f : 5e-6f;
    Compare(Shrunk(Grid(random, 8 + seed, seed > 2), factor), Options{}, seed);
    Compare(Shrunk(Sphere(random, 6 + seed, 12 + 2 * seed), factor * 5), Options{}, seed);
  }
  EXPECT_GT(totals.postponed, 0u);
}

TEST(MRMGeneratorDifferentialTest, HighValenceFansAndSpheres) {
  totals = {};
  for (U32 seed = 1; seed <= 4; ++seed) {
    std::mt19937 random(seed);
    Compare(Fans(random, 40 + 30 * seed), Options{}, seed);
    Compare(Sphere(random, 6 + seed, 12 + 4 * seed), Options{}, seed);
  }
}

TEST(MRMGeneratorDifferentialTest, NonManifoldSoup) {
  totals = {};
  for (U32 seed = 1; seed <= 8; ++seed) {
    std::mt19937 random(seed);
    Compare(Soup(random, 12 + seed * 3, 30 + seed * 10), Options{}, seed);
  }
  // Dense: both ends of many edges have more pairs than set-up scans.
  std::mt19937 random(99);
  Compare(Soup(random, 40, 400), Options{}, 99);
}

TEST(MRMGeneratorDifferentialTest, SeamsMaterialsProtectionAndSwitch) {
  totals = {};
  const Options cases[] = {
      {true, false, 1, false, -1, 0},
      {true, true, 1, false, -1, 0},
      {true, true, 3, true, -1, 0},
      {true, true, 3, false, 0, 0},
      {true, false, 2, true, 7, 0},
      {true, true, 4, true, 25, 0},
      {false, false, 1, true, -1, MRMMesh::kPlanarFoldTest},
  };
  U32 seed = 100;
  for (const Options& options : cases) {
    ++seed;
    std::mt19937 random(seed);
    Compare(Grid(random, 9, seed % 2 == 0), options, seed);
    Compare(Sphere(random, 7, 14), options, seed);
    Compare(Soup(random, 20, 50), options, seed);
  }
  EXPECT_GT(totals.cached, 0u);
  EXPECT_GT(totals.forced, 0u);
}

}  // namespace
