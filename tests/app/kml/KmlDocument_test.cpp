// The KML document: the run, the look-at camera, the walk over models and
// their places, and documents that cannot be used.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "KmlTestKit.h"
#include "Pi.h"

namespace fs = std::filesystem;

namespace {

// One material, one textured-free geometry of one triangle, a visual scene
// "scene" with node "node" showing it.
std::string SmallModel() {
  // The geometry's symbol "red" leads to the material id "red-id", and that to the effect
  // "red-fx". The scene built from it uses the material's name "red" and not its id, which is why
  // the tests look for names such as "first.red".
  return Collada(Library("library_effects", PhongEffect("red-fx", "<diffuse><color>1 0 0 1</color></diffuse>")) +
                 Library("library_materials", Material("red-id", "red", "red-fx")) +
                 Library("library_geometries", Geometry("box", "0 0 0 1 0 0 0 1 0", Triangles("box", "red", "0 1 2"))) +
                 VisualScene("<node id=\"node\"><instance_geometry url=\"#box\"><bind_material><technique_common>"
                             "<instance_material symbol=\"red\" target=\"#red-id\"/></technique_common>"
                             "</bind_material></instance_geometry></node>"));
}

std::string PlacedModel(const std::string& id, const std::string& href, double longitude, double latitude,
                        double altitude) {
  return "<Model id=\"" + id + "\"><Location><longitude>" + std::to_string(longitude) + "</longitude><latitude>" +
         std::to_string(latitude) + "</latitude><altitude>" + std::to_string(altitude) +
         "</altitude></Location><Link><href>" + href + "</href></Link></Model>";
}

class KmlDocumentTest : public KmlReaderTest {
 protected:
  // Each test starts with model.dae beside its KML document, so an href of "model.dae" works
  // without further setup.
  void SetUp() override { WriteText(Folder() / "model.dae", SmallModel()); }
  // Column 3 of the node's matrix is its translation, in metres from the look-at point.
  Vector3 Place(const std::string& node) { return Node(node).matrix.GetColumn(3); }
};

// The expected console text pins the order of the work: the camera first, then for each model its
// textures, materials, geometries and nodes, with a parent before its children, and one compile
// line at the end. Names carry the id of their model, so equal names in two models do not meet.
TEST_F(KmlDocumentTest, GoldenConsoleOfALookAtAndTwoPlacedModels) {
  fs::create_directory(Folder() / "sub");
  // The picture lies beside crate.dae and not beside the KML document, so the run succeeds only if
  // init_from is resolved against the folder of the model that names it.
  fs::copy_file(SourceFolder() / "examples" / "planks.png", Folder() / "sub" / "planks.png");
  const std::string textured = Collada(
      Library("library_images", "<image id=\"planks-img\" name=\"planks\"><init_from>planks.png</init_from></image>") +
      Library("library_effects", PhongEffect("wood-fx", "<diffuse><texture texture=\"planks-img\"/></diffuse>")) +
      Library("library_materials", Material("wood-id", "wood", "wood-fx")) +
      Library("library_geometries", Geometry("crate", "0 0 0 1 0 0 0 1 0", Triangles("crate", "wood", "0 1 2"))) +
      VisualScene("<node id=\"root\"><node id=\"lid\"><instance_geometry url=\"#crate\"/></node></node>", "yard"));
  WriteText(Folder() / "sub" / "crate.dae", textured);
  // The second href is written with a backslash, sub\crate.dae, and has to reach the file in the
  // subfolder just as a forward slash would.
  const ConversionRun run = Run(
      "<?xml version=\"1.0\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>"
      "<LookAt><longitude>-105.0</longitude><latitude>40.0</latitude><range>200</range><tilt>60</tilt>"
      "<heading>10</heading></LookAt><Placemark>" +
      PlacedModel("first", "model.dae", -105.0, 40.0005, 3.0) + "</Placemark><Placemark>" +
      PlacedModel("second", "sub\\crate.dae", -104.9995, 40.0, 0.0) + "</Placemark></Document></kml>");
  EXPECT_EQ(run.result, IFX_SUCCESS) << run.err;
  EXPECT_EQ(run.out,
            "KMLConverter\n"
            "Camera DefaultView\t Parent <NULL>\n"
            "Material first.red\n"
            "Geometry first.box\n"
            "Group first.scene\t Parent <NULL>\n"
            "Model first.node\t Parent first.scene\n"
            "Texture second.planks\n"
            "Material second.wood\n"
            "Geometry second.crate\n"
            "Group second.yard\t Parent <NULL>\n"
            "Group second.root\t Parent second.yard\n"
            "Model second.lid\t Parent second.root\n"
            "Compiling... \n");
  EXPECT_EQ(run.err, "");
  // Two models still make one scene, written once.
  EXPECT_EQ(KmlTestEngine::writes, 1);
  const Vector3 first = Place("first.scene");
  EXPECT_NEAR(first.x, 0.0f, 1e-3f);
  // 0.0005 degrees of latitude on a radius of 6378137 m are about 55.66 m north. The altitude is
  // taken over as it is.
  EXPECT_NEAR(first.y, 0.0005 * 6378137.0 * kPi64 / 180.0, 1e-3);
  EXPECT_EQ(first.z, 3.0f);
  // A degree of longitude shrinks with the cosine of the latitude: 111319.49 m at the equator,
  // times cos 40 degrees, times 0.0005, gives about 42.64 m.
  EXPECT_NEAR(Place("second.yard").x, std::cos(40.0 * kPi64 / 180.0) * 0.0005 * 111319.49, 1e-2);
  // Only the material whose effect names a texture is given one; "first.red" has a plain colour
  // and does not appear.
  EXPECT_EQ(converter->baseTextures, (std::vector<std::pair<std::string, U32>>{{"second.wood", 1}}));
}

TEST_F(KmlDocumentTest, TheLookAtIsTheRootsOrItsFirstChilds) {
  const std::string lookAt = "<LookAt><latitude>12</latitude><longitude>3</longitude></LookAt>";
  // The look-at counts as a child of the root or of the root's first child element. One level
  // deeper, or under the second child, it is passed over, and the run succeeds without a camera.
  const struct {
    std::string kml;
    bool camera;
  } cases[] = {
      {"<kml>" + lookAt + "</kml>", true},
      {"<kml><Document>" + lookAt + "</Document></kml>", true},
      {"<kml><Folder><name/>" + lookAt + "</Folder><Document/></kml>", true},
      {"<kml><Document><Folder>" + lookAt + "</Folder></Document></kml>", false},
      {"<kml><Document/><Folder>" + lookAt + "</Folder></kml>", false},
      {"<kml/>", false},
  };
  for (const auto& c : cases) {
    // Each case needs a converter of its own: the reference point and the scene are kept in the
    // object, and those of the case before would hide a look-at that was missed.
    converter = std::make_unique<RecordingConverter>();
    const ConversionRun run = Run(c.kml);
    EXPECT_EQ(run.result, IFX_SUCCESS) << c.kml;
    EXPECT_EQ(Node("DefaultView").found, c.camera) << c.kml;
    // Without a look-at the reference point stays at latitude 0, longitude 0.
    EXPECT_EQ(converter->referenceLatitude, c.camera ? 12.0 : 0.0) << c.kml;
    EXPECT_EQ(converter->referenceLongitude, c.camera ? 3.0 : 0.0) << c.kml;
    EXPECT_EQ(run.out.find("Camera DefaultView") != std::string::npos, c.camera);
  }
}

TEST_F(KmlDocumentTest, TheCameraLooksFromItsRangeAlongItsOwnZ) {
  // The camera stands 100 units from the origin along its own z axis (-h, 0, h), which is (-70.71,
  // 0, 70.71). The altitude of 9 is given to show that it does not enter the position.
  Run("<kml><LookAt><range>100</range><tilt>45</tilt><heading>90</heading><altitude>9</altitude></LookAt></kml>");
  const NodeView camera = Node("DefaultView");
  ASSERT_TRUE(camera.found);
  EXPECT_EQ(camera.kind, "View");
  EXPECT_EQ(camera.parent, "World");
  // Rz(-90) Rx(45): x axis (0, -1, 0), y axis (c, 0, s), z axis (-s, 0, c).
  const F32 h = static_cast<F32>(std::sqrt(0.5));
  Matrix4x4 expected;
  // The elements go in row by row, so the axes named above are read down the columns and the
  // position is the fourth number of the first three rows.
  expected.SetElements(0, h, -h, -100 * h, -1, 0, 0, 0, 0, h, h, 100 * h, 0, 0, 0, 1);
  EXPECT_TRUE(MatricesNear(camera.matrix, expected, 1e-4f));
  // Absent and empty numbers read 0.
  converter = std::make_unique<RecordingConverter>();
  // Range, tilt and heading of 0 give exactly the identity, so the tolerance is 0.
  Run("<kml><LookAt><range></range></LookAt></kml>");
  EXPECT_TRUE(MatricesNear(Node("DefaultView").matrix, Matrix4x4(), 0.0f));
}

TEST_F(KmlDocumentTest, ModelsAreFoundByNameWithoutCaseAndNotInsideModels) {
  // The whole element name has to match, so "Models" is no model. The walk does not enter a model
  // it has found, which leaves "inner" out, and one without an href adds nothing to the scene but
  // does not fail the run.
  const ConversionRun run = Run(
      "<kml><Document><Folder><Placemark><model id=\"lower\"><Link><href>model.dae</href></Link>"
      "<Model id=\"inner\"><Link><href>model.dae</href></Link></Model></model></Placemark></Folder>"
      "<MODEL id=\"upper\"><Link><href>model.dae</href></Link></MODEL>"
      "<Model id=\"nolink\"><Link/></Model><Models id=\"other\"><Link><href>model.dae</href></Link></Models>"
      "</Document></kml>");
  EXPECT_EQ(run.result, IFX_SUCCESS) << run.err;
  EXPECT_TRUE(Node("lower.node").found);
  EXPECT_TRUE(Node("upper.node").found);
  EXPECT_FALSE(Node("inner.node").found);
  EXPECT_FALSE(Node("other.node").found);
  EXPECT_FALSE(Node("nolink.scene").found);
}

// Only models carry meshes: every other feature is counted and told in one
// line, a polygon's rings with the polygon.
TEST_F(KmlDocumentTest, FeaturesOtherThanModelsAreToldInOneLine) {
  // Names are counted without their prefix (gx:Track as Track) and listed in alphabetical order.
  // The Point inside the MultiGeometry is added to the other one, which makes 2. The LinearRing is
  // part of its Polygon and gets no entry.
  const ConversionRun run = Run(
      "<kml xmlns:gx=\"http://www.google.com/kml/ext/2.2\"><Document><Placemark><Point/></Placemark>"
      "<Placemark><MultiGeometry><Point/><Polygon><outerBoundaryIs><LinearRing/></outerBoundaryIs></Polygon>"
      "</MultiGeometry></Placemark><Placemark><gx:Track/></Placemark><NetworkLink/>"
      "<Placemark><Model id=\"nolink\"><Orientation><heading>90</heading></Orientation></Model></Placemark>" +
      PlacedModel("kept", "model.dae", 0.0, 0.0, 0.0) + "</Document></kml>");
  EXPECT_EQ(run.result, IFX_SUCCESS) << run.err;
  EXPECT_TRUE(Node("kept.node").found);
  EXPECT_NE(run.err.find(" holds features that are not converted (only models are): 1 Model without a Link, "
                         "1 NetworkLink, 2 Point, 1 Polygon, 1 Track\n"),
            std::string::npos)
      << run.err;
  // This model has a heading of 90 but no Link, so it belongs in the count of features and must
  // not also be reported as placed without its turn.
  EXPECT_EQ(run.err.find("placed by its Location only"), std::string::npos) << "a model not read is not placed";
}

// A model is placed by its Location only; a turn or a scale is told, the
// identity ones (as the KMZ writer writes them) are not.
TEST_F(KmlDocumentTest, AnOrientationOrScaleThatWouldMoveTheModelIsTold) {
  const std::string link = "<Link><href>model.dae</href></Link>";
  // Parts that are absent count as the identity: a heading alone, or a Scale with only y, is
  // judged by what it holds. When both elements matter they share one line, and the wording
  // changes from "is" to "are".
  const ConversionRun run = Run(
      "<kml><Document><Model id=\"same\"><Orientation><heading>0</heading><tilt>0</tilt><roll>0</roll>"
      "</Orientation><Scale><x>1</x><y>1</y><z>1</z></Scale>" + link + "</Model>"
      "<Model id=\"turned\"><Orientation><heading>90</heading></Orientation>" + link + "</Model>"
      "<Model id=\"both\"><Orientation><roll>1</roll></Orientation><Scale><y>2</y></Scale>" + link +
      "</Model></Document></kml>");
  EXPECT_EQ(run.result, IFX_SUCCESS) << run.err;
  EXPECT_EQ(run.err,
            "w3dconv: the model \"turned\" is placed by its Location only: its Orientation is not applied\n"
            "w3dconv: the model \"both\" is placed by its Location only: its Orientation and Scale are not applied\n");
}

TEST_F(KmlDocumentTest, LocationsAreMetresFromTheLookAtAndCarryOver) {
  // The reference is latitude 10, longitude 20. 0.001 degrees north are 111.32 m; the same step
  // east is shortened by cos 10 degrees to about 109.63 m.
  const ConversionRun run = Run(
      "<kml><Document><LookAt><latitude>10.0</latitude><longitude>20.0</longitude></LookAt>" +
      PlacedModel("north", "model.dae", 20.0, 10.001, 0.0) + PlacedModel("east", "model.dae", 20.001, 10.0, -2.5) +
      "<Model id=\"same\"><Link><href>model.dae</href></Link></Model>"
      "<Model><Link><href>model.dae</href></Link></Model></Document></kml>");
  EXPECT_EQ(run.result, IFX_SUCCESS) << run.err;
  const Vector3 north = Place("north.scene");
  EXPECT_NEAR(north.x, 0.0f, 1e-4f);
  EXPECT_NEAR(north.y, 111.32f, 0.01f);
  const Vector3 east = Place("east.scene");
  EXPECT_NEAR(east.x, 111.32f * std::cos(10.0 * kPi64 / 180.0), 0.01f);
  EXPECT_NEAR(east.y, 0.0f, 1e-4f);
  EXPECT_EQ(east.z, -2.5f);
  // A model without a Location takes the place of the model before it, here "east" with its
  // altitude of -2.5.
  EXPECT_EQ(Place("same.scene"), east);
  // A model without id names its nodes with the bare ids.
  EXPECT_EQ(Place("scene"), east);
  EXPECT_EQ(Node("node").parent, "scene");
}

TEST_F(KmlDocumentTest, AFailingModelEndsTheRunAndNothingIsWritten) {
  // The broken model comes first, so finding no "fine.scene" shows that the walk stopped there and
  // did not go on to the next one. The compile line is missing from the output for the same
  // reason.
  const ConversionRun run = Run(
      "<kml><Document><Model id=\"gone\"><Link><href>missing.dae</href></Link></Model>"
      "<Model id=\"fine\"><Link><href>model.dae</href></Link></Model></Document></kml>");
  EXPECT_EQ(run.result, IFX_E_GENERAL);
  EXPECT_EQ(run.out, "KMLConverter\n");
  EXPECT_EQ(run.err, "w3dconv: missing.dae: cannot open the COLLADA document: No such file or directory\n");
  EXPECT_FALSE(Node("fine.scene").found);
  EXPECT_EQ(KmlTestEngine::writes, 0);
}

TEST_F(KmlDocumentTest, DocumentsThatCannotBeUsedFailTheRunWithALine) {
  // These elements are never closed either, yet the expected message speaks of their depth. The
  // nesting is therefore measured before the text is judged as XML.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<Folder>";
  fs::create_directory(Folder() / "folder.kml");
  const std::string path = (Folder() / "doc.kml").string();
  // PATH in a line stands for the full path of the test's file, which is known only when the test
  // runs.
  const struct {
    std::string name;
    std::string content;  // none: the file is not made
    IFXRESULT result;
    std::string line;
  } cases[] = {
      {"missing.kml", "", IFX_E_FILE_ERROR, "cannot open the KML document PATH: No such file or directory"},
      {"folder.kml", "", IFX_E_FILE_ERROR, "cannot open the KML document PATH: not a regular file"},
      {"doc.kml", "", IFX_E_GENERAL, "cannot read the KML document PATH: empty document"},
      {"doc.kml", "<kml><Document></kml>", IFX_E_GENERAL,
       "cannot read the KML document PATH: not well-formed XML (line 1, column 16: Error reading end tag.)"},
      {"doc.kml", "<?xml version=\"1.0\"?>\n<Placemark><name>doc.kml</name></Placemark>", IFX_E_GENERAL,
       "cannot read the KML document PATH: its top-level element is not \"kml\""},
      {"doc.kml", "<kml>" + deep, IFX_E_GENERAL,
       "cannot read the KML document PATH: elements nested deeper than 1000 levels"},
      // 3 GiB without a byte on the disk: refused before it is read.
      {"huge.kml", "", IFX_E_GENERAL,
       "cannot read the KML document PATH: larger than 2147483647 bytes, more than the XML reader takes"},
  };
  for (const auto& c : cases) {
    converter = std::make_unique<RecordingConverter>();
    const fs::path file = Folder() / c.name;
    if (c.name == "doc.kml") WriteText(file, c.content);
    // The file is made small and then extended to 3221225472 bytes, past the limit of 2147483647.
    // The shift is done in uintmax_t because 3 << 30 does not fit an int.
    if (c.name == "huge.kml") {
      WriteText(file, "<kml></kml>");
      fs::resize_file(file, std::uintmax_t{3} << 30);
    }
    // Calls RunConverter directly, since Run would write a doc.kml and always convert that one.
    const ConversionRun run = RunConverter(*converter, file);
    std::string line = c.line;
    // The 4 is the length of "PATH". Every line in the table must contain that word, or replace
    // throws.
    line.replace(line.find("PATH"), 4, file.string());
    // Only the first 40 characters of the content are shown, as the deep document is hundreds of
    // thousands of characters long.
    EXPECT_EQ(run.result, c.result) << c.name << c.content.substr(0, 40);
    EXPECT_EQ(run.err, "w3dconv: " + line + "\n");
    EXPECT_EQ(run.out, "KMLConverter\n");
    // A null scene graph shows that the document was refused before the engine was set up.
    EXPECT_FALSE(converter->builder.sceneGraph) << "the engine was started";
    EXPECT_EQ(KmlTestEngine::writes, 0);
  }
  (void)path;
}

TEST_F(KmlDocumentTest, AnArchiveWithoutItsDocumentSaysSo) {
  // With archiveFolder set, the messages speak of the archive's doc.kml and leave the path out. No
  // doc.kml exists yet for the first run; the second finds one whose root is not "kml".
  converter->archiveFolder = Folder();
  ConversionRun run = RunConverter(*converter, Folder() / "doc.kml");
  EXPECT_EQ(run.result, IFX_E_FILE_ERROR);
  EXPECT_EQ(run.err, "w3dconv: the archive holds no doc.kml\n");
  converter = std::make_unique<RecordingConverter>();
  converter->archiveFolder = Folder();
  WriteText(Folder() / "doc.kml", "<Placemark/>");
  run = RunConverter(*converter, Folder() / "doc.kml");
  EXPECT_EQ(run.result, IFX_E_GENERAL);
  EXPECT_EQ(run.err, "w3dconv: cannot read the archive's doc.kml: its top-level element is not \"kml\"\n");
}

// Stands in for the factory of the scene graph. It clears the out pointer as a failing factory
// should, and its result differs from the IFX_E_GENERAL of a bad document, so the test can tell
// whether the engine's own result is passed on.
IFXRESULT NoMemory(const IFXIID&, void** out) {
  if (out) *out = nullptr;
  return IFX_E_NO_MEMORY;
}

TEST_F(KmlDocumentTest, AnEngineThatDoesNotStartEndsTheRunWithItsResult) {
  ASSERT_EQ(ComponentRegistry::SetFactoryOverride(CID_CIFXSceneGraph, NoMemory), IFX_SUCCESS);
  const ConversionRun run = Run(OneModelKml("m", "model.dae"));
  // The override is held by the registry and not by the converter, so it has to be removed here,
  // or later tests in the same process could not create a scene graph.
  ComponentRegistry::SetFactoryOverride(CID_CIFXSceneGraph, nullptr);
  EXPECT_EQ(run.result, IFX_E_NO_MEMORY);
  EXPECT_EQ(run.out, "KMLConverter\n");
  EXPECT_EQ(KmlTestEngine::writes, 0);
}

TEST_F(KmlDocumentTest, AHundredThousandSiblingModelsAreWalkedInALoop) {
  std::string models;
  // The models have no Link, so nothing is converted and only the walk is exercised. One nested
  // call per sibling would go 100000 calls deep.
  for (int i = 0; i < 100000; ++i) models += "<Model/>";
  const ConversionRun run = Run("<kml><Document>" + models + "</Document></kml>");
  EXPECT_EQ(run.result, IFX_SUCCESS);
  EXPECT_EQ(run.out, "KMLConverter\nCompiling... \n");
}

TEST_F(KmlDocumentTest, TheRunRestoresTheCurrentFolder) {
  // Taken before the first run and compared after both a run that succeeds and one that fails,
  // since the folder has to be restored on either way out.
  const fs::path before = fs::current_path();
  Run(OneModelKml("m", "model.dae"));
  EXPECT_EQ(fs::current_path(), before);
  Run("<kml><Model><Link><href>missing.dae</href></Link></Model></kml>");
  EXPECT_EQ(fs::current_path(), before);
}

}  // namespace
