// Real scenes with skins. The program prints a line per bone of each skin;
// the figures of the import are taken with the model compile stood in for
// (the count of triangles from the author meshes it would compile), since
// a W3D file of a skinned model also needs the skeleton on the model.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "FBXConverter.h"
#include "FbxTestKit.h"
#include "IFXAuthorMesh.h"
#include "IFXAuthorMeshGroup.h"
#include "IFXPalette.h"
#include "TestPaths.h"
#include "TestProgram.h"

namespace {

class CountingConverter : public FBXConverter {
 public:
  std::size_t triangles = 0;

 protected:
  IFXRESULT CompileGeometry(const std::string&, IFXAuthorMeshGroup* group, IFXAuthorBones*, U32* index) override {
    IFXPtr<IFXAuthorMesh> mesh = IFXPtr<IFXAuthorMesh>::Adopt(group->GetMesh(0));
    triangles += mesh->GetFaceCount();
    *index = 0;
    return IFX_SUCCESS;
  }
  IFXRESULT BindModelShaders(U32, const std::string&, std::span<const U32>) override { return IFX_SUCCESS; }
};

std::map<std::string, int> LinesByFirstWord(const std::string& console) {
  std::map<std::string, int> lines;
  std::size_t start = 0;
  while (start < console.size()) {
    std::size_t end = console.find('\n', start);
    if (end == std::string::npos) end = console.size();
    const std::string line = console.substr(start, end - start);
    ++lines[line.substr(0, line.find(' '))];
    start = end + 1;
  }
  return lines;
}

struct Figures {
  std::map<std::string, int> lines;
  std::size_t triangles = 0;
  std::string console;
  int Nodes() { return lines["Group"] + lines["Model"] + lines["Camera"] + lines["Light"]; }
  int Count(std::initializer_list<const char*> words) {
    int count = 0;
    for (const char* word : words) count += lines[word];
    return count;
  }
};

// Runs the converter up to its write, the compile stood in for.
Figures Import(const std::string& file) {
  CountingConverter converter;
  TempTestFolder folder;
  testing::internal::CaptureStdout();
  converter.Run(FbxTestFile(file).string(), (folder.Path() / "scene.w3d").string());
  Figures figures;
  figures.console = testing::internal::GetCapturedStdout();
  figures.lines = LinesByFirstWord(figures.console);
  figures.triangles = converter.triangles;
  return figures;
}

// The same file through the program: the console it prints.
Figures RunProgramOn(const std::string& file) {
  TempTestFolder folder;
  const ProgramRun run = RunW3dconv("'" + FbxTestFile(file).string() + "' '" +
                                    (folder.Path() / "scene.w3d").string() + "' -eany-file");
  Figures figures;
  figures.console = run.output;
  figures.lines = LinesByFirstWord(run.output);
  return figures;
}

TEST(FbxSkinnedFiles, FiguresAndBoneLines) {
  const std::initializer_list<const char*> huesitosBones = {"Bone",     "Bone.001", "Bone.002", "Bone.003", "Bone.004",
                                                            "Bone.005", "Bone.006", "Bone.007", "Bone.008"};
  Figures huesitos = Import("fbx/assimp_huesitos.fbx");
  EXPECT_EQ(huesitos.Nodes(), 15) << huesitos.console;
  EXPECT_EQ(huesitos.lines["Group"], 12);
  EXPECT_EQ(huesitos.triangles, 120u);
  EXPECT_EQ(huesitos.lines["Material"], 1);
  EXPECT_EQ(huesitos.Count(huesitosBones), 9);
  Figures huesitosRun = RunProgramOn("fbx/assimp_huesitos.fbx");
  EXPECT_EQ(huesitosRun.Count(huesitosBones), 9) << huesitosRun.console;
  EXPECT_EQ(huesitosRun.lines["Compiling..."], 1);

  Figures skin = Import("fbx/ufbx_maya_transformed_skin_7700_ascii.fbx");
  EXPECT_EQ(skin.Nodes(), 4) << skin.console;
  EXPECT_EQ(skin.triangles, 36u);
  EXPECT_EQ(skin.Count({"joint1", "joint2", "joint3"}), 3) << skin.console;
  Figures skinRun = RunProgramOn("fbx/ufbx_maya_transformed_skin_7700_ascii.fbx");
  EXPECT_EQ(skinRun.Count({"joint1", "joint2", "joint3"}), 3) << skinRun.console;

  Figures box = Import("collada/box_nested_animation.dae");
  EXPECT_EQ(box.Nodes(), 3) << box.console;
  EXPECT_EQ(box.triangles, 12u);
  EXPECT_EQ(box.lines["Armature_Bone"], 1);
  Figures boxRun = RunProgramOn("collada/box_nested_animation.dae");
  EXPECT_EQ(boxRun.lines["Armature_Bone"], 1) << boxRun.console;
}

}  // namespace
