// The whole progressive-mesh author (CIFXMRMAuthor::Generate: pair
// contraction, records, normal and texture-coordinate upkeep, re-order and
// replay) on large meshes with per-face records, per-position normals and
// texture coordinates, normal mode 1; and, when CGAL is there, CGAL's
// edge-collapse simplification of the same meshes as far as it goes.
//
//   MRMAuthor_bench                       every mesh and size, ours only
//   MRMAuthor_bench MESH SIZE [cgal]      one run (for timing the process)
//     MESH: sphere (UV sphere, 1M triangles), bumpy (grid with seeded
//           heights, 1M), flat (flat grid, 100k), cad (a box of 1M
//           triangles, every corner with its own copy of its side's normal)
//     SIZE: half, full, double (tenth: for profiling under a simulator)
//   MRM_BENCH_CHECK=1: also prints a checksum of the result
//   MRM_BENCH_REPEAT=1: generates twice, timing the second (memory reused)

#include <algorithm>
#include <array>
#include <cstdlib>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BenchMeshes.h"
#include "ComponentIds.h"
#include "ComponentRegistry.h"
#include "IFXMRMAuthor.h"
#include "IFXPtr.h"

#ifdef W3D_HAVE_CGAL
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/Surface_mesh_simplification/edge_collapse.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/Count_stop_predicate.h>
#endif

namespace {

// A benchmark mesh; "cad" also has normals of its own.
struct Mesh : bench_meshes::Mesh {
  std::vector<Vector3> normals;                 // empty: per-position normals from the faces
  std::vector<std::array<U32, 3>> normalIndex;  // empty: like the positions
};

// A box whose six sides are n x n grids of their own (edges not shared, as a
// CAD export with hard edges has them), each corner with its own normal
// index holding its side's axis-aligned normal.
Mesh Box(U32 n) {
  Mesh mesh;
  const F32 size = static_cast<F32>(n);
  for (U32 side = 0; side < 6; ++side) {
    const U32 axis = side / 2;
    const F32 sign = (side % 2 == 0) ? 1.0f : -1.0f;
    const U32 base = static_cast<U32>(mesh.positions.size());
    for (U32 i = 0; i <= n; ++i) {
      for (U32 j = 0; j <= n; ++j) {
        F32 p[3];
        p[axis] = sign > 0 ? size : 0.0f;
        p[(axis + 1) % 3] = static_cast<F32>(sign > 0 ? j : n - j);
        p[(axis + 2) % 3] = static_cast<F32>(i);
        mesh.positions.push_back({p[0], p[1], p[2]});
        mesh.uv.push_back({static_cast<F32>(j) / n, static_cast<F32>(i) / n});
      }
    }
    const Vector3 normal{axis == 0 ? sign : 0.0f, axis == 1 ? sign : 0.0f, axis == 2 ? sign : 0.0f};
    for (U32 i = 0; i < n; ++i) {
      for (U32 j = 0; j < n; ++j) {
        const U32 a = base + i * (n + 1) + j, b = a + 1, c = a + n + 1, d = c + 1;
        for (const std::array<U32, 3>& f : {std::array<U32, 3>{a, b, d}, std::array<U32, 3>{a, d, c}}) {
          mesh.faces.push_back(f);
          const U32 first = static_cast<U32>(mesh.normals.size());
          for (U32 k = 0; k < 3; ++k) mesh.normals.push_back(normal);
          mesh.normalIndex.push_back({first, first + 1, first + 2});
        }
      }
    }
  }
  return mesh;
}

Mesh Make(const std::string& kind, double factor) {
  if (kind == "cad") return Box(static_cast<U32>(289 * std::sqrt(factor)));
  return Mesh{bench_meshes::Sized(kind, factor), {}, {}};
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

MRMMesh* ToMRM(const Mesh& input) {
  MRMMesh* mesh = NewMRMMesh();
  if (mesh == nullptr) return nullptr;
  const std::vector<Vector3> normals = input.normals.empty() ? bench_meshes::PositionNormals(input) : input.normals;
  mesh->positionCount = static_cast<U32>(input.positions.size());
  mesh->faceCount = static_cast<U32>(input.faces.size());
  mesh->normalCount = static_cast<U32>(normals.size());
  mesh->texCoordCount = static_cast<U32>(input.uv.size());
  mesh->materialCount = 1;
  mesh->flags = MRMMesh::kFaceAttributes;
  if (IFXFAILURE(AllocateMRMMeshArrays(*mesh, true))) return nullptr;
  std::memcpy(mesh->positions.Data(), input.positions.data(), input.positions.size() * sizeof(Vector3));
  std::memcpy(mesh->normals.Data(), normals.data(), normals.size() * sizeof(Vector3));
  std::memcpy(static_cast<void*>(mesh->texCoords.Data()), input.uv.data(), input.uv.size() * sizeof(MRMTexCoord));
  for (size_t f = 0; f < input.faces.size(); ++f) {
    MRMFaceAttributes& attributes = mesh->faceAttributes[f];
    for (U32 c = 0; c < 3; ++c) {
      mesh->faces[f].position[c] = input.faces[f][c];
      attributes.texCoord[c] = input.faces[f][c];
      attributes.normal[c] = input.normalIndex.empty() ? input.faces[f][c] : input.normalIndex[f][c];
    }
  }
  return mesh;
}

// A checksum of everything a result holds (records, updates, the re-ordered
// mesh and both maps) and the update count: a faster author must print the
// same line.
template <class T>
void Mix(U64& hash, const T* data, U64 count) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
  for (U64 k = 0; k < count * sizeof(T); ++k) hash = (hash ^ bytes[k]) * 1099511628211ull;
}

std::string Fingerprint(const MRMResult& result, const Mesh& input) {
  U64 hash = 14695981039346656037ull;
  U64 updates = 0;
  const ContractionRecordHeader& header = *result.header;
  Mix(hash, &header.recordCount, 4);
  for (U32 k = 0; k < header.recordCount; ++k) {
    const ContractionRecord& record = header.records[k];
    Mix(hash, &record.addedPosition, 6 * sizeof(U32) / sizeof(I32));
    Mix(hash, record.updates, record.updateCount);
    updates += record.updateCount;
  }
  const MRMMesh& mesh = *result.mesh;
  Mix(hash, &mesh.positionCount, 7);
  Mix(hash, mesh.positions.Data(), mesh.positionCount);
  Mix(hash, mesh.faces.Data(), mesh.faceCount);
  Mix(hash, mesh.faceAttributes.Data(), std::min<U64>(mesh.faceCount, mesh.faceAttributes.Count()));
  Mix(hash, mesh.normals.Data(), mesh.normalCount);
  Mix(hash, mesh.texCoords.Data(), mesh.texCoordCount);
  Mix(hash, result.vertexMap, input.positions.size());
  Mix(hash, result.faceMap, input.faces.size());
  char line[96];
  std::snprintf(line, sizeof line, "check %016llx updates %llu", static_cast<unsigned long long>(hash),
                static_cast<unsigned long long>(updates));
  return line;
}

double Ours(const Mesh& input, U32& records) {
  MRMMesh* mesh = ToMRM(input);
  IFXPtr<IFXMRMAuthor> author;
  if (mesh == nullptr || IFXFAILURE(IFXCreateComponent(CID_CIFXMRMAuthor, author))) {
    std::fprintf(stderr, "out of memory\n");
    std::exit(1);
  }
  const auto start = std::chrono::steady_clock::now();
  MRMResult* result = nullptr;
  if (IFXFAILURE(author->Generate(mesh, nullptr, &result))) std::fprintf(stderr, "generation failed\n");
  const double seconds = Seconds(start);
  records = result != nullptr && result->header != nullptr ? result->header->recordCount : 0;
  if (std::getenv("MRM_BENCH_CHECK") != nullptr && records != 0) std::printf("%s\n", Fingerprint(*result, input).c_str());
  author->ReleaseResult(result);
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
  const double factor = size == "tenth" ? 0.1 : size == "half" ? 0.5 : size == "double" ? 2.0 : 1.0;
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
    if (std::getenv("MRM_BENCH_REPEAT") != nullptr) {
      std::printf("first run %.3f s\n", seconds);
      seconds = Ours(mesh, steps);
    }
  }
  std::printf("%-6s %-6s %-4s triangles %8zu  records %8u  %7.3f s  %10.0f triangles/s\n", kind.c_str(), size.c_str(),
              cgal ? "cgal" : "ours", mesh.faces.size(), steps, seconds, mesh.faces.size() / seconds);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3) {
    RunOne(argv[1], argv[2], argc >= 4 && std::string(argv[3]) == "cgal");
    return 0;
  }
  for (const char* kind : {"flat", "bumpy", "sphere", "cad"}) {
    for (const char* size : {"half", "full", "double"}) RunOne(kind, size, false);
  }
  return 0;
}
