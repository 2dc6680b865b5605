// Cameras of real files through the program, field by field: what the W3D
// view nodes hold against the numbers the files state, and what a view
// cannot hold said on standard error.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "FbxTestKit.h"
#include "FileTestKit.h"
#include "TestPaths.h"
#include "TestProgram.h"
#include "W3dViewNodes.h"

namespace fs = std::filesystem;

namespace {

using Triple = std::array<float, 3>;

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }
double Degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

// The full vertical angle of a picture whose full horizontal angle and
// width to height ratio are given.
double Vertical(double horizontalDegrees, double aspect) {
  return Degrees(2.0 * std::atan(std::tan(Radians(horizontalDegrees) / 2.0) / aspect));
}

struct Optics {
  const char* name;
  std::uint32_t projection;
  double fieldOfView;  // degrees, vertical
  float orthoHeight, nearClip, farClip;
  Triple position;
  Triple forward;  // the view's -z in the world (every camera here hangs from the world)
  Triple up;       // its y
};

struct CameraCase {
  const char* file;
  std::vector<Optics> cameras;
  std::vector<std::string> lines;  // on standard error
};

// Directions compare without the node's scale (Blender's second camera is
// scaled by 5).
void ExpectDirection(const Triple& actual, const Triple& expected, const std::string& what) {
  const double length = std::sqrt(actual[0] * actual[0] + actual[1] * actual[1] + actual[2] * actual[2]);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(actual[k] / length, expected[k], 1e-4) << what << " " << k;
}

}  // namespace

// COLLADA (Z up, turned to Y up: (x, y, z) becomes (x, z, -y)), Blender's
// default FBX camera and a glTF pair. A view holds the vertical angle: the
// horizontal one and the aspect ratio give it exactly; the ratio itself, and
// near clips below 1, are told.
TEST(FbxCameras, ViewsHoldWhatTheFilesState) {
  const double blenderVertical = Degrees(2.0 * std::atan(9.0 / 35.0));  // 35 mm lens, 32 mm film, 16:9
  const std::string tail = "is not kept: a view holds its vertical field of view only";
  const CameraCase cases[] = {
      {"collada/cameras.dae",
       {{"Camera", 0, Vertical(49.13434, 1.777778), 200, 1, 100, {10, 0, 0}, {-1, 0, 0}, {0, 0, -1}},
        {"Camera_003", 0, Vertical(29.86284, 1.777778), 200, 1, 50, {0, 0, -5}, {0, 0, 1}, {-1, 0, 0}}},
       {"camera \"Camera\": its aspect ratio (1.77778) " + tail,
        "camera \"Camera\": its near clip (0.1) is not kept: a view clips at 1 or more",
        "camera \"Camera_003\": its near clip (0.1) is not kept: a view clips at 1 or more"}},
      {"fbx/assimp_global_settings.fbx",
       {{"Camera", 0, blenderVertical, 200, 1, 100, {7.48113, 5.34367, 6.50764}, {-0.6516, -0.4453, -0.6142},
         {-0.3240, 0.8954, -0.3054}},
        {"Camera.001", 0, blenderVertical, 200, 1, 500, {37.4057, 26.7183, 32.5382}, {-0.6516, -0.4453, -0.6142},
         {-0.3240, 0.8954, -0.3054}}},
       {"camera \"Camera.001\": its near clip (0.5) is not kept: a view clips at 1 or more"}},
      {"gltf/handmade_cameras.gltf",
       {{"Plan", 1, 0, 4, 2, 50, {0, 10, 0}, {0, -1, 0}, {0, 0, -1}},
        {"Eye", 0, Degrees(0.6), 200, 1, 200, {0, 1, 5}, {0, 0, -1}, {0, 1, 0}}},
       {"camera \"Plan\": its aspect ratio (2) is not kept: a view holds its height only",
        "camera \"Eye\": its aspect ratio (1.5) " + tail,
        "camera \"Eye\": its near clip (0.05) is not kept: a view clips at 1 or more"}},
  };
  for (const CameraCase& c : cases) {
    TempTestFolder folder;
    const fs::path output = folder.Path() / "scene.w3d";
    const ProgramRun run = RunW3dconvApart(Quoted(FbxTestFile(c.file)) + " " + Quoted(output) + " -eany-file");
    ASSERT_EQ(run.exitCode, 0) << c.file << "\n" << run.standardError;
    for (const std::string& line : c.lines) {
      EXPECT_NE(run.standardError.find("w3dconv: " + line + "\n"), std::string::npos)
          << c.file << ": " << line << "\n" << run.standardError;
    }
    const w3d_test::W3dViewNodes file = w3d_test::ReadW3dViewNodes(output);
    ASSERT_EQ(file.fault, "") << c.file;
    for (const Optics& expected : c.cameras) {
      const w3d_test::W3dViewNode* view = file.Find(expected.name);
      ASSERT_NE(view, nullptr) << c.file << " " << expected.name;
      const std::string what = std::string(c.file) + " " + expected.name;
      EXPECT_EQ(view->parent, "World") << what;
      EXPECT_EQ(view->projection, expected.projection) << what;
      EXPECT_NEAR(view->fieldOfView, expected.fieldOfView, 1e-4) << what;
      EXPECT_FLOAT_EQ(view->orthoHeight, expected.orthoHeight) << what;
      EXPECT_FLOAT_EQ(view->nearClip, expected.nearClip) << what;
      EXPECT_NEAR(view->farClip, expected.farClip, expected.farClip * 1e-6) << what;
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(view->Column(3)[k], expected.position[k], 1e-3) << what << " " << k;
      const Triple z = view->Column(2);
      ExpectDirection({-z[0], -z[1], -z[2]}, expected.forward, what + " forward");
      ExpectDirection(view->Column(1), expected.up, what + " up");
    }
  }
}

// A file that states the horizontal angle alone (a 3DS lens of 53.33 mm is
// 2400 / 53.33 = 45 degrees): the angle stands for the vertical one, and
// that is said.
TEST(FbxCameras, AnAngleWithoutAnAspectRatioIsToldAsTakenForTheVertical) {
  TempTestFolder folder;
  const fs::path output = folder.Path() / "scene.w3d";
  const ProgramRun run =
      RunW3dconvApart(Quoted(FbxTestFile("3ds/TargetCameraAnim.3ds")) + " " + Quoted(output) + " -eany-file");
  ASSERT_EQ(run.exitCode, 0) << run.standardError;
  EXPECT_NE(run.standardError.find("w3dconv: camera \"Camera01\" gives no aspect ratio: its horizontal field of "
                                   "view (45 degrees) is read as its vertical one\n"),
            std::string::npos)
      << run.standardError;
  const w3d_test::W3dViewNodes file = w3d_test::ReadW3dViewNodes(output);
  ASSERT_EQ(file.fault, "");
  ASSERT_NE(file.Find("Camera01"), nullptr);
  EXPECT_NEAR(file.Find("Camera01")->fieldOfView, 45.0, 1e-4);
  EXPECT_FLOAT_EQ(file.Find("Camera01")->farClip, 1000.0f);
}
