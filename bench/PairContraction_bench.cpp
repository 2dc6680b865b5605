// Full pair contraction (nothing recorded) of large meshes, and, when CGAL is
// there, CGAL's edge-collapse simplification of the same meshes as far as it
// goes, as a yardstick.
//
//   PairContraction_bench                      every mesh and size, ours only
//   PairContraction_bench MESH SIZE [cgal]     one run (for timing the process)
//     MESH: sphere (UV sphere, 1M triangles), bumpy (grid with seeded
//           heights, 1M), flat (flat grid, 100k)
//     SIZE: half, full, double

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BenchMeshes.h"
#include "MRMGenerator.h"
#include "MRMMesh.h"

#ifdef W3D_HAVE_CGAL
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/Surface_mesh_simplification/edge_collapse.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/Count_stop_predicate.h>
#endif

namespace {

using bench_meshes::Mesh;

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Copies the input into a fresh MRMMesh, contracts it and returns the seconds taken; contractions
// receives the generator's own count. Allocation and copying happen before the clock starts, so
// the figure covers the generator alone.
double Ours(const Mesh& input, U32& contractions) {
  MRMMesh* mesh = NewMRMMesh();
  mesh->positionCount = static_cast<U32>(input.positions.size());
  mesh->faceCount = static_cast<U32>(input.faces.size());
  if (mesh == nullptr || IFXFAILURE(AllocateMRMMeshArrays(*mesh, false))) {
    std::fprintf(stderr, "out of memory\n");
    std::exit(1);
  }
  std::memcpy(mesh->positions.Data(), input.positions.data(), input.positions.size() * sizeof(Vector3));
  for (size_t f = 0; f < input.faces.size(); ++f) {
    for (U32 c = 0; c < 3; ++c) mesh->faces[f].position[c] = input.faces[f][c];
  }
  const auto start = std::chrono::steady_clock::now();
  double seconds = 0;
  {
    // Construction and SetUp fall inside the timed span. The clock is read before the scope
    // closes, so the generator's destruction is not counted, and the generator is gone before the
    // mesh it refers to is destroyed.
    MRMGenerator generator(*mesh, nullptr);
    generator.SetUp(nullptr);
    if (!generator.Run()) std::fprintf(stderr, "generation failed\n");
    contractions = generator.ContractionCount();
    seconds = Seconds(start);
  }
  DestroyMRMMesh(mesh, false);
  return seconds;
}

#ifdef W3D_HAVE_CGAL
// The counterpart of Ours: the surface mesh is built before the clock starts, and only the edge
// collapse is timed.
double Cgal(const Mesh& input, U32& collapses) {
  using Kernel = CGAL::Simple_cartesian<double>;
  using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
  SurfaceMesh mesh;
  std::vector<SurfaceMesh::Vertex_index> vertices;
  vertices.reserve(input.positions.size());
  for (const Vector3& p : input.positions) vertices.push_back(mesh.add_vertex({p.x, p.y, p.z}));
  for (const auto& f : input.faces) mesh.add_face(vertices[f[0]], vertices[f[1]], vertices[f[2]]);
  const auto start = std::chrono::steady_clock::now();
  // A target of zero edges means the count does not end the run early; it goes on until no edge
  // can be collapsed any more.
  CGAL::Surface_mesh_simplification::Count_stop_predicate<SurfaceMesh> stop(0);
  collapses = static_cast<U32>(CGAL::Surface_mesh_simplification::edge_collapse(mesh, stop));
  return Seconds(start);
}
#endif

void RunOne(const std::string& kind, const std::string& size, bool cgal) {
  // Any size other than half or double, a misspelt one too, runs as full.
  const double factor = size == "half" ? 0.5 : size == "double" ? 2.0 : 1.0;
  const Mesh mesh = bench_meshes::Sized(kind, factor);
  U32 steps = 0;
  double seconds = 0;
  if (cgal) {
#ifdef W3D_HAVE_CGAL
    seconds = Cgal(mesh, steps);
#else
    std::fprintf(stderr, "built without CGAL\n");
    std::exit(2);
#endif
  } else {
    seconds = Ours(mesh, steps);
  }
  // The rate divides the input's triangles, not the steps, by the time, so both programs are
  // measured against the same figure.
  std::printf("%-6s %-6s %-4s triangles %8zu  steps %8u  %7.3f s  %10.0f triangles/s\n", kind.c_str(), size.c_str(),
              cgal ? "cgal" : "ours", mesh.faces.size(), steps, seconds, mesh.faces.size() / seconds);
}

}  // namespace

int main(int argc, char** argv) {
  // A single argument is not enough to pick a run and falls through to the whole table below.
  if (argc >= 3) {
    RunOne(argv[1], argv[2], argc >= 4 && std::string(argv[3]) == "cgal");
    return 0;
  }
  for (const char* kind : {"flat", "bumpy", "sphere"}) {
    for (const char* size : {"half", "full", "double"}) RunOne(kind, size, false);
  }
  return 0;
}
