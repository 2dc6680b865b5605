/*
 * Both writers stream a mesh as text and take their normals from PositionNormals, so positions,
 * normals and texture coordinates run in parallel and one index triple per face serves all three.
 * WritePoints3 writes the three-component arrays for both. The mesh must hold one uv per position,
 * because the position count and indices are reused for the uv array.
 */
#pragma once
// A benchmark mesh (BenchMeshes.h) as a scene to convert: a BRX file with the
// mesh, per-position normals and texture coordinates, a material and a model
// over it, and the very same mesh as an OBJ file for the yardsticks. Floats
// are printed with nine digits, so both files hold the same F32 values.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchMeshes.h"

namespace mesh_scene {

// The format must consume exactly three floating-point values and bring its own newline. With nine
// digits a value takes at most 15 characters, so the formats used here fit the buffer; snprintf
// would cut a longer line short.
inline void WritePoints3(std::ofstream& out, const char* format, const std::vector<Vector3>& points) {
  char line[160];
  for (const Vector3& p : points) {
    std::snprintf(line, sizeof line, format, p.x, p.y, p.z);
    out << line;
  }
}

inline void WriteFaceArray(std::ofstream& out, const char* name, const bench_meshes::Mesh& mesh) {
  char line[96];
  out << name << " [" << mesh.faces.size() << "] {\n";
  for (const auto& f : mesh.faces) {
    std::snprintf(line, sizeof line, "%u %u %u\n", f[0], f[1], f[2]);
    out << line;
  }
  out << "}\n";
}

inline bool WriteBrx(const std::filesystem::path& path, const bench_meshes::Mesh& mesh) {
  const std::vector<Vector3> normals = bench_meshes::PositionNormals(mesh);
  const size_t positions = mesh.positions.size();
  std::ofstream out(path);
  out << "brxfile { 1 0 }\ngeometry { \"Mesh\" meshgroup [1] { mesh {\n";
  // Two triangles over four positions give "2 0 0 0 0 4 4 4 0 0", and the same 4 must head the
  // three point arrays below.
  out << "meshformat { " << mesh.faces.size() << " 0 0 0 0 " << positions << " " << positions << " " << positions
      << " 0 0 }\n";
  WriteFaceArray(out, "facepositions", mesh);
  WriteFaceArray(out, "facenormals", mesh);
  WriteFaceArray(out, "facetexcoords", mesh);
  out << "facematerials [" << mesh.faces.size() << "] {\n";
  // Index 0 is the single entry of the model's materialarray.
  for (size_t f = 0; f < mesh.faces.size(); ++f) out << "0\n";
  out << "}\npositions [" << positions << "] {\n";
  WritePoints3(out, "point3 { %.9g %.9g %.9g }\n", mesh.positions);
  out << "}\nnormals [" << positions << "] {\n";
  WritePoints3(out, "point3 { %.9g %.9g %.9g }\n", normals);
  out << "}\ntexcoords [" << positions << "] {\n";
  char line[96];
  for (const MRMTexCoord& uv : mesh.uv) {
    std::snprintf(line, sizeof line, "point2 { %.9g %.9g }\n", uv.u, uv.v);
    out << line;
  }
  out << "}\n} } }\n";
  // The model finds its parts by name, so "Mesh" and "Grey" must stay the same in both places.
  out << "material { \"Grey\" color { 0.2 0.2 0.2 } 1.0 color { 0.8 0.8 0.8 } 1.0 color { 0 0 0 } 1.0\n"
         "  0 1.0 color { 0 0 0 } \"\" 0 \"\" 0 \"\" 0 \"\" 0 \"\" 0 }\n"
         "model { \"Mesh\" \"<NULL>\"\n"
         "  matrix3 { point3 { 1 0 0 } point3 { 0 1 0 } point3 { 0 0 1 } point3 { 0 0 0 } }\n"
         "  \"Mesh\" materialarray [1] { \"Grey\" } \"\" \"\" }\n";
  // Closing first flushes the buffered text, so a failed open, write or last flush shows in the
  // returned state.
  out.close();
  return static_cast<bool>(out);
}

inline bool WriteObj(const std::filesystem::path& path, const bench_meshes::Mesh& mesh) {
  std::ofstream out(path);
  WritePoints3(out, "v %.9g %.9g %.9g\n", mesh.positions);
  WritePoints3(out, "vn %.9g %.9g %.9g\n", bench_meshes::PositionNormals(mesh));
  char line[160];
  for (const MRMTexCoord& uv : mesh.uv) {
    std::snprintf(line, sizeof line, "vt %.9g %.9g\n", uv.u, uv.v);
    out << line;
  }
  for (const auto& f : mesh.faces) {
    // OBJ indices start at 1, and a corner is position/uv/normal: face 0 1 2 becomes "f 1/1/1
    // 2/2/2 3/3/3".
    const U32 a = f[0] + 1, b = f[1] + 1, c = f[2] + 1;
    std::snprintf(line, sizeof line, "f %u/%u/%u %u/%u/%u %u/%u/%u\n", a, a, a, b, b, b, c, c, c);
    out << line;
  }
  out.close();
  return static_cast<bool>(out);
}

}  // namespace mesh_scene
