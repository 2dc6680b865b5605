// A COLLADA geometry: its triangles groups, sources and normals, and the
// author mesh the reader hands to the compiler.

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "KmlTestKit.h"

namespace {

using Indices = std::vector<std::array<U32, 3>>;

// Three normals along z, y and x, and three coordinate pairs. The id "G-UV" differs in case from
// the "#g-uv" that the inputs use, so each test that reads pairs also relies on ids matching
// without case.
const std::string kSources =
    "<source id=\"g-nrm\"><float_array>0 0 1 0 1 0 1 0 0</float_array></source>"
    "<source id=\"G-UV\"><float_array>0.5 0.25 1 0 0 1</float_array></source>";

// Builds the input elements for the given offsets. A negative offset leaves that input out; VERTEX
// is always written. Inputs may share an offset, and the lower-case "normal" checks that semantics
// match without case.
std::string Inputs(int vertex, int normal, int texCoord) {
  std::string inputs = "<input semantic=\"VERTEX\" source=\"#g-vtx\" offset=\"" + std::to_string(vertex) + "\"/>";
  if (normal >= 0) inputs += "<input semantic=\"normal\" source=\"#g-nrm\" offset=\"" + std::to_string(normal) + "\"/>";
  if (texCoord >= 0) {
    inputs += "<input semantic=\"TEXCOORD\" source=\"#g-uv\" offset=\"" + std::to_string(texCoord) + "\" set=\"1\"/>";
  }
  return inputs;
}

// No count attribute is written, so the number of triangles has to come from the index list
// itself.
std::string Group(const std::string& material, const std::string& inputs, const std::string& p) {
  return "<triangles material=\"" + material + "\">" + inputs + "<p>" + p + "</p></triangles>";
}

// A geometry "g" of four positions with the normal and texture-coordinate
// sources, the primitives given, shown by node "n".
std::string OneGeometry(const std::string& primitives) {
  // The positions are the corners of the unit square: 0 at (0,0), 1 at (1,0), 2 at (0,1) and 3 at
  // (1,1). Valid position indices are 0 to 3, but only 0 to 2 for the normals and pairs.
  return Collada(Library("library_geometries", Geometry("g", "0 0 0 1 0 0 0 1 0 1 1 0", primitives, kSources)) +
                 VisualScene("<node id=\"n\"><instance_geometry url=\"#g\"/></node>"));
}

class ColladaGeometryTest : public KmlReaderTest {
 protected:
  // Finds a recorded mesh by name. A missing mesh fails the test and gives an empty one, so that
  // the caller can go on. The reference belongs to the current converter: fetch it again after
  // replacing that.
  const RecordedMesh& Mesh(const std::string& name = "m.g") {
    const RecordedMesh* mesh = converter->Mesh(name);
    EXPECT_NE(mesh, nullptr) << name;
    // Static, because a reference to it is returned.
    static const RecordedMesh kNone;
    return mesh ? *mesh : kNone;
  }
};

TEST_F(ColladaGeometryTest, OffsetsPickEachCornersIndices) {
  // The largest offset is 2, so each corner takes three numbers and the nine numbers make one
  // triangle.
  const ConversionRun run = RunModel(OneGeometry(Group("x", Inputs(0, 1, 2), "0 0 0 1 1 1 2 2 2")));
  ASSERT_EQ(run.result, IFX_SUCCESS) << run.err;
  const RecordedMesh& mesh = Mesh();
  // Position 3 is counted although no face uses it: the lists are handed over whole, not cut down
  // to what is used.
  EXPECT_EQ(mesh.desc.positionCount, 4u);
  EXPECT_EQ(mesh.desc.faceCount, 1u);
  EXPECT_EQ(mesh.desc.normalCount, 3u);
  EXPECT_EQ(mesh.desc.texCoordLayerCount, 1u);
  EXPECT_EQ(mesh.desc.texCoordCounts[0], 3u);
  EXPECT_FALSE(mesh.desc.hasBoneWeights);
  EXPECT_FALSE(mesh.desc.hasBaseVertexFlags);
  EXPECT_EQ(mesh.positionIndices, (Indices{{0, 1, 2}}));
  EXPECT_EQ(mesh.normalIndices, (Indices{{0, 1, 2}}));
  EXPECT_EQ(mesh.texCoordIndices, (Indices{{0, 1, 2}}));
  EXPECT_EQ(mesh.materials, (std::vector<U32>{0}));
  EXPECT_EQ(mesh.positions[3], (Vector3{1, 1, 0}));
  EXPECT_EQ(mesh.normals[2], (Vector3{1, 0, 0}));
  EXPECT_EQ(mesh.texCoords[0].u, 0.5f);
  EXPECT_EQ(mesh.texCoords[0].v, 0.25f);
  EXPECT_NE(run.out.find("Geometry m.g\n"), std::string::npos);
}

TEST_F(ColladaGeometryTest, CornerListsMakeWholeDistinctTriangles) {
  // The fourth case has seven numbers, which make two triangles and drop the last number. The
  // fifth drops "1 1 3" for its repeated corner, and the flat normals are then numbered by the
  // faces kept, 0 and 1, without a gap.
  const struct {
    std::string inputs, p;
    Indices positions, normals;
  } cases[] = {
      // Three inputs sharing offset 0: one number per corner feeds all
      // three semantics (a corner takes one past the largest offset).
      {Inputs(0, 0, 0), "2 0 1", {{2, 0, 1}}, {{2, 0, 1}}},
      // An input that is not read still takes its place in each corner.
      {Inputs(0, 0, -1) + "<input semantic=\"COLOR\" source=\"#c\" offset=\"1\"/>", "2 9 0 9 1 9", {{2, 0, 1}},
       {{2, 0, 1}}},
      {Inputs(0, -1, -1), "0 0 1", {}, {}},
      {Inputs(0, -1, -1), "0 1 2 2 1 3 3", {{0, 1, 2}, {2, 1, 3}}, {{0, 0, 0}, {1, 1, 1}}},
      {Inputs(0, -1, -1), "0 1 2 1 1 3 0 2 3", {{0, 1, 2}, {0, 2, 3}}, {{0, 0, 0}, {1, 1, 1}}},
  };
  for (const auto& c : cases) {
    converter = std::make_unique<RecordingConverter>();
    const ConversionRun run = RunModel(OneGeometry(Group("x", c.inputs, c.p)));
    ASSERT_EQ(run.result, IFX_SUCCESS) << run.err;
    // An empty expectation means that no face survives, so nothing is compiled. The node is still
    // made, but as a plain group under the scene.
    if (c.positions.empty()) {
      EXPECT_TRUE(converter->meshes.empty()) << c.p;
      EXPECT_EQ(run.out.find("Geometry"), std::string::npos);
      EXPECT_NE(run.out.find("Group m.n \t Parent m.scene\nGroup m.n\t Parent m.scene\n"), std::string::npos);
      continue;
    }
    EXPECT_EQ(Mesh().positionIndices, c.positions) << c.p;
    EXPECT_EQ(Mesh().normalIndices, c.normals) << c.p;
  }
}

TEST_F(ColladaGeometryTest, WithoutNormalsFacesGetFlatOnesThenTheCreasePass) {
  // Two faces on the edge 0-1, folded by 30 degrees.
  const std::string positions = "0 0 0 1 0 0 0.5 -1 0 0.5 0.8660254 0.5";
  // Each corner is a position and a pair, so the faces are 0 2 1 and 0 1 3. Their flat normals are
  // (0, 0, 1) and (0, -0.5, 0.866), 30 degrees apart. The visual scene is empty, which does not
  // stop the geometry from being compiled.
  const std::string collada = Collada(
      Library("library_geometries",
              Geometry("g", positions, Group("x", Inputs(0, -1, 1), "0 0 2 1 1 2 0 0 1 1 3 2"), kSources)) +
      VisualScene(""));
  const struct {
    // Only 60 degrees is wider than the fold. There the two corners on the shared edge take the
    // other face's normal while the corner off the edge keeps its own: face 0 goes from 0 0 0 to 1
    // 0 1. A negative angle or one of 20 degrees leaves the faces flat.
    F32 crease;
    Indices normals;
  } cases[] = {
      {-1.0f, {{0, 0, 0}, {1, 1, 1}}},
      {60.0f, {{1, 0, 1}, {0, 0, 1}}},
      {20.0f, {{0, 0, 0}, {1, 1, 1}}},
  };
  for (const auto& c : cases) {
    converter = std::make_unique<RecordingConverter>();
    converter->creaseAngle = c.crease;
    ASSERT_EQ(RunModel(collada).result, IFX_SUCCESS);
    const RecordedMesh& mesh = Mesh();
    // The crease pass only changes indices; it adds no averaged normal.
    EXPECT_EQ(mesh.desc.normalCount, 2u);
    EXPECT_EQ(mesh.normalIndices, c.normals) << c.crease;
    EXPECT_EQ(mesh.normals[0], (Vector3{0, 0, 1}));
    // This normal is computed from rounded positions, so it is compared with a tolerance.
    EXPECT_NEAR(mesh.normals[1].y, -0.5f, 1e-6f);
    // Texture coordinates were given through offset 1 and read.
    EXPECT_EQ(mesh.texCoordIndices, (Indices{{0, 1, 2}, {0, 1, 2}}));
  }
}

TEST_F(ColladaGeometryTest, WithoutTextureCoordinatesEveryCornerTakesPairZero) {
  // The document has a texture-coordinate source, but no input names it.
  ASSERT_EQ(RunModel(OneGeometry(Group("x", Inputs(0, 1, -1), "0 0 1 1 2 2"))).result, IFX_SUCCESS);
  const RecordedMesh& mesh = Mesh();
  // One pair of zeros stands in for the three pairs of the source, which are not handed over when
  // no input refers to them.
  EXPECT_EQ(mesh.desc.texCoordCounts[0], 1u);
  ASSERT_EQ(mesh.texCoords.size(), 1u);
  EXPECT_EQ(mesh.texCoords[0].u, 0.0f);
  EXPECT_EQ(mesh.texCoords[0].v, 0.0f);
  EXPECT_EQ(mesh.texCoordIndices, (Indices{{0, 0, 0}}));
  EXPECT_EQ(mesh.normalIndices, (Indices{{0, 1, 2}}));
}

TEST_F(ColladaGeometryTest, FacesLeftOutAreNamedOnStandardError) {
  // The start shared by the expected lines. The rest of each gives how many faces were dropped,
  // why, and the first one, with triangles and groups both counted from 0.
  const std::string outside = "w3dconv: model.dae: geometry \"g\": left out ";
  const struct {
    // In the second case, 4 is one past the last position, -1 is negative and 99999999999 does not
    // fit in 32 bits. In the third, position indices are fine, but one triangle has normal 3, one
    // pair 3 and one pair -7, each outside its list.
    std::string groups;
    // The faces that must survive, in document order: a bad triangle does not take its neighbours
    // or its group with it.
    Indices kept;
    // All of standard error. The third case names group 1, since group 0 is intact, and the last
    // names triangle 1, the first with a repeated corner.
    std::string err;
  } cases[] = {
      // No VERTEX input: corners without positions.
      {Group("x", "<input semantic=\"NORMAL\" source=\"#g-nrm\" offset=\"0\"/>", "0 1 2"), {},
       outside + "1 triangle whose indices lie outside their lists (the first is triangle 0 of triangles group 0)\n"},
      {Group("x", Inputs(0, -1, -1), "0 1 4  0 1 -1  3 2 1  0 1 99999999999"), {{3, 2, 1}},
       outside + "3 triangles whose indices lie outside their lists (the first is triangle 0 of triangles group 0)\n"},
      {Group("y", Inputs(0, -1, -1), "0 1 2") +
           Group("x", Inputs(0, 1, 2), "0 0 0 1 1 1 2 3 2  0 0 0 1 1 1 2 2 3  0 0 0 1 1 1 2 2 -7  3 2 1 2 1 0 1 0 2"),
       {{0, 1, 2}, {3, 2, 1}},
       outside + "3 triangles whose indices lie outside their lists (the first is triangle 0 of triangles group 1)\n"},
      {Group("x", Inputs(0, -1, -1), "0 1 2  1 1 2  3 2 1  3 3 3"), {{0, 1, 2}, {3, 2, 1}},
       outside + "2 triangles whose corners are not three different positions (the first is triangle 1 of triangles "
                 "group 0)\n"},
  };
  for (const auto& c : cases) {
    converter = std::make_unique<RecordingConverter>();
    const ConversionRun run = RunModel(OneGeometry(c.groups));
    ASSERT_EQ(run.result, IFX_SUCCESS) << run.err;
    EXPECT_EQ(run.err, c.err);
    if (c.kept.empty()) {
      EXPECT_TRUE(converter->meshes.empty()) << c.groups;
      continue;
    }
    EXPECT_EQ(Mesh().positionIndices, c.kept) << c.groups;
  }
}

// Inputs the reader does not take are named once per geometry, and the faces
// are kept.
TEST_F(ColladaGeometryTest, InputsNotReadAreNamedOnStandardError) {
  const std::string geometry = "w3dconv: model.dae: geometry \"g\"";
  // A second set of coordinates that shares offset 1 with the first, so the corners still take two
  // numbers.
  const std::string uv2 = "<input semantic=\"TEXCOORD\" source=\"#g-uv\" offset=\"1\" set=\"2\"/>";
  // The colour shares the position's offset, so the index list looks the same as without it.
  const std::string colour = "<input semantic=\"COLOR\" source=\"#g-nrm\" offset=\"0\"/>";
  // Replaces the plain sources with a "vertices" element of its own that carries the extra inputs
  // beside POSITION.
  const auto vertices = [](const std::string& inputs) {
    return kSources + "<vertices id=\"g-vtx\"><input semantic=\"POSITION\" source=\"#g-pos\"/>" + inputs +
           "</vertices>";
  };
  const struct {
    // Two groups with colours must still give a single line. In the last case the group has its
    // own normals, so the line does not add that normals come from the faces.
    std::string groups;
    std::string sources;
    std::string err;
  } cases[] = {
      {Group("x", Inputs(0, -1, 1) + uv2, "0 0 1 1 2 2") + Group("y", Inputs(0, -1, 1), "1 1 3 2 2 0"), kSources,
       geometry + " has 2 sets of texture coordinates; only the last is read\n"},
      {Group("x", Inputs(0, -1, -1) + colour, "0 1 2") + Group("y", Inputs(0, -1, -1) + colour, "1 3 2"), kSources,
       geometry + " has vertex colours, which are left out\n"},
      // Three normals and pairs for four positions: too few to be read per position.
      {Group("x", Inputs(0, -1, -1), "0 1 2  1 3 2"),
       vertices("<input semantic=\"NORMAL\" source=\"#g-nrm\"/><input semantic=\"TEXCOORD\" source=\"#g-uv\"/>"),
       geometry + ": its vertices' NORMAL and TEXCOORD inputs are not read; the normals come from the faces\n"},
      {Group("x", Inputs(0, 0, -1), "0 1 2  2 1 0"), vertices("<input semantic=\"NORMAL\" source=\"#g-nrm\"/>"),
       geometry + ": its vertices' NORMAL input is not read\n"},
  };
  for (const auto& c : cases) {
    converter = std::make_unique<RecordingConverter>();
    const ConversionRun run = RunModel(
        Collada(Library("library_geometries", Geometry("g", "0 0 0 1 0 0 0 1 0 1 1 0", c.groups, c.sources)) +
                VisualScene("<node id=\"n\"><instance_geometry url=\"#g\"/></node>")));
    ASSERT_EQ(run.result, IFX_SUCCESS) << run.err;
    EXPECT_EQ(run.err, c.err) << c.groups;
    // Each case has two triangles, and both must be there whatever was not read.
    EXPECT_EQ(Mesh().positionIndices.size(), 2u) << c.groups;
  }
}

// Normals and texture coordinates a "vertices" element gives belong to its
// positions: each corner takes those at its position's index, unless a group
// names its own.
TEST_F(ColladaGeometryTest, VerticesGiveNormalsAndTexCoordsPerPosition) {
  // Four normals and four pairs, as many as there are positions, which is what allows them to be
  // read by position index. The fourth normal, (0, 0, -1), does not occur in kSources, so the two
  // lists can be told apart.
  const std::string sources =
      "<source id=\"v-nrm\"><float_array>0 0 1 0 1 0 1 0 0 0 0 -1</float_array></source>"
      "<source id=\"v-uv\"><float_array>0 0 1 0 0 1 1 1</float_array></source>" + kSources +
      "<vertices id=\"g-vtx\"><input semantic=\"POSITION\" source=\"#g-pos\"/>"
      "<input semantic=\"normal\" source=\"#v-nrm\"/><input semantic=\"TEXCOORD\" source=\"#v-uv\"/></vertices>";
  // Replaces the converter before each run, so Mesh() below refers to the latest one.
  const auto run = [&](const std::string& groups) {
    converter = std::make_unique<RecordingConverter>();
    return RunModel(Collada(Library("library_geometries", Geometry("g", "0 0 0 1 0 0 0 1 0 1 1 0", groups, sources)) +
                            VisualScene("<node id=\"n\"><instance_geometry url=\"#g\"/></node>")));
  };
  const ConversionRun perPosition = run(Group("x", Inputs(0, -1, -1), "0 1 2  1 3 2"));
  ASSERT_EQ(perPosition.result, IFX_SUCCESS) << perPosition.err;
  EXPECT_EQ(perPosition.err, "");
  // Without inputs of its own the group gives one index per corner, and that index serves for
  // position, normal and pair alike.
  const Indices corners{{0, 1, 2}, {1, 3, 2}};
  EXPECT_EQ(Mesh().normalIndices, corners);
  EXPECT_EQ(Mesh().texCoordIndices, corners);
  EXPECT_EQ(Mesh().normals, (std::vector<Vector3>{{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}}));
  ASSERT_EQ(Mesh().texCoords.size(), 4u);
  EXPECT_EQ(Mesh().texCoords[3].u, 1.0f);
  EXPECT_EQ(Mesh().texCoords[3].v, 1.0f);
  // A group's own normals win; the vertices' are told as not read, their
  // texture coordinates still taken.
  const ConversionRun own = run(Group("x", Inputs(0, 0, -1), "0 1 2  2 1 0"));
  ASSERT_EQ(own.result, IFX_SUCCESS) << own.err;
  // The message repeats the semantic as the document spells it, here in lower case.
  EXPECT_EQ(own.err, "w3dconv: model.dae: geometry \"g\": its vertices' normal input is not read\n");
  EXPECT_EQ(Mesh().normalIndices, (Indices{{0, 1, 2}, {2, 1, 0}}));
  // Three normals, not four: the list comes from the group's source, and the vertices' list is not
  // added to it.
  EXPECT_EQ(Mesh().normals.size(), 3u);
  EXPECT_EQ(Mesh().texCoordIndices, (Indices{{0, 1, 2}, {2, 1, 0}}));
}

// Groups of one geometry that differ in their inputs: a group without
// NORMAL takes face normals, one without TEXCOORD pair 0, while the others
// keep their own.
TEST_F(ColladaGeometryTest, GroupsWithoutNormalOrTexCoordInputsKeepTheirFaces) {
  // Corners take three numbers in "x", one in "y" and two in "z": the width is worked out for each
  // group, not once for the geometry. In "z", "1 1 3 2 2 0" gives positions 1 3 2 and pairs 1 2 0.
  const ConversionRun run = RunModel(OneGeometry(Group("x", Inputs(0, 1, 2), "0 0 1 1 1 2 2 2 0") +
                                                 Group("y", Inputs(0, -1, -1), "0 2 3") +
                                                 Group("z", Inputs(0, -1, 1), "1 1 3 2 2 0")));
  ASSERT_EQ(run.result, IFX_SUCCESS) << run.err;
  EXPECT_EQ(run.err, "");
  const RecordedMesh& mesh = Mesh();
  EXPECT_EQ(mesh.positionIndices, (Indices{{0, 1, 2}, {0, 2, 3}, {1, 3, 2}}));
  EXPECT_EQ(mesh.materials, (std::vector<U32>{0, 1, 2}));
  EXPECT_EQ(mesh.texCoordIndices, (Indices{{1, 2, 0}, {0, 0, 0}, {1, 2, 0}}));
  // The source's three normals, then one flat normal per face without.
  ASSERT_EQ(mesh.desc.normalCount, 5u);
  EXPECT_EQ(mesh.normalIndices, (Indices{{0, 1, 2}, {3, 3, 3}, {4, 4, 4}}));
  // The flat normal follows the winding. Face 0 2 3 runs clockwise seen from +z, so it points to
  // -z; face 1 3 2 runs the other way round and points to +z.
  EXPECT_EQ(mesh.normals[3], (Vector3{0, 0, -1}));
  EXPECT_EQ(mesh.normals[4], (Vector3{0, 0, 1}));
}

TEST_F(ColladaGeometryTest, GroupsNumberTheMaterialsAndLookUpTheirShaders) {
  std::string groups;
  // 300 groups go past the limit on material indices. "blue" has to find the material "blueID",
  // "Red" the material "red", and "none" matches nothing and falls back to the default shader.
  for (int g = 0; g < 300; ++g) {
    const std::string material = g == 0 ? "red" : g == 1 ? "blue" : g == 255 ? "Red" : "none";
    groups += Group(material, Inputs(0, -1, -1), g % 2 ? "1 2 3" : "0 1 2");
  }
  groups += "<polylist material=\"red\"/>";
  const std::string collada = Collada(
      Library("library_effects", PhongEffect("fx", "")) +
      Library("library_materials", Material("r", "red", "fx") + Material("b", "blueID", "fx")) +
      Library("library_geometries", Geometry("g", "0 0 0 1 0 0 0 1 0 1 1 0", groups)) +
      VisualScene("<node id=\"n\"><instance_geometry url=\"#g\"/></node>"));
  const ConversionRun run = RunModel(collada);
  ASSERT_EQ(run.result, IFX_SUCCESS) << run.err;
  EXPECT_EQ(run.err, "") << "triangles are read, so nothing is said about the polylist";
  const RecordedMesh& mesh = Mesh();
  ASSERT_EQ(mesh.materials.size(), 300u);
  // Groups 0 to 255 have an index each, and all later ones share 256, so group 299 ends up at 256
  // as well.
  for (U32 g = 0; g < 300; ++g) EXPECT_EQ(mesh.materials[g], std::min(g, 256u)) << g;
  const std::vector<std::string> style = Node("m.n").shaders;
  // Indices 0 to 256 make 257 entries in the node's style, not 300.
  ASSERT_EQ(style.size(), 257u) << "one mesh per material index";
  EXPECT_EQ(style[0], "m.red");
  EXPECT_EQ(style[1], "m.blueID");
  EXPECT_EQ(style[2], "DefaultShader");
  EXPECT_EQ(style[255], "m.red");
  EXPECT_EQ(style[256], "DefaultShader") << "groups from 256 on have no entry";
}

// Every kind of face group becomes triangles (polygons as fans from their
// first corner, strips keeping their winding); lines are told, not read.
TEST_F(ColladaGeometryTest, EveryKindOfFaceGroupIsCutIntoTriangles) {
  using Faces = std::vector<std::array<U32, 3>>;
  // A single input at offset 0, so the index lists below are plain lists of positions.
  const std::string vertex = "<input semantic=\"VERTEX\" source=\"#g-vtx\" offset=\"0\"/>";
  const struct {
    // A quad 0 1 2 3 becomes 0 1 2 and 0 2 3. In the second polylist the count 9 finds only three
    // corners left, so that polygon is not made. In the strip the second triangle is 2 1 3, not 1
    // 2 3, so that it faces the same way as the first.
    std::string group;
    Faces faces;
  } cases[] = {
      {"<polylist count=\"2\">" + vertex + "<vcount>4 3</vcount><p>0 1 2 3 1 4 2</p></polylist>",
       {{0, 1, 2}, {0, 2, 3}, {1, 4, 2}}},
      // A count beyond the corners left ends the list.
      {"<polylist count=\"2\">" + vertex + "<vcount>3 9</vcount><p>0 1 2 2 3 0</p></polylist>", {{0, 1, 2}}},
      {"<polygons count=\"2\">" + vertex + "<p>0 1 2 3</p><ph><p>1 4 2</p><h>0 1 2</h></ph></polygons>",
       {{0, 1, 2}, {0, 2, 3}, {1, 4, 2}}},
      {"<trifans count=\"1\">" + vertex + "<p>0 1 2 3</p></trifans>", {{0, 1, 2}, {0, 2, 3}}},
      {"<tristrips count=\"1\">" + vertex + "<p>0 1 2 3 4</p></tristrips>", {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}}},
  };
  for (const auto& c : cases) {
    converter = std::make_unique<RecordingConverter>();
    const ConversionRun run = RunModel(Collada(
        Library("library_geometries", Geometry("g", "0 0 0 1 0 0 1 1 0 0 1 0 2 0 0", c.group + "<lines/>")) +
        VisualScene("<node id=\"n\"><instance_geometry url=\"#g\"/></node>")));
    ASSERT_EQ(run.result, IFX_SUCCESS) << c.group;
    ASSERT_EQ(converter->meshes.size(), 1u) << c.group;
    EXPECT_EQ(converter->meshes[0].positionIndices, c.faces) << c.group;
    // Searched for rather than compared whole, because the polygon with a hole adds a line of its
    // own.
    EXPECT_NE(run.err.find("geometry \"g\" holds lines, which are no faces; they are left out\n"), std::string::npos)
        << run.err;
  }
  converter = std::make_unique<RecordingConverter>();
  // Two polygons with a hole each, to check that they are counted into one line.
  const ConversionRun holes = RunModel(OneGeometry("<polygons>" + Inputs(0, -1, -1) +
                                                   "<ph><p>0 1 2</p><h>0 1 3</h></ph><ph><p>0 1 3</p><h>0 2 3</h></ph>"
                                                   "</polygons>"));
  EXPECT_EQ(holes.err,
            "w3dconv: model.dae: geometry \"g\": the holes of 2 polygons are not read; each is read as its outline\n");
}

// A polygon its fan from the first corner does not cover is cut inside it:
// the triangles' areas add up to the polygon's, all face its way, and each
// corner keeps its normal and texture coordinates. A convex polygon keeps
// its fan; one that crosses itself keeps it too and is told.
TEST_F(ColladaGeometryTest, PolygonsTheFanDoesNotCoverAreCutInsideThem) {
  // An L (its fan from the first corner turns over), an arrowhead (begun
  // away from its notch), a pentagon and a bow tie.
  const std::string ell = "2 0 0 2 1 0 1 1 0 1 2 0 0 2 0 0 0 0";
  // The notch is corner 3 at (0.5, 1). The fan from corner 0 gives 2 and an overturned 0.5 instead
  // of the true 1.5. The zeros at the end only fill the list to six positions, matching the six
  // normals and pairs.
  const std::string arrow = "0 0 0 2 1 0 0 2 0 0.5 1 0 0 0 0 0 0 0";
  const std::string pentagon = "0 0 0 2 0 0 3 1 0 1 2 0 -1 1 0 0 0 0";
  // Edge 0-1 crosses edge 2-3, so no cut lies wholly inside. The fan's triangles then face
  // opposite ways, which is why the checks on direction and area are skipped for it.
  const std::string bowTie = "0 0 0 3 3 0 3 0 0 0 1 0 0 0 0 0 0 0";
  const struct {
    const std::string& positions;
    std::vector<U32> corners;
    double area;   // in the xy plane; negative for a clockwise polygon
    Indices fan;   // the fan, where it is kept
    bool told;
  } cases[] = {
      {ell, {0, 1, 2, 3, 4, 5}, 3, {}, false},
      {ell, {0, 5, 4, 3, 2, 1}, -3, {}, false},
      {arrow, {0, 1, 2, 3}, 1.5, {}, false},
      {pentagon, {0, 1, 2, 3, 4}, 5, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}, false},
      {bowTie, {0, 1, 2, 3}, -3, {{0, 1, 2}, {0, 2, 3}}, true},
  };
  // Six of each, one for every position, so that a corner can use the same number for all three.
  const std::string sources =
      "<source id=\"g-nrm\"><float_array>0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1</float_array></source>"
      "<source id=\"g-uv\"><float_array>0 0 1 0 1 1 0 1 0.5 0.5 0 0.5</float_array></source>";
  for (const auto& c : cases) {
    // Each corner's normal and texture coordinates have its position's index.
    std::string p, vcount = std::to_string(c.corners.size());
    // Each corner is written twice, once for the position and once for the offset that normal and
    // pair share: corners 0 5 4 become "0 0 5 5 4 4".
    for (const U32 corner : c.corners) p += std::to_string(corner) + " " + std::to_string(corner) + " ";
    // Both elements must be cut alike; only the polylist states its corner count, while polygons
    // has one p per polygon.
    for (const char* kind : {"polylist", "polygons"}) {
      const std::string group = std::string("<") + kind + " count=\"1\">" + Inputs(0, 1, 1) +
                                (kind == std::string("polylist") ? "<vcount>" + vcount + "</vcount>" : "") + "<p>" +
                                p + "</p></" + kind + ">";
      const std::string where = kind + (" " + p);
      converter = std::make_unique<RecordingConverter>();
      const ConversionRun run = RunModel(
          Collada(Library("library_geometries", Geometry("g", c.positions, group, sources)) +
                  VisualScene("<node id=\"n\"><instance_geometry url=\"#g\"/></node>")));
      ASSERT_EQ(run.result, IFX_SUCCESS) << where;
      const RecordedMesh& mesh = Mesh();
      // Cutting a polygon of n corners without adding any gives n - 2 triangles: four for the L,
      // two for the arrowhead.
      ASSERT_EQ(mesh.positionIndices.size(), c.corners.size() - 2) << where;
      if (!c.fan.empty()) {
        EXPECT_EQ(mesh.positionIndices, c.fan) << where;
      }
      // Holds only if the cut carries each corner's three indices together, since the document
      // gave them the same number.
      EXPECT_EQ(mesh.normalIndices, mesh.positionIndices) << where;
      EXPECT_EQ(mesh.texCoordIndices, mesh.positionIndices) << where;
      double area = 0;
      for (const auto& triangle : mesh.positionIndices) {
        const Vector3 &a = mesh.positions[triangle[0]], &b = mesh.positions[triangle[1]],
                      &d = mesh.positions[triangle[2]];
        // The triangle's signed area in the xy plane, positive when it runs counter-clockwise.
        // Working in double keeps the sum exact enough for the comparison below.
        const double turn = ((double(b.x) - a.x) * (double(d.y) - a.y) - (double(b.y) - a.y) * (double(d.x) - a.x)) / 2;
        if (!c.told) {
          // The product is positive when both have the same sign, so the clockwise L with its area
          // of -3 needs negative triangles.
          EXPECT_GT(turn * c.area, 0) << where << " faces its polygon's way";
        }
        // Sizes are added without their sign, so an overlap or a part outside raises the sum above
        // the polygon's area instead of cancelling out.
        area += std::abs(turn);
      }
      if (!c.told) {
        EXPECT_DOUBLE_EQ(area, std::abs(c.area)) << where;
      }
      EXPECT_EQ(run.err, c.told ? "w3dconv: model.dae: geometry \"g\": 1 polygon that is not convex cannot be cut into "
                                  "triangles inside it (crossing itself or without area); it is "
                                  "cut into a fan from its first corner, which turns triangles over, outside the "
                                  "polygon (the first is polygon 0 of triangles group 0)\n"
                                : "")
          << where;
    }
  }
}

TEST_F(ColladaGeometryTest, SourcesAreFoundByIdWithoutCase) {
  // "POS" and "pos" together hold ten numbers, which make three positions; the tenth, 5, is left
  // over and dropped. The third position is therefore the 0 1 0 that opens the second source.
  const std::string sources =
      "<source id=\"other\"><float_array>9 9 9</float_array></source>"
      "<source id=\"POS\"><float_array>0 0 0 1 0 0</float_array></source>"
      "<source id=\"pos\"><float_array>0 1 0 5</float_array></source>";
  // Two "vertices" elements share an id but for case, and the first has no positions. The second
  // has two POSITION inputs, of which the later, "#pos", is the one used; the 9 9 9 of "other"
  // must not show up.
  const std::string mesh =
      "<geometry id=\"g\"><mesh>" + sources +
      "<vertices id=\"v\"><input semantic=\"NORMAL\" source=\"#other\"/></vertices>"
      "<vertices id=\"V\"><input semantic=\"position\" source=\"#other\"/><input semantic=\"POSITION\" "
      "source=\"#pos\"/></vertices><triangles><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2</p>"
      "</triangles></mesh></geometry>";
  ASSERT_EQ(RunModel(Collada(Library("library_geometries", mesh))).result, IFX_SUCCESS);
  const RecordedMesh& read = Mesh();
  // "POS" and "pos" both match: their numbers are appended in order, taken
  // three at a time.
  ASSERT_EQ(read.positions.size(), 3u);
  EXPECT_EQ(read.positions[2], (Vector3{0, 1, 0}));
}

TEST_F(ColladaGeometryTest, AGeometryThatCannotBeCompiledEndsTheRun) {
  // The converter refuses this mesh by name, and its result has to come out of the run unchanged.
  converter->failingGeometry = "m.g";
  const ConversionRun run = RunModel(OneGeometry(Group("x", Inputs(0, -1, -1), "0 1 2")));
  EXPECT_EQ(run.result, IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(run.err, "w3dconv: model.dae: geometry \"m.g\" cannot be compiled (result 0x80000006: a value out of range)\n");
  // The visual scene is built after the geometries, so a failure there leaves no scene node and
  // nothing is written.
  EXPECT_FALSE(Node("m.scene").found);
  EXPECT_EQ(KmlTestEngine::writes, 0);
}

}  // namespace
