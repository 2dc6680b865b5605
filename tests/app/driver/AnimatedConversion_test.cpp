// Scenes with skeletons and motions converted by the program: the motion is
// attached to its model and the file carries the skeleton and its player.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DriverTestKit.h"
#include "TestPaths.h"
#include "TestProgram.h"
#include "W3dAnimationReader.h"
#include "W3dFileReader.h"

namespace fs = std::filesystem;

namespace {

using w3d_test::kClodDeclarationBlock;
using w3d_test::kModelNodeBlock;
using w3d_test::kSkeletonBlock;
using w3d_test::kSkeletonParamBlock;

// A bone as scene text, its parent given by name and "<NULL>" for a root. Only these two vary: the
// offsets and the rotation are the same for all bones made here.
std::string Bone(const std::string& name, const std::string& parent) {
  return "bone { \"" + name + "\" \"" + parent + "\" 1 point3 { 0 1 0 } point3 { 0 0 0 } quat { 0 0 0 1 } }";
}

// Time and x go into the text exactly as given; y, z, the rotation and the scale stay fixed, so
// keys differ only in when they occur and how far they move along x.
std::string Key(const char* time, const char* x) {
  return std::string("key { ") + time + " point3 { " + x + " 0 0 } quat { 0 0 0 1 } point3 { 1 1 1 } }";
}

// A three-bone chain; weights on two positions; a motion with tracks for
// two bones, keys out of order, played by the model.
std::string SkinnedScene() {
  // The weights name bones by index. Those of the first position add up to 0.7 + 0.5 + 0.2 = 1.4
  // and those of the second to 1.0, so the scene covers a sum other than one. Two of the four
  // positions have no weights, and bone B has no track.
  return "brxfile { 1 0 }\n"
         "geometry { \"G\" skeleton [3] { " +
         Bone("A", "<NULL>") + " " + Bone("B", "A") + " " + Bone("C", "B") +
         " } meshgroup [1] { mesh { meshformat { 1 0 0 0 0 4 1 0 0 1 } facepositions [1] { 0 1 2 }"
         " facetexcoords [1] { 0 0 0 } facematerials [1] { 0 }"
         " positions [4] { point3 { 0 0 0 } point3 { 1 0 0 } point3 { 0 1 0 } point3 { 1 1 0 } }"
         " normals [1] { point3 { 0 0 1 } }"
         " vertexweights [2] { weights [3] { weight { 0 0.7 } weight { 1 0.5 } weight { 2 0.2 } }"
         " weights [3] { weight { 0 0.2 } weight { 1 0.3 } weight { 2 0.5 } } } } } }\n"
         "motion { \"Walk\" trackarray [2] { track { \"A\" keys [2] { " +
         Key("1", "2") + " " + Key("0.25", "1") + " } } track { \"C\" keys [1] { " + Key("0.5", "3") +
         " } } } }\n"
         "model { \"Body\" \"<NULL>\" matrix3 { point3 { 1 0 0 } point3 { 0 1 0 } point3 { 0 0 1 } point3 { 0 0 0 } }"
         " \"G\" materialarray [0] { } \"\" \"Walk\" }\n";
}

// A model with a skeleton and bone keys, weights (one naming no bone) and
// model keys: a skeleton motion and a key-frame motion on one node.
constexpr const char* kKtqScene = R"(ktqfile { version { 3 } exporttime { "2024-01-01" } }
model { "Box" "<NULL>" matrix3 { point3 { 1 0 0 } point3 { 0 1 0 } point3 { 0 0 1 } point3 { 0 0 0 } }
  skeleton [2] {
    bone { "Hip" "<NULL>" 1 point3 { 0 1 0 } point3 { 0 0 0 } quat { 0 0 0 1 }
      keys [1] { key { 0 point3 { 0 0 0 } quat { 0 0 0 1 } point3 { 1 1 1 } } } }
    bone { "Knee" "hip" 0.5 point3 { 0 -1 0 } point3 { 0 0 0 } quat { 0.5 0 0 0.75 } keys [0] { } }
  }
  meshgroup [1] {
    mesh {
      materialarray [1] {
        material { "M" color { 1 1 1 } 1 color { 1 1 1 } 1 color { 1 1 1 } 1 0 0 0 0 color { 0 0 0 } } }
      meshformat { 1 0 0 0 0 3 1 1 0 1 }
      facepositions [1] { 0 1 2 }
      facenormals [1] { 0 0 0 }
      facetexcoords [1] { 0 0 0 }
      facematerials [1] { 0 }
      positions [3] { point3 { 0 0 0 } point3 { 1 0 0 } point3 { 0 1 0 } }
      normals [1] { point3 { 0 0 1 } }
      texcoords [1] { point2 { 0 0 } }
      vertexweights [3] {
        weights [2] { weight { "HIP" 0.7 } weight { "knee" 0.5 } }
        weights [1] { weight { "nobody" 1 } }
        weights [1] { weight { "Knee" 1 } } }
    }
  }
  keys [2] { key { 1 point3 { 1 0 0 } quat { 0 0 0 1 } point3 { 1 1 1 } }
             key { 0 point3 { 0 0 0 } quat { 0 0 0 1 } point3 { 2 2 2 } } }
}
)";

std::vector<w3d_test::W3dBlock> Blocks(const fs::path& file) {
  std::vector<w3d_test::W3dBlock> blocks;
  // The reader gives an empty text when all went well. A fault is recorded without stopping, and
  // the caller goes on with the blocks collected so far.
  EXPECT_EQ(w3d_test::ReadW3dBlocks(w3d_test::ReadFileBytes(file.string()), blocks), "");
  return blocks;
}

std::string NameOf(const w3d_test::W3dBlock& block) {
  // A fresh reader starts at the front of the payload, so this suits only blocks that begin with
  // their name.
  w3d_test::PayloadReader reader(block.payload);
  return reader.String();
}

TEST(AnimatedConversion, ABrxModelWithASkeletonMotionConverts) {
  TempTestFolder folder;
  WriteFile(folder.Path() / "scene.brx", SkinnedScene());
  const fs::path output = folder.Path() / "scene.w3d";
  const ProgramRun run = RunW3dconv("'" + (folder.Path() / "scene.brx").string() + "' '" + output.string() + "'");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::vector<w3d_test::W3dBlock> blocks = Blocks(output);
  // The block count stands for "not found", as no index reaches it.
  std::size_t node = blocks.size(), skeleton = blocks.size(), declaration = blocks.size();
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i].type == kModelNodeBlock && NameOf(blocks[i]) == "Body") node = i;
    if (blocks[i].type == kSkeletonBlock) skeleton = i;
    // The first declaration is kept, while the node and the skeleton keep their last match.
    if (blocks[i].type == kClodDeclarationBlock && declaration == blocks.size()) declaration = i;
  }
  // Covers two cases at once: a node that was not found, and one with no block after it to look
  // at.
  ASSERT_LT(node + 1, blocks.size());
  EXPECT_EQ(blocks[node + 1].type, kSkeletonParamBlock);  // the player right after its node
  ASSERT_LT(skeleton, blocks.size());
  // A missing declaration fails here too: its index would be the block count, which the skeleton's
  // cannot exceed.
  EXPECT_GT(skeleton, declaration);
  w3d_test::PayloadReader reader(blocks[skeleton].payload);
  EXPECT_EQ(reader.String(), "G");
  EXPECT_EQ(reader.U32(), 3u);
  std::vector<std::string> names;
  for (int b = 0; b < 3; ++b) {
    names.push_back(reader.String());
    const std::uint32_t parent = reader.U32();
    // Parents are stored as indices, with all bits set for a root: bone 1 must give 0 and bone 2
    // must give 1.
    EXPECT_EQ(parent, b == 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(b - 1)) << b;
    // These values are not checked, but they have to be read: the next bone's name starts right
    // behind them.
    for (int i = 0; i < 8; ++i) reader.F32();
    reader.U32();
  }
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"}));
  // Two positions with three weights each.
  EXPECT_EQ(reader.U32(), 6u);  // the weights of the mesh
  EXPECT_FALSE(reader.Failed());
}

// Two parameters on the node, in chain order: the skeleton's, then the
// key-frame one.
TEST(AnimatedConversion, AKtqModelWithBoneKeysAndModelKeysConverts) {
  TempTestFolder folder;
  WriteFile(folder.Path() / "scene.ktq", kKtqScene);
  const fs::path output = folder.Path() / "scene.w3d";
  const ProgramRun run = RunW3dconv("'" + (folder.Path() / "scene.ktq").string() + "' '" + output.string() + "'");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::vector<w3d_test::W3dBlock> blocks = Blocks(output);
  std::vector<std::uint32_t> afterNode;
  int skeletons = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    // Counted before the node test below, so a skeleton block counts wherever it stands in the
    // file.
    if (blocks[i].type == kSkeletonBlock) ++skeletons;
    if (blocks[i].type != kModelNodeBlock || NameOf(blocks[i]) != "Box") continue;
    // Stops at the first block of another type, so only parameters directly behind the node are
    // counted.
    for (std::size_t j = i + 1; j < blocks.size() && blocks[j].type == kSkeletonParamBlock; ++j) {
      afterNode.push_back(blocks[j].type);
    }
  }
  // One comes from the bone keys and one from the model's own keys.
  EXPECT_EQ(afterNode.size(), 2u);
  EXPECT_EQ(skeletons, 1);  // the key-frame modifier writes none
}

// A motion whose differences pass 2^31 quanta but fit 32 bits converts (a
// scale step from 1 to 70000, a gap of ten million seconds); one beyond 32
// bits fails the conversion with a line naming motion and track.
std::string GrowingScene(const char* scale) {
  // Only the x scale of the second key varies. It goes from 1 to `scale` and back to 1, so the
  // motion holds the same difference once upwards and once downwards, and the long gap in time
  // falls on the downward step.
  return std::string(
             "brxfile { 1 0 }\n"
             "geometry { \"G\" meshgroup [1] { mesh { meshformat { 1 0 0 0 0 3 1 1 0 0 } facepositions [1] { 0 1 2 }"
             " facenormals [1] { 0 0 0 } facetexcoords [1] { 0 0 0 } facematerials [1] { 0 }"
             " positions [3] { point3 { 0 0 0 } point3 { 1 0 0 } point3 { 0 1 0 } }"
             " normals [1] { point3 { 0 0 1 } } texcoords [1] { point2 { 0 0 } } } } }\n"
             "motion { \"Grow\" trackarray [1] { track { \"key\" keys [4] {"
             " key { 0 point3 { 0 0 0 } quat { 1 0 0 0 } point3 { 1 1 1 } }"
             " key { 1 point3 { 0 0 0 } quat { 1 0 0 0 } point3 { ") +
         scale +
         " 1 1 } }"
         " key { 10000001 point3 { 0 0 0 } quat { 1 0 0 0 } point3 { 1 1 1 } }"
         " key { 10000002 point3 { 0 0 0 } quat { 1 0 0 0 } point3 { 1 1 1 } } } } } }\n"
         "model { \"Box\" \"<NULL>\" matrix3 { point3 { 1 0 0 } point3 { 0 1 0 } point3 { 0 0 1 } point3 { 0 0 0 } }"
         " \"G\" materialarray [1] { \"\" } \"Grow\" \"\" }\n";
}

TEST(AnimatedConversion, MotionDifferencesUpTo32BitsConvert) {
  TempTestFolder folder;
  const fs::path output = folder.Path() / "scene.w3d";
  WriteFile(folder.Path() / "scene.brx", GrowingScene("70000"));
  ProgramRun run = RunW3dconv(Quoted(folder.Path() / "scene.brx") + " " + Quoted(output));
  // Stops the test here, as the checks below need a file; the program's own output explains the
  // failure.
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const w3d_test::AnimatedW3d file = w3d_test::ReadAnimatedW3d(output);
  ASSERT_EQ(file.fault, "");
  ASSERT_EQ(file.motions.count("Grow"), 1u);
  ASSERT_EQ(file.motions.at("Grow").tracks.size(), 1u);
  const std::vector<MotionKeyFrame>& keys = file.motions.at("Grow").tracks[0].keys;
  // The count has to hold before the keys are indexed.
  ASSERT_EQ(keys.size(), 4u);
  // In steps of 1/32768, the tolerance used here, the difference of 69999 is 2,293,727,232: above
  // 2^31 and below 2^32. A difference held as a signed 32-bit number would come back wrong.
  EXPECT_NEAR(keys[1].scale.x, 70000.0f, 1.0f / 32768);
  // The way back down is just as large, so this key tests the negative difference.
  EXPECT_NEAR(keys[2].scale.x, 1.0f, 1.0f / 32768);
  // A float holds whole numbers exactly up to 2^24 = 16,777,216, so the tolerance is not there for
  // rounding in the expected value.
  EXPECT_NEAR(keys[2].time, 10000001.0f, 0.0031f);
  EXPECT_FLOAT_EQ(keys[3].time, 10000002.0f);

  // Now the difference is 139999, or 4,587,487,232 steps of 1/32768, which is more than 2^32.
  WriteFile(folder.Path() / "scene.brx", GrowingScene("140000"));
  run = RunW3dconv(Quoted(folder.Path() / "scene.brx") + " " + Quoted(output));
  // A process status keeps eight bits, so a result of -1 arrives as 255.
  EXPECT_EQ(run.exitCode, 255);
  // Keys are numbered from 0, so key 1 is the one that carries the large scale.
  EXPECT_NE(run.output.find("w3dconv: the motion \"Grow\", track \"key\": the scale of key 1 differs from the key "
                            "before by more than a motion block can carry"),
            std::string::npos)
      << run.output;
  // The first conversion left its file at this path and nothing here removed it, so the failed run
  // must not leave the old result behind either.
  EXPECT_FALSE(fs::exists(output));
}

}  // namespace
