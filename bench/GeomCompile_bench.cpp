// The geometry compiler (IFXAuthorGeomCompiler::CompileModel) on large author
// meshes: a UV sphere and a bumpy grid of about 1M triangles, each also halved
// and doubled, given as two author meshes (the halves of the face list) with
// per-position normals and texture coordinates. Each case runs in a process of
// its own. It first runs the compile's phases one by one (merge; author:
// conversion, progressive-mesh author, conversion back, update records; mesh
// compiler; resolver; adjacency; update builder), each with its time and its
// own memory peak, then the whole CompileModel with the process's peak
// memory above its start, the input author meshes included.
//
//   GeomCompile_bench                       every mesh and size
//   GeomCompile_bench MESH SIZE [SCALE]     one case; SCALE multiplies the
//                                           triangle counts (default 1)
//     MESH: sphere, bumpy    SIZE: half, full, double

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AuthorMeshConversion.h"
#include "AuthorMeshMerge.h"
#include "ComponentIds.h"
#include "ComponentRegistry.h"
#include "CreateUpdateRecordGroup.h"
#include "GeomCompileSteps.h"
#include "IFXAuthorGeomCompiler.h"
#include "IFXAuthorMeshGroup.h"
#include "IFXAuthorVertexResolver.h"
#include "IFXMRMAuthor.h"
#include "IFXMeshCompiler.h"
#include "IFXMeshGroup.h"
#include "IFXModelResource.h"
#include "IFXPtr.h"
#include "IFXSceneGraph.h"
#include "MeshAdjacency.h"
#include "MeshFactory.h"
#include "NeighborBuilder.h"
#include "PairListTableArray.h"
#include "ResolutionController.h"
#include "ResolutionUpdateBuilder.h"
#include "UpdateRecordTable.h"

namespace {

struct Mesh {
  std::vector<std::array<F32, 3>> positions;
  std::vector<std::array<U32, 3>> faces;
  std::vector<std::array<F32, 2>> uv;
};

Mesh UVSphere(U32 rings, U32 segments) {
  constexpr double kRadius = 100.0;
  Mesh mesh;
  mesh.positions.push_back({0, 0, static_cast<F32>(kRadius)});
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
  mesh.positions.push_back({0, 0, static_cast<F32>(-kRadius)});
  auto at = [&](U32 ring, U32 j) { return 1 + (ring - 1) * segments + j % segments; };
  for (U32 j = 0; j < segments; ++j) mesh.faces.push_back({0, at(1, j), at(1, j + 1)});
  for (U32 i = 1; i + 1 < rings; ++i) {
    for (U32 j = 0; j < segments; ++j) {
      mesh.faces.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      mesh.faces.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  }
  for (U32 j = 0; j < segments; ++j) mesh.faces.push_back({south, at(rings - 1, j + 1), at(rings - 1, j)});
  for (const auto& p : mesh.positions) {
    mesh.uv.push_back({static_cast<F32>(std::atan2(p[1], p[0]) / (2 * M_PI) + 0.5), static_cast<F32>(p[2] / 200 + 0.5)});
  }
  return mesh;
}

Mesh Grid(U32 n) {
  Mesh mesh;
  std::mt19937 random(12345);
  std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
  for (U32 i = 0; i <= n; ++i) {
    for (U32 j = 0; j <= n; ++j) {
      const F32 z = static_cast<F32>(0.4 * std::sin(j / 7.0) * std::cos(i / 5.0)) + noise(random);
      mesh.positions.push_back({static_cast<F32>(j), static_cast<F32>(i), z});
      mesh.uv.push_back({static_cast<F32>(j) / n, static_cast<F32>(i) / n});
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
  return Grid(static_cast<U32>(707 * std::sqrt(factor)));
}

std::vector<std::array<F32, 3>> PositionNormals(const Mesh& input) {
  std::vector<std::array<F32, 3>> sums(input.positions.size(), {0, 0, 0});
  for (const auto& f : input.faces) {
    const auto& a = input.positions[f[0]];
    const auto& b = input.positions[f[1]];
    const auto& c = input.positions[f[2]];
    const F32 u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const F32 n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    for (U32 k : f) {
      for (U32 i = 0; i < 3; ++i) sums[k][i] += n[i];
    }
  }
  for (auto& s : sums) {
    const F32 length = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    s = length > 0 ? std::array<F32, 3>{s[0] / length, s[1] / length, s[2] / length} : std::array<F32, 3>{0, 0, 1};
  }
  return sums;
}

// The faces [first, end) as an author mesh of the positions they use.
IFXPtr<IFXAuthorMesh> AuthorPart(const Mesh& input, const std::vector<std::array<F32, 3>>& normals, size_t first,
                                 size_t end) {
  std::vector<U32> local(input.positions.size(), 0xFFFFFFFFu);
  std::vector<U32> used;
  for (size_t f = first; f < end; ++f) {
    for (U32 k : input.faces[f]) {
      if (local[k] == 0xFFFFFFFFu) {
        local[k] = static_cast<U32>(used.size());
        used.push_back(k);
      }
    }
  }
  AuthorMeshDesc desc;
  desc.positionCount = desc.normalCount = static_cast<U32>(used.size());
  desc.faceCount = static_cast<U32>(end - first);
  desc.TexCoordLayerCount() = 1;
  desc.TexCoordCount(0) = desc.positionCount;
  IFXPtr<IFXAuthorMesh> mesh;
  if (IFXFAILURE(IFXCreateComponent(CID_CIFXAuthorMesh, mesh)) || IFXFAILURE(mesh->Allocate(&desc))) {
    std::fprintf(stderr, "out of memory\n");
    std::exit(1);
  }
  for (U32 i = 0; i < used.size(); ++i) {
    std::memcpy(mesh->GetPosition(i), input.positions[used[i]].data(), 12);
    std::memcpy(mesh->GetNormal(i), normals[used[i]].data(), 12);
    std::memcpy(mesh->GetTexCoord(i, 0), input.uv[used[i]].data(), 8);
  }
  for (size_t f = first; f < end; ++f) {
    AuthorFaceRef face;
    mesh->GetFace(static_cast<U32>(f - first), &face);
    for (U32 c = 0; c < 3; ++c) {
      const U32 k = local[input.faces[f][c]];
      face.PositionIndex(c) = face.NormalIndex(c) = face.TexCoordIndex(c, 0) = k;
    }
    face.MaterialIndex() = 0;
  }
  return mesh;
}

IFXPtr<IFXAuthorMeshGroup> AuthorGroup(const Mesh& input) {
  const auto normals = PositionNormals(input);
  const size_t half = input.faces.size() / 2;
  IFXPtr<IFXAuthorMesh> a = AuthorPart(input, normals, 0, half);
  IFXPtr<IFXAuthorMesh> b = AuthorPart(input, normals, half, input.faces.size());
  IFXPtr<IFXAuthorMeshGroup> group;
  IFXCreateComponent(CID_CIFXAuthorMeshGroup, group);
  group->Allocate(2);
  group->SetMesh(0, a.Get());
  group->SetMesh(1, b.Get());
  return group;
}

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

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One phase's time and its own memory peak (freed heap handed back and the
// kernel's high-water mark reset at its start).
class Phase {
 public:
  Phase() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    m_start = StatusBytes("VmRSS");
    m_clock = std::chrono::steady_clock::now();
  }
  void Print(const char* name, double faces) const {
    const double seconds = Seconds(m_clock);
    const double peak = StatusBytes("VmHWM") - m_start;
    std::printf("  %-15s %8.3f s  peak +%8.1f MB  %6.1f B/face\n", name, seconds, peak / 1e6, peak / faces);
  }

 private:
  double m_start = 0;
  std::chrono::steady_clock::time_point m_clock;
};

void Fail(const char* what, IFXRESULT result) {
  std::fprintf(stderr, "%s failed: 0x%08x\n", what, static_cast<unsigned>(result));
  std::exit(1);
}

void RunPhases(const Mesh& input, double faces) {
  IFXPtr<IFXAuthorMeshGroup> group = AuthorGroup(input);
  IFXPtr<IFXAuthorMeshGroup> merged;
  VertexRemap levels[3];
  {
    Phase phase;
    if (IFXFAILURE(MergeMeshes(group.Get(), merged, &levels[0]))) Fail("merge", IFX_E_GENERAL);
    phase.Print("merge", faces);
  }
  IFXPtr<IFXAuthorMeshGroup> progressive;
  IFXPtr<IFXAuthorUpdateRecordGroup> records;
  IFXPtr<IFXMRMAuthor> author;
  IFXCreateComponent(CID_CIFXMRMAuthor, author);
  MRMMesh* mrm = nullptr;
  MRMResult* result = nullptr;
  {
    Phase phase;
    ConvertAuthorMeshToMRMMesh(merged.Get(), &mrm);
    MRMAuthorParams params;
    const IFXRESULT made = author->Generate(mrm, &params, &result);
    if (IFXFAILURE(made)) Fail("author", made);
    ConvertMRMMeshToAuthorMeshGroup(result->mesh, progressive, 0);
    CreateUpdateRecordGroup(result->header, records);
    phase.Print("author", faces);
  }
  MeshFactory factory(0);
  IFXMeshGroup* meshes = nullptr;
  PairListTableArray* map = nullptr;
  auto table = std::make_unique<UpdateRecordTable>();
  {
    Phase phase;
    IFXPtr<IFXMeshCompiler> compiler;
    IFXCreateComponent(CID_CIFXMeshCompiler, compiler);
    const IFXRESULT made =
        compiler->CompileWithUpdates(135.0f, 1, progressive.Get(), records.Get(), &factory, &meshes, table.get(), &map);
    if (IFXFAILURE(made)) Fail("mesh compiler", made);
    phase.Print("mesh compiler", faces);
  }
  {
    Phase phase;
    IFXPtr<IFXAuthorVertexResolver> resolver;
    IFXCreateComponent(CID_CIFXAuthorVertexResolver, resolver);
    BuildOrderLevel(*result, mrm->positionCount, levels[1]);
    BuildCompileLevel(*map, levels[2]);
    const IFXRESULT made = resolver->Resolve(group.Get(), meshes, 3, levels);
    if (IFXFAILURE(made)) Fail("resolver", made);
    phase.Print("resolver", faces);
  }
  author->ReleaseResult(result);
  DestroyMRMMesh(mrm, false);
  MeshAdjacency* adjacency = new MeshAdjacency();
  {
    Phase phase;
    adjacency->Allocate(meshes);
    const IFXRESULT made = NeighborBuilder::Build(adjacency, meshes, map);
    if (IFXFAILURE(made)) Fail("adjacency", made);
    meshes->SetMeshAdjacency(adjacency);
    phase.Print("adjacency", faces);
  }
  {
    Phase phase;
    ResolutionController* controller = CreateResolutionController();
    controller->Initialize(meshes, table.get());
    ResolutionUpdateBuilder* builder = CreateResolutionUpdateBuilder();
    const IFXRESULT made = builder->Build(meshes, controller, adjacency, table.get(), map);
    if (IFXFAILURE(made)) Fail("update builder", made);
    phase.Print("update builder", faces);
    DestroyResolutionUpdateBuilder(builder);
    DestroyResolutionController(controller);
  }
  delete map;
  DestroyMeshGroup(meshes);
}

void RunWhole(const Mesh& input, double faces) {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  const double start = StatusBytes("VmRSS");
  IFXPtr<IFXAuthorMeshGroup> group = AuthorGroup(input);
  const double withInput = StatusBytes("VmRSS");
  IFXPtr<IFXSceneGraph> sceneGraph;
  IFXPtr<IFXAuthorGeomCompiler> compiler;
  IFXCreateComponent(CID_CIFXSceneGraph, sceneGraph);
  IFXCreateComponent(CID_CIFXAuthorGeomCompiler, compiler);
  compiler->Initialize(sceneGraph.Get());
  IFXModelResource* model = nullptr;
  const auto clock = std::chrono::steady_clock::now();
  const IFXRESULT made = compiler->CompileModel(group.Get(), nullptr, nullptr, nullptr, &model);
  const double seconds = Seconds(clock);
  if (IFXFAILURE(made)) Fail("CompileModel", made);
  const double peak = StatusBytes("VmHWM") - start;
  std::printf("  %-15s %8.3f s  peak +%8.1f MB  %6.1f B/face (input %.1f B/face)\n", "CompileModel", seconds,
              peak / 1e6, peak / faces, (withInput - start) / faces);
  model->Release();
}

void RunOne(const std::string& kind, const std::string& size, double scale) {
  const double factor = (size == "half" ? 0.5 : size == "double" ? 2.0 : 1.0) * scale;
  const Mesh mesh = Make(kind, factor);
  const double faces = static_cast<double>(mesh.faces.size());
  std::printf("%s %s: %zu triangles, %zu positions\n", kind.c_str(), size.c_str(), mesh.faces.size(),
              mesh.positions.size());
  RunPhases(mesh, faces);
  RunWhole(mesh, faces);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const double scale = argc >= 4 ? std::strtod(argv[3], nullptr) : 1.0;
  if (argc >= 3) {
    RunOne(argv[1], argv[2], scale > 0 ? scale : 1.0);
    return 0;
  }
  for (const char* kind : {"sphere", "bumpy"}) {
    for (const char* size : {"half", "full", "double"}) {
      std::fflush(stdout);
      const pid_t child = fork();
      if (child == 0) {
        RunOne(kind, size, 1.0);
        std::_Exit(0);
      }
      int status = 0;
      waitpid(child, &status, 0);
    }
  }
  return 0;
}
