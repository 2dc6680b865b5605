// Real documents from exporters (tests/data, see SOURCES.md), read in the
// test's process, and broken archives given to w3dconv.

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "IFXMaterialResource.h"
#include "KmlTestKit.h"
#include "KmzUnpacker.h"
#include "Pi.h"
#include "TestProgram.h"

namespace fs = std::filesystem;

namespace {

std::size_t FaceCount(const RecordingConverter& converter) {
  return std::accumulate(converter.meshes.begin(), converter.meshes.end(), std::size_t{0},
                         [](std::size_t sum, const RecordedMesh& mesh) { return sum + mesh.desc.faceCount; });
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class RealFilesTest : public KmlReaderTest {
 protected:
  // The sample document as model "m" of a small KML.
  ConversionRun RunSample(const char* file) {
    converter->creaseAngle = 60.0f;
    fs::copy_file(DataFile(file), Folder() / "model.dae");
    return Run(OneModelKml("m", "model.dae"));
  }
  F32 Scale(const std::string& node) {
    Vector3 lengths;
    Node(node).matrix.GetAxisLengths(lengths);
    return lengths.x;
  }
};

TEST_F(RealFilesTest, TheMackyArchiveConvertsWithItsImagesFoundThroughTheResourceMap) {
  const fs::path unpacked = Folder() / "unpacked";
  fs::create_directories(unpacked);
  ASSERT_TRUE(UnpackKmz(DataFile("kmz/libkml_model-macky.kmz"), unpacked).ok);
  converter->creaseAngle = 60.0f;
  converter->archiveFolder = unpacked;
  const ConversionRun run = RunConverter(*converter, unpacked / "doc.kml");
  ASSERT_EQ(run.result, IFX_SUCCESS) << run.err;
  EXPECT_EQ(run.err, "");
  // The look-at stands inside the Placemark, the first child of "kml".
  EXPECT_EQ(Node("DefaultView").kind, "View");
  EXPECT_EQ(converter->referenceLatitude, 40.01000594412381);
  EXPECT_EQ(converter->referenceLongitude, -105.2727379358738);
  // Every name begins with the model's id; the scene is placed and in inches.
  const NodeView scene = Node("model_4.SketchUpScene");
  ASSERT_TRUE(scene.found);
  EXPECT_EQ(scene.parent, "World");
  EXPECT_FLOAT_EQ(Scale("model_4.SketchUpScene"), 0.0254f);
  const double east = std::cos(40.01000594412381 * kPi64 / 180.0) *
                      ((-105.272774533734 - -105.2727379358738) * 6378137.0 * kPi64 / 180.0);
  const double north = (40.009993372683 - 40.01000594412381) * 6378137.0 * kPi64 / 180.0;
  EXPECT_EQ(scene.matrix.GetColumn(3), (Vector3{static_cast<F32>(east), static_cast<F32>(north), 0.0f}));
  // The twenty images, each opened under the name its alias gives.
  ASSERT_EQ(converter->textures.size(), 20u);
  for (const RecordedTexture& texture : converter->textures) {
    EXPECT_EQ(texture.name.rfind("model_4.", 0), 0u);
    EXPECT_EQ(texture.width, 640u) << texture.name;
    EXPECT_EQ(texture.channels, 3u) << texture.name;
  }
  EXPECT_EQ(converter->baseTextures.size(), 20u);
  EXPECT_EQ(converter->shaders.size(), 22u);
  ASSERT_EQ(converter->meshes.size(), 12u);
  EXPECT_EQ(FaceCount(*converter), 2540u);
  EXPECT_EQ(converter->Mesh("model_4.mesh1-geometry")->desc.faceCount, 144u);
  // Two instance_node references to the component Group_3.
  const NodeView first = Node("model_4.Group_3_1");
  const NodeView second = Node("model_4.Group_3_2");
  EXPECT_EQ(first.kind, "Model");
  EXPECT_EQ(first.parent, "model_4.Model");
  EXPECT_EQ(first.resource, "model_4.mesh1-geometry");
  EXPECT_EQ(second.resource, "model_4.mesh1-geometry");
  EXPECT_EQ(first.shaders,
            (std::vector<std::string>{"model_4.Material2noCulling", "model_4.CU-Macky-4sideturretnoCulling"}));
  EXPECT_EQ(first.matrix.GetColumn(3), (Vector3{564.355222f, 1462.286207f, -127.233506f}));
  EXPECT_EQ(Node("model_4.mesh8").shaders.size(), 5u);
  EXPECT_EQ(Count(run.out, "\nModel "), 13u);
  EXPECT_EQ(KmlTestEngine::writes, 1);
}

TEST_F(RealFilesTest, SketchUpEightsLambertAndConstantMaterialsBindBySymbol) {
  const ConversionRun run = RunSample("collada/turtlebot_r200_sketchup8.dae");
  ASSERT_EQ(run.result, IFX_SUCCESS) << run.err;
  EXPECT_EQ(converter->shaders, (std::vector<std::string>{"m.material_0", "m.material_1", "m.material_2",
                                                          "m.material_3", "m.material_4", "m.edge_color6291111255"}));
  IFXPtr<IFXMaterialResource> edge = MaterialOf(Scene(), "m.edge_color6291111255");
  ASSERT_TRUE(edge);
  F32 opacity = 1;
  edge->GetOpacity(&opacity);
  EXPECT_EQ(opacity, 1.0f) << "the constant effect's transparency 1 of a colour with alpha 1";
  EXPECT_EQ(converter->meshes.size(), 16u);
  EXPECT_EQ(FaceCount(*converter), 1572u);
  EXPECT_EQ(converter->Mesh("m.ID18")->desc.faceCount, 277u);
  // The node has no id: its models are "m.", "m.#1", ...; each instance's
  // "Material2" symbol binds its target to the group of that material.
  EXPECT_EQ(Node("m.").shaders, (std::vector<std::string>{"m.material_0"}));
  EXPECT_EQ(Node("m.#1").shaders, (std::vector<std::string>{"m.material_1"}));
  EXPECT_EQ(Node("m.#4").shaders, (std::vector<std::string>{"m.material_2"}));
  EXPECT_EQ(Node("m.#15").resource, "m.ID102");
  // The four meshes of lines: one line each on standard error, groups in
  // the scene. Normals come from the vertices, one per position.
  EXPECT_EQ(Count(run.err, "holds lines, which are no faces; they are left out"), 4u);
  EXPECT_EQ(Count(run.err, "\n"), 4u);
  const RecordedMesh& id18 = *converter->Mesh("m.ID18");
  EXPECT_EQ(id18.normalIndices, id18.positionIndices);
  EXPECT_EQ(id18.desc.normalCount, id18.desc.positionCount);
  EXPECT_NE(run.out.find("Group m.#19 \t Parent m.ID1\nGroup m.#19\t Parent m.ID1\n"), std::string::npos);
  EXPECT_FLOAT_EQ(Scale("m.ID1"), 0.002539999969303608f);
}

TEST_F(RealFilesTest, NestedLibraryNodesUnitWithoutMeterAndUnnamedMaterials) {
  const ConversionRun run = RunSample("collada/pycollada_wam_library_nodes.dae");
  ASSERT_EQ(run.result, IFX_SUCCESS) << run.err;
  EXPECT_EQ(Scale("m.vscene"), 1.0f) << "<unit/> reads 0, which does not scale";
  EXPECT_EQ(converter->unitMeter, 0.0);
  for (int i = 0; i < 8; ++i) {
    const std::string name = i == 0 ? "m.visual1" : "m.visual1#" + std::to_string(i);
    const NodeView model = Node(name);
    EXPECT_EQ(model.kind, "Model") << name;
    EXPECT_EQ(model.parent, "m.vscene") << name;
    EXPECT_EQ(model.resource, "m.g1_link" + std::to_string(i) + "_geom0") << name;
    EXPECT_EQ(model.shaders, (std::vector<std::string>{"m.g1_link" + std::to_string(i) + "_geom0_mat"})) << name;
  }
  EXPECT_FALSE(Node("m.visual1#8").found);
  // Placed by translate and rotate: read, nothing told. Each material's
  // transparency 1 is told as leaving it invisible.
  EXPECT_EQ(Count(run.err, "\": its transparency \"1\" makes it wholly transparent"), 8u);
  EXPECT_EQ(Count(run.err, "\n"), 8u);
  const Vector3 place = Node("m.visual1").matrix.GetColumn(3);
  EXPECT_FLOAT_EQ(place.x, -0.22f);
  EXPECT_FLOAT_EQ(place.z, -0.346f);
  // No normals in the file: flat ones, one per face.
  const RecordedMesh* link = converter->Mesh("m.g1_link0_geom0");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->desc.normalCount, link->desc.faceCount);
}

TEST_F(RealFilesTest, InstanceNodesOfVisualSceneNodesAreFollowed) {
  const ConversionRun run = RunSample("collada/teapot_instancenodes.DAE");
  ASSERT_EQ(run.result, IFX_SUCCESS) << run.err;
  // The lid's and the bottom's centre fans repeat a position.
  EXPECT_EQ(run.err,
            "w3dconv: model.dae: geometry \"Teapot01-mesh\": left out 32 triangles whose corners are not three "
            "different positions (the first is triangle 391 of triangles group 0)\n");
  EXPECT_EQ(Node("m.Teapot01-node").shaders, (std::vector<std::string>{"m.ColorMaterial_1C1CB100"}));
  // The second teapot instances the first's scene node: both are written.
  EXPECT_EQ(Node("m.hansong").resource, "m.Teapot01-mesh");
  EXPECT_EQ(Node("m.hansong").shaders, Node("m.Teapot01-node").shaders);
  const RecordedMesh* teapot = converter->Mesh("m.Teapot01-mesh");
  ASSERT_NE(teapot, nullptr);
  // 1024 triangles, 32 of which repeat a position (at the spout's and the
  // lid's tips).
  EXPECT_EQ(teapot->desc.faceCount, 992u);
  EXPECT_EQ(teapot->desc.normalCount, 530u);
  // S, T, P triples read two at a time, as the reader reads every pair list.
  EXPECT_EQ(teapot->desc.texCoordCounts[0], 1200u);
}

TEST_F(RealFilesTest, ByteOrderMarksAndEntitiesLoad) {
  for (const char* file : {"collada/cube_UTF8BOM.dae", "collada/cube_UTF16LE.dae", "collada/cube_xml_escapes.dae"}) {
    converter = std::make_unique<RecordingConverter>();
    fs::remove(Folder() / "model.dae");
    const ConversionRun run = RunSample(file);
    ASSERT_EQ(run.result, IFX_SUCCESS) << file << run.err;
    EXPECT_EQ(converter->shaders, (std::vector<std::string>{"m.Blue"})) << file;
    ASSERT_EQ(converter->meshes.size(), 1u) << "its one mesh is a polylist of six squares";
    EXPECT_EQ(converter->meshes[0].desc.faceCount, 12u);
    EXPECT_EQ(run.err,
              "w3dconv: model.dae: 2 lights are not read; the two default lights light the model\n"
              "w3dconv: model.dae: the optics of 2 cameras are not read; the views keep a view's own (perspective, "
              "30 degrees, near clip 1, no far clip)\n");
    EXPECT_EQ(Node("m.testCamera").kind, "View");
  }
  EXPECT_TRUE(Node("m.\"&<VisualSceneNode>&\"").found);
}

TEST_F(RealFilesTest, AComponentPlacedTwiceWithLambertAndPhong) {
  const ConversionRun run = RunSample("collada/handmade_library_nodes.dae");
  ASSERT_EQ(run.result, IFX_SUCCESS) << run.err;
  EXPECT_EQ(run.out,
            "KMLConverter\nMaterial m.paint\nMaterial m.gloss\nGeometry m.box-geo\nGeometry m.lid-geo\n"
            "Group m.yard\t Parent <NULL>\nModel m.left\t Parent m.yard\nModel m.left#1\t Parent m.yard\n"
            "Model m.right\t Parent m.yard\nModel m.right#1\t Parent m.yard\nCompiling... \n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(converter->Mesh("m.lid-geo")->desc.faceCount, 2u) << "the lid's square";
  for (const char* side : {"m.left", "m.right"}) {
    EXPECT_EQ(Node(side).shaders, (std::vector<std::string>{"m.paint", "m.gloss"})) << side;
  }
  EXPECT_EQ(Node("m.left").matrix.GetColumn(3), (Vector3{-2, 0, 0}));
  EXPECT_EQ(Node("m.right").matrix.GetColumn(3), (Vector3{2, 0, 0}));
  EXPECT_EQ(converter->Mesh("m.box-geo")->materials, (std::vector<U32>{0, 0, 1}));
}

// ---------------------------------------------------------------------------
// Through the program

TEST(KmlProgram, ArchivesWithoutAUsableDocKmlFailWithALineAndNoOutput) {
  TempTestFolder folder;
  const struct {
    const char* archive;
    std::string line;
  } cases[] = {
      {"libkml_doc.kmz", "w3dconv: cannot read the archive's doc.kml: its top-level element is not \"kml\"\n"},
      {"libkml_nokml.kmz", "w3dconv: the archive holds no doc.kml\n"},
      {"libkml_multikml-nodoc.kmz", "w3dconv: the archive holds no doc.kml\n"},
  };
  for (const auto& c : cases) {
    const fs::path output = folder.Path() / "out.w3d";
    const ProgramRun run = RunW3dconv("'" + DataFile(std::string("kmz/") + c.archive).string() + "' '" +
                                      output.string() + "'");
    EXPECT_EQ(run.exitCode, 255) << c.archive;
    EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("KMLConverter\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(output));
  }
}

TEST(KmlProgram, AKmlWhoseModelCannotBeReadFailsWithALine) {
  TempTestFolder folder;
  WriteText(folder.Path() / "scene.kml", OneModelKml("m", "missing.dae"));
  const ProgramRun run = RunW3dconv("'" + (folder.Path() / "scene.kml").string() + "'");
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_NE(run.output.find("KMLConverter\n"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(folder.Path() / "scene.w3d"));
}

}  // namespace
