// The visual scene: groups, cameras and models, library nodes and their
// instances, material bindings, and the limits on what instances expand.

#include <gtest/gtest.h>

#include <ctime>

#include "KmlTestKit.h"

namespace {

// Geometries "tri" (one group, material "mat") and "two" (groups "a", "b")
// and the shaders "m.Wood", "m.Stone", "m.Glass".
std::string Libraries() {
  // Group order matters: in "two", "a" is group 0 and "b" is group 1, and the tests that bind by
  // number rely on it. Material ids differ from their names ("wood-id" against "Wood"), so a test
  // can tell which of the two a target was matched by.
  return Library("library_effects", PhongEffect("fx", "")) +
         Library("library_materials", Material("wood-id", "Wood", "fx") + Material("stone-id", "Stone", "fx") +
                                          Material("glass-id", "Glass", "fx")) +
         Library("library_geometries",
                 Geometry("tri", "0 0 0 1 0 0 0 1 0", Triangles("tri", "mat", "0 1 2")) +
                     Geometry("two", "0 0 0 1 0 0 0 1 0 1 1 0",
                              Triangles("two", "a", "0 1 2") + Triangles("two", "b", "1 3 2")));
}

// With no bindings the bind_material element is left out altogether rather than written empty. The
// url gets its "#" here, so callers pass the bare id; an empty url has to be written by hand.
std::string Instance(const std::string& url, const std::string& bindings = "") {
  if (bindings.empty()) return "<instance_geometry url=\"#" + url + "\"/>";
  return "<instance_geometry url=\"#" + url + "\"><bind_material><technique_common>" + bindings +
         "</technique_common></bind_material></instance_geometry>";
}

std::string Bind(const std::string& symbol, const std::string& target) {
  return "<instance_material symbol=\"" + symbol + "\" target=\"#" + target + "\"/>";
}

// Sixteen numbers row by row, so the translation is the 4th, 8th and 12th: "1 0 0 5 0 1 0 6 0 0 1
// 7 0 0 0 1" moves by (5, 6, 7).
std::string Matrix(const std::string& numbers) { return "<matrix>" + numbers + "</matrix>"; }

const char* kTurnAndShift = "0 -1 0 1 1 0 0 0 0 0 1 0 0 0 0 1";  // z by 90 degrees, then x + 1

// Each test builds a document from text, converts it once, then checks the log in run.out, the
// messages in run.err and the recorded nodes. Node names are the document's ids with "m." in
// front; further models from the same node get "#1", "#2" and so on.
class ColladaNodesTest : public KmlReaderTest {
 protected:
  // The scene's id is "s", which is why top-level nodes are expected below "m.s". Without library
  // nodes no library_nodes element is written at all. A test that needs other libraries has to
  // assemble its document itself.
  ConversionRun RunScene(const std::string& nodes, const std::string& libraryNodes = "") {
    const std::string library = libraryNodes.empty() ? "" : Library("library_nodes", libraryNodes);
    return RunModel(Collada(Libraries() + library + VisualScene(nodes, "s")));
  }
  Vector3 Translation(const std::string& node) { return Node(node).matrix.GetColumn(3); }
};

TEST_F(ColladaNodesTest, NodesBecomeGroupsCamerasAndModelsBelowTheScenesGroup) {
  // Has to be set before RunScene, which builds and converts the document in one call.
  converter->modelOffset = {0, 0, 0};
  // Libraries() defines no camera "cam", yet the node that refers to it is still expected as a
  // View.
  const ConversionRun run = RunScene(
      "<node id=\"top\">" + Matrix("1 0 0 5 0 1 0 6 0 0 1 7 0 0 0 1") +
      "<node id=\"eye\"><instance_camera url=\"#cam\"/></node>"
      "<node id=\"shape\">" + Instance("tri") + "</node></node><node id=\"lone\"/>");
  ASSERT_EQ(run.result, IFX_SUCCESS) << run.err;
  // Nodes are logged depth first in document order: both children of "top" come before its sibling
  // "lone". Ending the text with the Compiling line also proves that no further node follows
  // "lone".
  EXPECT_NE(run.out.find("Group m.s\t Parent <NULL>\n"
                         "Group m.top\t Parent m.s\n"
                         "Camera m.eye\t Parent m.top\n"
                         "Model m.shape\t Parent m.top\n"
                         "Group m.lone\t Parent m.s\n"
                         "Compiling... \n"),
            std::string::npos)
      << run.out;
  // The log prints the scene group's parent as <NULL>, while the recorded node has "World"; the
  // two are checked separately.
  EXPECT_EQ(Node("m.s").parent, "World");
  EXPECT_EQ(Node("m.top").parent, "m.s");
  EXPECT_EQ(Translation("m.top"), (Vector3{5, 6, 7}));
  EXPECT_EQ(Node("m.eye").kind, "View");
  const NodeView shape = Node("m.shape");
  EXPECT_EQ(shape.kind, "Model");
  EXPECT_EQ(shape.parent, "m.top");
  EXPECT_EQ(shape.resource, "m.tri");
}

TEST_F(ColladaNodesTest, AModelComesBeforeTheNodesBelowIt) {
  // The child is written before both geometries to show that document order does not decide here.
  // The second geometry becomes "m.n#1", a sibling under "m.s", and the child hangs on the first
  // model, "m.n".
  const ConversionRun run =
      RunScene("<node id=\"n\"><node id=\"child\"/>" + Instance("tri") + Instance("two") + "</node>");
  ASSERT_EQ(run.result, IFX_SUCCESS);
  EXPECT_NE(run.out.find("Model m.n\t Parent m.s\nModel m.n#1\t Parent m.s\nGroup m.child\t Parent m.n\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(Node("m.n#1").resource, "m.two");
  EXPECT_EQ(Node("m.child").parent, "m.n");
}

TEST_F(ColladaNodesTest, AnInstanceOfNoGeometryBecomesAGroupWithTwoLines) {
  // Two ways to have no geometry: a url that matches nothing and an empty url. Each has its own
  // message, and neither makes the conversion fail.
  const ConversionRun run = RunScene("<node id=\"n\">" + Instance("nothing") + "</node><node id=\"e\">"
                                     "<instance_geometry url=\"\"/></node>");
  ASSERT_EQ(run.result, IFX_SUCCESS);
  // The first line of each pair has a blank before the tab and the second has none. The comparison
  // is exact, so that blank must be kept.
  EXPECT_NE(run.out.find("Group m.n \t Parent m.s\nGroup m.n\t Parent m.s\nGroup m.e \t Parent m.s\n"
                         "Group m.e\t Parent m.s\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(Node("m.n").kind, "Group");
  EXPECT_EQ(run.err,
            "w3dconv: model.dae: instance_geometry of node \"m.n\" names no geometry \"nothing\"; the node is left "
            "without a model\n"
            "w3dconv: model.dae: instance_geometry of node \"m.e\" names no geometry; the node is left without a "
            "model\n");
}

TEST_F(ColladaNodesTest, LibraryNodesTakeTheReferringNodesNameParentAndPlace) {
  // "part" yields three models in document order: its own "tri", then "two" from "inner", then
  // "tri" from "other". The upper-case NODE tag here and the "#PART" reference below show that
  // neither tags nor ids are matched by case.
  const std::string library =
      "<node id=\"part\">" + Matrix("1 0 0 0 0 1 0 2 0 0 1 0 0 0 0 1") + Instance("tri") +
      "<node id=\"inner\">" + Matrix("1 0 0 0 0 1 0 0 0 0 1 3 0 0 0 1") + Instance("two") +
      "</node><NODE id=\"other\">" + Instance("tri") + "</NODE></node>";
  const ConversionRun run = RunScene("<node id=\"holder\"><node id=\"r\">" + Matrix(kTurnAndShift) +
                                         "<instance_node url=\"#PART\"/><instance_node url=\"#none\"/></node></node>",
                                     library);
  ASSERT_EQ(run.result, IFX_SUCCESS) << run.err;
  // The referring node gets no group of its own, and the library's nesting is flattened: all three
  // models sit directly below "m.holder". The unresolved "#none" uses up no number.
  EXPECT_NE(run.out.find("Group m.holder\t Parent m.s\nModel m.r\t Parent m.holder\nModel m.r#1\t Parent m.holder\n"
                         "Model m.r#2\t Parent m.holder\nCompiling"),
            std::string::npos)
      << run.out;
  // Turned by 90 degrees about z and moved by x + 1: the part's y + 2
  // becomes x - 2.
  EXPECT_EQ(Translation("m.r"), (Vector3{-1, 0, 0}));
  // The offset of "inner" adds to that of "part", (0, 2, 0) + (0, 0, 3) = (0, 2, 3), and the turn
  // and shift then take it to (1 - 2, 0, 3).
  EXPECT_EQ(Translation("m.r#1"), (Vector3{-1, 0, 3}));
  // "other" has no matrix, so it stays where "part" is.
  EXPECT_EQ(Translation("m.r#2"), (Vector3{-1, 0, 0}));
  EXPECT_EQ(Node("m.r#1").resource, "m.two");
  EXPECT_EQ(Node("m.r#2").parent, "m.holder");
  EXPECT_FALSE(Node("m.part").found);
  EXPECT_FALSE(Node("m.inner").found);
  // This message gives the node's plain id "r", whereas the one for a missing geometry gives the
  // prefixed name.
  EXPECT_EQ(run.err, "w3dconv: model.dae: instance_node \"#none\" of node \"r\" names no node; left out\n");
}

TEST_F(ColladaNodesTest, InstanceMaterialsBindShadersBySymbol) {
  // The order of these nodes matters, because "two" is shared by the first three. A symbol may be
  // a group's name or its number; "7", "-1" and "300" lie outside the two groups and bind nothing.
  const ConversionRun run = RunScene(
      "<node id=\"byNumber\">" + Instance("two", Bind("1", "wood-id") + Bind("7", "stone-id")) + "</node>" +
      "<node id=\"bySymbol\">" + Instance("two", Bind("b", "STONE-ID") + Bind("a", "nothing")) + "</node>" +
      "<node id=\"leading\">" + Instance("two", Bind(" 0x", "glass-id") + Bind("-1", "wood-id") +
                                       Bind("300", "wood-id")) + "</node>" +
      "<node id=\"byName\">" + Instance("tri", Bind("mat", "Wood")) + "</node>");
  ASSERT_EQ(run.result, IFX_SUCCESS) << run.err;
  // Symbol "1" is the second group; the first was never bound and keeps the default.
  EXPECT_EQ(Node("m.byNumber").shaders, (std::vector<std::string>{"DefaultShader", "m.Wood"}));
  // The table is the geometry's: what one instance binds stays for the next.
  EXPECT_EQ(Node("m.bySymbol").shaders, (std::vector<std::string>{"DefaultShader", "m.Stone"}));
  // " 0x" is read as its leading number, 0, and binds "m.Glass" to the first group. "m.Stone" in
  // the second is left over from the node "bySymbol".
  EXPECT_EQ(Node("m.leading").shaders, (std::vector<std::string>{"m.Glass", "m.Stone"}));
  // A target that names no material is taken as the material's name.
  EXPECT_EQ(Node("m.byName").shaders, (std::vector<std::string>{"m.Wood"}));
}

// A skinned mesh keeps its faces: its geometry placed by the bind-shape
// matrix after the node's own, its materials bound as on a geometry; bones
// and weights are told as left out, a controller without a skin as missing,
// and the document's animations as not read.
TEST_F(ColladaNodesTest, SkinControllersGiveTheirMeshInTheBindPose) {
  const std::string controllers = Library(
      "library_controllers",
      "<controller id=\"skin-ctl\"><skin source=\"#two\"><bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 5 0 0 0 1"
      "</bind_shape_matrix></skin></controller><controller id=\"morph-ctl\"><morph source=\"#tri\"/></controller>");
  const std::string scene = VisualScene(
      "<node id=\"skinned\">" + Matrix("1 0 0 2 0 1 0 0 0 0 1 0 0 0 0 1") +
          "<instance_controller url=\"#skin-ctl\"><bind_material><technique_common>" + Bind("1", "wood-id") +
          "</technique_common></bind_material></instance_controller></node>"
          "<node id=\"morphed\"><instance_controller url=\"#morph-ctl\"/></node>"
          "<node id=\"lost\"><instance_controller url=\"#nothing\"/></node>",
      "s");
  const std::string animations = Library("library_animations", "<animation id=\"turn\"/>");
  // Put together by hand because RunScene has no place for controllers and animations.
  const ConversionRun run = RunModel(Collada(Libraries() + controllers + animations + scene));
  ASSERT_EQ(run.result, IFX_SUCCESS) << run.err;
  const NodeView skinned = Node("m.skinned");
  EXPECT_EQ(skinned.kind, "Model");
  EXPECT_EQ(skinned.resource, "m.two");
  EXPECT_EQ(skinned.shaders, (std::vector<std::string>{"DefaultShader", "m.Wood"}));
  // x + 2 comes from the node's matrix and z + 5 from the bind-shape matrix.
  EXPECT_EQ(Translation("m.skinned"), (Vector3{2, 0, 5}));
  EXPECT_EQ(Node("m.morphed").kind, "Group");
  EXPECT_EQ(Node("m.lost").kind, "Group");
  // Messages follow the order of the nodes, but the one on animations comes last although their
  // library stands before the scene.
  EXPECT_EQ(run.err,
            "w3dconv: model.dae: controller \"skin-ctl\" is read as its mesh in the bind pose; its bones and weights "
            "are left out\n"
            "w3dconv: model.dae: instance_controller \"#morph-ctl\" names no skin; left out\n"
            "w3dconv: model.dae: instance_controller \"#nothing\" names no controller; left out\n"
            "w3dconv: model.dae: its animations are not read\n");
}

TEST_F(ColladaNodesTest, InstanceCyclesAreNotFollowed) {
  // Three shapes of cycle: a node that refers to itself, two that refer to each other, and a
  // reference back from a nested child, "deep", rather than from the library node itself.
  const std::string library =
      "<node id=\"self\">" + Instance("tri") + "<instance_node url=\"#self\"/></node>"
      "<node id=\"ping\">" + Instance("tri") + "<instance_node url=\"#pong\"/></node>"
      "<node id=\"pong\">" + Instance("two") + "<node id=\"deep\"><instance_node url=\"#ping\"/></node></node>";
  const ConversionRun run =
      RunScene("<node id=\"a\"><instance_node url=\"#self\"/></node><node id=\"b\"><instance_node url=\"#ping\"/>"
               "</node><node id=\"c\"><instance_node url=\"#pong\"/></node>",
               library);
  ASSERT_EQ(run.result, IFX_SUCCESS);
  EXPECT_TRUE(Node("m.a").found);
  EXPECT_FALSE(Node("m.a#1").found);
  // From "b" the path is "ping" (tri), "pong" (two), then "deep" back to "ping", which is refused;
  // so there are two models and no "#2". From "c" the same cycle is entered at "pong" and the
  // resources swap.
  EXPECT_EQ(Node("m.b#1").resource, "m.two");
  EXPECT_FALSE(Node("m.b#2").found);
  EXPECT_EQ(Node("m.c").resource, "m.two");
  EXPECT_EQ(Node("m.c#1").resource, "m.tri");
  EXPECT_FALSE(Node("m.c#2").found);
  EXPECT_EQ(run.err,
            "w3dconv: model.dae: instance_node \"#self\" of node \"self\" refers to a node it lies in; not followed\n"
            "w3dconv: model.dae: instance_node \"#ping\" of node \"deep\" refers to a node it lies in; not followed\n"
            "w3dconv: model.dae: instance_node \"#pong\" of node \"ping\" refers to a node it lies in; not followed\n");
}

TEST_F(ColladaNodesTest, ChainsEndAtAThousandLevelsAndExpansionsAtAMillion) {
  std::string chain;
  for (int i = 0; i < 1200; ++i) {
    chain += "<node id=\"c" + std::to_string(i) + "\">" + Instance("tri") + "<instance_node url=\"#c" +
             std::to_string(i + 1) + "\"/></node>";
  }
  // Each of these refers to the next twice: 2^30 expansions unless bounded.
  std::string doubling;
  // These nodes hold no geometry, so they add expansions but no models. Thirty levels stay far
  // below the depth limit, which leaves the count of expansions as the only bound that can stop
  // them.
  for (int i = 0; i < 30; ++i) {
    const std::string next = "<instance_node url=\"#d" + std::to_string(i + 1) + "\"/>";
    doubling += "<node id=\"d" + std::to_string(i) + "\">" + next + next + "</node>";
  }
  // The work is bounded, not the wait: processor time, which a loaded machine
  // does not stretch as it stretches the clock on the wall.
  const std::clock_t start = std::clock();
  // "long" has to come before "wide": once the million is used up no instance_node is followed any
  // more, and the chain would not reach its own limit.
  const ConversionRun run = RunScene("<node id=\"long\"><instance_node url=\"#c0\"/></node>"
                                     "<node id=\"wide\"><instance_node url=\"#d0\"/></node>",
                                     chain + doubling);
  ASSERT_EQ(run.result, IFX_SUCCESS);
  // The referring node is level 1: its chain reaches 999 library nodes.
  EXPECT_TRUE(Node("m.long#998").found);
  // "c0" gives "m.long" and "c998" gives "m.long#998", so "c999" would have been "#999".
  EXPECT_FALSE(Node("m.long#999").found);
  EXPECT_NE(run.err.find("instance_node \"#c999\" of node \"c998\" lies deeper than 1000 instance levels; "
                         "not followed\n"),
            std::string::npos)
      << run.err.substr(0, 400);
  EXPECT_NE(run.err.find("more than 1000000 library nodes expanded; no further instance_node is followed\n"),
            std::string::npos);
  // Without this bound, a message for every refused reference in the doubling tree would go
  // unnoticed.
  EXPECT_LT(std::count(run.err.begin(), run.err.end(), '\n'), 5) << "each refusal told once";
  EXPECT_LT(std::clock() - start, 120 * CLOCKS_PER_SEC);
}

TEST_F(ColladaNodesTest, DeepDocumentsAreRefusedBeforeTheyAreParsed) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<node>";
  // None of the elements is closed, yet the error expected is the one about depth, which shows
  // that the nesting is checked first.
  const ConversionRun run = RunModel("<COLLADA><library_visual_scenes><visual_scene>" + deep);
  EXPECT_EQ(run.result, IFX_E_GENERAL);
  EXPECT_EQ(run.err, "w3dconv: model.dae: cannot read the COLLADA document: elements nested deeper than 1000 levels\n");
  // 998 nested nodes below the scene stay within the bound.
  converter = std::make_unique<RecordingConverter>();
  std::string nested, closing;
  for (int i = 0; i < 995; ++i) {
    nested += "<node id=\"n" + std::to_string(i) + "\">";
    closing += "</node>";
  }
  const ConversionRun within = RunModel(Collada(Libraries() + VisualScene(nested + Instance("tri") + closing)));
  EXPECT_EQ(within.result, IFX_SUCCESS) << within.err;
  // The innermost node carries the geometry, so finding it as a Model proves that the whole chain
  // was walked.
  EXPECT_EQ(Node("m.n994").kind, "Model");
  EXPECT_EQ(Node("m.n994").parent, "m.n993");
}

// Translate, rotate, scale and matrix compose in the order they stand;
// lookat and skew are told once per node.
TEST_F(ColladaNodesTest, PlacementsComposeInTheirOrder) {
  // The skew adds nothing to the placement and only calls forth the message. Both "a" and "b" use
  // this node, yet the message is expected once.
  const std::string library =
      "<node id=\"lib\"><rotate>0 0 1 90</rotate><translate>1 0 0</translate><skew>0 1 0 0 0 1 0</skew>" +
      Instance("tri") + "</node>";
  const ConversionRun run = RunScene(
      "<node id=\"moved\"><translate>1 2 3</translate><scale>2 2 2</scale>" + Matrix("1 0 0 4 0 1 0 0 0 0 1 0 0 0 0 1") +
          "</node><node id=\"a\"><instance_node url=\"#lib\"/></node><node id=\"b\"><instance_node url=\"#lib\"/>"
          "</node><node id=\"still\"><rotate>0 0 0 90</rotate><lookat>0 0 1 0 0 0 0 1 0</lookat></node>",
      library);
  ASSERT_EQ(run.result, IFX_SUCCESS);
  EXPECT_EQ(run.err,
            "w3dconv: model.dae: node \"lib\" is placed by skew, which is not read; matrix, translate, rotate and "
            "scale are\n"
            "w3dconv: model.dae: node \"still\" is placed by lookat, which is not read; matrix, translate, rotate and "
            "scale are\n");
  // (1, 2, 3) + 2 * (4, 0, 0).
  EXPECT_EQ(Translation("m.moved"), (Vector3{9, 2, 3}));
  // Turned a quarter about z, then moved along the turned x: to (0, 1, 0).
  const Vector3 turned = Translation("m.a");
  // The sine and cosine of 90 degrees are not exact in floating point, hence a tolerance here,
  // while the placements made of whole numbers are compared exactly.
  EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
  EXPECT_NEAR(turned.y, 1.0f, 1e-6f);
  EXPECT_EQ(Translation("m.still"), (Vector3{0, 0, 0}));
}

}  // namespace
