/*
 * Builds the model backwards and then replays it: starting from the full grid, vertices are
 * collapsed from the highest number down while each step records which faces vanish and which
 * corners move. The steps are then walked upwards, so that vertices, faces and updates are
 * numbered in the order rising resolution brings them in. MakeModel drives this, with Grid giving
 * triangles and shuffled vertex numbers and Collapse giving the record of the steps. Grid
 * positions, author numbers and render indices are three separate numberings, linked by label,
 * gridOf and renderOf.
 */
#pragma once
// The CLOD model of the resolution benchmarks: a grid of quads in two
// materials whose author vertices, in a shuffled order, collapse one by one
// into their lowest neighbour, compiled into a mesh group, update records and
// the author-vertex map as the geometry compiler would. With `attributes` the
// meshes also carry normals and one texture layer over a gently waved grid.

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "MeshFactory.h"
#include "PairListTableArray.h"
#include "UpdateRecordTable.h"

namespace collapsed_grid {

// Stands for no removal step, no target and no render index alike. As the largest U32 it also lets
// std::min pick the first real candidate without a special case.
constexpr U32 kNone = 0xFFFFFFFFu;
constexpr U32 kMeshes = 2;

struct Triangle {
  std::array<U32, 3> corners;
  U32 material;
};

// One corner of a face that changes when vertex `up` collapses: it reads `down` below that step
// and `up` from it onwards.
struct Move {
  U32 face, corner, up, down;
};

// Members are destroyed in reverse order, so the factory outlives the group unless a caller
// releases the group to pass on its ownership, after which that pointer is null.
struct Model {
  MeshFactory factory{0};
  std::unique_ptr<IFXMeshGroup> group = std::make_unique<IFXMeshGroup>();
  std::unique_ptr<UpdateRecordTable> records = std::make_unique<UpdateRecordTable>();
  std::unique_ptr<PairListTableArray> vertexMap = std::make_unique<PairListTableArray>();
  U32 resolutions = 0;
};

// label[i] becomes the author number of grid position i. The fixed seed keeps the collapse order
// the same from run to run with the same standard library.
std::vector<Triangle> Grid(U32 w, U32 h, std::vector<U32>& label) {
  std::mt19937 random(7);
  label.resize(w * h);
  for (U32 i = 0; i < label.size(); ++i) label[i] = i;
  std::shuffle(label.begin(), label.end(), random);
  std::vector<Triangle> triangles;
  for (U32 y = 0; y + 1 < h; ++y) {
    for (U32 x = 0; x + 1 < w; ++x) {
      const U32 v = y * w + x;
      // Materials alternate in blocks of 8 x 8 quads: x = 9, y = 3 gives (1 + 0) % 2 = 1. Vertices
      // on a block border are used by both meshes.
      const U32 m = (x / 8 + y / 8) % kMeshes;
      triangles.push_back({{label[v], label[v + 1], label[v + w + 1]}, m});
      triangles.push_back({{label[v], label[v + w + 1], label[v + w]}, m});
    }
  }
  return triangles;
}

// Collapses every author vertex, the highest first, into its lowest
// neighbour; faces on both vanish, the others move a corner.
void Collapse(U32 n, const std::vector<Triangle>& triangles, std::vector<U32>& removeStep,
              std::vector<std::array<U32, 3>>& atRemoval, std::vector<std::vector<Move>>& moves) {
  std::vector<std::array<U32, 3>> state(triangles.size());
  std::vector<std::vector<U32>> incident(n);
  for (U32 f = 0; f < triangles.size(); ++f) {
    state[f] = triangles[f].corners;
    for (U32 v : state[f]) incident[v].push_back(f);
  }
  removeStep.assign(triangles.size(), kNone);
  atRemoval.resize(triangles.size());
  moves.assign(n, {});
  // When v is reached, all higher vertices are gone from the live faces, so their corners are at
  // most v. Vertex 0 is never collapsed. Live faces keep three distinct corners, so the last of
  // them, {0, 1, 2}, vanishes at step 2 at the latest and every face ends with a removal step.
  for (U32 v = n; v-- > 1;) {
    std::vector<U32>& faces = incident[v];
    // Faces handed over by earlier collapses were appended at the end; sorting puts the moves of a
    // step back into ascending face order.
    std::sort(faces.begin(), faces.end());
    faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
    U32 target = kNone;
    for (U32 f : faces) {
      // A vanished face stays in the lists of its other corners, so it has to be skipped here and
      // again below.
      if (removeStep[f] != kNone) continue;
      for (U32 u : state[f]) {
        if (u < v) target = std::min(target, u);
      }
    }
    if (target == kNone) target = v - 1;
    for (U32 f : faces) {
      if (removeStep[f] != kNone) continue;
      auto at = std::find(state[f].begin(), state[f].end(), v);
      if (at == state[f].end()) continue;
      if (std::find(state[f].begin(), state[f].end(), target) != state[f].end()) {
        removeStep[f] = v;
        // These are the corners before the collapse, which is how the face looks when it first
        // appears on the way up.
        atRemoval[f] = state[f];
      } else {
        moves[v].push_back(Move{f, static_cast<U32>(at - state[f].begin()), v, target});
        *at = target;
        // The face now hangs on the target as well, and must be found again when the target itself
        // collapses.
        incident[target].push_back(f);
      }
    }
    faces.clear();
    faces.shrink_to_fit();
  }
}

std::unique_ptr<Model> MakeModel(U32 w, U32 h, bool attributes) {
  std::vector<U32> label;
  const std::vector<Triangle> triangles = Grid(w, h, label);
  std::vector<U32> gridOf(label.size());
  for (U32 i = 0; i < label.size(); ++i) gridOf[label[i]] = i;
  const U32 n = w * h;
  std::vector<U32> removeStep;
  std::vector<std::array<U32, 3>> atRemoval;
  std::vector<std::vector<Move>> moves;
  Collapse(n, triangles, removeStep, atRemoval, moves);

  std::vector<U32> order(triangles.size());
  for (U32 f = 0; f < order.size(); ++f) order[f] = f;
  // Faces that survive the longest come first, so the faces present at a low resolution form the
  // front of each mesh. Ties keep their grid order.
  std::stable_sort(order.begin(), order.end(), [&](U32 a, U32 b) { return removeStep[a] < removeStep[b]; });
  std::vector<std::vector<U32>> stepFaces(n);
  for (U32 f : order) stepFaces[removeStep[f]].push_back(f);

  struct Build {
    std::vector<U32> faces, renderOf, authorOf, thresholds;
    std::vector<ResolutionChange> changes;
    std::vector<FaceUpdate> updates;
    // Gives author vertex a its render index in this mesh, assigning the next free one at first
    // use and counting it in `added`. A vertex shared by both materials gets an index in each
    // mesh.
    U32 Emit(U32 a, U32& added) {
      if (renderOf[a] == kNone) {
        renderOf[a] = static_cast<U32>(authorOf.size());
        authorOf.push_back(a);
        ++added;
      }
      return renderOf[a];
    }
  };
  std::vector<Build> builds(kMeshes);
  std::vector<U32> faceIndex(triangles.size());
  for (Build& b : builds) b.renderOf.assign(n, kNone);
  for (U32 f : order) {
    faceIndex[f] = static_cast<U32>(builds[triangles[f].material].faces.size());
    builds[triangles[f].material].faces.push_back(f);
  }
  for (U32 r = 0; r < n; ++r) {
    ResolutionChange step[kMeshes] = {};
    bool touched[kMeshes] = {};
    for (U32 f : stepFaces[r]) {
      const U32 m = triangles[f].material;
      touched[m] = true;
      ++step[m].faceCount;
      // A step can add more than one vertex to a mesh: if its first face is {0, 1, 2}, returning
      // at step 2, vertexCount becomes 3.
      for (U32 a : atRemoval[f]) builds[m].Emit(a, step[m].vertexCount);
    }
    for (const Move& move : moves[r]) {
      const U32 m = triangles[move.face].material;
      touched[m] = true;
      ++step[m].updateCount;
      const U32 up = builds[m].Emit(move.up, step[m].vertexCount);
      // The `down` vertex already has an index: it was emitted either with the face's first
      // corners or as the `up` of an earlier move of the same face, both at lower steps.
      builds[m].updates.push_back(FaceUpdate{faceIndex[move.face], move.corner, up, builds[m].renderOf[move.down]});
    }
    for (U32 m = 0; m < kMeshes; ++m) {
      // Steps that leave a mesh alone get no entry, so changes and thresholds stay parallel and
      // the thresholds strictly rise.
      if (!touched[m]) continue;
      builds[m].changes.push_back(step[m]);
      builds[m].thresholds.push_back(r);
    }
  }

  auto model = std::make_unique<Model>();
  model->resolutions = n;
  model->group->Allocate(kMeshes);
  model->records->Allocate(kMeshes);
  model->records->SetHighestResolution(n);
  model->records->SetResolutionCount(n);
  for (U32 m = 0; m < kMeshes; ++m) {
    const Build& b = builds[m];
    IFXMesh* mesh = model->factory.CreateMesh();
    model->group->SetMesh(m, mesh);
    const U32 layout = attributes ? kMeshPositions | kMeshNormals | MeshLayerBits(1) : kMeshPositions;
    mesh->Allocate(layout, static_cast<U32>(b.authorOf.size()), static_cast<U32>(b.faces.size()));
    MeshIterator it;
    // Without attributes this loop does not run and the positions are left as Allocate made them.
    for (U32 v = 0; attributes && v < b.authorOf.size(); ++v) {
      // Back from author number to grid position: with w = 710, position 1425 is x = 5, y = 2.
      const U32 a = gridOf[b.authorOf[v]];
      const F32 x = static_cast<F32>(a % w), y = static_cast<F32>(a / w);
      const F32 z = 0.25f * std::sin(0.1f * x) * std::cos(0.13f * y);
      mesh->GetPositionIterator(it);
      F32* p = reinterpret_cast<F32*>(static_cast<U8*>(it.GetPointer()) + v * it.GetStride());
      p[0] = x, p[1] = y, p[2] = z;
      mesh->GetNormalIterator(it);
      F32* n = reinterpret_cast<F32*>(static_cast<U8*>(it.GetPointer()) + v * it.GetStride());
      // The normal is (-dz/dx, -dz/dy, 1) scaled to unit length, taken from the height formula
      // above; changing the wave means changing 0.025 = 0.25 * 0.1 and 0.0325 = 0.25 * 0.13 too.
      const F32 nx = -0.025f * std::cos(0.1f * x) * std::cos(0.13f * y);
      const F32 ny = 0.0325f * std::sin(0.1f * x) * std::sin(0.13f * y);
      const F32 length = std::sqrt(nx * nx + ny * ny + 1.0f);
      n[0] = nx / length, n[1] = ny / length, n[2] = 1.0f / length;
      mesh->GetTexCoordIterator(it, 0);
      F32* t = reinterpret_cast<F32*>(static_cast<U8*>(it.GetPointer()) + v * it.GetStride());
      t[0] = x / static_cast<F32>(w), t[1] = y / static_cast<F32>(h);
    }
    mesh->GetFaceIterator(it);
    for (U32 f : b.faces) {
      U32* corners = it.NextAs<U32>();
      // The mesh holds the full-resolution corners, not those of atRemoval. All of them have an
      // index once every step has been replayed.
      for (int k = 0; k < 3; ++k) corners[k] = b.renderOf[triangles[f].corners[k]];
    }
    model->records->AllocateMesh(m, static_cast<U32>(b.changes.size()), static_cast<U32>(b.updates.size()));
    MeshUpdates& updates = *model->records->GetMeshUpdates(m);
    std::copy(b.changes.begin(), b.changes.end(), updates.GetChanges());
    std::copy(b.updates.begin(), b.updates.end(), updates.GetFaceUpdates());
    std::copy(b.thresholds.begin(), b.thresholds.end(), model->records->GetThresholds(m));
  }
  model->vertexMap->Allocate(1);
  PairListTable& table = *model->vertexMap->GetTable(0);
  table.Allocate(n);
  for (U32 a = 0; a < n; ++a) {
    // The uses are counted first so that each row is allocated at its exact length: 2 for a vertex
    // on a material border, 1 inside a block.
    U32 uses = 0;
    for (const Build& b : builds) uses += b.renderOf[a] != kNone;
    table.AllocateRow(a, uses);
    for (U32 m = 0; m < kMeshes; ++m) {
      if (builds[m].renderOf[a] != kNone) table.Append(a, m, builds[m].renderOf[a]);
    }
  }
  return model;
}

}  // namespace collapsed_grid
