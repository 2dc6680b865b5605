/*
 * Writes the grid to an OBJ file in two passes, vertices first and then faces, through one stack
 * buffer. Faces refer to vertices by number, so both passes must run row by row in the same order.
 */
#pragma once
// The generated OBJ of the general-import benchmarks: a million triangles (a
// 1000 x 500 grid with normals and texture coordinates).

#include <cstdio>
#include <fstream>
#include <string>

namespace obj_grid {

constexpr int kColumns = 1000;
constexpr int kRows = 500;

bool WriteGrid(const std::string& path) {
  std::ofstream out(path);
  char line[256];
  for (int row = 0; row <= kRows; ++row) {
    for (int column = 0; column <= kColumns; ++column) {
      const double x = column * 0.01, y = row * 0.01, z = 0.05 * ((column * 7 + row * 3) % 11);
      std::snprintf(line, sizeof line, "v %.4f %.4f %.4f\nvt %.5f %.5f\nvn 0 0 1\n", x, y, z,
                    column / double(kColumns), row / double(kRows));
      out << line;
    }
  }
  // OBJ numbers start at 1 and a row holds 1001 vertices: (0, 0) gives 1, (1, 0) gives 1002.
  auto index = [](int row, int column) { return row * (kColumns + 1) + column + 1; };
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const int a = index(row, column), b = index(row, column + 1), c = index(row + 1, column + 1),
                d = index(row + 1, column);
      std::snprintf(line, sizeof line, "f %d/%d/%d %d/%d/%d %d/%d/%d\nf %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b,
                    b, c, c, c, a, a, a, c, c, c, d, d, d);
      out << line;
    }
  }
  out.close();
  // Tested after close, so a failed final flush also counts.
  return static_cast<bool>(out);
}

}  // namespace obj_grid
