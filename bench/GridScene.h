#pragma once
// The generated million-triangle scene of the BRX benchmarks: a 1000 x 500
// grid with texture coordinates, as a BRX file and the same mesh as an OBJ
// file (for Assimp's yardsticks).

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace grid_scene {

constexpr int kColumns = 1000;
constexpr int kRows = 500;
constexpr int kVertices = (kColumns + 1) * (kRows + 1);
constexpr int kFaces = 2 * kColumns * kRows;

inline double Z(int column, int row) { return 0.05 * ((column * 7 + row * 3) % 11); }

inline void WriteBrx(const std::filesystem::path& path) {
  std::ofstream out(path);
  char line[256];
  out << "brxfile { 1 0 }\ngeometry { \"Grid\" meshgroup [1] { mesh {\n";
  out << "meshformat { " << kFaces << " 0 0 0 0 " << kVertices << " 1 " << kVertices << " 0 0 }\n";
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
  out << "} } } }\n";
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
