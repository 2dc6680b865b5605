// A whole conversion: the generated million-triangle BRX scene (GridScene.h,
// with a material and a model over it) converted to a W3D file by the built
// w3dconv, in a child process, against the yardstick: Assimp importing the
// same mesh as OBJ and exporting it as COLLADA, in a child of its own. Prints
// both times, the conversion's peak memory (the child's maximum resident set)
// and that per face.
//
//   BrxConversion_bench            both, in a temporary folder
//   BrxConversion_bench <folder>   both, on files kept in the folder
//
// The simplification meshes (BenchMeshes.h) as scenes (MeshScene.h), against
// CGAL's edge collapse with Garland-Heckbert policies on the same mesh read
// from the OBJ file:
//   BrxConversion_bench MESH SIZE        both in children: times, peaks, ratio
//   BrxConversion_bench write MESH SIZE <folder>
//                                        only writes <folder>/MESH-SIZE.brx and
//                                        .obj, for timing the processes from
//                                        outside, w3dconv on the BRX file
//   BrxConversion_bench cgal <file.obj>  the yardstick alone, as a process
//     MESH: sphere (1M triangles), bumpy (1M), flat (100k), as in
//           MRMAuthor_bench; SIZE: tenth, half, full, double

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ChildRun.h"
#include "GridScene.h"
#include "MeshScene.h"

#ifdef W3D_HAVE_CGAL
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/Count_stop_predicate.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/GarlandHeckbert_plane_policies.h>
#include <CGAL/Surface_mesh_simplification/edge_collapse.h>
#endif

namespace fs = std::filesystem;

namespace {

void WriteScene(const fs::path& folder) {
  grid_scene::WriteBrx(folder / "grid.brx");
  grid_scene::AppendGridModel(folder / "grid.brx");
  grid_scene::WriteObj(folder / "grid.obj");
}

int ConvertWithW3dconv(const fs::path& folder) {
  const std::string input = (folder / "grid.brx").string();
  const std::string output = (folder / "grid.w3d").string();
  // The reader's console lines would only slow the run down.
  std::freopen("/dev/null", "w", stdout);
  execl(W3D_W3DCONV_PATH, "w3dconv", input.c_str(), output.c_str(), static_cast<char*>(nullptr));
  return 127;
}

int ConvertWithAssimp(const fs::path& folder) {
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile((folder / "grid.obj").string(), 0);
  if (scene == nullptr) return 1;
  Assimp::Exporter exporter;
  return exporter.Export(scene, "collada", (folder / "grid.dae").string()) == aiReturn_SUCCESS ? 0 : 1;
}

int Measure(const fs::path& folder) {
  WriteScene(folder);
  const child_run::ChildRun ours = child_run::InChild([&] { return ConvertWithW3dconv(folder); });
  const child_run::ChildRun yardstick = child_run::InChild([&] { return ConvertWithAssimp(folder); });
  const double perFace = static_cast<double>(ours.peakKilobytes) / grid_scene::kFaces;
  std::printf("faces                      %d\n", grid_scene::kFaces);
  std::printf("w3dconv BRX -> W3D         %.3f s (exit %d), peak %ld KB, %.3f KB per face\n", ours.seconds,
              ours.status, ours.peakKilobytes, perFace);
  std::printf("Assimp OBJ -> COLLADA      %.3f s (exit %d), peak %ld KB\n", yardstick.seconds, yardstick.status,
              yardstick.peakKilobytes);
  std::printf("faster than the yardstick  %s\n", ours.seconds < yardstick.seconds ? "yes" : "no");
  std::printf("at most 0.6 KB per face    %s\n", perFace <= 0.6 ? "yes" : "no");
  return ours.status == 0 && yardstick.status == 0 ? 0 : 1;
}

double SizeFactor(const std::string& size) {
  return size == "tenth" ? 0.1 : size == "half" ? 0.5 : size == "double" ? 2.0 : 1.0;
}

// Writes <folder>/MESH-SIZE.brx and .obj; the mesh's face count.
size_t WriteMeshScene(const std::string& kind, const std::string& size, const fs::path& folder) {
  const bench_meshes::Mesh mesh = bench_meshes::Sized(kind, SizeFactor(size));
  const std::string stem = kind + "-" + size;
  if (!mesh_scene::WriteBrx(folder / (stem + ".brx"), mesh) || !mesh_scene::WriteObj(folder / (stem + ".obj"), mesh)) {
    return 0;
  }
  return mesh.faces.size();
}

// CGAL's Garland-Heckbert edge collapse on the OBJ file's positions and
// faces, as far as it goes; the OBJ file is read by a plain loop (CGAL's own
// reader would only slow the yardstick down).
int CgalOnObj(const std::string& path) {
#ifdef W3D_HAVE_CGAL
  using Kernel = CGAL::Simple_cartesian<double>;
  using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
  namespace sms = CGAL::Surface_mesh_simplification;
  std::ifstream in(path);
  SurfaceMesh mesh;
  std::vector<SurfaceMesh::Vertex_index> vertices;
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() < 2 || line[1] != ' ') continue;
    const char* at = line.c_str() + 2;
    char* end = nullptr;
    if (line[0] == 'v') {
      const double x = std::strtod(at, &end);
      const double y = std::strtod(end, &end);
      const double z = std::strtod(end, &end);
      vertices.push_back(mesh.add_vertex({x, y, z}));
    } else if (line[0] == 'f') {
      SurfaceMesh::Vertex_index corners[3];
      for (SurfaceMesh::Vertex_index& corner : corners) {
        corner = vertices.at(std::strtoul(at, &end, 10) - 1);
        while (*end != ' ' && *end != 0) ++end;
        at = end;
      }
      mesh.add_face(corners[0], corners[1], corners[2]);
    }
  }
  const auto start = std::chrono::steady_clock::now();
  sms::GarlandHeckbert_plane_policies<SurfaceMesh, Kernel> policies(mesh);
  sms::Count_stop_predicate<SurfaceMesh> stop(0);
  const int collapses = sms::edge_collapse(
      mesh, stop, CGAL::parameters::get_cost(policies.get_cost()).get_placement(policies.get_placement()));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("cgal: %zu faces, %d collapses in %.3f s\n", static_cast<size_t>(mesh.number_of_faces()), collapses,
              seconds);
  return 0;
#else
  std::fprintf(stderr, "built without CGAL: %s\n", path.c_str());
  return 2;
#endif
}

int ConvertMeshScene(const fs::path& brx) {
  const std::string output = fs::path(brx).replace_extension(".w3d").string();
  std::freopen("/dev/null", "w", stdout);
  execl(W3D_W3DCONV_PATH, "w3dconv", brx.c_str(), output.c_str(), static_cast<char*>(nullptr));
  return 127;
}

int MeasureMesh(const std::string& kind, const std::string& size, const fs::path& folder) {
  const size_t faces = WriteMeshScene(kind, size, folder);
  if (faces == 0) return 1;
  const fs::path stem = folder / (kind + "-" + size);
  const child_run::ChildRun ours = child_run::InChild([&] { return ConvertMeshScene(stem.string() + ".brx"); });
  const child_run::ChildRun cgal = child_run::InChild([&] { return CgalOnObj(stem.string() + ".obj"); });
  const double perFace = static_cast<double>(ours.peakKilobytes) / faces;
  std::printf("%s %s, %zu faces\n", kind.c_str(), size.c_str(), faces);
  std::printf("w3dconv BRX -> W3D         %.3f s (exit %d), peak %ld KB, %.3f KB per face\n", ours.seconds,
              ours.status, ours.peakKilobytes, perFace);
  std::printf("CGAL GH edge collapse      %.3f s (exit %d), peak %ld KB\n", cgal.seconds, cgal.status,
              cgal.peakKilobytes);
  std::printf("ours / CGAL                %.3f\n", cgal.seconds > 0 ? ours.seconds / cgal.seconds : 0.0);
  return ours.status == 0 && cgal.status == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc >= 2 ? argv[1] : "";
  if (mode == "write" && argc == 5) return WriteMeshScene(argv[2], argv[3], argv[4]) != 0 ? 0 : 1;
  if (mode == "cgal" && argc == 3) return CgalOnObj(argv[2]);
  if (argc == 3) {
    return child_run::InScratchFolder(1, argv, [&](const fs::path& folder) { return MeasureMesh(argv[1], argv[2], folder); });
  }
  return child_run::InScratchFolder(argc, argv, Measure);
}
