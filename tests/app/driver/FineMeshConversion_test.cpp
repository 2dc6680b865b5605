// Finely tessellated meshes converted by the program: faces far smaller than
// the model (but well above the float precision of its coordinates) all reach
// the file, and the mesh decodes back to its input at full resolution.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "DriverTestKit.h"
#include "TestPaths.h"
#include "TestProgram.h"
#include "W3dAnimationReader.h"
#include "W3dSceneSummary.h"

namespace fs = std::filesystem;

namespace {

using Triangle = std::array<int, 3>;

// A strip of width 1 and height 0.01 cut into kColumns x kRows squares of two
// triangles each: every triangle's area is 5.6e-6, below 1.2e-5, while the
// strip's extent is 1.
constexpr int kColumns = 300, kRows = 3;
constexpr double kWidth = 1.0, kHeight = 0.01;

struct Strip {
  const char* name;
  double bump;  // heights are multiples of it
};

double Height(const Strip& strip, int column, int row) { return strip.bump * ((column * 7 + row * 3) % 3); }

int Index(int column, int row) { return row * (kColumns + 1) + column; }

// A triangle turned to start at its smallest corner, the winding kept.
Triangle Turned(Triangle t) {
  std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
  return t;
}

std::vector<Triangle> StripTriangles() {
  std::vector<Triangle> triangles;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const int a = Index(column, row), b = Index(column + 1, row);
      const int c = Index(column + 1, row + 1), d = Index(column, row + 1);
      triangles.push_back(Turned({a, b, c}));
      triangles.push_back(Turned({a, c, d}));
    }
  }
  std::sort(triangles.begin(), triangles.end());
  return triangles;
}

std::string StripScene(const Strip& strip) {
  const int positions = (kColumns + 1) * (kRows + 1), faces = 2 * kColumns * kRows;
  std::string scene = "brxfile { 1 0 }\ngeometry { \"Strip\" meshgroup [1] { mesh { meshformat { " +
                      std::to_string(faces) + " 0 0 0 0 " + std::to_string(positions) + " 1 1 0 0 }\n";
  std::string corners, zeros, materials;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const int a = Index(column, row), b = Index(column + 1, row);
      const int c = Index(column + 1, row + 1), d = Index(column, row + 1);
      corners += std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " + std::to_string(a) + " " +
                 std::to_string(c) + " " + std::to_string(d) + " ";
      zeros += "0 0 0 0 0 0 ";
      materials += "0 0 ";
    }
  }
  scene += "facepositions [" + std::to_string(faces) + "] { " + corners + "}\n";
  scene += "facenormals [" + std::to_string(faces) + "] { " + zeros + "}\n";
  scene += "facetexcoords [" + std::to_string(faces) + "] { " + zeros + "}\n";
  scene += "facematerials [" + std::to_string(faces) + "] { " + materials + "}\n";
  scene += "positions [" + std::to_string(positions) + "] { ";
  char text[128];
  for (int row = 0; row <= kRows; ++row) {
    for (int column = 0; column <= kColumns; ++column) {
      std::snprintf(text, sizeof text, "point3 { %.9g %.9g %.9g } ", column * kWidth / kColumns, row * kHeight / kRows,
                    Height(strip, column, row));
      scene += text;
    }
  }
  scene += "}\nnormals [1] { point3 { 0 0 1 } }\ntexcoords [1] { point2 { 0 0 } }\n} } }\n";
  scene +=
      "model { \"Strip\" \"<NULL>\" matrix3 { point3 { 1 0 0 } point3 { 0 1 0 } point3 { 0 0 1 }"
      " point3 { 0 0 0 } } \"Strip\" materialarray [0] { } \"\" \"\" }\n";
  return scene;
}

// The decoded triangles in input indices: every decoded position is put on
// the strip's point it lies on (within a quarter of the point spacing, and of
// the height step); -1 for a position that lies on none.
std::vector<Triangle> DecodedTriangles(const Strip& strip, const clod_test::DecodedMesh& mesh) {
  std::vector<int> input;
  for (size_t v = 0; v + 2 < mesh.positions.size(); v += 3) {
    const double x = mesh.positions[v] * kColumns / kWidth, y = mesh.positions[v + 1] * kRows / kHeight;
    const int column = static_cast<int>(std::lround(x)), row = static_cast<int>(std::lround(y));
    const bool on = std::fabs(x - column) < 0.25 && std::fabs(y - row) < 0.25 && column >= 0 && column <= kColumns &&
                    row >= 0 && row <= kRows &&
                    std::fabs(mesh.positions[v + 2] - Height(strip, column, row)) < 0.25 * strip.bump + 1e-6;
    input.push_back(on ? Index(column, row) : -1);
  }
  std::vector<Triangle> triangles;
  for (const clod_test::DecodedFace& face : mesh.faces) {
    Triangle t;
    for (int k = 0; k < 3; ++k) t[k] = face.corners[k] < input.size() ? input[face.corners[k]] : -1;
    triangles.push_back(Turned(t));
  }
  std::sort(triangles.begin(), triangles.end());
  return triangles;
}

TEST(FineMeshConversion, AStripOfTinyTrianglesKeepsEveryFaceAtFullResolution) {
  for (const Strip& strip : {Strip{"flat", 0.0}, Strip{"bumpy", 0.0004}}) {
    TempTestFolder folder;
    const fs::path input = folder.Path() / "strip.brx";
    const fs::path output = folder.Path() / "strip.w3d";
    WriteFile(input, StripScene(strip));
    const ProgramRun run = RunW3dconv(Quoted(input) + " " + Quoted(output));
    ASSERT_EQ(run.exitCode, 0) << strip.name << run.output;
    const w3d_test::AnimatedW3d file = w3d_test::ReadAnimatedW3d(output);
    ASSERT_EQ(file.fault, "") << strip.name;
    ASSERT_EQ(file.models.count("Strip"), 1u) << strip.name;
    const clod_test::DecodedModel& model = file.models.at("Strip");
    ASSERT_EQ(model.meshes.size(), 1u) << strip.name;
    EXPECT_EQ(model.resolution, model.resolutions) << strip.name;
    EXPECT_EQ(model.meshes[0].positions.size(), 3u * (kColumns + 1) * (kRows + 1)) << strip.name;
    EXPECT_EQ(DecodedTriangles(strip, model.meshes[0]), StripTriangles()) << strip.name;
  }
}

// A robot arm whose document holds 12978 triangles, over a quarter of them of
// area below 1.2e-5: every one reaches the file.
TEST(FineMeshConversion, ARobotArmKeepsItsTriangles) {
  TempTestFolder folder;
  const fs::path output = folder.Path() / "wam.w3d";
  const ProgramRun run = RunW3dconv(Quoted(SourceFolder() / "tests/data/collada/pycollada_wam_library_nodes.dae") +
                                    " " + Quoted(output) + " -eany-file");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const w3d_test::W3dSceneSummary scene = w3d_test::SummarizeW3d(output);
  EXPECT_EQ(scene.fault, "");
  EXPECT_EQ(scene.Faces(), 12978u);
}

}  // namespace
