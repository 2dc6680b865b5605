// Time of moving a large CLOD model between resolutions: the controller
// alone, the controller with the adjacency's update builder and the update
// builder alone, one step at a time and in one jump; and the one-off cost of
// building the adjacency and the update lists. The model is a grid of quads
// whose author vertices, in a shuffled order, collapse one by one into their
// lowest neighbour.
//
// Usage: ResolutionStepping_bench [grid side], default 300 (about 2 x side^2
// faces). Each phase prints its time and its memory: what the process held
// above the phase's start at its peak, and what it still holds at its end.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <memory>
#include <random>
#include <vector>

#include <malloc.h>

#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "MeshAdjacency.h"
#include "MeshFactory.h"
#include "NeighborBuilder.h"
#include "PairListTableArray.h"
#include "ResolutionController.h"
#include "ResolutionUpdateBuilder.h"
#include "UpdateRecordTable.h"

namespace {

constexpr U32 kNone = 0xFFFFFFFFu;
constexpr U32 kMeshes = 2;

struct Triangle {
  std::array<U32, 3> corners;
  U32 material;
};

struct Move {
  U32 face, corner, up, down;
};

struct Model {
  MeshFactory factory{0};
  IFXMeshGroup group;
  UpdateRecordTable records;
  PairListTableArray vertexMap;
  U32 resolutions = 0;
};

std::vector<Triangle> Grid(U32 w, U32 h, std::vector<U32>& label) {
  std::mt19937 random(7);
  label.resize(w * h);
  for (U32 i = 0; i < label.size(); ++i) label[i] = i;
  std::shuffle(label.begin(), label.end(), random);
  std::vector<Triangle> triangles;
  for (U32 y = 0; y + 1 < h; ++y) {
    for (U32 x = 0; x + 1 < w; ++x) {
      const U32 v = y * w + x;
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
  for (U32 v = n; v-- > 1;) {
    std::vector<U32>& faces = incident[v];
    std::sort(faces.begin(), faces.end());
    faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
    U32 target = kNone;
    for (U32 f : faces) {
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
        atRemoval[f] = state[f];
      } else {
        moves[v].push_back(Move{f, static_cast<U32>(at - state[f].begin()), v, target});
        *at = target;
        incident[target].push_back(f);
      }
    }
    faces.clear();
    faces.shrink_to_fit();
  }
}

std::unique_ptr<Model> MakeModel(U32 w, U32 h) {
  std::vector<U32> label;
  const std::vector<Triangle> triangles = Grid(w, h, label);
  const U32 n = w * h;
  std::vector<U32> removeStep;
  std::vector<std::array<U32, 3>> atRemoval;
  std::vector<std::vector<Move>> moves;
  Collapse(n, triangles, removeStep, atRemoval, moves);

  std::vector<U32> order(triangles.size());
  for (U32 f = 0; f < order.size(); ++f) order[f] = f;
  std::stable_sort(order.begin(), order.end(), [&](U32 a, U32 b) { return removeStep[a] < removeStep[b]; });
  std::vector<std::vector<U32>> stepFaces(n);
  for (U32 f : order) stepFaces[removeStep[f]].push_back(f);

  struct Build {
    std::vector<U32> faces, renderOf, authorOf, thresholds;
    std::vector<ResolutionChange> changes;
    std::vector<FaceUpdate> updates;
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
      for (U32 a : atRemoval[f]) builds[m].Emit(a, step[m].vertexCount);
    }
    for (const Move& move : moves[r]) {
      const U32 m = triangles[move.face].material;
      touched[m] = true;
      ++step[m].updateCount;
      const U32 up = builds[m].Emit(move.up, step[m].vertexCount);
      builds[m].updates.push_back(FaceUpdate{faceIndex[move.face], move.corner, up, builds[m].renderOf[move.down]});
    }
    for (U32 m = 0; m < kMeshes; ++m) {
      if (!touched[m]) continue;
      builds[m].changes.push_back(step[m]);
      builds[m].thresholds.push_back(r);
    }
  }

  auto model = std::make_unique<Model>();
  model->resolutions = n;
  model->group.Allocate(kMeshes);
  model->records.Allocate(kMeshes);
  model->records.SetHighestResolution(n);
  model->records.SetResolutionCount(n);
  for (U32 m = 0; m < kMeshes; ++m) {
    const Build& b = builds[m];
    IFXMesh* mesh = model->factory.CreateMesh();
    model->group.SetMesh(m, mesh);
    mesh->Allocate(kMeshPositions, static_cast<U32>(b.authorOf.size()), static_cast<U32>(b.faces.size()));
    MeshIterator it;
    mesh->GetFaceIterator(it);
    for (U32 f : b.faces) {
      U32* corners = it.NextAs<U32>();
      for (int k = 0; k < 3; ++k) corners[k] = b.renderOf[triangles[f].corners[k]];
    }
    model->records.AllocateMesh(m, static_cast<U32>(b.changes.size()), static_cast<U32>(b.updates.size()));
    MeshUpdates& updates = *model->records.GetMeshUpdates(m);
    std::copy(b.changes.begin(), b.changes.end(), updates.GetChanges());
    std::copy(b.updates.begin(), b.updates.end(), updates.GetFaceUpdates());
    std::copy(b.thresholds.begin(), b.thresholds.end(), model->records.GetThresholds(m));
  }
  model->vertexMap.Allocate(1);
  PairListTable& table = *model->vertexMap.GetTable(0);
  table.Allocate(n);
  for (U32 a = 0; a < n; ++a) {
    U32 uses = 0;
    for (const Build& b : builds) uses += b.renderOf[a] != kNone;
    table.AllocateRow(a, uses);
    for (U32 m = 0; m < kMeshes; ++m) {
      if (builds[m].renderOf[a] != kNone) table.Append(a, m, builds[m].renderOf[a]);
    }
  }
  return model;
}

double Milliseconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// A line "Name:   N kB" of /proc/self/status, in bytes; 0 when absent.
double StatusBytes(const char* name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t length = std::strlen(name);
  while (std::getline(status, line)) {
    if (line.compare(0, length, name) == 0 && line.size() > length && line[length] == ':') {
      return std::strtod(line.c_str() + length + 1, nullptr) * 1024.0;
    }
  }
  return 0.0;
}

// Times one phase and measures its memory from the kernel's resident set:
// freed heap is handed back first and the high-water mark is reset, so the
// peak is this phase's own.
class Phase {
 public:
  explicit Phase(double& processPeak) : m_processPeak(processPeak) {
    m_processPeak = std::max(m_processPeak, StatusBytes("VmHWM"));
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    m_start = StatusBytes("VmRSS");
    m_clock = std::chrono::steady_clock::now();
  }
  void Print(const char* name, double faces, const char* extra = "") const {
    const double ms = Milliseconds(m_clock);
    const double peak = StatusBytes("VmHWM");
    const double end = StatusBytes("VmRSS");
    m_processPeak = std::max(m_processPeak, peak);
    std::printf("%-26s %9.1f ms   peak +%7.1f MB (%5.1f B/face)   kept +%7.1f MB%s\n", name, ms,
                (peak - m_start) / 1e6, (peak - m_start) / faces, (end - m_start) / 1e6, extra);
  }

 private:
  double& m_processPeak;
  double m_start = 0;
  std::chrono::steady_clock::time_point m_clock;
};

}  // namespace

int main(int argc, char** argv) {
  const long side = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 300;
  if (side < 2 || side > 20000) {
    std::fprintf(stderr, "usage: %s [grid side, 2 to 20000]\n", argv[0]);
    return 2;
  }
  double processPeak = 0;
  std::unique_ptr<Model> model;
  double faces = 0;
  {
    Phase phase(processPeak);
    model = MakeModel(static_cast<U32>(side), static_cast<U32>(side));
    faces = static_cast<double>(model->group.GetMesh(0)->GetMaxNumFaces()) + model->group.GetMesh(1)->GetMaxNumFaces();
    phase.Print("model (the bench's own)", faces);
  }
  const U32 top = model->resolutions;
  std::printf("grid %ld: %u resolutions, faces %u + %u\n", side, top, model->group.GetMesh(0)->GetMaxNumFaces(),
              model->group.GetMesh(1)->GetMaxNumFaces());

  ResolutionController controller;
  if (IFXFAILURE(controller.Initialize(&model->group, &model->records))) return 1;
  auto* adjacency = new MeshAdjacency();
  model->group.SetMeshAdjacency(adjacency);
  ResolutionUpdateBuilder builder;
  {
    Phase phase(processPeak);
    if (IFXFAILURE(adjacency->Allocate(&model->group))) return 1;
    phase.Print("adjacency records", faces, " (zeroed)");
  }
  {
    Phase phase(processPeak);
    if (IFXFAILURE(NeighborBuilder::Build(adjacency, &model->group, &model->vertexMap))) return 1;
    phase.Print("adjacency build", faces);
  }
  {
    Phase phase(processPeak);
    if (IFXFAILURE(builder.Build(&model->group, &controller, adjacency, &model->records, &model->vertexMap))) {
      return 1;
    }
    phase.Print("update builder build", faces, " (update lists included)");
  }
  {
    Phase phase(processPeak);
    for (U32 r = top; r-- > 0;) controller.SetResolution(r);
    for (U32 r = 1; r <= top; ++r) controller.SetResolution(r);
    phase.Print("controller 2x steps", faces);
  }
  {
    Phase phase(processPeak);
    for (int i = 0; i < 10; ++i) {
      controller.SetResolution(0);
      controller.SetResolution(top);
    }
    phase.Print("controller 20 jumps", faces);
  }
  {
    Phase phase(processPeak);
    for (U32 r = top; r-- > 0;) {
      controller.SetResolution(r);
      builder.SetResolution(r);
    }
    for (U32 r = 1; r <= top; ++r) {
      controller.SetResolution(r);
      builder.SetResolution(r);
    }
    phase.Print("with adjacency, 2x steps", faces);
  }
  {
    // The adjacency alone: its rings follow the update lists, whatever the
    // meshes stand at.
    Phase phase(processPeak);
    for (U32 r = top; r-- > 0;) builder.SetResolution(r);
    for (U32 r = 1; r <= top; ++r) builder.SetResolution(r);
    phase.Print("adjacency alone, 2x steps", faces);
  }
  processPeak = std::max(processPeak, StatusBytes("VmHWM"));
  std::printf("peak resident: %.1f MB (%.1f B/face)\n", processPeak / 1e6, processPeak / faces);
  return 0;
}
