// The general importer inside the program: the roads by output extension,
// what a file that cannot be read prints and leaves, and scenes written back
// through the layer's writers read back again.

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "FbxTestKit.h"
#include "FileTestKit.h"
#include "KFbxScene.h"
#include "TestPaths.h"
#include "TestProgram.h"
#include "W3dSceneSummary.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kBanner = "FBXConverter 2006.11.1\n";
constexpr const char* kSdkRoadLines = "FBXConverter 2006.11.1\nConverting... \n";

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

std::string DataFile(const std::string& relative) { return Quoted(FbxTestFile(relative)); }

class FbxProgramTest : public ::testing::Test {
 protected:
  ProgramRun Convert(const std::string& input, const std::string& output, const std::string& switches = "") {
    return RunW3dconv(DataFile(input) + " " + Quoted(Out(output)) + " -eany-file " + switches);
  }
  fs::path Out(const std::string& name) const { return m_folder.Path() / name; }

  TempTestFolder m_folder;
};

TEST_F(FbxProgramTest, ScenesWrittenBackThroughTheLayerReadBackWhole) {
  const SceneSummary original = Summarise(FbxTestFile("fbx/assimp_huesitos.fbx"));
  ASSERT_EQ(original.triangles, 120u);
  ASSERT_EQ(original.bones.size(), 9u);
  for (const char* name : {"scene.obj", "scene.dae", "scene.fbx", "scene.3ds", "scene.dxf"}) {
    SCOPED_TRACE(name);
    const ProgramRun run = Convert("fbx/assimp_huesitos.fbx", name);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, kSdkRoadLines);
    const SceneSummary back = Summarise(Out(name));
    EXPECT_TRUE(back.read);
    EXPECT_EQ(back.triangles, 120u);
    const std::string extension = fs::path(name).extension().string();
    if (extension == ".fbx" || extension == ".dae") {
      std::set<std::string> bones = original.bones;
      // The COLLADA writer keeps only bones that move something: Bone.005
      // weighs nothing and stays a plain node.
      if (extension == ".dae") bones.erase("Bone.005");
      EXPECT_EQ(back.bones, bones) << "the skin's bones, by name";
      EXPECT_TRUE(back.nodes.count("Bone.005"));
      for (const std::string& node : original.meshNodes) EXPECT_TRUE(back.nodes.count(node)) << node;
    }
  }
  // The five files and the OBJ's material library; no temporary file left.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_folder.Path()), {}), 6);
}

TEST_F(FbxProgramTest, AnOutputWithoutExtensionGetsTheDefaultWriter) {
  const ProgramRun run = Convert("fbx/assimp_huesitos.fbx", "out");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output, kSdkRoadLines);
  // The default writer is FBX's; read as FBX it holds the whole scene.
  const SceneSummary back = Summarise(Out("out"), kFbxReader);
  EXPECT_TRUE(back.read);
  EXPECT_EQ(back.triangles, 120u);
  EXPECT_EQ(back.bones.size(), 9u);
}

TEST_F(FbxProgramTest, FilesThatCannotBeReadFailOnBothRoadsAndWriteNothing) {
  const struct {
    const char* input;
    const char* reason;
  } cases[] = {
      {"fbx/ufbx_maya_textured_cube_6100_ascii.fbx", "FBX file version 6.1 (6100) is older than 7.1 and cannot be read: "},
      {"fbx/ufbx_max2009_cube_texture_6100_binary.fbx", "FBX file version 6.1 (6100) is older than 7.1 and cannot be read: "},
      {"dxf/points.dxf", "DXF: this file contains no 3d data"},
      {"obj/invalid_malformed.obj", "OBJ: Invalid face index."},
  };
  for (const auto& c : cases) {
    for (const char* output : {"scene.w3d", "scene.obj"}) {
      SCOPED_TRACE(std::string(c.input) + " to " + output);
      const ProgramRun run = Convert(c.input, output);
      EXPECT_EQ(run.exitCode, 255);
      EXPECT_EQ(run.output.rfind(kBanner, 0), 0u) << run.output;
      EXPECT_NE(run.output.find(c.reason), std::string::npos) << run.output;
      EXPECT_EQ(run.output.find("Converting... "), std::string::npos) << run.output;
      EXPECT_EQ(run.output.find("Compiling... "), std::string::npos) << run.output;
      EXPECT_FALSE(fs::exists(Out(output)));
    }
  }
}

// A write back that the disk refuses (a missing folder, a full disk: a link
// to /dev/full, or /dev/full itself) fails the run with the output and the
// system's reason, and leaves no file.
TEST_F(FbxProgramTest, AFailedWriteThroughTheLayerFailsTheRun) {
  fs::create_symlink("/dev/full", Out("full.obj"));
  fs::create_symlink("/dev/full", Out("full.dxf"));
  const std::pair<std::string, std::string> cases[] = {
      {Out("missing/scene.obj").string(), "No such file or directory"},
      {Out("missing/scene.dxf").string(), "No such file or directory"},
      {Out("full.obj").string(), "No space left on device"},
      {Out("full.dxf").string(), "No space left on device"},
      {"/dev/full", "No space left on device"},
  };
  for (const auto& [output, reason] : cases) {
    const ProgramRun run = RunW3dconv(DataFile("obj/spider.obj") + " " + Quoted(output) + " -eany-file");
    EXPECT_EQ(run.exitCode, 255) << output;
    EXPECT_EQ(run.output.rfind(kSdkRoadLines, 0), 0u) << run.output;
    EXPECT_NE(run.output.find("\nw3dconv: cannot write " + output + ": " + reason + "\n"), std::string::npos) << run.output;
  }
  EXPECT_FALSE(fs::exists(Out("missing")));
  EXPECT_EQ(std::distance(fs::directory_iterator(m_folder.Path()), {}), 2) << "the two links only";
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// A reader that grows without end (the OFF reader on a header of 353
// billion vertices reserves 16 GB and fills it line by line) is stopped at
// the reading step's memory ceiling, on either road, and nothing is written.
TEST_F(FbxProgramTest, AReadingThatNeedsTooMuchMemoryIsStopped) {
  for (const char* name : {"scene.w3d", "scene.obj"}) {
    const ProgramRun run = Convert("off/invalid_OutOfMemory.off", name);
    EXPECT_EQ(run.exitCode, 255) << name;
    EXPECT_EQ(run.output, std::string(kBanner) + "w3dconv: reading " + FbxTestFile("off/invalid_OutOfMemory.off").string() +
                              " needs more memory than 4097 MB; stopped\n");
    EXPECT_FALSE(fs::exists(Out(name)));
  }
}

TEST_F(FbxProgramTest, AnEmptyInputIsRefusedBeforeAnyConverterRuns) {
  const ProgramRun run = Convert("obj/invalid_empty.obj", "scene.obj");
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_NE(run.output.find("invalid_empty.obj is empty"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find(kBanner), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(Out("scene.obj")));
}

TEST_F(FbxProgramTest, ASampleRateThatIsNoNumberAboveZeroIsRefusedBeforeReading) {
  for (const char* rate : {"-Mnan", "-Minf"}) {  // the program refuses these before any converter runs
    SCOPED_TRACE(rate);
    const ProgramRun run = Convert("fbx/assimp_huesitos.fbx", "scene.obj", rate);
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_NE(run.output.find(std::string(rate) + " is refused"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(kBanner), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(Out("scene.obj")));
  }
  for (const char* rate : {"-M0", "-M-12", "-Mtwelve"}) {
    SCOPED_TRACE(rate);
    const ProgramRun run = Convert("fbx/assimp_huesitos.fbx", "scene.obj", rate);
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_NE(run.output.find(kBanner), std::string::npos) << run.output;  // after -Mtwelve's warning
    EXPECT_NE(run.output.find("the animation sample rate (-M) must be a number above 0"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Converting... "), std::string::npos);
    EXPECT_FALSE(fs::exists(Out("scene.obj")));
  }
  const ProgramRun run = Convert("fbx/assimp_huesitos.fbx", "scene.obj", "-M0.5");
  EXPECT_EQ(run.exitCode, 0) << run.output;
}

TEST_F(FbxProgramTest, W3dAndKmzOutputsTakeTheEngineRoad) {
  // A camera and a light: nothing the engine road cannot build yet.
  const std::string input = "fbx/ufbx_maya_camera_light_axes_y_up_7700_binary.fbx";
  const ProgramRun kmz = Convert(input, "scene.KMZ");
  EXPECT_EQ(kmz.exitCode, 0) << kmz.output;
  EXPECT_EQ(kmz.output.rfind(kBanner, 0), 0u) << kmz.output;
  EXPECT_NE(kmz.output.find("Compiling... \n"), std::string::npos) << kmz.output;
  EXPECT_EQ(kmz.output.find("Converting... "), std::string::npos) << kmz.output;
  EXPECT_TRUE(fs::exists(Out("scene.KMZ")));
  for (const char* name : {"scene.w3d", "out.w3dz"}) {
    const ProgramRun w3d = Convert(input, name);
    EXPECT_NE(w3d.output.find("Compiling... \n"), std::string::npos) << name << "\n" << w3d.output;
    EXPECT_EQ(w3d.output.find("Converting... "), std::string::npos) << name << "\n" << w3d.output;
  }
}

// Lines and points are no faces, and vertex colours have no place: they are
// told with their node, and the faces beside them are written.
TEST_F(FbxProgramTest, LinesPointsAndColoursAreToldAndTheFacesKept) {
  const fs::path input = Out("mixed.obj");
  WriteFile(input, "o mixed\nv 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 0 1 0 0 0 1\nv 1 1 0 1 1 1\nf 1 2 3\nf 2 4 3\n"
                   "l 1 2\nl 2 4\np 4\n");
  const ProgramRun run = RunW3dconv(Quoted(input) + " " + Quoted(Out("mixed.w3d")) + " -eany-file");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("w3dconv: node \"mixed\" holds 2 lines and 1 point, which are no faces; they are left "
                            "out\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("w3dconv: node \"mixed\" has vertex colours, which are left out\n"), std::string::npos)
      << run.output;
  const w3d_test::W3dSceneSummary scene = w3d_test::SummarizeW3d(Out("mixed.w3d"));
  EXPECT_EQ(scene.fault, "");
  EXPECT_EQ(scene.Faces(), 2u);
}

// Animation with no place in the output is told: a camera's (motions play
// on models only), and every motion of a KMZ package.
TEST_F(FbxProgramTest, AnimationsTheOutputCannotHoldAreTold) {
  const ProgramRun camera = Convert("3ds/TargetCameraAnim.3ds", "camera.w3d");
  ASSERT_EQ(camera.exitCode, 0) << camera.output;
  EXPECT_NE(camera.output.find("w3dconv: the animation of \"Camera01\" is left out: only models and their "
                               "skeletons carry motions\n"),
            std::string::npos)
      << camera.output;
  const ProgramRun cube = Convert("3ds/RotatingCube.3DS", "cube.w3d");
  ASSERT_EQ(cube.exitCode, 0) << cube.output;
  EXPECT_EQ(cube.output.find("left out"), std::string::npos) << cube.output;
  const ProgramRun package = Convert("3ds/RotatingCube.3DS", "cube.kmz");
  ASSERT_EQ(package.exitCode, 0) << package.output;
  EXPECT_NE(package.output.find("w3dconv: a KMZ package holds no motions: the scene's 1 motion is left out of " +
                                Out("cube.kmz").string() + "\n"),
            std::string::npos)
      << package.output;
}

// What the model cannot hold is told once, with the element it belongs to,
// and the rest is written: triangles collapsed onto fewer points or without
// area, textures of kinds no shader layer takes or of the reader's stand-in
// material, skin weights outside the skeleton, animations past the first,
// morph targets.
TEST_F(FbxProgramTest, WhatTheModelCannotHoldIsToldOnce) {
  WriteFile(Out("quad.mtl"), "newmtl skin\nKd 1 0 0\nmap_bump bump.png\nmap_d mask.png\n");
  WriteFile(Out("quad.obj"), "mtllib quad.mtl\no quad\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nusemtl skin\n"
                             "f 1 2 3\nf 2 4 3\nf 1 1 2\nf 2 4 4\n");
  WriteFile(Out("flat.obj"), "o flat\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 2 0 0\nf 1 2 3\nf 1 2 4\n");
  WriteFile(Out("stand_in.nff"), "f 1 0 0 0.5 0.5 45 0 1 earth.jpg\np 3\n0 0 0\n1 0 0\n0 1 0\n");
  struct Case {
    fs::path input;
    std::vector<std::string> told;
    std::uint32_t faces;
  };
  const Case cases[] = {
      {Out("quad.obj"),
       {"node \"quad\": left out 2 triangles whose corners are not three different points",
        "material \"skin\": left out the textures \"bump.png\" (Height), \"mask.png\" (Opacity): only the first "
        "diffuse, reflection, light-map, shininess and specular textures are read"},
       2},
      {Out("flat.obj"), {"model resource \"flat\": left out 1 triangle without area at the precision of its mesh"}, 1},
      {Out("stand_in.nff"),
       {"material \"DefaultMaterial\": left out the texture \"earth.jpg\" (Diffuse): the reader gives it as its "
        "stand-in material, which is not read"},
       1},
      {FbxTestFile("x/handmade_split_skin.x"),
       {"left out 1 animation (\"Run\"): only the first, \"Walk\", is read",
        "node \"Body\": left out 2 weights of \"BoneB\": outside the skeleton of the skin's first bone"},
       2},
      {FbxTestFile("gltf/AnimatedMorphCube.gltf"),
       {"node \"AnimatedMorphCube\" has 2 morph targets, which are left out",
        "animation \"Square\": left out 1 channel of mesh vertices or morph targets, which only node transforms "
        "carry"},
       12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.string());
    const fs::path output = Out(c.input.stem().string() + ".w3d");
    const ProgramRun run = RunW3dconv(Quoted(c.input) + " " + Quoted(output) + " -eany-file");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const std::string& line : c.told) {
      const std::string told = "w3dconv: " + line + "\n";
      const std::size_t at = run.output.find(told);
      EXPECT_NE(at, std::string::npos) << run.output;
      if (at != std::string::npos) {
        EXPECT_EQ(run.output.find(told, at + 1), std::string::npos) << run.output;
      }
    }
    const w3d_test::W3dSceneSummary scene = w3d_test::SummarizeW3d(output);
    EXPECT_EQ(scene.fault, "");
    EXPECT_EQ(scene.Faces(), c.faces);
  }
}

TEST_F(FbxProgramTest, WithoutTheSwitchWordOtherExtensionsAreNotConverted) {
  const ProgramRun run = RunW3dconv(DataFile("fbx/assimp_huesitos.fbx") + " " + Quoted(Out("scene.obj")));
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_EQ(run.output.find(kBanner), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(Out("scene.obj")));
}

}  // namespace
