// Real scene files through the program to W3D: what it prints, and what the
// written file holds, read back block by block.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FbxTestKit.h"
#include "FileTestKit.h"
#include "TestPaths.h"
#include "TestProgram.h"
#include "W3dAnimationReader.h"
#include "W3dFileReader.h"

namespace fs = std::filesystem;

namespace {

using w3d_test::kClodDeclarationBlock;
using w3d_test::kGroupNodeBlock;
using w3d_test::kLightNodeBlock;
using w3d_test::kLitTextureShaderBlock;
using w3d_test::kMaterialBlock;
using w3d_test::kModelNodeBlock;
using w3d_test::kMotionBlock;
using w3d_test::kSkeletonBlock;
using w3d_test::kTextureDeclarationBlock;
using w3d_test::kViewNodeBlock;

// The material every view's layer carries, not one of the scene's.
constexpr const char* kLayerMaterial = "Default Layer Material";

// Texture layers of a lit-texture shader: Base uses layer 0, Gloss layer 3.
constexpr int kBaseLayer = 0;
constexpr int kGlossLayer = 3;

struct Figures {
  int exitCode = -1;
  std::string console;
  std::string dump;  // the scene dump, when asked for
  std::map<std::string, int> lines;  // console lines by first word
  std::string fault;                 // what the block reader found wrong
  std::map<std::uint32_t, std::vector<std::string>> named;  // block names by type
  std::size_t triangles = 0;  // faces the geometry declarations hold at full resolution
  std::map<std::string, std::uint32_t> motionTracks;                  // by motion
  std::map<std::string, std::vector<std::string>> skeletonBones;       // by model resource
  std::map<std::string, std::map<int, std::string>> shaderLayers;      // texture by layer, by shader

  int Blocks(std::uint32_t type) const {
    const auto found = named.find(type);
    return found == named.end() ? 0 : static_cast<int>(found->second.size());
  }
  int Nodes() const {
    return Blocks(kGroupNodeBlock) + Blocks(kLightNodeBlock) + Blocks(kModelNodeBlock) + Blocks(kViewNodeBlock);
  }
  int Materials() const {
    int count = 0;
    for (const std::string& name : Names(kMaterialBlock)) count += name != kLayerMaterial;
    return count;
  }
  std::vector<std::string> Names(std::uint32_t type) const {
    const auto found = named.find(type);
    return found == named.end() ? std::vector<std::string>() : found->second;
  }
  int Line(const std::string& word) const {
    const auto found = lines.find(word);
    return found == lines.end() ? 0 : found->second;
  }
  int Lines(std::initializer_list<const char*> words) const {
    int count = 0;
    for (const char* word : words) count += Line(word);
    return count;
  }
  std::vector<std::string> Motions() const {
    std::vector<std::string> names;
    for (const auto& entry : motionTracks) names.push_back(entry.first);
    return names;
  }
};

// Sums the faces of every mesh a geometry declaration names.
std::size_t DeclaredFaces(const std::vector<std::uint8_t>& payload) {
  w3d_test::PayloadReader in(payload);
  in.String();
  in.U32();  // flags
  const std::uint32_t meshes = in.U32();
  std::size_t faces = 0;
  for (std::uint32_t m = 0; m < meshes && !in.Failed(); ++m) {
    in.U32();  // vertices
    faces += in.U32();
    in.U32();  // face updates
    in.U32();  // changes
    in.F32();  // volume
    in.U32();  // attributes
  }
  return in.Failed() ? 0 : faces;
}

// The bone names of a skeleton block; a bone's flag word says which optional
// fields follow it.
std::vector<std::string> SkeletonBones(w3d_test::PayloadReader& in) {
  std::vector<std::string> names;
  const std::uint32_t bones = in.U32();
  for (std::uint32_t b = 0; b < bones && !in.Failed(); ++b) {
    names.push_back(in.String());
    in.I32();                                    // parent
    for (int f = 0; f < 8; ++f) in.F32();        // length, displacement, rotation
    const std::uint32_t flags = in.U32();
    int extra = 0;
    if (flags & 0x40) extra += 2;
    if (flags & 0x80) extra += 8;
    for (std::uint32_t pair : {0x09u, 0x12u, 0x24u}) extra += (flags & pair) == pair ? 2 : 0;
    for (int f = 0; f < extra; ++f) in.U32();
  }
  return names;
}

// The texture of each layer a lit-texture shader's channels name.
std::map<int, std::string> ShaderLayers(w3d_test::PayloadReader& in) {
  std::map<int, std::string> layers;
  const std::uint32_t channels = in.U32();
  in.U32();
  if (channels & 0x1) in.String();  // material
  for (int layer = 0; layer < 8 && !in.Failed(); ++layer) {
    if (!(channels & (0x10000u << layer))) continue;
    layers[layer] = in.String();
    in.F32();
    in.U8();
    in.U8();
    in.F32();
    in.U8();
    for (int f = 0; f < 32; ++f) in.F32();  // texture and wrap transforms
    in.U8();
  }
  return layers;
}

int Occurrences(const std::string& text, const std::string& piece) {
  int count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++count;
  return count;
}

// Converts the file to W3D with the program (`switches` after the general
// import's) and reads the result back.
Figures Convert(const std::string& file, const std::string& switches = "") {
  TempTestFolder folder;
  const fs::path output = folder.Path() / "scene.w3d";
  const ProgramRun run =
      RunW3dconv("'" + FbxTestFile(file).string() + "' '" + output.string() + "' -eany-file" + switches);
  Figures figures;
  figures.exitCode = run.exitCode;
  figures.console = run.output;
  std::size_t start = 0;
  while (start < run.output.size()) {
    std::size_t end = run.output.find('\n', start);
    if (end == std::string::npos) end = run.output.size();
    const std::string line = run.output.substr(start, end - start);
    ++figures.lines[line.substr(0, line.find(' '))];
    start = end + 1;
  }
  const fs::path dump = output.string() + ".DebugInfo.txt";
  if (fs::exists(dump)) figures.dump = ReadFile(dump);
  std::vector<w3d_test::W3dBlock> blocks;
  figures.fault = w3d_test::ReadW3dBlocks(w3d_test::ReadFileBytes(output.string()), blocks);
  for (const w3d_test::W3dBlock& block : blocks) {
    if (block.type < kMaterialBlock) continue;  // the header and the priority marks
    w3d_test::PayloadReader reader(block.payload);
    figures.named[block.type].push_back(reader.String());
    if (block.type == kClodDeclarationBlock) figures.triangles += DeclaredFaces(block.payload);
    if (block.type == kMotionBlock) figures.motionTracks[figures.named[block.type].back()] = reader.U32();
    if (block.type == kSkeletonBlock) figures.skeletonBones[figures.named[block.type].back()] = SkeletonBones(reader);
    if (block.type == kLitTextureShaderBlock) {
      figures.shaderLayers[figures.named[block.type].back()] = ShaderLayers(reader);
    }
    if (reader.Failed() && figures.fault.empty()) figures.fault = "a block is short";
  }
  return figures;
}

// A written file, read without fault.
#define EXPECT_WRITTEN(f)                   \
  do {                                      \
    EXPECT_EQ((f).exitCode, 0) << (f).console; \
    EXPECT_EQ((f).fault, "") << (f).console;   \
  } while (0)

TEST(FbxRealFiles, FbxScenes) {
  const Figures settings = Convert("fbx/assimp_global_settings.fbx");
  EXPECT_WRITTEN(settings);
  EXPECT_EQ(settings.Blocks(kViewNodeBlock), 2) << settings.console;
  EXPECT_EQ(settings.Blocks(kLightNodeBlock), 2);
  EXPECT_EQ(settings.Blocks(kModelNodeBlock), 2);
  EXPECT_EQ(settings.triangles, 1352u);
  EXPECT_EQ(settings.Materials(), 1);

  // Its images are named by drive-letter paths: found by bare name beside it.
  const Figures spider = Convert("fbx/assimp_spider.fbx");
  EXPECT_WRITTEN(spider);
  EXPECT_EQ(spider.Nodes(), 21) << spider.console;
  EXPECT_EQ(spider.triangles, 1312u);
  EXPECT_EQ(spider.Materials(), 4);
  EXPECT_EQ(spider.Blocks(kTextureDeclarationBlock), 4) << spider.console;

  const Figures embedded = Convert("fbx/ufbx_blender_293_embedded_textures_7400_binary.fbx");
  EXPECT_WRITTEN(embedded);
  EXPECT_EQ(embedded.triangles, 12u) << embedded.console;
  EXPECT_EQ(embedded.Blocks(kTextureDeclarationBlock), 2);
  // Both images come from inside the file, bound to the Base and Gloss
  // layers of the one material's shader.
  EXPECT_EQ(embedded.shaderLayers,
            (std::map<std::string, std::map<int, std::string>>{
                {"Material.001",
                 {{kBaseLayer, "checkerboard_diffuse.png"}, {kGlossLayer, "checkerboard_roughness.png"}}}}))
      << embedded.console;
}

TEST(FbxRealFiles, OtherFormats) {
  // 3DS names textures by file, found here in other case.
  const Figures test1 = Convert("3ds/test1.3ds");
  EXPECT_WRITTEN(test1);
  EXPECT_EQ(test1.Nodes(), 9) << test1.console;
  EXPECT_EQ(test1.triangles, 108u);
  EXPECT_EQ(test1.Materials(), 3);
  const std::vector<std::string> images = test1.Names(kTextureDeclarationBlock);
  EXPECT_EQ(std::set<std::string>(images.begin(), images.end()),
            (std::set<std::string>{"CWALL02.JPG", "IMAGE1.JPG", "IMAGE2.JPG"}))
      << test1.console;

  const Figures alpha = Convert("3ds/cubes_with_alpha.3DS");
  EXPECT_WRITTEN(alpha);
  EXPECT_EQ(alpha.Nodes(), 5) << alpha.console;
  EXPECT_EQ(alpha.triangles, 60u);
  EXPECT_EQ(alpha.Materials(), 5);
  EXPECT_EQ(alpha.Line("Texture"), 2);
  EXPECT_NE(alpha.console.find("Texture BERETTA_.JPG\n"), std::string::npos);
  EXPECT_EQ(alpha.Blocks(kTextureDeclarationBlock), 0);

  const Figures rotating = Convert("3ds/RotatingCube.3DS");
  EXPECT_WRITTEN(rotating);
  EXPECT_EQ(rotating.triangles, 12u);
  EXPECT_NE(rotating.console.find("Model Box01\t Parent <NULL>\nMotion Box01-Key\n"), std::string::npos)
      << rotating.console;
  EXPECT_EQ(rotating.motionTracks, (std::map<std::string, std::uint32_t>{{"Box01-Key", 1}}));

  const Figures spider = Convert("obj/spider.obj");
  EXPECT_WRITTEN(spider);
  EXPECT_EQ(spider.Nodes(), 19) << spider.console;
  EXPECT_EQ(spider.triangles, 1312u);
  EXPECT_EQ(spider.Materials(), 5);
  EXPECT_EQ(spider.Blocks(kTextureDeclarationBlock), 5) << spider.console;

  const Figures cube = Convert("obj/cube_usemtl.obj");
  EXPECT_WRITTEN(cube);
  EXPECT_EQ(cube.Blocks(kModelNodeBlock), 1) << cube.console;
  EXPECT_EQ(cube.Line("Model"), 1);
  EXPECT_EQ(cube.triangles, 12u);
  EXPECT_EQ(cube.Materials(), 3);
  EXPECT_EQ(cube.Blocks(kLitTextureShaderBlock), 3);

  const Figures egg = Convert("dxf/PinkEggFromLW.dxf");
  EXPECT_WRITTEN(egg);
  EXPECT_EQ(egg.Blocks(kModelNodeBlock), 1) << egg.console;
  EXPECT_EQ(egg.triangles, 528u);
}

// Skins: a line per bone of the skin, the skeleton on the model, the
// bones' motion of one track per node under the skeleton's root, and the
// node's own motion where it moves.
TEST(FbxRealFiles, SkinnedAndAnimatedScenes) {
  const Figures huesitos = Convert("fbx/assimp_huesitos.fbx");
  EXPECT_WRITTEN(huesitos);
  EXPECT_EQ(huesitos.Nodes(), 15) << huesitos.console;
  EXPECT_EQ(huesitos.Blocks(kGroupNodeBlock), 12);
  EXPECT_EQ(huesitos.triangles, 120u);
  EXPECT_EQ(huesitos.Materials(), 1);
  // Bone.005 weighs nothing and still has its line and its bone.
  const std::vector<std::string> bones = {"Bone",     "Bone.001", "Bone.002", "Bone.004", "Bone.005",
                                          "Bone.006", "Bone.003", "Bone.007", "Bone.008"};
  int boneLines = 0;
  for (const std::string& bone : bones) boneLines += huesitos.Line(bone);
  EXPECT_EQ(boneLines, 9);
  EXPECT_EQ(huesitos.skeletonBones, (std::map<std::string, std::vector<std::string>>{{"Cylinder", bones}}));
  EXPECT_EQ(huesitos.motionTracks, (std::map<std::string, std::uint32_t>{{"Bone-Bones", 11}})) << "no -Key";

  const Figures skin = Convert("fbx/ufbx_maya_transformed_skin_7700_ascii.fbx");
  EXPECT_WRITTEN(skin);
  EXPECT_EQ(skin.Nodes(), 4) << skin.console;
  EXPECT_EQ(skin.triangles, 36u);
  EXPECT_EQ(skin.Lines({"joint1", "joint2", "joint3"}), 3);
  EXPECT_EQ(skin.skeletonBones,
            (std::map<std::string, std::vector<std::string>>{{"pCube1", {"joint1", "joint2", "joint3"}}}));
  EXPECT_EQ(skin.motionTracks, (std::map<std::string, std::uint32_t>{{"pCube1-Key", 1}, {"joint1-Bones", 3}}));

  const Figures box = Convert("collada/box_nested_animation.dae");
  EXPECT_WRITTEN(box);
  EXPECT_EQ(box.Nodes(), 3) << box.console;
  EXPECT_EQ(box.triangles, 12u);
  EXPECT_EQ(box.Line("Armature_Bone"), 1);
  EXPECT_EQ(box.skeletonBones, (std::map<std::string, std::vector<std::string>>{{"Cube", {"Armature_Bone"}}}));
  EXPECT_EQ(box.motionTracks, (std::map<std::string, std::uint32_t>{{"Armature_Bone-Bones", 1}}));
}

// -M sets the keys of a sampled take: ceil(rate x span) + 1 at every rate,
// also where keys come closer than 0.01 s (from 100 per second on, where
// they merged into one) and closer than the file's time step (0.003 s).
TEST(FbxRealFiles, TheSampleRateSetsTheKeyCount) {
  std::map<int, std::size_t> keys;
  for (int rate : {12, 120, 1000}) {
    TempTestFolder folder;
    const fs::path output = folder.Path() / "scene.w3d";
    const ProgramRun run = RunW3dconv(Quoted(FbxTestFile("3ds/RotatingCube.3DS")) + " " + Quoted(output) +
                                      " -eany-file -M" + std::to_string(rate));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const w3d_test::AnimatedW3d file = w3d_test::ReadAnimatedW3d(output);
    ASSERT_EQ(file.fault, "");
    ASSERT_EQ(file.motions.count("Box01-Key"), 1u);
    ASSERT_EQ(file.motions.at("Box01-Key").tracks.size(), 1u);
    const std::vector<MotionKeyFrame>& track = file.motions.at("Box01-Key").tracks[0].keys;
    keys[rate] = track.size();
    for (std::size_t j = 1; j < track.size(); ++j) EXPECT_GE(track[j].time, track[j - 1].time) << rate << " " << j;
  }
  // The take spans 181 frames at 30 per second: 181/30 s, so 72.4, 724 and
  // 6033.3 steps, rounded up.
  EXPECT_EQ(keys[12], 74u);
  EXPECT_EQ(keys[120], 725u);
  EXPECT_EQ(keys[1000], 6035u);
}

// With -D the scene dump shows the nodes, each model's players and
// skeleton, and the motions with their tracks.
TEST(FbxRealFiles, SceneDumps) {
  const Figures settings = Convert("fbx/assimp_global_settings.fbx", " -D");
  EXPECT_WRITTEN(settings);
  EXPECT_EQ(Occurrences(settings.dump, "NodeType:  View (camera)\n"), 2) << settings.dump;
  EXPECT_EQ(Occurrences(settings.dump, "NodeType:  Light   PaletteID:  "), 2);
  EXPECT_EQ(Occurrences(settings.dump, "NodeType:  Model   PaletteID:  "), 2);
  EXPECT_EQ(Occurrences(settings.dump, "Dumping IFXMotion Object"), 1) << "the default motion only";

  const Figures huesitos = Convert("fbx/assimp_huesitos.fbx", " -D");
  EXPECT_WRITTEN(huesitos);
  EXPECT_EQ(Occurrences(huesitos.dump, "   Name:"), 16) << "World and the 15 nodes";
  EXPECT_EQ(Occurrences(huesitos.dump, "Name:Cylinder    NodeType:  Model   PaletteID:  1   StyleID:  1\n"
                                       "\t\tModifier Param Chain:  MRM_Modifier, Skeleton (Bone-Bones)\n"),
            1)
      << huesitos.dump;
  EXPECT_EQ(Occurrences(huesitos.dump, "\nSkeleton Bone "), 9);
  EXPECT_EQ(Occurrences(huesitos.dump, "Bone Name: Bone.005\n"), 1);
  EXPECT_EQ(Occurrences(huesitos.dump, "Name:Bone-Bones\nDumping IFXMotion Object with 11 Tracks.\n"), 1);
  EXPECT_EQ(Occurrences(huesitos.dump, "-Key"), 0);

  const Figures skin = Convert("fbx/ufbx_maya_transformed_skin_7700_ascii.fbx", " -D");
  EXPECT_WRITTEN(skin);
  const std::string players = "Modifier Param Chain:  MRM_Modifier, KeyFrame (pCube1-Key), Skeleton (joint1-Bones)\n";
  EXPECT_EQ(Occurrences(skin.dump, players), 1) << skin.dump;
  EXPECT_EQ(Occurrences(skin.dump, "Weight Data:\n\tMesh 0:  TotalWeights = "), 1);
  EXPECT_EQ(Occurrences(skin.dump, "\n, Skeleton, KeyFrame\n"), 1) << "the resource plays both";
  EXPECT_EQ(Occurrences(skin.dump, "Name:pCube1-Key\nDumping IFXMotion Object with 1 Tracks.\nTrack: pCube1\n"), 1);
  EXPECT_EQ(Occurrences(skin.dump, "Name:joint1-Bones\nDumping IFXMotion Object with 3 Tracks.\nTrack: joint1\n"), 1);
}

}  // namespace
