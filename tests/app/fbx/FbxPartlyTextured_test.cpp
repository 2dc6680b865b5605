// Objects whose materials differ in their textures, through the program:
// every polygon keeps its shader, its textures and its own texture
// coordinates, read back from the written file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FbxTestKit.h"
#include "TestPaths.h"
#include "TestProgram.h"
#include "W3dMeshViews.h"

namespace fs = std::filesystem;

namespace {

using w3d_test::MeshView;
using Layers = std::map<std::uint32_t, std::string>;
using UVs = std::vector<std::array<float, 2>>;

// Corners are listed triangle by triangle in stored order, and shared ones are not merged, so the
// comparisons below check the order of the corners as well as their values.
UVs CornerUVs(const MeshView& mesh) {
  UVs uvs;
  for (const w3d_test::TriangleView& triangle : mesh.triangles) {
    for (const w3d_test::CornerView& corner : triangle) uvs.push_back(corner.uv);
  }
  return uvs;
}

class FbxPartlyTexturedTest : public ::testing::Test {
 protected:
  // The one model node's meshes after converting the file.
  w3d_test::ModelView Convert(const std::string& input, const std::string& node) {
    // Both cases of a loop write to this same path, so the view is read here, before the next
    // conversion writes there.
    const fs::path output = m_folder.Path() / "out.w3d";
    const ProgramRun run =
        RunW3dconv("'" + FbxTestFile(input).string() + "' '" + output.string() + "' -eany-file");
    // A fatal ASSERT cannot stand in a function that returns a value: a failed run is recorded and
    // the reading still goes on, so each test asserts on the view's fault before it looks at the
    // meshes.
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return w3d_test::ViewModel(output, node);
  }

  TempTestFolder m_folder;
};

TEST_F(FbxPartlyTexturedTest, PolygonsWithAndWithoutATextureEachKeepTheirs) {
  const struct {
    const char* input;
    const char* node;
    const char* textured;
    const char* plain;
  } cases[] = {
      {"obj/handmade_part_textured.obj", "Panel", "Wood", "Paint"},
      {"collada/handmade_part_textured.dae", "panel", "wood", "paint"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const w3d_test::ModelView model = Convert(c.input, c.node);
    ASSERT_EQ(model.fault, "");
    // The lines below index meshes 0 and 1, so any other count has to end the test here.
    ASSERT_EQ(model.meshes.size(), 2u);
    // The order of the meshes is left open. Only the first one's shader is looked at, so if
    // neither has the expected name, the second is taken as textured and the shader checks below
    // fail.
    const MeshView& textured = model.meshes[0].shader == c.textured ? model.meshes[0] : model.meshes[1];
    const MeshView& plain = model.meshes[0].shader == c.textured ? model.meshes[1] : model.meshes[0];
    EXPECT_EQ(textured.shader, c.textured);
    EXPECT_EQ(plain.shader, c.plain);
    EXPECT_EQ(textured.layers, (Layers{{0, "drkwood2.jpg"}}));
    EXPECT_EQ(plain.layers, Layers{});
    ASSERT_EQ(textured.triangles.size(), 1u);
    ASSERT_EQ(plain.triangles.size(), 1u);
    // The untextured triangle's mesh no longer erases the textured one's
    // coordinates.
    EXPECT_EQ(CornerUVs(textured), (UVs{{0, 0}, {1, 0}, {1, 1}}));
    EXPECT_EQ(CornerUVs(plain), (UVs{{0, 0}, {0, 0}, {0, 0}}));
  }
}

TEST_F(FbxPartlyTexturedTest, ASpecularMapOnOneMaterialOnlyBindsToThatOne) {
  const w3d_test::ModelView model = Convert("obj/handmade_one_shiny.obj", "Panel");
  ASSERT_EQ(model.fault, "");
  ASSERT_EQ(model.meshes.size(), 2u);
  const MeshView& shiny = model.meshes[0].shader == "Shiny" ? model.meshes[0] : model.meshes[1];
  const MeshView& matte = model.meshes[0].shader == "Shiny" ? model.meshes[1] : model.meshes[0];
  EXPECT_EQ(shiny.shader, "Shiny");
  EXPECT_EQ(matte.shader, "Matte");
  // The whole map is compared: a missing layer fails, and so does an extra one.
  EXPECT_EQ(shiny.layers, (Layers{{0, "drkwood2.jpg"}, {4, "engineflare1.jpg"}}));
  EXPECT_EQ(matte.layers, (Layers{{0, "wal67ar_small.jpg"}}));
  EXPECT_EQ(CornerUVs(shiny), (UVs{{0, 0}, {1, 0}, {1, 1}}));
  // The two triangles differ from the second corner on: with the shiny one's coordinates, this
  // list would read (1, 0) there, not (1, 1).
  EXPECT_EQ(CornerUVs(matte), (UVs{{0, 0}, {1, 1}, {0, 1}}));
}

}  // namespace
