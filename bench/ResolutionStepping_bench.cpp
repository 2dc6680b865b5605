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
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <memory>
#include <vector>

#include <malloc.h>

#include "CollapsedGrid.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "MeshAdjacency.h"
#include "NeighborBuilder.h"
#include "ResolutionController.h"
#include "ResolutionUpdateBuilder.h"
#include "UpdateRecordTable.h"

namespace {

using collapsed_grid::kMeshes;
using collapsed_grid::MakeModel;
using collapsed_grid::Model;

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
    model = MakeModel(static_cast<U32>(side), static_cast<U32>(side), false);
    faces = static_cast<double>(model->group->GetMesh(0)->GetMaxNumFaces()) + model->group->GetMesh(1)->GetMaxNumFaces();
    phase.Print("model (the bench's own)", faces);
  }
  const U32 top = model->resolutions;
  std::printf("grid %ld: %u resolutions, faces %u + %u\n", side, top, model->group->GetMesh(0)->GetMaxNumFaces(),
              model->group->GetMesh(1)->GetMaxNumFaces());

  ResolutionController controller;
  if (IFXFAILURE(controller.Initialize(model->group.get(), model->records.get()))) return 1;
  auto* adjacency = new MeshAdjacency();
  model->group->SetMeshAdjacency(adjacency);
  ResolutionUpdateBuilder builder;
  {
    Phase phase(processPeak);
    if (IFXFAILURE(adjacency->Allocate(model->group.get()))) return 1;
    phase.Print("adjacency records", faces, " (zeroed)");
  }
  {
    Phase phase(processPeak);
    if (IFXFAILURE(NeighborBuilder::Build(adjacency, model->group.get(), model->vertexMap.get()))) return 1;
    phase.Print("adjacency build", faces);
  }
  {
    Phase phase(processPeak);
    if (IFXFAILURE(builder.Build(model->group.get(), &controller, adjacency, model->records.get(), model->vertexMap.get()))) {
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
