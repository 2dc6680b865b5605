// Scenes whose nodes or resources share a name, or have none, converted by
// the program: every node reaches the file under a name of its own, on its
// own resource, and each rename has its line.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "DriverTestKit.h"
#include "TestPaths.h"
#include "TestProgram.h"
#include "W3dAnimationReader.h"

namespace shared_names_test {

namespace fs = std::filesystem;

namespace {

struct Converted {
  ProgramRun run;
  w3d_test::AnimatedW3d file;
};

Converted Convert(const fs::path& input, const std::string& switches = "") {
  TempTestFolder folder;
  const fs::path output = folder.Path() / "scene.w3d";
  Converted converted;
  converted.run = RunW3dconv(Quoted(input) + " " + Quoted(output) + switches);
  EXPECT_EQ(converted.run.exitCode, 0) << converted.run.output;
  converted.file = w3d_test::ReadAnimatedW3d(output);
  EXPECT_EQ(converted.file.fault, "");
  return converted;
}

// The model nodes by name, each with its resource.
std::map<std::string, std::string> ModelNodes(const w3d_test::AnimatedW3d& file) {
  std::map<std::string, std::string> nodes;
  for (const auto& [name, node] : file.nodes) nodes[name] = node.resource;
  return nodes;
}

bool Says(const ProgramRun& run, const std::string& line) {
  return run.output.find("w3dconv: " + line + "\n") != std::string::npos;
}

constexpr const char* kIdentity =
    "matrix3 { point3 { 1 0 0 } point3 { 0 1 0 } point3 { 0 0 1 } point3 { 0 0 0 } }";

// Two models named "Crate" on one geometry (the second moved), and two
// models without a name.
TEST(SharedNames, BrxModelsThatShareANameOrHaveNoneAreAllWritten) {
  TempTestFolder folder;
  const std::string model = std::string(" \"G\" materialarray [1] { \"\" } \"\" \"\" }\n");
  WriteFile(folder.Path() / "scene.brx",
            "brxfile { 1 0 }\n"
            "geometry { \"G\" meshgroup [1] { mesh { meshformat { 1 0 0 0 0 3 1 1 0 0 } facepositions [1] { 0 1 2 }"
            " facenormals [1] { 0 0 0 } facetexcoords [1] { 0 0 0 } facematerials [1] { 0 }"
            " positions [3] { point3 { 0 0 0 } point3 { 1 0 0 } point3 { 0 1 0 } }"
            " normals [1] { point3 { 0 0 1 } } texcoords [1] { point2 { 0 0 } } } } }\n"
            "model { \"Crate\" \"<NULL>\" " + std::string(kIdentity) + model +
            "model { \"Crate\" \"<NULL>\" matrix3 { point3 { 1 0 0 } point3 { 0 1 0 } point3 { 0 0 1 }"
            " point3 { 5 0 0 } }" + model +
            "model { \"\" \"<NULL>\" " + kIdentity + model + "model { \"\" \"<NULL>\" " + kIdentity + model);
  const Converted converted = Convert(folder.Path() / "scene.brx");
  EXPECT_EQ(ModelNodes(converted.file), (std::map<std::string, std::string>{
                                            {"Crate", "G"}, {"Crate-2", "G"}, {"Node-1", "G"}, {"Node-2", "G"}}));
  ASSERT_EQ(converted.file.nodes.count("Crate-2"), 1u);
  EXPECT_EQ(converted.file.nodes.at("Crate-2").matrix[12], 5.0f);
  EXPECT_EQ(converted.file.nodes.at("Crate").matrix[12], 0.0f);
  EXPECT_TRUE(Says(converted.run, "a second node named \"Crate\" is named \"Crate-2\"")) << converted.run.output;
  EXPECT_TRUE(Says(converted.run, "a node without a name is named \"Node-1\""));
  EXPECT_TRUE(Says(converted.run, "a node without a name is named \"Node-2\""));
}

// Through the general importer: meshes whose names differ only in case,
// meshes without names, and a COLLADA node placed twice (by name) each get
// a node and a model resource of their own.
TEST(SharedNames, ImportedMeshesThatShareANameOrHaveNoneAreAllWritten) {
  TempTestFolder folder;
  WriteFile(folder.Path() / "boxes.obj",
            "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 5 0 0\nv 6 0 0\nv 5 1 0\no Box\nf 1 2 3\no box\nf 4 5 6\n");
  Converted boxes = Convert(folder.Path() / "boxes.obj", " -eany-file");
  EXPECT_EQ(ModelNodes(boxes.file), (std::map<std::string, std::string>{{"Box", "Box"}, {"box-2", "box-2"}}));
  ASSERT_EQ(boxes.file.models.count("box-2"), 1u);
  ASSERT_EQ(boxes.file.models.at("box-2").meshes.size(), 1u);
  EXPECT_TRUE(Says(boxes.run, "a second model resource named \"box\" is named \"box-2\"")) << boxes.run.output;
  EXPECT_TRUE(Says(boxes.run, "a second node named \"box\" is named \"box-2\""));

  const Converted unnamed =
      Convert(SourceFolder() / "tests" / "data" / "fbx" / "handmade_unnamed_meshes.fbx", " -eany-file");
  EXPECT_EQ(ModelNodes(unnamed.file),
            (std::map<std::string, std::string>{{"Node-1", "Model-1"}, {"Node-2", "Model-2"}}))
      << unnamed.run.output;
  ASSERT_EQ(unnamed.file.nodes.size(), 2u);
  EXPECT_NE(unnamed.file.nodes.at("Node-1").matrix, unnamed.file.nodes.at("Node-2").matrix);
  EXPECT_TRUE(Says(unnamed.run, "a model resource without a name is named \"Model-2\""));

  const Converted teapots =
      Convert(SourceFolder() / "tests" / "data" / "collada" / "teapot_instancenodes.DAE", " -eany-file");
  EXPECT_EQ(ModelNodes(teapots.file), (std::map<std::string, std::string>{{"Teapot01-node", "Teapot01-node"},
                                                                          {"Teapot01-node-2", "Teapot01-node-2"}}));
  EXPECT_EQ(teapots.file.nodes.at("Teapot01-node-2").parent, "hansong");
}

}  // namespace

}  // namespace shared_names_test
