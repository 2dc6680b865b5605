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

#include "MRMGenerator.h"
#include "MRMMesh.h"

#ifdef W3D_HAVE_CGAL
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/Surface_mesh_simplification/edge_collapse.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/Count_stop_predicate.h>
#endif

namespace {

struct Mesh {
  std::vector<Vector3> positions;
  std::vector<std::array<U32, 3>> faces;
};

// Radius 100: at radius 1 most of a million faces would fall below the
// tiny-face area and be left out.
Mesh UVSphere(U32 rings, U32 segments) {
  constexpr double kRadius = 100.0;
  Mesh mesh;
  mesh.positions.push_back({0, 0, kRadius});
  for (U32 i = 1; i < rings; ++i) {
    const double theta = M_PI * i / rings;
    for (U32 j = 0; j < segments; ++j) {
      const double phi = 2 * M_PI * j / segments;
      mesh.positions.push_back({static_cast<F32>(kRadius * std::sin(theta) * std::cos(phi)),
                                static_cast<F32>(kRadius * std::sin(theta) * std::sin(phi)),
                                static_cast<F32>(kRadius * std::cos(theta))});
    }
  }
  const U32 south = static_cast<U32>(mesh.positions.size());
  mesh.positions.push_back({0, 0, -kRadius});
  auto at = [&](U32 ring, U32 j) { return 1 + (ring - 1) * segments + j % segments; };
  for (U32 j = 0; j < segments; ++j) mesh.faces.push_back({0, at(1, j), at(1, j + 1)});
  for (U32 i = 1; i + 1 < rings; ++i) {
    for (U32 j = 0; j < segments; ++j) {
      mesh.faces.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      mesh.faces.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  }
  for (U32 j = 0; j < segments; ++j) mesh.faces.push_back({south, at(rings - 1, j + 1), at(rings - 1, j)});
  return mesh;
}

Mesh Grid(U32 n, bool bumpy) {
  Mesh mesh;
  std::mt19937 random(12345);
  std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
  for (U32 i = 0; i <= n; ++i) {
    for (U32 j = 0; j <= n; ++j) {
      const F32 z = bumpy ? static_cast<F32>(0.4 * std::sin(j / 7.0) * std::cos(i / 5.0)) + noise(random) : 0.0f;
      mesh.positions.push_back({static_cast<F32>(j), static_cast<F32>(i), z});
    }
  }
  for (U32 i = 0; i < n; ++i) {
    for (U32 j = 0; j < n; ++j) {
      const U32 a = i * (n + 1) + j, b = a + 1, c = a + n + 1, d = c + 1;
      mesh.faces.push_back({a, b, d});
      mesh.faces.push_back({a, d, c});
    }
  }
  return mesh;
}

Mesh Make(const std::string& kind, double factor) {
  if (kind == "sphere") {
    const double segments = 1000 * std::sqrt(factor);
    return UVSphere(static_cast<U32>(segments / 2 + 1), static_cast<U32>(segments));
  }
  if (kind == "bumpy") return Grid(static_cast<U32>(707 * std::sqrt(factor)), true);
  return Grid(static_cast<U32>(224 * std::sqrt(factor)), false);
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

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
double Cgal(const Mesh& input, U32& collapses) {
  using Kernel = CGAL::Simple_cartesian<double>;
  using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
  SurfaceMesh mesh;
  std::vector<SurfaceMesh::Vertex_index> vertices;
  vertices.reserve(input.positions.size());
  for (const Vector3& p : input.positions) vertices.push_back(mesh.add_vertex({p.x, p.y, p.z}));
  for (const auto& f : input.faces) mesh.add_face(vertices[f[0]], vertices[f[1]], vertices[f[2]]);
  const auto start = std::chrono::steady_clock::now();
  CGAL::Surface_mesh_simplification::Count_stop_predicate<SurfaceMesh> stop(0);
  collapses = static_cast<U32>(CGAL::Surface_mesh_simplification::edge_collapse(mesh, stop));
  return Seconds(start);
}
#endif

void RunOne(const std::string& kind, const std::string& size, bool cgal) {
  const double factor = size == "half" ? 0.5 : size == "double" ? 2.0 : 1.0;
  const Mesh mesh = Make(kind, factor);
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
  std::printf("%-6s %-6s %-4s triangles %8zu  steps %8u  %7.3f s  %10.0f triangles/s\n", kind.c_str(), size.c_str(),
              cgal ? "cgal" : "ours", mesh.faces.size(), steps, seconds, mesh.faces.size() / seconds);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3) {
    RunOne(argv[1], argv[2], argc >= 4 && std::string(argv[3]) == "cgal");
    return 0;
  }
  for (const char* kind : {"flat", "bumpy", "sphere"}) {
    for (const char* size : {"half", "full", "double"}) RunOne(kind, size, false);
  }
  return 0;
}
