// Writes the OBJ the whole-program benchmark converts: a million triangles
// (a 1000 x 500 grid with normals and texture coordinates). The program is
// timed from outside on it, against the file library's own reading:
//   ObjToW3d_bench grid.obj
//   w3dconv grid.obj grid.w3d -eany-file, paired with 'assimp info grid.obj'

#include <cstdio>

#include "ObjGrid.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ObjToW3d_bench <output.obj>\n");
    return 2;
  }
  if (!obj_grid::WriteGrid(argv[1])) {
    std::fprintf(stderr, "%s: cannot be written\n", argv[1]);
    return 1;
  }
  std::printf("%s: %d triangles\n", argv[1], 2 * obj_grid::kColumns * obj_grid::kRows);
  return 0;
}
