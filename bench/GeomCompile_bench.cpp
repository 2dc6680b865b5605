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
#include "BenchMeshes.h"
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

using bench_meshes::Mesh;

// The faces [first, end) as an author mesh of the positions they use.
IFXPtr<IFXAuthorMesh> AuthorPart(const Mesh& input, const std::vector<Vector3>& normals, size_t first,
                                 size_t end) {
  // Maps an input position index to its place in this part, with 0xFFFFFFFF for one not met yet.
  // Places are given in order of first use: faces (7,2,9) and (2,9,4) give used = 7,2,9,4, and the
  // second face becomes 1,2,3. A position used by both halves is numbered in each part on its own.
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
    // The sizes are fixed bytes, 12 for a position or normal and 8 for a texture coordinate, so
    // the element types on both sides must keep exactly that layout.
    std::memcpy(mesh->GetPosition(i), &input.positions[used[i]], 12);
    std::memcpy(mesh->GetNormal(i), &normals[used[i]], 12);
    std::memcpy(mesh->GetTexCoord(i, 0), &input.uv[used[i]], 8);
  }
  for (size_t f = first; f < end; ++f) {
    AuthorFaceRef face;
    // Nothing is stored back after the corners are set, so the face must refer to the mesh's own
    // index arrays.
    mesh->GetFace(static_cast<U32>(f - first), &face);
    for (U32 c = 0; c < 3; ++c) {
      const U32 k = local[input.faces[f][c]];
      // Normals and texture coordinates were copied in the same order as the positions, so one
      // index serves all three.
      face.PositionIndex(c) = face.NormalIndex(c) = face.TexCoordIndex(c, 0) = k;
    }
    face.MaterialIndex() = 0;
  }
  return mesh;
}

// With an odd face count the second mesh takes the extra face: 5 faces split into 2 and 3.
// Positions along the cut are present in both meshes.
IFXPtr<IFXAuthorMeshGroup> AuthorGroup(const Mesh& input) {
  const auto normals = bench_meshes::PositionNormals(input);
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

// Finds the line whose name is followed directly by a colon, so a longer name with the same
// beginning does not match. The number is in kB and strtod stops at the unit: "VmRSS: 2048 kB"
// gives 2097152. A name that is not found gives 0.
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
    // Trimming comes first, so that pages the previous phase freed are not counted in this phase's
    // starting level. The clock is read last, so that none of this set-up is timed.
    malloc_trim(0);
    // Writing 5 sets VmHWM back to the current resident size. The stream is a temporary, so it is
    // flushed and closed before the next statement reads the status.
    std::ofstream("/proc/self/clear_refs") << "5";
    m_start = StatusBytes("VmRSS");
    m_clock = std::chrono::steady_clock::now();
  }
  // Takes the time before it reads the status file. It must run while the phase's temporaries are
  // still alive if their memory is to be part of the level. MB is a million bytes here: a rise of
  // 48e6 bytes over 1,000,000 faces prints 48.0 MB and 48.0 B/face.
  void Print(const char* name, double faces) const {
    const double seconds = Seconds(m_clock);
    const double peak = StatusBytes("VmHWM") - m_start;
    std::printf("  %-15s %8.3f s  peak +%8.1f MB  %6.1f B/face\n", name, seconds, peak / 1e6, peak / faces);
  }

 private:
  double m_start = 0;
  std::chrono::steady_clock::time_point m_clock;
};

// Ends the process, so callers need no path for a failed result. In a forked case that is the
// child, and the parent goes on with the next one.
void Fail(const char* what, IFXRESULT result) {
  std::fprintf(stderr, "%s failed: 0x%08x\n", what, static_cast<unsigned>(result));
  std::exit(1);
}

// What a later phase needs is declared outside the braces, and what only one phase uses is inside
// them and goes at its end. The input group is built before the first phase, so its memory belongs
// to the starting level and not to the merge.
void RunPhases(const Mesh& input, double faces) {
  IFXPtr<IFXAuthorMeshGroup> group = AuthorGroup(input);
  IFXPtr<IFXAuthorMeshGroup> merged;
  // One vertex remap for each stage that renumbers: the merge fills the first, the author's result
  // the second and the mesh compiler's map the third. The resolver takes them in this order, from
  // the input group to the compiled meshes.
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
    // Reads both the author's result and the converted mesh, so neither may be released before
    // this phase is over.
    BuildOrderLevel(*result, mrm->positionCount, levels[1]);
    BuildCompileLevel(*map, levels[2]);
    const IFXRESULT made = resolver->Resolve(group.Get(), meshes, 3, levels);
    if (IFXFAILURE(made)) Fail("resolver", made);
    phase.Print("resolver", faces);
  }
  // The resolver was the last reader of both. Freed here, outside any phase, they are gone before
  // the adjacency phase takes its starting level.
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
    // The controller is tied to the meshes and the table first, because the builder is given it
    // together with them.
    controller->Initialize(meshes, table.get());
    ResolutionUpdateBuilder* builder = CreateResolutionUpdateBuilder();
    const IFXRESULT made = builder->Build(meshes, controller, adjacency, table.get(), map);
    if (IFXFAILURE(made)) Fail("update builder", made);
    phase.Print("update builder", faces);
    DestroyResolutionUpdateBuilder(builder);
    DestroyResolutionController(controller);
  }
  // The map served the resolver, the adjacency and the update builder, so it can go only now. The
  // meshes go last, after the controller that was initialised with them.
  delete map;
  DestroyMeshGroup(meshes);
}

void RunWhole(const Mesh& input, double faces) {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  // Taken before the input is built, so the peak includes the input. With 100 MB here, 148 MB
  // after the input and a peak of 400 MB, a million faces print 300.0 B/face, of which input 48.0.
  const double start = StatusBytes("VmRSS");
  IFXPtr<IFXAuthorMeshGroup> group = AuthorGroup(input);
  const double withInput = StatusBytes("VmRSS");
  IFXPtr<IFXSceneGraph> sceneGraph;
  IFXPtr<IFXAuthorGeomCompiler> compiler;
  IFXCreateComponent(CID_CIFXSceneGraph, sceneGraph);
  IFXCreateComponent(CID_CIFXAuthorGeomCompiler, compiler);
  compiler->Initialize(sceneGraph.Get());
  IFXModelResource* model = nullptr;
  // The clock leaves out the input and the component set-up: the time covers CompileModel alone,
  // while the memory covers everything since the start.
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
  // A size other than half or double counts as full. Half at scale 2 gives a factor of 1.
  const double factor = (size == "half" ? 0.5 : size == "double" ? 2.0 : 1.0) * scale;
  const Mesh mesh = bench_meshes::Sized(kind, factor);
  const double faces = static_cast<double>(mesh.faces.size());
  std::printf("%s %s: %zu triangles, %zu positions\n", kind.c_str(), size.c_str(), mesh.faces.size(),
              mesh.positions.size());
  RunPhases(mesh, faces);
  RunWhole(mesh, faces);
  // Needed for the forked cases, which leave through _Exit, and that does not flush stdio's
  // buffers.
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const double scale = argc >= 4 ? std::strtod(argv[3], nullptr) : 1.0;
  if (argc >= 3) {
    // A scale that does not parse reads as 0 and, like a negative one, falls back to 1.
    RunOne(argv[1], argv[2], scale > 0 ? scale : 1.0);
    return 0;
  }
  for (const char* kind : {"sphere", "bumpy"}) {
    for (const char* size : {"half", "full", "double"}) {
      // Text still in the buffer at the fork would be copied into the child and printed twice.
      std::fflush(stdout);
      const pid_t child = fork();
      if (child == 0) {
        RunOne(kind, size, 1.0);
        // Leaves without running the exit handlers and static destructors copied from the parent.
        std::_Exit(0);
      }
      int status = 0;
      // Waiting here keeps the cases one after another, so they do not compete for memory and
      // processor time. The status is not looked at: the remaining cases run whatever became of
      // this one.
      waitpid(child, &status, 0);
    }
  }
  return 0;
}
