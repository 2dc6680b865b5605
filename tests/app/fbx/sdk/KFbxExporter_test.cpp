/*
 * Writes scenes through KFbxExporter in its five formats and judges the outcome by exact text, by
 * reading the file back, or by the error line and what a failed write leaves behind. Write runs
 * the exporter's steps in order and ConverterOptions supplies the settings. ReadSceneFile loads
 * the result, and CountsByNode turns source and copy into figures by node name, so the two can be
 * compared even where a format arranges nodes differently.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "FbxSdkTestKit.h"
#include "KFbxExporter.h"
#include "KFbxStreamOptions.h"
#include "TestPaths.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

std::string FileText(const std::filesystem::path& path) {
  // Binary mode keeps line ends as written, so the text can be compared byte for byte. A file that
  // can't be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The writer's options as the converter sets them for each writer.
std::unique_ptr<KFbxStreamOptions> ConverterOptions(int writer) {
  switch (writer) {
    case 0: {
      auto options = std::make_unique<KFbxStreamOptionsFbxWriter>();
      // EMBEDDED is left out and so keeps its initial false.
      for (const char* name : {"MATERIAL", "TEXTURE", "LINK", "SHAPE", "GOBO", "ANIMATION", "GLOBAL SETTINGS"})
        options->SetBoolOption(name, true);
      return options;
    }
    case 1:
      return std::make_unique<KFbxStreamOptionsDxfWriter>();
    case 2: {
      auto options = std::make_unique<KFbxStreamOptions3dsWriter>();
      options->SetBoolOption("MATERIAL", true);
      options->SetBoolOption("TEXTURE", true);
      return options;
    }
    case 3:
      return std::make_unique<KFbxStreamOptionsObjWriter>();
    // Writer 4, COLLADA, lands here.
    default: {
      auto options = std::make_unique<KFbxStreamOptionsColladaWriter>();
      options->SetBoolOption("TRIANGULATE", true);
      return options;
    }
  }
}

// Stops at the first step that fails, so WriteScene runs only with a file name and a format
// already set. Callers pass the registry's writer index, and the shift by four turns it into the
// exporter's format number. Options may be null.
bool Write(KFbxSdkManager& manager, const KFbxScene& scene, const std::filesystem::path& path, int writer,
           const KFbxStreamOptions* options) {
  auto exporter = manager.CreateExporter("");
  return exporter->Initialize(path.string()) && exporter->SelectFormat(writer + 4) &&
         exporter->WriteScene(scene, options);
}

// Triangles of the polygons' fans and polygon counts of the meshes at and
// below each node, by node name.
struct MeshCounts {
  int polygons = 0;
  int triangles = 0;
  int clusters = 0;
};

std::map<std::string, MeshCounts> CountsByNode(KFbxNode* root) {
  std::map<std::string, MeshCounts> counts;
  for (KFbxNode* node : AllNodes(root)) {
    // Indexing creates the entry even for a node without a mesh, so cameras and lamps can be
    // looked up by name with zero counts. Nodes that share a name add into one entry.
    MeshCounts& own = counts[node->ObjectName()];
    std::vector<KFbxNode*> below = AllNodes(node);
    // AllNodes leaves out the node it starts from, so the node itself is added for its own mesh to
    // count. A mesh below a node counts for that node too, which still finds the geometry when a
    // reader hangs it on a child.
    below.push_back(node);
    for (KFbxNode* holder : below) {
      const KFbxMesh* mesh = holder->MeshAttribute();
      if (!mesh) continue;
      own.polygons += mesh->PolygonCount();
      for (int p = 0; p < mesh->PolygonCount(); ++p) own.triangles += mesh->PolygonSize(p) - 2;
      // The cast gives null for a mesh without a skin, and only the first skin's clusters are
      // counted.
      if (const auto* skin = dynamic_cast<const KFbxSkin*>(mesh->DeformerAt(0, KFbxDeformer::kSkin)))
        own.clusters += skin->ClusterCount();
    }
  }
  return counts;
}

TEST(KFbxExporter, DxfHasOneFacePerFanTriangleInWorldCoordinates) {
  KFbxScene scene;
  // DXF is made of lines, so a line break in a layer name would split it; the expected text has an
  // underscore in its place.
  KFbxNode& node = scene.RootNode()->AddChild("quad\nplate");
  KFbxXMatrix lifted;
  lifted.SetTranslationRotationScaling({0, 0, 2, 0}, {}, {1, 1, 1, 0});
  node.AddTransformPart(lifted);
  KFbxGeometricOffset offset;
  // The offset halves x and y of the geometry and the node's transform lifts it by 2, so the
  // corner (2, 1, 0) must be written as (1, 0.5, 2).
  offset.scaling = {0.5, 0.5, 1, 0};
  node.SetGeometricOffset(offset);
  auto mesh = std::make_unique<KFbxMesh>("m");
  mesh->InitControlPoints(4);
  mesh->ControlPoints() = {{0, 0, 0, 1}, {2, 0, 0, 1}, {2, 1, 0, 1}, {0, 1, 0, 1}};
  mesh->BeginPolygonAt();
  for (int corner : {0, 1, 2, 3}) mesh->AddPolygonCorner(corner);
  mesh->BeginPolygonAt();
  mesh->AddPolygonCorner(0);
  mesh->AddPolygonCorner(1);  // too few corners for a face
  node.SetAttribute(std::move(mesh));

  TempTestFolder folder;
  auto manager = KFbxSdkManager::CreateManager();
  ASSERT_TRUE(Write(*manager, scene, folder.Path() / "quad.dxf", 1, nullptr));
  // A 3DFACE holds four points, so a triangle repeats its third: the quad's fan gives corners 0,
  // 1, 2, 2 here and 0, 2, 3, 3 in the second face. Codes 10 to 13 carry x, 20 to 23 y and 30 to
  // 33 z.
  const std::string face1 =
      "  0\n3DFACE\n  8\nquad_plate\n"
      " 10\n0\n 20\n0\n 30\n2\n"
      " 11\n1\n 21\n0\n 31\n2\n"
      " 12\n1\n 22\n0.5\n 32\n2\n"
      " 13\n1\n 23\n0.5\n 33\n2\n";
  const std::string face2 =
      "  0\n3DFACE\n  8\nquad_plate\n"
      " 10\n0\n 20\n0\n 30\n2\n"
      " 11\n1\n 21\n0.5\n 31\n2\n"
      " 12\n0\n 22\n0.5\n 32\n2\n"
      " 13\n0\n 23\n0.5\n 33\n2\n";
  // Comparing the whole file also shows that the two-corner polygon wrote no face.
  EXPECT_EQ(FileText(folder.Path() / "quad.dxf"),
            "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n"
            "  0\nSECTION\n  2\nENTITIES\n" +
                face1 + face2 + "  0\nENDSEC\n  0\nEOF\n");
}

int TotalTriangles(const std::map<std::string, MeshCounts>& counts, const std::vector<const char*>& meshes) {
  int total = 0;
  // A name missing from the counts makes at() throw and fails the test, rather than passing as
  // zero.
  for (const char* mesh : meshes) total += counts.at(mesh).triangles;
  return total;
}

// Each writer's file reads back with the node names and geometry counts of
// the scene. Formats without polygons hold the fans' triangles; the FBX
// writer leaves cameras out and OBJ and DXF keep meshes only; the library
// names a drawing's only layer after the drawing, so DXF is checked by its
// triangles and its layer names.
TEST(KFbxExporter, ScenesWrittenByEachWriterReadBack) {
  const struct {
    const char* file;
    std::vector<const char*> meshes;
    std::vector<const char*> others;
  } scenes[] = {
      {"fbx/assimp_global_settings.fbx", {"Mball", "Cube"}, {"Camera", "Camera.001", "Lamp", "Lamp.001"}},
      {"fbx/assimp_huesitos.fbx", {"Cylinder"}, {"Armature", "Lamp", "Camera"}},
  };
  // The position in this table is the writer index, so the order must match the registry's. The
  // flags say whether polygon counts survive the format and whether nodes without meshes are
  // looked for.
  const struct {
    const char* extension;
    bool polygons;
    bool others;
  } writers[] = {{"fbx", true, true}, {"dxf", false, false}, {"3ds", false, true}, {"obj", true, false}, {"dae", false, true}};
  for (const auto& scene : scenes) {
    const ReadResult original = ReadSceneFile(TestFile(scene.file));
    ASSERT_TRUE(original.read) << scene.file;
    const auto counts = CountsByNode(original.scene->RootNode());
    TempTestFolder folder;
    for (int writer = 0; writer < 5; ++writer) {
      const auto& w = writers[writer];
      const auto path = folder.Path() / (std::string("scene.") + w.extension);
      const auto options = ConverterOptions(writer);
      // The capture covers the write alone, since ReadSceneFile opens its own and two can't be
      // open together.
      CaptureStdout();
      const bool written = Write(*original.manager, *original.scene, path, writer, options.get());
      EXPECT_EQ(GetCapturedStdout(), "");
      ASSERT_TRUE(written) << scene.file << " " << w.extension;
      const ReadResult back = ReadSceneFile(path);
      ASSERT_TRUE(back.read) << scene.file << " " << w.extension;
      const auto backCounts = CountsByNode(back.scene->RootNode());
      if (writer == 1) {
        int triangles = 0;
        // Each face in the drawing is one fan triangle, so the polygons read back are compared
        // with the source's triangles, summed over the whole scene because mesh names may not
        // return.
        for (KFbxNode* node : AllNodes(back.scene->RootNode()))
          if (node->MeshAttribute()) triangles += node->MeshAttribute()->PolygonCount();
        EXPECT_EQ(triangles, TotalTriangles(counts, scene.meshes)) << scene.file;
        // Code 8 comes before a layer name, so searching for the pair won't match the name
        // elsewhere in the text.
        for (const char* mesh : scene.meshes)
          EXPECT_NE(FileText(path).find(std::string("  8\n") + mesh + "\n"), std::string::npos) << mesh;
        continue;
      }
      for (const char* mesh : scene.meshes) {
        ASSERT_TRUE(backCounts.count(mesh)) << w.extension << " " << mesh;
        const MeshCounts& got = backCounts.at(mesh);
        if (w.polygons) {
          EXPECT_EQ(got.polygons, counts.at(mesh).polygons) << w.extension << " " << mesh;
        }
        // Fan counts hold whether or not the writer split the polygons: a quad counts 2, and so do
        // the two triangles made from it.
        EXPECT_EQ(got.triangles, counts.at(mesh).triangles) << w.extension << " " << mesh;
      }
      if (w.others) {
        for (const char* name : scene.others) EXPECT_TRUE(backCounts.count(name)) << w.extension << " " << name;
      }
    }
    // The COLLADA file is still in the folder after the loop, which looked at names only; here the
    // nodes must also come back as a camera and a light.
    const ReadResult dae = ReadSceneFile(folder.Path() / "scene.dae");
    EXPECT_NE(FindNode(dae.scene->RootNode(), "Camera")->CameraAttribute(), nullptr);
    EXPECT_NE(FindNode(dae.scene->RootNode(), "Lamp")->LightAttribute(), nullptr);
  }
}

TEST(KFbxExporter, SkinsSurviveFbxAndCollada) {
  const ReadResult original = ReadSceneFile(TestFile("fbx/assimp_huesitos.fbx"));
  ASSERT_TRUE(original.read);
  TempTestFolder folder;
  // COLLADA keeps only the bones that move something (Bone.005 moves nothing).
  const struct {
    int writer;
    const char* file;
    int clusters;
  } cases[] = {{0, "rig.fbx", 9}, {4, "rig.dae", 8}};
  for (const auto& c : cases) {
    const auto options = ConverterOptions(c.writer);
    ASSERT_TRUE(Write(*original.manager, *original.scene, folder.Path() / c.file, c.writer, options.get()));
    const ReadResult back = ReadSceneFile(folder.Path() / c.file);
    ASSERT_TRUE(back.read) << c.file;
    const auto counts = CountsByNode(back.scene->RootNode());
    // The source has nine clusters, one for each bone, so COLLADA's eight is the nine less
    // Bone.005.
    EXPECT_EQ(counts.at("Cylinder").clusters, c.clusters) << c.file;
    EXPECT_EQ(counts.at("Cylinder").triangles, CountsByNode(original.scene->RootNode()).at("Cylinder").triangles);
    // The bone must return as a skeleton node, not just as a plain node with the right name.
    EXPECT_NE(FindNode(back.scene->RootNode(), "Bone.008")->SkeletonAttribute(), nullptr) << c.file;
  }
}

TEST(KFbxExporter, OnlyTriangulateChangesWhatIsWritten) {
  const ReadResult original = ReadSceneFile(TestFile("fbx/assimp_global_settings.fbx"));
  ASSERT_TRUE(original.read);
  TempTestFolder folder;
  ASSERT_TRUE(Write(*original.manager, *original.scene, folder.Path() / "quads.dae", 4, nullptr));
  // Null options leave the cube's six quads whole; with TRIANGULATE set below, each becomes two
  // triangles, hence 12. The temporary read result lives until the end of the statement, so its
  // nodes are valid while they are counted.
  EXPECT_EQ(CountsByNode(ReadSceneFile(folder.Path() / "quads.dae").scene->RootNode()).at("Cube").polygons, 6);
  KFbxStreamOptionsColladaWriter triangulate;
  triangulate.SetBoolOption("TRIANGULATE", true);
  ASSERT_TRUE(Write(*original.manager, *original.scene, folder.Path() / "triangles.dae", 4, &triangulate));
  EXPECT_EQ(CountsByNode(ReadSceneFile(folder.Path() / "triangles.dae").scene->RootNode()).at("Cube").polygons, 12);
}

TEST(KFbxExporter, FailuresLeaveNoFileAndSayWhy) {
  TempTestFolder folder;
  auto manager = KFbxSdkManager::CreateManager();
  // A scene made in memory and never filled by an importer; this OBJ write must refuse it before a
  // file appears.
  KFbxScene* empty = manager->CreateScene("");
  const auto obj = folder.Path() / "empty.obj";
  CaptureStderr();
  EXPECT_FALSE(Write(*manager, *empty, obj, 3, nullptr));
  EXPECT_EQ(GetCapturedStderr(), "w3dconv: " + obj.string() + ": the scene holds nothing read from a file\n");
  EXPECT_FALSE(std::filesystem::exists(obj));

  const ReadResult original = ReadSceneFile(TestFile("fbx/assimp_global_settings.fbx"));
  // The DXF and OBJ writers must report a missing folder in the same words, and must not create
  // it.
  for (int writer : {1, 3}) {
    const auto nowhere = folder.Path() / "missing" / (writer == 1 ? "scene.dxf" : "scene.obj");
    CaptureStderr();
    EXPECT_FALSE(Write(*original.manager, *original.scene, nowhere, writer, nullptr));
    EXPECT_EQ(GetCapturedStderr(), "w3dconv: cannot write " + nowhere.string() + ": No such file or directory\n");
    EXPECT_FALSE(std::filesystem::exists(nowhere.parent_path()));
  }

  // Every writer into a full disk: the line names the file and the reason,
  // and the files written before the full one (OBJ's material library
  // first) are not left either.
  std::filesystem::create_symlink("/dev/full", folder.Path() / "full");
  // Linux's /dev/full can be opened but fails every write for lack of space, so the error arises
  // while writing, not on opening as with the missing folder above.
  for (int writer = 0; writer < 5; ++writer) {
    CaptureStderr();
    EXPECT_FALSE(Write(*original.manager, *original.scene, folder.Path() / "full", writer, nullptr)) << writer;
    EXPECT_EQ(GetCapturedStderr(), "w3dconv: cannot write " + (folder.Path() / "full").string() + ": No space left on device\n")
        << writer;
  }
  // The one entry left is the link itself, so a material library or other side file left behind
  // would raise the count.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
  // Cleaning up after a failed write must not remove or replace the device that the link points
  // to.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));

  auto exporter = manager->CreateExporter("");
  CaptureStderr();
  // Initialize was not called, so the place of the file name in the message is empty. The scene is
  // empty too, which shows that the missing name is reported first.
  EXPECT_FALSE(exporter->WriteScene(*empty, nullptr));
  EXPECT_EQ(GetCapturedStderr(), "w3dconv: : no file was named to write\n");
}

}  // namespace
