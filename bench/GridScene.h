#pragma once
// The generated million-triangle scene of the BRX benchmarks: a 1000 x 500
// grid with texture coordinates, as a BRX file and the same mesh as an OBJ
// file (for Assimp's yardsticks). The BRX grid can also be skinned: a chain
// of bones along the grid, four weights per vertex, and a motion for it.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace grid_scene {

constexpr int kColumns = 1000;
constexpr int kRows = 500;
constexpr int kVertices = (kColumns + 1) * (kRows + 1);
constexpr int kFaces = 2 * kColumns * kRows;

inline double Z(int column, int row) { return 0.05 * ((column * 7 + row * 3) % 11); }

// A skinned grid: `bones` bones in a chain along x, each vertex weighted to
// the four bones from the one over its column, and a motion "Wave" whose
// first bone's track holds `keys` keys. No bones: the plain grid.
struct Skinning {
  int bones = 0;
  int keys = 0;
};

inline void WriteSkeleton(std::ofstream& out, int bones) {
  char line[256];
  const double length = kColumns * 0.01 / bones;
  out << "skeleton [" << bones << "] {\n";
  for (int b = 0; b < bones; ++b) {
    char parent[32] = "<NULL>";
    if (b > 0) std::snprintf(parent, sizeof parent, "B%d", b - 1);
    std::snprintf(line, sizeof line,
                  "bone { \"B%d\" \"%s\" %.6f point3 { 0 0 0 } point3 { 0 0 0 } quat { 0 0 0 1 } }\n", b,
                  parent, length);
    out << line;
  }
  out << "}\n";
}

inline void WriteWeights(std::ofstream& out, int bones) {
  char line[256];
  out << "vertexweights [" << kVertices << "] {\n";
  for (int row = 0; row <= kRows; ++row) {
    for (int column = 0; column <= kColumns; ++column) {
      const int b = column * bones / (kColumns + 1);
      std::snprintf(line, sizeof line,
                    "weights [4] { weight { %d 0.4 } weight { %d 0.3 } weight { %d 0.2 } weight { %d 0.1 } }\n", b,
                    (b + 1) % bones, (b + 2) % bones, (b + 3) % bones);
      out << line;
    }
  }
  out << "}\n";
}

// The motion "Wave": the first bone sways about z, a key every 1/30 s.
inline void WriteMotion(std::ofstream& out, int keys) {
  char line[256];
  out << "motion { \"Wave\" trackarray [1] { track { \"B0\" keys [" << keys << "] {\n";
  for (int k = 0; k < keys; ++k) {
    const double angle = 0.3 * std::sin(k * 0.1);
    std::snprintf(line, sizeof line,
                  "key { %.6f point3 { 0 0 %.6f } quat { 0 0 %.6f %.6f } point3 { 1 1 1 } }\n", k / 30.0,
                  0.01 * (k % 7), std::sin(angle / 2), std::cos(angle / 2));
    out << line;
  }
  out << "} } } }\n";
}

inline void WriteBrx(const std::filesystem::path& path, Skinning skinning = {}) {
  std::ofstream out(path);
  char line[256];
  out << "brxfile { 1 0 }\ngeometry { \"Grid\" ";
  if (skinning.bones > 0) WriteSkeleton(out, skinning.bones);
  out << "meshgroup [1] { mesh {\n";
  out << "meshformat { " << kFaces << " 0 0 0 0 " << kVertices << " 1 " << kVertices << " 0 "
      << (skinning.bones > 0 ? 1 : 0) << " }\n";
  auto index = [](int row, int column) { return row * (kColumns + 1) + column; };
  auto faces = [&](const char* array) {
    out << array << " [" << kFaces << "] {\n";
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns; ++column) {
        const int a = index(row, column), b = index(row, column + 1), c = index(row + 1, column + 1),
                  d = index(row + 1, column);
        std::snprintf(line, sizeof line, "%d %d %d %d %d %d\n", a, b, c, a, c, d);
        out << line;
      }
    }
    out << "}\n";
  };
  faces("facepositions");
  out << "facenormals [" << kFaces << "] {\n";
  for (int i = 0; i < kFaces; ++i) out << "0 0 0\n";
  out << "}\n";
  faces("facetexcoords");
  out << "facematerials [" << kFaces << "] {\n";
  for (int i = 0; i < kFaces; ++i) out << "0\n";
  out << "}\npositions [" << kVertices << "] {\n";
  for (int row = 0; row <= kRows; ++row) {
    for (int column = 0; column <= kColumns; ++column) {
      std::snprintf(line, sizeof line, "point3 { %.4f %.4f %.4f }\n", column * 0.01, row * 0.01, Z(column, row));
      out << line;
    }
  }
  out << "}\nnormals [1] { point3 { 0 0 1 } }\ntexcoords [" << kVertices << "] {\n";
  for (int row = 0; row <= kRows; ++row) {
    for (int column = 0; column <= kColumns; ++column) {
      std::snprintf(line, sizeof line, "point2 { %.5f %.5f }\n", column / double(kColumns), row / double(kRows));
      out << line;
    }
  }
  out << "}\n";
  if (skinning.bones > 0) WriteWeights(out, skinning.bones);
  out << "} } }\n";
  if (skinning.keys > 0) WriteMotion(out, skinning.keys);
}

// Appends a material and the model "Grid" over the grid's geometry, playing
// `motion` on its skeleton when not empty.
inline void AppendGridModel(const std::filesystem::path& path, const char* motion = "") {
  std::ofstream out(path, std::ios::app);
  out << "material { \"Grey\" color { 0.2 0.2 0.2 } 1.0 color { 0.8 0.8 0.8 } 1.0 color { 0 0 0 } 1.0\n"
         "  0 1.0 color { 0 0 0 } \"\" 0 \"\" 0 \"\" 0 \"\" 0 \"\" 0 }\n"
         "model { \"Grid\" \"<NULL>\"\n"
         "  matrix3 { point3 { 1 0 0 } point3 { 0 1 0 } point3 { 0 0 1 } point3 { 0 0 0 } }\n"
         "  \"Grid\" materialarray [1] { \"Grey\" } \"\" \""
      << motion << "\" }\n";
}

inline void WriteObj(const std::filesystem::path& path) {
  std::ofstream out(path);
  char line[256];
  for (int row = 0; row <= kRows; ++row) {
    for (int column = 0; column <= kColumns; ++column) {
      std::snprintf(line, sizeof line, "v %.4f %.4f %.4f\nvt %.5f %.5f\n", column * 0.01, row * 0.01,
                    Z(column, row), column / double(kColumns), row / double(kRows));
      out << line;
    }
  }
  out << "vn 0 0 1\n";
  auto index = [](int row, int column) { return row * (kColumns + 1) + column + 1; };
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const int a = index(row, column), b = index(row, column + 1), c = index(row + 1, column + 1),
                d = index(row + 1, column);
      std::snprintf(line, sizeof line, "f %d/%d/1 %d/%d/1 %d/%d/1\nf %d/%d/1 %d/%d/1 %d/%d/1\n", a, a, b, b, c, c,
                    a, a, c, c, d, d);
      out << line;
    }
  }
}

}  // namespace grid_scene
