// Real scene files through the whole import: what the converter prints and
// hands to the engine, with the model compile stood in for (the count of
// triangles is taken from the author meshes it would compile).

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "FBXConverter.h"
#include "FbxTestKit.h"
#include "IFXAuthorMesh.h"
#include "IFXAuthorMeshGroup.h"
#include "IFXPalette.h"
#include "TestPaths.h"
#include "TextureImage.h"

namespace {

class CountingConverter : public FBXConverter {
 public:
  std::size_t triangles = 0;
  std::size_t shaderRecords = 0;
  std::vector<std::string> images;  // textures whose image was found
  std::set<U32> channels;           // texture channels bound

 protected:
  IFXRESULT MakeShader(const std::string& name, U32* index, IFXPtr<IFXShaderLitTexture>*,
                       IFXPtr<IFXMaterialResource>* material) override {
    U32 shader = 0;
    builder.shaderPalette->AddByText(name.c_str(), &shader);
    return builder.AddMaterial(name, index, material);
  }
  IFXRESULT MakeTexture(const std::string& name, const TextureImage&, U32* index) override {
    images.push_back(name);
    U32 added = 0;
    const IFXRESULT result = builder.texturePalette->AddByText(name.c_str(), &added);
    if (index) *index = added;
    return result;
  }
  IFXRESULT CompileGeometry(const std::string&, IFXAuthorMeshGroup* group, IFXAuthorBones*, U32* index) override {
    IFXPtr<IFXAuthorMesh> mesh = IFXPtr<IFXAuthorMesh>::Adopt(group->GetMesh(0));
    triangles += mesh->GetFaceCount();
    *index = 0;
    return IFX_SUCCESS;
  }
  IFXRESULT BindTexture(U32, U32 channel, U32) override {
    channels.insert(channel);
    return IFX_SUCCESS;
  }
  IFXRESULT BindModelShaders(U32, const std::string&, std::span<const U32> shaders) override {
    shaderRecords += shaders.size();
    return IFX_SUCCESS;
  }
};

struct Figures {
  std::map<std::string, int> lines;  // by first word
  std::size_t triangles = 0;
  std::size_t shaderRecords = 0;
  std::vector<std::string> images;
  std::set<U32> channels;
  std::string console;
};

// Runs the converter to its write (which the engine cannot do yet).
Figures Import(const std::string& file) {
  CountingConverter converter;
  converter.creaseAngle = 60.0;
  TempTestFolder folder;
  testing::internal::CaptureStdout();
  converter.Run(FbxTestFile(file).string(), (folder.Path() / "scene.w3d").string());
  Figures figures;
  figures.console = testing::internal::GetCapturedStdout();
  std::size_t start = 0;
  while (start < figures.console.size()) {
    const std::size_t end = figures.console.find('\n', start);
    const std::string line = figures.console.substr(start, end - start);
    ++figures.lines[line.substr(0, line.find(' '))];
    start = end + 1;
  }
  figures.triangles = converter.triangles;
  figures.shaderRecords = converter.shaderRecords;
  figures.images = converter.images;
  figures.channels = converter.channels;
  return figures;
}

int Nodes(const Figures& f) {
  auto count = [&f](const char* kind) {
    const auto found = f.lines.find(kind);
    return found == f.lines.end() ? 0 : found->second;
  };
  return count("Group") + count("Model") + count("Camera") + count("Light");
}

TEST(FbxRealFiles, FbxScenes) {
  Figures huesitos = Import("fbx/assimp_huesitos.fbx");
  EXPECT_EQ(Nodes(huesitos), 15) << huesitos.console;
  EXPECT_EQ(huesitos.lines["Group"], 12);
  EXPECT_EQ(huesitos.triangles, 120u);
  EXPECT_EQ(huesitos.lines["Material"], 1);
  for (const char* bone : {"\nBone\n", "\nBone.005\n", "\nBone.008\n"}) {
    EXPECT_NE(huesitos.console.find(bone), std::string::npos) << bone;
  }
  EXPECT_EQ(huesitos.lines["Bone"] + huesitos.lines["Bone.001"] + huesitos.lines["Bone.002"] +
                huesitos.lines["Bone.003"] + huesitos.lines["Bone.004"] + huesitos.lines["Bone.005"] +
                huesitos.lines["Bone.006"] + huesitos.lines["Bone.007"] + huesitos.lines["Bone.008"],
            9);

  Figures skin = Import("fbx/ufbx_maya_transformed_skin_7700_ascii.fbx");
  EXPECT_EQ(Nodes(skin), 4) << skin.console;
  EXPECT_EQ(skin.triangles, 36u);
  EXPECT_EQ(skin.lines["joint1"] + skin.lines["joint2"] + skin.lines["joint3"], 3) << skin.console;

  Figures settings = Import("fbx/assimp_global_settings.fbx");
  EXPECT_EQ(settings.lines["Camera"], 2) << settings.console;
  EXPECT_EQ(settings.lines["Light"], 2);
  EXPECT_EQ(settings.lines["Model"], 2);
  EXPECT_EQ(settings.triangles, 1352u);
  EXPECT_EQ(settings.lines["Material"], 1);

  // Its images are named by drive-letter paths: found by bare name beside it.
  Figures spider = Import("fbx/assimp_spider.fbx");
  EXPECT_EQ(Nodes(spider), 21) << spider.console;
  EXPECT_EQ(spider.triangles, 1312u);
  EXPECT_EQ(spider.lines["Material"], 4);
  EXPECT_EQ(spider.images.size(), 4u) << spider.console;

  Figures embedded = Import("fbx/ufbx_blender_293_embedded_textures_7400_binary.fbx");
  EXPECT_EQ(embedded.triangles, 12u) << embedded.console;
  EXPECT_EQ(embedded.channels, (std::set<U32>{0x10002, 0x80010})) << "Base and Gloss";
}

TEST(FbxRealFiles, OtherFormats) {
  // 3DS names textures by file, found here in other case.
  Figures test1 = Import("3ds/test1.3ds");
  EXPECT_EQ(Nodes(test1), 9) << test1.console;
  EXPECT_EQ(test1.triangles, 108u);
  EXPECT_EQ(test1.lines["Material"], 3);
  EXPECT_EQ(std::set<std::string>(test1.images.begin(), test1.images.end()),
            (std::set<std::string>{"CWALL02.JPG", "IMAGE1.JPG", "IMAGE2.JPG"}))
      << test1.console;

  Figures alpha = Import("3ds/cubes_with_alpha.3DS");
  EXPECT_EQ(Nodes(alpha), 5) << alpha.console;
  EXPECT_EQ(alpha.triangles, 60u);
  EXPECT_EQ(alpha.lines["Material"], 5);
  EXPECT_EQ(alpha.lines["Texture"], 2);
  EXPECT_NE(alpha.console.find("Texture BERETTA_.JPG\n"), std::string::npos);
  EXPECT_TRUE(alpha.images.empty());

  EXPECT_EQ(Import("3ds/RotatingCube.3DS").triangles, 12u);

  Figures spider = Import("obj/spider.obj");
  EXPECT_EQ(Nodes(spider), 19) << spider.console;
  EXPECT_EQ(spider.triangles, 1312u);
  EXPECT_EQ(spider.lines["Material"], 5);
  EXPECT_EQ(spider.images.size(), 5u) << spider.console;

  Figures cube = Import("obj/cube_usemtl.obj");
  EXPECT_EQ(cube.lines["Model"], 1) << cube.console;
  EXPECT_EQ(cube.triangles, 12u);
  EXPECT_EQ(cube.lines["Material"], 3);
  EXPECT_EQ(cube.shaderRecords, 3u);

  Figures box = Import("collada/box_nested_animation.dae");
  EXPECT_EQ(Nodes(box), 3) << box.console;
  EXPECT_EQ(box.triangles, 12u);
  EXPECT_EQ(box.lines["Armature_Bone"], 1);

  Figures egg = Import("dxf/PinkEggFromLW.dxf");
  EXPECT_EQ(egg.lines["Model"], 1) << egg.console;
  EXPECT_EQ(egg.triangles, 528u);
}

}  // namespace
