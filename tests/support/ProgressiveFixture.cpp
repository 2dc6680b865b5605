/*
 * Builds progressive test meshes from grid, octahedron and random author meshes, and checks the
 * rings of a MeshAdjacency against them. The generators end in Relabel, which shuffles the vertex
 * numbers and calls MakeProgressive. That runs CollapseAll once downwards, replays its steps
 * upwards into one MeshBuild per mesh, and lets FillMesh copy the builds into the fixture. The
 * replay hands out render vertices in order of first need, so the faces and vertices of a lower
 * resolution are a prefix of those of a higher one.
 */
#include "ProgressiveFixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "IFXMesh.h"
#include "MeshAdjacency.h"

namespace {

// Marks a face not yet removed, a target not yet found and an (author, chart) pair without a
// render vertex. As the largest U32 it also serves as the start value for std::min.
constexpr U32 kNone = 0xFFFFFFFFu;

// One corner of a face that survives a step: collapsing turns `up` into `down`, and the replay
// turns it back. Both are author indices, and `face` indexes the author triangles.
struct Move {
  U32 face, corner, up, down;
};

// The collapse of every author vertex, the highest first: the step at which
// each face vanishes (with its corners just before) and the corners each
// step moves.
struct Collapse {
  std::vector<U32> removeStep;
  std::vector<std::array<U32, 3>> atRemoval;
  // Indexed by the collapsed vertex, unlike the two vectors above, which are indexed by face.
  std::vector<std::vector<Move>> moves;
};

// Example with n = 4 and faces {0,1,3} and {1,2,3}: vertex 3 has lowest neighbour 0. The first
// face holds 0 already and vanishes at step 3; the second becomes {1,2,0} by a move of corner 2.
// At step 2 vertex 2 goes to 0, so the second face vanishes with {1,2,0}.
Collapse CollapseAll(U32 n, const std::vector<AuthorTriangle>& triangles) {
  const U32 faces = static_cast<U32>(triangles.size());
  std::vector<std::array<U32, 3>> state(faces);
  std::vector<bool> alive(faces, true);
  for (U32 f = 0; f < faces; ++f) state[f] = {triangles[f].a, triangles[f].b, triangles[f].c};
  Collapse collapse{std::vector<U32>(faces, kNone), std::vector<std::array<U32, 3>>(faces),
                    std::vector<std::vector<Move>>(n)};
  for (U32 v = n; v-- > 0;) {
    U32 target = kNone;
    for (U32 f = 0; f < faces; ++f) {
      if (!alive[f] || std::find(state[f].begin(), state[f].end(), v) == state[f].end()) continue;
      for (U32 u : state[f]) {
        // Higher vertices have already been collapsed, so this test leaves out just v itself.
        if (u < v) target = std::min(target, u);
      }
    }
    // Reached when no living face uses v; the loop below then finds nothing to change, and the
    // value has no effect.
    if (target == kNone) target = v > 0 ? v - 1 : 0;
    for (U32 f = 0; f < faces; ++f) {
      auto at = std::find(state[f].begin(), state[f].end(), v);
      if (!alive[f] || at == state[f].end()) continue;
      // A face with both v and the target would get two equal corners, so it vanishes, and its
      // corners are saved while v is still among them.
      if (std::find(state[f].begin(), state[f].end(), target) != state[f].end()) {
        alive[f] = false;
        collapse.removeStep[f] = v;
        collapse.atRemoval[f] = state[f];
      } else {
        const U32 corner = static_cast<U32>(at - state[f].begin());
        collapse.moves[v].push_back(Move{f, corner, v, target});
        *at = target;
      }
    }
  }
  return collapse;
}

struct MeshBuild {
  U32 charts = 1;
  std::vector<U32> faces;         // author faces in render order
  std::vector<U32> renderOf;      // (author, chart) -> render vertex, at author * charts + chart
  std::vector<U32> authorOf;      // render vertex -> author
  std::vector<ResolutionChange> changes;
  std::vector<U32> thresholds;
  std::vector<FaceUpdate> updates;

  U32& RenderOf(U32 author, U32 chart) { return renderOf[author * charts + chart]; }
  // Gives the pair its render vertex on first use and counts it in `added`; later uses return the
  // same number. The reference stays valid because the push_back grows authorOf, not renderOf.
  U32 Emit(U32 author, U32 chart, U32& added) {
    U32& render = RenderOf(author, chart);
    if (render == kNone) {
      render = static_cast<U32>(authorOf.size());
      authorOf.push_back(author);
      ++added;
    }
    return render;
  }
};

// Writes the mesh at full resolution, with the author triangles' own corners. The replay must be
// complete by then, or a corner could still map to kNone.
void FillMesh(ProgressiveFixture& fixture, U32 m, const MeshBuild& build, const std::vector<F32>& positions,
              const std::vector<AuthorTriangle>& triangles) {
  IFXMesh* mesh = fixture.factory.CreateMesh();
  fixture.group->SetMesh(m, mesh);
  fixture.group->SetMaterialIndex(m, m);
  mesh->Allocate(kMeshPositions, static_cast<U32>(build.authorOf.size()), static_cast<U32>(build.faces.size()));
  MeshIterator vertices;
  mesh->GetPositionIterator(vertices);
  for (U32 author : build.authorOf) {
    F32* p = vertices.NextAs<F32>();
    for (int i = 0; i < 3; ++i) p[i] = positions[3 * author + i];
  }
  MeshIterator faces;
  mesh->GetFaceIterator(faces);
  for (U32 f : build.faces) {
    U32* corners = faces.NextAs<U32>();
    const U32 chart = triangles[f].chart;
    corners[0] = build.renderOf[triangles[f].a * build.charts + chart];
    corners[1] = build.renderOf[triangles[f].b * build.charts + chart];
    corners[2] = build.renderOf[triangles[f].c * build.charts + chart];
  }
  fixture.records->AllocateMesh(m, static_cast<U32>(build.changes.size()), static_cast<U32>(build.updates.size()));
  MeshUpdates& updates = *fixture.records->GetMeshUpdates(m);
  std::copy(build.changes.begin(), build.changes.end(), updates.GetChanges());
  std::copy(build.updates.begin(), build.updates.end(), updates.GetFaceUpdates());
  std::copy(build.thresholds.begin(), build.thresholds.end(), fixture.records->GetThresholds(m));
}

}  // namespace

// Continuing the example of CollapseAll in one mesh: face {1,2,3} vanishes last on the way down,
// so it is render face 0. Step 2 adds it as {1,2,0} with three new vertices. Step 3 adds {0,1,3}
// with one new vertex, number 3, and moves corner 2 of face 0 from render vertex 2 to 3. The
// thresholds are 2 and 3.
std::unique_ptr<ProgressiveFixture> MakeProgressive(const std::vector<F32>& positions,
                                                    const std::vector<AuthorTriangle>& triangles, U32 meshes) {
  const U32 n = static_cast<U32>(positions.size() / 3);
  const U32 faces = static_cast<U32>(triangles.size());
  const Collapse collapse = CollapseAll(n, triangles);

  std::vector<U32> order(faces);
  for (U32 f = 0; f < faces; ++f) order[f] = f;
  // Faces that appear first going up must have the lowest indices, since a step states just how
  // many faces it adds. Ties keep their author order.
  std::stable_sort(order.begin(), order.end(),
                   [&](U32 x, U32 y) { return collapse.removeStep[x] < collapse.removeStep[y]; });
  U32 charts = 1;
  for (const AuthorTriangle& t : triangles) charts = std::max(charts, t.chart + 1);
  std::vector<MeshBuild> builds(meshes);
  std::vector<U32> faceIndex(faces);
  for (MeshBuild& build : builds) {
    build.charts = charts;
    build.renderOf.assign(static_cast<size_t>(n) * charts, kNone);
  }
  for (U32 f : order) {
    MeshBuild& build = builds[triangles[f].material];
    faceIndex[f] = static_cast<U32>(build.faces.size());
    build.faces.push_back(f);
  }

  // Going up, step r: the faces that vanish at r appear, then r's moves.
  for (U32 r = 0; r < n; ++r) {
    std::vector<ResolutionChange> step(meshes, ResolutionChange{0, 0, 0});
    std::vector<bool> touched(meshes, false);
    for (U32 f : order) {
      if (collapse.removeStep[f] != r) continue;
      const U32 m = triangles[f].material;
      touched[m] = true;
      ++step[m].faceCount;
      for (U32 a : collapse.atRemoval[f]) builds[m].Emit(a, triangles[f].chart, step[m].vertexCount);
    }
    for (const Move& move : collapse.moves[r]) {
      const U32 m = triangles[move.face].material;
      const U32 chart = triangles[move.face].chart;
      touched[m] = true;
      ++step[m].updateCount;
      const U32 up = builds[m].Emit(move.up, chart, step[m].vertexCount);
      // The lower vertex already has its number: the face survived this step on the way down, so
      // it appeared at a lower step and got that corner then or by a later move.
      builds[m].updates.push_back(FaceUpdate{faceIndex[move.face], move.corner, up, builds[m].RenderOf(move.down, chart)});
    }
    for (U32 m = 0; m < meshes; ++m) {
      // A mesh gets no record for a step that leaves it alone, so its thresholds rise but may have
      // gaps.
      if (!touched[m]) continue;
      builds[m].changes.push_back(step[m]);
      builds[m].thresholds.push_back(r);
    }
  }

  auto fixture = std::make_unique<ProgressiveFixture>();
  fixture->resolutions = n;
  fixture->group->Allocate(meshes);
  fixture->records->Allocate(meshes);
  fixture->records->SetHighestResolution(n);
  fixture->records->SetResolutionCount(n);
  for (U32 m = 0; m < meshes; ++m) {
    FillMesh(*fixture, m, builds[m], positions, triangles);
    fixture->authorOf.push_back(builds[m].authorOf);
  }
  fixture->vertexMap->Allocate(1);
  PairListTable& table = *fixture->vertexMap->GetTable(0);
  table.Allocate(n);
  for (U32 a = 0; a < n; ++a) {
    // Rows are sized before they are filled, hence two passes over the same pairs. An author
    // vertex that no triangle uses gets an empty row.
    U32 uses = 0;
    for (MeshBuild& build : builds) {
      for (U32 chart = 0; chart < charts; ++chart) uses += build.RenderOf(a, chart) != kNone;
    }
    table.AllocateRow(a, uses);
    for (U32 m = 0; m < meshes; ++m) {
      for (U32 chart = 0; chart < charts; ++chart) {
        if (builds[m].RenderOf(a, chart) != kNone) table.Append(a, m, builds[m].RenderOf(a, chart));
      }
    }
  }
  return fixture;
}

namespace {

// A fixed shuffle of 0 .. n-1.
std::vector<U32> Shuffle(U32 n, U32 seed) {
  std::vector<U32> order(n);
  for (U32 i = 0; i < n; ++i) order[i] = i;
  U32 state = seed * 2654435761u + 1;
  for (U32 i = n; i > 1; --i) {
    state = state * 1664525u + 1013904223u;
    // A swap with a position at or below i - 1 keeps the order a permutation. The shift drops the
    // low bits, which repeat after short periods in a generator that wraps at a power of two.
    std::swap(order[i - 1], order[(state >> 8) % i]);
  }
  return order;
}

// Moves positions and corners by the same permutation, so the shape stays and just the order of
// collapse changes with the seed.
std::unique_ptr<ProgressiveFixture> Relabel(const std::vector<F32>& positions,
                                            const std::vector<AuthorTriangle>& triangles, U32 meshes, U32 seed) {
  const U32 n = static_cast<U32>(positions.size() / 3);
  const std::vector<U32> label = Shuffle(n, seed);
  std::vector<F32> moved(positions.size());
  for (U32 v = 0; v < n; ++v) {
    for (int i = 0; i < 3; ++i) moved[3 * label[v] + i] = positions[3 * v + i];
  }
  std::vector<AuthorTriangle> relabelled;
  for (const AuthorTriangle& t : triangles) {
    relabelled.push_back({label[t.a], label[t.b], label[t.c], t.material, t.chart});
  }
  return MakeProgressive(moved, relabelled, meshes);
}

}  // namespace

std::unique_ptr<ProgressiveFixture> MakeGridFixture(U32 w, U32 h, U32 meshes, U32 seed) {
  std::vector<F32> positions;
  for (U32 y = 0; y < h; ++y) {
    for (U32 x = 0; x < w; ++x) {
      positions.insert(positions.end(), {static_cast<F32>(x), static_cast<F32>(y), static_cast<F32>((x * y) % 3)});
    }
  }
  std::vector<AuthorTriangle> triangles;
  for (U32 y = 0; y + 1 < h; ++y) {
    for (U32 x = 0; x + 1 < w; ++x) {
      // For w = 3 the cell at x = 1, y = 0 has v = 1 and gives the triangles (1,2,5) and (1,5,4),
      // which share the diagonal 1-5.
      const U32 v = y * w + x;
      const U32 material = (x + y) % meshes;
      triangles.push_back({v, v + 1, v + w + 1, material});
      triangles.push_back({v, v + w + 1, v + w, material});
    }
  }
  return Relabel(positions, triangles, meshes, seed);
}

std::unique_ptr<ProgressiveFixture> MakeClosedFixture(U32 meshes, U32 seed) {
  // Octahedron corners 0-5, then one vertex per edge.
  std::vector<F32> positions = {1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1};
  const U32 faces[8][3] = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
  std::map<std::pair<U32, U32>, U32> middle;
  // The key is sorted, so the two faces at an edge get one shared midpoint and the surface stays
  // closed. The edge 0-2, met first, makes vertex 6 at (0.5, 0.5, 0). Twelve edges bring the total
  // to 18 vertices.
  auto mid = [&](U32 a, U32 b) {
    const auto key = std::minmax(a, b);
    auto found = middle.find(key);
    if (found != middle.end()) return found->second;
    const U32 index = static_cast<U32>(positions.size() / 3);
    for (int i = 0; i < 3; ++i) positions.push_back((positions[3 * a + i] + positions[3 * b + i]) * 0.5f);
    middle[key] = index;
    return index;
  };
  std::vector<AuthorTriangle> triangles;
  for (U32 f = 0; f < 8; ++f) {
    const U32 a = faces[f][0], b = faces[f][1], c = faces[f][2];
    const U32 ab = mid(a, b), bc = mid(b, c), ca = mid(c, a);
    const U32 material = f % meshes;
    triangles.push_back({a, ab, ca, material});
    triangles.push_back({ab, b, bc, material});
    triangles.push_back({ca, bc, c, material});
    triangles.push_back({ab, bc, ca, material});
  }
  return Relabel(positions, triangles, meshes, seed);
}

std::unique_ptr<ProgressiveFixture> MakeRandomFixture(U32 seed) {
  // The draws below share this one sequence, so adding, removing or reordering one changes the
  // meshes that existing seeds produce.
  std::mt19937 random(seed);
  const U32 w = 3 + random() % 14;
  const U32 h = 3 + random() % 10;
  const U32 meshes = 1 + random() % 3;
  // A seam lies in 1 .. w - 2, which leaves at least one column of cells on both sides; the value
  // w puts the whole grid in chart 0.
  const U32 seam = random() % 2 ? 1 + random() % (w - 2) : w;  // charts meet at column `seam`
  std::vector<F32> positions;
  for (U32 y = 0; y < h; ++y) {
    for (U32 x = 0; x < w; ++x) positions.insert(positions.end(), {static_cast<F32>(x), static_cast<F32>(y), 0.0f});
  }
  std::vector<AuthorTriangle> triangles;
  for (U32 y = 0; y + 1 < h; ++y) {
    for (U32 x = 0; x + 1 < w; ++x) {
      const U32 v = y * w + x;
      const U32 cell = y * (w - 1) + x;
      const U32 material = cell < meshes ? cell : static_cast<U32>(random() % meshes);  // no mesh left empty
      const U32 chart = x < seam ? 0 : 1;
      triangles.push_back({v, v + 1, v + w + 1, material, chart});
      triangles.push_back({v, v + w + 1, v + w, material, chart});
    }
  }
  auto addVertex = [&](F32 x, F32 y, F32 z) {
    positions.insert(positions.end(), {x, y, z});
    return static_cast<U32>(positions.size() / 3 - 1);
  };
  if (random() % 2) {
    // A fan round one centre, closed or open, joined to the grid at a corner.
    const U32 spokes = 12 + random() % 49;
    const bool closed = random() % 2;
    const U32 centre = addVertex(-5, -5, 0);
    std::vector<U32> rim;
    for (U32 i = 0; i < spokes; ++i) {
      const F32 angle = 6.2831853f * static_cast<F32>(i) / static_cast<F32>(spokes);
      rim.push_back(i == 0 ? 0 : addVertex(-5 + 3 * std::cos(angle), -5 + 3 * std::sin(angle), 0));
    }
    // With 12 spokes a closed fan has 12 triangles, the last one wrapping to rim[0]; an open one
    // stops at 11. Since rim[0] is vertex 0, the fan hangs on the grid.
    for (U32 i = 0; i + (closed ? 0 : 1) < spokes; ++i) {
      triangles.push_back({centre, rim[i], rim[(i + 1) % spokes], static_cast<U32>(random() % meshes), 0});
    }
  }
  const U32 extra = random() % 4;
  if (extra == 1) {
    // A flap: a third face on the diagonal of a cell.
    const AuthorTriangle base = triangles[random() % triangles.size()];
    // The shared edge runs from a to c: the diagonal for the first triangle of a cell, a side for
    // the second, a spoke for a fan triangle. `base` is a copy because push_back may move the
    // elements.
    triangles.push_back({base.a, base.c, addVertex(0.5f, 0.5f, 1), base.material, base.chart});
  } else if (extra == 3) {
    // A book: ten more faces on the diagonal of a cell.
    const AuthorTriangle base = triangles[random() % triangles.size()];
    for (U32 page = 0; page < 10; ++page) {
      const U32 tip = addVertex(0.5f, 0.5f, 1.0f + static_cast<F32>(page));
      triangles.push_back({base.a, base.c, tip, static_cast<U32>(random() % meshes), base.chart});
    }
  } else if (extra == 2) {
    const AuthorTriangle base = triangles[random() % triangles.size()];
    triangles.push_back({base.a, base.c, base.b, static_cast<U32>(random() % meshes), base.chart});
  }
  return Relabel(positions, triangles, meshes, seed);
}

// Groups the corners by the author edge opposite them, across meshes, then follows the neighbour
// links from each corner. The walk must stay within the group, repeat nothing and return to its
// start after meeting the whole group. An edge with a single face therefore needs a corner that
// links to itself.
std::string CheckRings(ProgressiveFixture& fixture, MeshAdjacency& adjacency) {
  using Corner = std::tuple<U32, U32, U32>;
  auto authorsOf = [&](U32 m, U32 f) {
    MeshIterator faces;
    fixture.meshes->GetMesh(m)->GetFaceIterator(faces);
    // A face is three 4-byte indices, so face f starts 12 * f bytes in.
    const U32* corners = reinterpret_cast<const U32*>(static_cast<U8*>(faces.GetPointer()) + 12 * f);
    return std::array<U32, 3>{fixture.authorOf[m][corners[0]], fixture.authorOf[m][corners[1]],
                              fixture.authorOf[m][corners[2]]};
  };
  // A pair of values: std::minmax alone would hand back references into `a`.
  auto edgeOf = [&](const Corner& c) -> std::pair<U32, U32> {
    const auto a = authorsOf(std::get<0>(c), std::get<1>(c));
    const U32 k = std::get<2>(c);
    return std::minmax(a[kNextCorner[k]], a[kPreviousCorner[k]]);
  };
  std::map<std::pair<U32, U32>, std::set<Corner>> edges;
  for (U32 m = 0; m < fixture.meshes->GetNumMeshes(); ++m) {
    for (U32 f = 0; f < fixture.meshes->GetMesh(m)->GetNumFaces(); ++f) {
      for (U32 k = 0; k < 3; ++k) edges[edgeOf({m, f, k})].insert({m, f, k});
    }
  }
  for (const auto& [edge, corners] : edges) {
    for (const Corner& start : corners) {
      std::set<Corner> ring;
      Corner at = start;
      do {
        const auto [m, f, k] = at;
        std::ostringstream where;
        where << "ring of (" << std::get<0>(start) << "," << std::get<1>(start) << "," << std::get<2>(start)
              << ") at (" << m << "," << f << "," << k << ")";
        if (!corners.count(at)) return where.str() + ": not on the edge or not current";
        // Without this test a chain that closes on a later corner instead of the start would loop
        // for ever.
        if (!ring.insert(at).second) return where.str() + ": met twice";
        const AdjacencyFaceRecord* record = adjacency.GetFaceRecord(m, f);
        at = {record->neighborMesh[k], record->neighborFace[k], record->cornerFlags[k] & kAdjacencyCornerMask};
      } while (at != start);
      if (ring.size() != corners.size()) return "a ring misses corners of its edge";
    }
  }
  return "";
}
