// Real documents through w3dconv into W3D, read back with the tests' block
// reader: every model's node, its compiled triangles and the shaders its
// resource binds for it.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FileTestKit.h"
#include "KmlTestKit.h"
#include "TestPaths.h"
#include "TestProgram.h"
#include "W3dAnimationReader.h"
#include "W3dBlockTypes.h"
#include "W3dFileReader.h"
#include "W3dMeshViews.h"
#include "W3dSceneSummary.h"

namespace fs = std::filesystem;

namespace {

using w3d_test::DeclaredModel;
using w3d_test::W3dSceneSummary;

W3dSceneSummary ReadScene(const fs::path& path) {
  W3dSceneSummary scene = w3d_test::SummarizeW3d(path);
  EXPECT_EQ(scene.fault, "");
  return scene;
}

// The COLLADA text as model "m" of a KML document in the folder, converted
// into doc.w3d there; standard output and error kept apart.
ProgramRun ConvertModel(const fs::path& folder, const std::string& collada) {
  WriteText(folder / "model.dae", collada);
  WriteText(folder / "doc.kml", OneModelKml("m", "model.dae"));
  return RunW3dconvApart(Quoted(folder / "doc.kml"));
}

// A geometry "tri" of one triangle, (0 0 0), (1 0 0), (0 1 0).
constexpr const char* kTriangleGeometry =
    "<geometry id=\"tri\"><mesh><source id=\"pos\"><float_array>0 0 0 1 0 0 0 1 0</float_array></source>"
    "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>"
    "<triangles><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2</p></triangles></mesh></geometry>";

TEST(KmlToW3d, TheMackyArchiveBecomesAW3dFile) {
  TempTestFolder folder;
  const fs::path output = folder.Path() / "macky.w3d";
  const ProgramRun run = RunW3dconv(Quoted(DataFile("kmz/libkml_model-macky.kmz")) + " " + Quoted(output));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const W3dSceneSummary scene = ReadScene(output);
  EXPECT_EQ(scene.models.size(), 13u);
  EXPECT_EQ(scene.shaders.size(), 22u);
  ASSERT_EQ(scene.textures.size(), 20u) << "every image found through the archive's resource map";
  for (const std::string& texture : scene.textures) EXPECT_EQ(texture.rfind("model_4.", 0), 0u) << texture;
  // Every textured shader names one of the file's textures as its base.
  std::size_t textured = 0;
  for (const auto& [shader, texture] : scene.baseTextureOf) {
    if (texture.empty()) continue;
    ++textured;
    EXPECT_NE(std::find(scene.textures.begin(), scene.textures.end(), texture), scene.textures.end()) << shader;
  }
  EXPECT_EQ(textured, 20u);
  EXPECT_EQ(scene.baseTextureOf.at("model_4.CU-Macky-RoofnoCulling"), "model_4.CU-Macky-RoofnoCulling-image");
  ASSERT_EQ(scene.resources.size(), 12u);
  // The reader hands over 2,540 triangles; the compiler leaves out the 38
  // whose area is too small to contract.
  EXPECT_EQ(scene.Faces(), 2502u);
  // One component placed twice: both models share its resource, each with
  // its own shader list.
  const DeclaredModel& component = scene.resources.at("model_4.mesh1-geometry");
  EXPECT_EQ(component.faces, (std::vector<std::uint32_t>{27, 117}));
  const std::vector<std::string> bound = {"model_4.Material2noCulling", "model_4.CU-Macky-4sideturretnoCulling"};
  EXPECT_EQ(component.shadersOf.at("model_4.Group_3_1"), bound);
  EXPECT_EQ(component.shadersOf.at("model_4.Group_3_2"), bound);
  EXPECT_EQ(scene.resources.at("model_4.mesh8-geometry").shadersOf.at("model_4.mesh8"),
            (std::vector<std::string>{"model_4.CU-Macky-NorthnoCulling", "model_4.Material2noCulling",
                                      "model_4.CU-Macky-RoofnoCulling", "model_4.roofnoCulling",
                                      "model_4.CU-Macky-FrontnoCulling"}));
}

TEST(KmlToW3d, TheSketchUpEightFileBindsEachModelsMaterialBySymbol) {
  TempTestFolder folder;
  fs::copy_file(DataFile("collada/turtlebot_r200_sketchup8.dae"), folder.Path() / "model.dae");
  WriteText(folder.Path() / "doc.kml", OneModelKml("m", "model.dae"));
  const ProgramRun run = RunW3dconv(Quoted(folder.Path() / "doc.kml"));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const W3dSceneSummary scene = ReadScene(folder.Path() / "doc.w3d");
  EXPECT_EQ(scene.shaders, (std::vector<std::string>{"m.material_0", "m.material_1", "m.material_2", "m.material_3",
                                                     "m.material_4", "m.edge_color6291111255"}));
  EXPECT_TRUE(scene.textures.empty());
  ASSERT_EQ(scene.models.size(), 16u) << "the four meshes of lines stay groups";
  ASSERT_EQ(scene.resources.size(), 16u);
  EXPECT_EQ(scene.Faces(), 1568u) << "1,572 read, four with collinear corners";
  EXPECT_EQ(scene.resources.at("m.ID18").faces, (std::vector<std::uint32_t>{277}));
  // Each resource binds, besides its default style, the shader of the one
  // model placing it.
  const struct {
    const char* resource;
    const char* model;
    const char* shader;
  } bindings[] = {
      {"m.ID2", "m.", "m.material_0"},     {"m.ID10", "m.#1", "m.material_1"}, {"m.ID30", "m.#4", "m.material_2"},
      {"m.ID50", "m.#7", "m.material_3"},  {"m.ID58", "m.#8", "m.material_4"}, {"m.ID102", "m.#15", "m.material_1"},
  };
  for (const auto& binding : bindings) {
    const DeclaredModel& model = scene.resources.at(binding.resource);
    EXPECT_EQ(model.shadersOf.size(), 2u) << binding.resource;
    EXPECT_EQ(model.shadersOf.at(binding.model), (std::vector<std::string>{binding.shader})) << binding.resource;
    EXPECT_EQ(model.shadersOf.at("default"), (std::vector<std::string>{"DefaultShader"})) << binding.resource;
  }
}

// One geometry whose second triangles group has neither NORMAL nor
// TEXCOORD input: both triangles are written, each with its shader, the
// textured one with its own texture coordinates.
TEST(KmlToW3d, GroupsThatDifferInTheirInputsKeepEveryTriangle) {
  TempTestFolder folder;
  WriteText(folder.Path() / "doc.kml", OneModelKml("m", fs::absolute(DataFile("collada/handmade_part_textured.dae")).string()));
  const ProgramRun run = RunW3dconv(Quoted(folder.Path() / "doc.kml"));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output.find("w3dconv:"), std::string::npos) << run.output;
  const w3d_test::ModelView model = w3d_test::ViewModel(folder.Path() / "doc.w3d", "m.panel");
  ASSERT_EQ(model.fault, "");
  ASSERT_EQ(model.meshes.size(), 2u);
  const w3d_test::MeshView& wood = model.meshes[0];
  const w3d_test::MeshView& paint = model.meshes[1];
  EXPECT_EQ(wood.shader, "m.wood");
  EXPECT_EQ(paint.shader, "m.paint");
  EXPECT_EQ(wood.layers, (std::map<std::uint32_t, std::string>{{0, "m.wood"}}));
  EXPECT_TRUE(paint.layers.empty());
  ASSERT_EQ(wood.triangles.size(), 1u);
  ASSERT_EQ(paint.triangles.size(), 1u);
  const auto uv = [](const w3d_test::TriangleView& t, int k) { return t[static_cast<std::size_t>(k)].uv; };
  using UV = std::array<float, 2>;
  EXPECT_EQ(uv(wood.triangles[0], 0), (UV{0, 0}));
  EXPECT_EQ(uv(wood.triangles[0], 1), (UV{1, 0}));
  EXPECT_EQ(uv(wood.triangles[0], 2), (UV{1, 1}));
  // Without coordinates of its own the triangle takes pair 0.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(uv(paint.triangles[0], k), (UV{0, 0}));
}

// What the reader takes otherwise than the file means is named, each line
// with the document and the element: a decimal comma (as some exporters
// write in some locales) read as the number it begins with, a transparency
// that leaves a material invisible.
TEST(KmlToW3d, TextsReadOtherwiseThanMeantAreNamed) {
  TempTestFolder folder;
  const ProgramRun run =
      ConvertModel(folder.Path(),
                   "<COLLADA><asset><unit meter=\"0,0254\"/></asset>"
                   "<library_effects><effect id=\"fx\"><profile_COMMON><technique><phong>"
                   "<diffuse><color>0,5 0,5 0,5 1</color></diffuse><transparency><float>1</float></transparency>"
                   "</phong></technique></profile_COMMON></effect></library_effects>"
                   "<library_materials><material id=\"paint\"><instance_effect url=\"#fx\"/></material>"
                   "</library_materials>"
                   "<library_geometries><geometry id=\"tri\"><mesh>"
                   "<source id=\"pos\"><float_array>0 0 0 2,5 0 0 0 2,5 0</float_array></source>"
                   "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>"
                   "<triangles material=\"paint\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2</p>"
                   "</triangles></mesh></geometry></library_geometries>"
                   "<library_visual_scenes><visual_scene id=\"s\"><node id=\"n\"><translate>1,5 0 0</translate>"
                   "<instance_geometry url=\"#tri\"/></node></visual_scene></library_visual_scenes></COLLADA>\n");
  ASSERT_EQ(run.exitCode, 0) << run.standardError;
  const char* lines[] = {
      "w3dconv: model.dae: its unit's meter \"0,0254\" is not a number; read as 0, which leaves the model "
      "unscaled\n",
      "w3dconv: model.dae: material \"m.paint\": its diffuse colour \"0,5 0,5 0,5 1\" is not all numbers; each "
      "text is read as the number it begins with, or 0\n",
      "w3dconv: model.dae: material \"m.paint\": its transparency \"1\" makes it wholly transparent (opacity is 1 "
      "minus the transparency)\n",
      "w3dconv: model.dae: geometry \"tri\": 2 texts of its sources are not numbers (the first is \"2,5\" in "
      "source \"pos\"); each is read as the number it begins with, or 0\n",
      "w3dconv: model.dae: node \"n\": its translate \"1,5 0 0\" is not all numbers; each text is read as the "
      "number it begins with, or 0\n",
  };
  std::string expected;
  for (const char* line : lines) expected += line;
  EXPECT_EQ(run.standardError, expected);
  // The triangle is written as read, with corners (2, 0, 0) and (0, 2, 0)
  // (to the precision of the compressed positions).
  const w3d_test::ModelView model = w3d_test::ViewModel(folder.Path() / "doc.w3d", "m.n");
  ASSERT_EQ(model.fault, "");
  ASSERT_EQ(model.meshes.size(), 1u);
  ASSERT_EQ(model.meshes[0].triangles.size(), 1u);
  std::vector<std::array<float, 3>> corners;
  for (const w3d_test::CornerView& corner : model.meshes[0].triangles[0]) corners.push_back(corner.position);
  std::sort(corners.begin(), corners.end());
  const std::array<float, 3> read[] = {{0, 0, 0}, {0, 2, 0}, {2, 0, 0}};
  for (std::size_t c = 0; c < 3; ++c) {
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(corners[c][k], read[c][k], 1e-4) << c << k;
  }
}

// Two copies of one arrowhead (its notch at the fourth corner): begun at
// the notch, its fan covers it; begun elsewhere, the fan's second triangle
// would lie outside it, so it is cut inside it. Both write triangles that
// cover the arrowhead's area, facing its way. A bow tie, which crosses
// itself, keeps its fan and is told.
TEST(KmlToW3d, APolygonItsFanDoesNotCoverIsCutInsideIt) {
  TempTestFolder folder;
  const ProgramRun run =
      ConvertModel(folder.Path(),
                   "<COLLADA><library_geometries><geometry id=\"darts\"><mesh>"
                   "<source id=\"pos\"><float_array>0 0 0 2 1 0 0 2 0 0.5 1 0 10 0 0 13 3 0 13 0 0 10 1 0"
                   "</float_array></source>"
                   "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>"
                   "<polylist count=\"3\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><vcount>4 4 4</vcount>"
                   "<p>3 0 1 2 0 1 2 3 4 5 6 7</p></polylist></mesh></geometry></library_geometries>"
                   "<library_visual_scenes><visual_scene id=\"s\"><node id=\"n\"><instance_geometry url=\"#darts\"/>"
                   "</node></visual_scene></library_visual_scenes></COLLADA>\n");
  ASSERT_EQ(run.exitCode, 0) << run.standardError;
  EXPECT_EQ(run.standardError,
            "w3dconv: model.dae: geometry \"darts\": 1 polygon that is not convex cannot be cut into triangles inside "
            "it (crossing itself or without area); it is cut into a fan from its first corner, "
            "which turns triangles over, outside the polygon (the first is polygon 2 of triangles group 0)\n");
  const w3d_test::ModelView model = w3d_test::ViewModel(folder.Path() / "doc.w3d", "m.n");
  ASSERT_EQ(model.fault, "");
  ASSERT_EQ(model.meshes.size(), 1u);
  EXPECT_EQ(model.meshes[0].triangles.size(), 6u);
  double dartArea = 0;
  for (const w3d_test::TriangleView& t : model.meshes[0].triangles) {
    const auto& a = t[0].position;
    const auto& b = t[1].position;
    const auto& c = t[2].position;
    if (a[0] >= 5) continue;  // the bow tie
    const double turn = ((double(b[0]) - a[0]) * (double(c[1]) - a[1]) - (double(b[1]) - a[1]) * (double(c[0]) - a[0])) / 2;
    EXPECT_GT(turn, 0) << "faces the arrowhead's way";
    dartArea += turn;
  }
  EXPECT_NEAR(dartArea, 2 * 1.5, 1e-3) << "positions are written to a precision";
}

// What a document holds but no node or model is made of is named: a
// geometry without a mesh, a mesh without faces, a camera beside geometry,
// a visual scene after the first (here the one the scene names).
TEST(KmlToW3d, PartsNoNodeIsMadeOfAreNamed) {
  TempTestFolder folder;
  const ProgramRun run = ConvertModel(
      folder.Path(),
      std::string("<COLLADA><library_geometries><geometry id=\"hull\"><convex_mesh convex_hull_of=\"#tri\"/>"
                  "</geometry><geometry id=\"bare\"><mesh><source id=\"b\"><float_array>0 0 0</float_array>"
                  "</source></mesh></geometry>") +
          kTriangleGeometry +
          "</library_geometries><library_visual_scenes>"
          "<visual_scene id=\"s1\"><node id=\"a\"><instance_geometry url=\"#hull\"/></node>"
          "<node id=\"b\"><instance_geometry url=\"#bare\"/></node>"
          "<node id=\"c\"><instance_camera url=\"#cam\"/><instance_geometry url=\"#tri\"/></node></visual_scene>"
          "<visual_scene id=\"s2\"><node id=\"d\"><instance_geometry url=\"#tri\"/></node></visual_scene>"
          "</library_visual_scenes><scene><instance_visual_scene url=\"#s2\"/></scene></COLLADA>\n");
  ASSERT_EQ(run.exitCode, 0) << run.standardError;
  EXPECT_EQ(run.standardError,
            "w3dconv: model.dae: geometry \"hull\" holds no mesh (a convex_mesh); left out\n"
            "w3dconv: model.dae: geometry \"bare\" holds no faces; left out\n"
            "w3dconv: model.dae: node \"c\" holds a camera beside its geometry or instances; it becomes models and "
            "groups only, the camera is left out\n"
            "w3dconv: model.dae: only its first visual scene, \"s1\", is read; 1 other is left out; its scene names "
            "\"s2\"\n");
  EXPECT_EQ(ReadScene(folder.Path() / "doc.w3d").models, (std::vector<std::string>{"m.c"}));
}

// A node whose only instance is a library node of a light becomes a group:
// its child model keeps it as parent and is written (it was lost before),
// and the light in the library is told.
TEST(KmlToW3d, ANodeWhoseInstancesGiveNoModelStaysTheParentOfItsChildren) {
  TempTestFolder folder;
  const ProgramRun run = ConvertModel(
      folder.Path(),
      std::string("<COLLADA><library_geometries>") + kTriangleGeometry +
          "</library_geometries><library_nodes><node id=\"lamp\"><instance_light url=\"#l\"/></node></library_nodes>"
          "<library_visual_scenes><visual_scene id=\"s\"><node id=\"e\"><instance_node url=\"#lamp\"/>"
          "<node id=\"f\"><instance_geometry url=\"#tri\"/></node></node></visual_scene></library_visual_scenes>"
          "</COLLADA>\n");
  ASSERT_EQ(run.exitCode, 0) << run.standardError;
  EXPECT_EQ(run.standardError, "w3dconv: model.dae: 1 light is not read; the two default lights light the model\n");
  EXPECT_NE(run.standardOutput.find("Group m.e\t Parent m.s\nModel m.f\t Parent m.e\n"), std::string::npos)
      << run.standardOutput;
  const w3d_test::AnimatedW3d read = w3d_test::ReadAnimatedW3d(folder.Path() / "doc.w3d");
  ASSERT_EQ(read.fault, "");
  ASSERT_EQ(read.nodes.count("m.f"), 1u);
  EXPECT_EQ(read.nodes.at("m.f").parent, "m.e");
}


// The local matrix of group node `name` in the W3D file (column-major, as
// written); all zeros when the file holds no such group.
std::array<float, 16> GroupMatrix(const fs::path& w3d, const std::string& name) {
  std::vector<w3d_test::W3dBlock> blocks;
  EXPECT_EQ(w3d_test::ReadW3dBlocks(w3d_test::ReadFileBytes(w3d.string()), blocks), "");
  std::array<float, 16> matrix{};
  for (const w3d_test::W3dBlock& block : blocks) {
    if (block.type != w3d_test::kGroupNodeBlock) continue;
    w3d_test::PayloadReader in(block.payload);
    if (in.String() != name) continue;
    in.String();  // parent
    in.String();  // user properties
    for (float& value : matrix) value = in.F32();
  }
  return matrix;
}

// Column-major a b.
std::array<float, 16> Product(const std::array<float, 16>& a, const std::array<float, 16>& b) {
  std::array<float, 16> product{};
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      for (int k = 0; k < 4; ++k) product[4 * c + r] += a[4 * k + r] * b[4 * c + k];
    }
  }
  return product;
}

// The document's up axis is turned to +Z at the visual scene, after its unit
// (here 2 m): node "n", moved by (1, 2, 3), ends up with the axes and place
// below in the world. Z_UP and no up_axis write the same bytes; a value that
// is no up axis is told and the model placed as it stands.
TEST(KmlToW3d, TheUpAxisIsTurnedUp) {
  using Columns = std::array<std::array<float, 3>, 4>;  // x, y, z axes, place
  constexpr Columns kAsItStands = {{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {2, 4, 6}}};
  const struct {
    const char* asset;
    Columns world;
    const char* told;
  } cases[] = {
      {"", kAsItStands, ""},
      {"<up_axis> Z_UP\n</up_axis>", kAsItStands, ""},
      // (x, y, z) -> (x, -z, y)
      {"<up_axis>\tY_UP </up_axis>", {{{2, 0, 0}, {0, 0, 2}, {0, -2, 0}, {2, -6, 4}}}, ""},
      // (x, y, z) -> (-y, -z, x)
      {"<up_axis>X_UP</up_axis>", {{{0, 0, 2}, {-2, 0, 0}, {0, -2, 0}, {-4, -6, 2}}}, ""},
      {"<up_axis>y_up</up_axis>", kAsItStands,
       "w3dconv: model.dae: its up_axis \"y_up\" is not X_UP, Y_UP or Z_UP; the model is placed as it stands, with "
       "its Z axis up\n"},
  };
  TempTestFolder folder;
  std::vector<std::uint8_t> unturned;
  for (const auto& test : cases) {
    SCOPED_TRACE(test.asset);
    const fs::path place = folder.Path() / std::to_string(&test - cases);
    fs::create_directories(place);
    const ProgramRun run = ConvertModel(
        place, std::string("<COLLADA><asset><unit meter=\"2\"/>") + test.asset + "</asset><library_geometries>" +
                   kTriangleGeometry +
                   "</library_geometries><library_visual_scenes><visual_scene id=\"s\"><node id=\"n\">"
                   "<translate>1 2 3</translate><instance_geometry url=\"#tri\"/></node></visual_scene>"
                   "</library_visual_scenes></COLLADA>\n");
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(run.standardError, test.told);
    const w3d_test::AnimatedW3d read = w3d_test::ReadAnimatedW3d(place / "doc.w3d");
    ASSERT_EQ(read.fault, "");
    ASSERT_EQ(read.nodes.count("m.n"), 1u);
    EXPECT_EQ(read.nodes.at("m.n").parent, "m.s");
    const std::array<float, 16> world = Product(GroupMatrix(place / "doc.w3d", "m.s"), read.nodes.at("m.n").matrix);
    for (int c = 0; c < 4; ++c) {
      for (int r = 0; r < 3; ++r) EXPECT_NEAR(world[4 * c + r], test.world[c][r], 1e-6) << c << r;
    }
    if (test.world != kAsItStands) continue;
    const std::vector<std::uint8_t> bytes = w3d_test::ReadFileBytes((place / "doc.w3d").string());
    if (unturned.empty()) unturned = bytes;
    EXPECT_EQ(bytes, unturned) << "Z_UP, none and an unknown up axis write the same file";
  }
}

}  // namespace

// A material's opacity from its transparency and transparent colour, one
// material per reading: without a transparent colour, in mode RGB_ZERO (by
// the colour's luminance), a white colour without a mode (as packages of
// this program held before they named it), and in mode A_ONE, named or not
// (the colour's alpha; a texture's is 1). A transparency not given reads 1;
// a result outside 0 to 1 is clamped; a material left wholly transparent is
// told with its rule.
TEST(KmlToW3d, OpacityFollowsTheTransparentColourAndItsMode) {
  struct Case {
    const char* id;
    const char* transparent;  // the element, or ""
    const char* transparency;  // nullptr: none, read as 1
    float opacity;
  };
  const Case cases[] = {
      {"bare", "", "0.25", 0.75f},
      {"over", "", "1.5", 0.0f},
      {"rgb", "<transparent opaque=\"RGB_ZERO\"><color>1 0 0 1</color></transparent>", "0.5", 1 - 0.5f * 0.212671f},
      {"white", "<transparent><color>1 1 1 1</color></transparent>", "0.25", 0.75f},
      {"black", "<transparent><color>0 0 0 1</color></transparent>", "1", 1.0f},
      {"half", "<transparent opaque=\"A_ONE\"><color>0 0 0 0.5</color></transparent>", "0.5", 0.25f},
      {"three", "<transparent><color>0.5 0.5 0.5</color></transparent>", "0.6", 0.6f},
      {"clear", "<transparent><color>0 0 0 0</color></transparent>", "1", 0.0f},
      {"map", "<transparent><texture texture=\"x\" texcoord=\"t\"/></transparent>", "0.4", 0.4f},
      {"alone", "<transparent><color>0 0 0 0.3</color></transparent>", nullptr, 0.3f},
  };
  std::string effects, materials;
  for (const Case& c : cases) {
    const std::string transparency =
        c.transparency ? std::string("<transparency><float>") + c.transparency + "</float></transparency>" : "";
    effects += std::string("<effect id=\"") + c.id + "-fx\"><profile_COMMON><technique><phong>" + c.transparent +
               transparency + "</phong></technique></profile_COMMON></effect>";
    materials += std::string("<material id=\"") + c.id + "\"><instance_effect url=\"#" + c.id + "-fx\"/></material>";
  }
  TempTestFolder folder;
  const ProgramRun run = ConvertModel(folder.Path(), "<COLLADA><library_effects>" + effects +
                                                         "</library_effects><library_materials>" + materials +
                                                         "</library_materials></COLLADA>\n");
  ASSERT_EQ(run.exitCode, 0) << run.standardError;
  EXPECT_EQ(run.standardError,
            "w3dconv: model.dae: material \"m.over\": its transparency \"1.5\" makes it wholly transparent (opacity "
            "is 1 minus the transparency)\n"
            "w3dconv: model.dae: material \"m.clear\": its transparency \"1\" makes it wholly transparent (opacity "
            "is the transparent colour's alpha times the transparency)\n");
  const W3dSceneSummary scene = ReadScene(folder.Path() / "doc.w3d");
  for (const Case& c : cases) {
    const auto found = scene.opacityOf.find(std::string("m.") + c.id + "mat");
    ASSERT_NE(found, scene.opacityOf.end()) << c.id;
    EXPECT_EQ(found->second, c.opacity) << c.id;
  }
}
