// The KMZ writer's cases: names of the output and of textures, image
// channels and pixel order, geometry at full resolution and meshes of other
// layouts, texts XML cannot carry, deep trees, and every failure leaving
// nothing behind.

#include "KmzWriter.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "ConverterProgram.h"
#include "IFXIdentity.h"
#include "IFXMaterialResource.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "IFXModelData.h"
#include "IFXPalette.h"
#include "IFXSceneGraph.h"
#include "IFXTextureManager.h"
#include "IFXTextureObject.h"
#include "KmzTestKit.h"
#include "TextureImageDesc.h"
#include "WorkingFolders.h"

namespace kmz_writer_test {

namespace fs = std::filesystem;
using namespace kmz_kit;

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Runs the writer's steps on the scene's palettes, as the builder does.
IFXRESULT WriteSteps(KmzWriter& writer, SceneBuilder& builder, const std::string& output) {
  IFXRESULT result = writer.Begin(output);
  if (IFXSUCCESS(result)) result = writer.WriteImages(builder.texturePalette.Get());
  if (IFXSUCCESS(result)) result = writer.SetMaterialPalette(builder.materialPalette.Get());
  if (IFXSUCCESS(result)) result = writer.WriteMaterials(builder.shaderPalette.Get());
  if (IFXSUCCESS(result)) result = writer.WriteGeometries(builder.modelPalette.Get());
  if (IFXSUCCESS(result)) result = writer.WriteVisualScene(builder.nodePalette.Get());
  if (IFXSUCCESS(result)) result = writer.Finish(output);
  return result;
}

// A writer that keeps each bitmap's bytes as FreeImage holds them, and can
// fail to save.
struct SavedBitmap {
  bool tiff = false;
  U32 width = 0;
  U32 height = 0;
  std::vector<std::vector<U8>> scanlines;  // scanline 0 first
};
std::vector<SavedBitmap> g_saved;
bool g_failSaving = false;

class RecordingKmzWriter final : public KmzWriter {
 protected:
  bool SaveImage(FIBITMAP* bitmap, bool tiff, const fs::path& file) override {
    SavedBitmap saved;
    saved.tiff = tiff;
    saved.width = FreeImage_GetWidth(bitmap);
    saved.height = FreeImage_GetHeight(bitmap);
    for (U32 y = 0; y < saved.height; ++y) {
      const BYTE* line = FreeImage_GetScanLine(bitmap, static_cast<int>(y));
      saved.scanlines.emplace_back(line, line + saved.width * FreeImage_GetBPP(bitmap) / 8);
    }
    g_saved.push_back(std::move(saved));
    return !g_failSaving && KmzWriter::SaveImage(bitmap, tiff, file);
  }
};

// The builder's steps through a recording writer, which goes before the
// result is returned, as the builder's own writer does.
IFXRESULT WriteRecorded(SceneBuilder& builder, const std::string& output) {
  RecordingKmzWriter writer;
  return WriteSteps(writer, builder, output);
}

class KmzWriterTest : public ::testing::Test {
 protected:
  KmzWriterTest() {
    g_saved.clear();
    g_failSaving = false;
    fs::create_directories(m_out);
  }
  // Writes through the builder; the archive's entries.
  std::vector<ArchiveEntry> Write(KmzScene& scene, const std::string& name, IFXRESULT expected = IFX_SUCCESS) {
    const fs::path output = m_out / name;
    EXPECT_EQ(scene.builder.Write(output.string()), expected) << name;
    return ReadArchive(output);
  }

  ScopedKmzRun m_run;
  fs::path m_out = m_run.Temp() / "out";
};

HandMesh Triangle() {
  HandMesh mesh;
  mesh.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  mesh.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  mesh.texCoords = {0, 0, 1, 0, 0, 1};
  mesh.faces = {0, 1, 2};
  return mesh;
}

// ---------------------------------------------------------------------------
// Names of the output

TEST_F(KmzWriterTest, TheModelIsNamedAfterTheOutputsFileName) {
  fs::create_directories(m_run.Temp() / "work" / "sub");
  ScopedCurrentFolder work(m_run.Temp() / "work");
  const fs::path absolute = m_run.Temp() / "abs" / "x.KMZ";
  fs::create_directories(absolute.parent_path());
  struct Case {
    std::string output;
    fs::path file;  // where the archive lands
    std::string baseName;
    std::string model;  // the model's file
  } cases[] = {
      {"sub/city.kmz", m_run.Temp() / "work" / "sub" / "city.kmz", "city", "city.dae"},
      {"city", m_run.Temp() / "work" / "city", "city", "city.dae"},  // no extension: the whole name
      {"city.v2.kmz", m_run.Temp() / "work" / "city.v2.kmz", "city.v2", "city.v2.dae"},
      {absolute.string(), absolute, "x", "x.dae"},
      {"back\\slash.kml", m_run.Temp() / "work" / "back\\slash.kml", "slash", "slash.dae"},
      // The link is a URI: '#' would end its path, '%' begin an escape.
      {"no#1 50%.kmz", m_run.Temp() / "work" / "no#1 50%.kmz", "no#1 50%", "no_1 50_.dae"},
  };
  for (const Case& c : cases) {
    KmzScene scene;
    KmzWriter writer;
    ASSERT_EQ(WriteSteps(writer, scene.builder, c.output), IFX_SUCCESS) << c.output;
    EXPECT_EQ(writer.BaseName(), c.baseName);
    EXPECT_EQ(writer.ColladaFileName(), c.model);
    const std::vector<ArchiveEntry> entries = ReadArchive(c.file);
    ASSERT_EQ(EntryNames(entries), (std::vector<std::string>{"files/" + c.model, "doc.kml"})) << c.output;
    EXPECT_TRUE(Contains(entries[1].content, "<![CDATA[" + c.baseName + "]]>"));
    EXPECT_TRUE(Contains(entries[1].content, "<href>files/" + c.model + "</href>"));
    EXPECT_TRUE(fs::equivalent(fs::current_path(), m_run.Temp() / "work"));  // never changed
  }
}

// A scene of nothing but the default entries, written without -T, -N, -U
// and -Y: the two documents' entries only, every library empty but for the
// default entries, the model's head and the KML's numbers at their defaults.
TEST_F(KmzWriterTest, ADefaultSceneGivesTheTwoDocumentsOnly) {
  KmzScene scene;
  const std::vector<ArchiveEntry> entries = Write(scene, "empty.kmz");
  ASSERT_EQ(EntryNames(entries), (std::vector<std::string>{"files/empty.dae", "doc.kml"}));
  const std::string& dae = entries[0].content;
  EXPECT_TRUE(Contains(dae,
                       "        <unit meter=\"1.00000000000000\" />\n"
                       "        <up_axis>Z_UP</up_axis>\n"
                       "    </asset>\n"
                       "    <library_images>\n"
                       "        <image id=\"0-image\" name=\"DefaultTexture\" />\n"
                       "    </library_images>\n"));
  EXPECT_TRUE(Contains(dae,
                       "    <library_geometries>\n"
                       "        <geometry id=\"0-geometry\" name=\"DefaultModel\" />\n"
                       "    </library_geometries>\n"
                       "    <library_nodes />\n"
                       "    <library_visual_scenes>\n"
                       "        <visual_scene id=\"QuorvScene\" name=\"QuorvScene\" />\n"
                       "    </library_visual_scenes>\n"));
  const std::string& kml = entries[1].content;
  EXPECT_TRUE(Contains(kml,
                       "            <heading>0.00000000000000</heading>\n"
                       "            <tilt>45.00000000000000</tilt>\n"
                       "            <latitude>0.00000000000000</latitude>\n"
                       "            <longitude>0.00000000000000</longitude>\n"
                       "            <range>1.00000000000000</range>\n"));
  EXPECT_TRUE(Contains(kml,
                       "                    <latitude>0.00000000000000</latitude>\n"
                       "                    <longitude>0.00000000000000</longitude>\n"));
  EXPECT_TRUE(Contains(kml, "                <ResourceMap />\n"));
}

TEST_F(KmzWriterTest, WithoutPalettesEveryLibraryStaysEmpty) {
  KmzWriter writer;
  const std::string output = (m_out / "bare.kmz").string();
  // Nothing works before Begin.
  EXPECT_EQ(writer.WriteImages(nullptr), IFX_E_NOT_SET_UP);
  EXPECT_EQ(writer.WriteMaterials(nullptr), IFX_E_NOT_SET_UP);
  EXPECT_EQ(writer.WriteGeometries(nullptr), IFX_E_NOT_SET_UP);
  EXPECT_EQ(writer.WriteVisualScene(nullptr), IFX_E_NOT_SET_UP);
  EXPECT_EQ(writer.Finish(output), IFX_E_NOT_SET_UP);
  ASSERT_EQ(writer.Begin(output), IFX_SUCCESS);
  for (IFXRESULT result : {writer.WriteImages(nullptr), writer.SetMaterialPalette(nullptr),
                           writer.WriteMaterials(nullptr), writer.WriteGeometries(nullptr),
                           writer.WriteVisualScene(nullptr), writer.Finish(output)}) {
    EXPECT_EQ(result, IFX_SUCCESS);
  }
  const std::vector<ArchiveEntry> entries = ReadArchive(output);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(Contains(entries[0].content,
                       "    </asset>\n"
                       "    <library_images />\n"
                       "    <library_materials />\n"
                       "    <library_effects />\n"
                       "    <library_geometries />\n"
                       "    <library_nodes />\n"
                       "    <library_visual_scenes>\n"
                       "        <visual_scene id=\"QuorvScene\" name=\"QuorvScene\" />\n"
                       "    </library_visual_scenes>\n"
                       "    <scene>\n"
                       "        <instance_visual_scene url=\"#QuorvScene\" />\n"
                       "    </scene>\n"
                       "</COLLADA>\n"));
}

// ---------------------------------------------------------------------------
// Images

TEST_F(KmzWriterTest, ChannelsDecideTheImageFile) {
  KmzScene scene;
  scene.AddTexture("one", 2, 2, 1, Pattern(2, 2, 1));
  scene.AddTexture("three", 2, 2, 3, Pattern(2, 2, 3));
  scene.AddTexture("four", 2, 2, 4, Pattern(2, 2, 4));
  const std::vector<ArchiveEntry> entries = Write(scene, "t.kmz");
  EXPECT_EQ(EntryNames(entries),
            (std::vector<std::string>{"files/three.jpg", "files/four.tif", "files/t.dae", "doc.kml"}));
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_TRUE(Contains(entries[2].content,
                       "        <image id=\"1-image\" name=\"one\">\n"
                       "            <init_from />\n"
                       "        </image>\n"
                       "        <image id=\"2-image\" name=\"three\">\n"
                       "            <init_from>../images/three.jpg</init_from>\n"
                       "        </image>\n"
                       "        <image id=\"3-image\" name=\"four\">\n"
                       "            <init_from>../images/four.tif</init_from>\n"
                       "        </image>\n"));
  EXPECT_TRUE(Contains(entries[3].content,
                       "                <ResourceMap>\n"
                       "                    <Alias>\n"
                       "                        <targetHref>three.jpg</targetHref>\n"
                       "                        <sourceHref>../images/three.jpg</sourceHref>\n"
                       "                    </Alias>\n"
                       "                    <Alias>\n"
                       "                        <targetHref>four.tif</targetHref>\n"
                       "                        <sourceHref>../images/four.tif</sourceHref>\n"
                       "                    </Alias>\n"
                       "                </ResourceMap>\n"));
  EXPECT_TRUE(entries[0].content.starts_with("\xFF\xD8"));  // JPEG
  EXPECT_TRUE(entries[1].content.starts_with("II*") || entries[1].content.starts_with("MM"));  // TIFF
}

// Row y of the texture is scanline y of the bitmap (FreeImage's bottom row
// first, as the texture holds them) and each channel sits at FreeImage's own
// place for it: red at byte 2 of a pixel, blue at byte 0.
TEST_F(KmzWriterTest, PixelsReachTheBitmapInFreeImagesOrder) {
  KmzScene scene;
  // 16 x 32: the bottom 16 rows red, the top 16 blue (whole JPEG blocks, so
  // the colours survive the texture's codec); alpha 0x80 left, 0x40 right.
  std::vector<U8> rgb;
  std::vector<U8> rgba;
  for (U32 y = 0; y < 32; ++y) {
    for (U32 x = 0; x < 16; ++x) {
      const bool red = y < 16;
      rgb.insert(rgb.end(), {U8(red ? 255 : 0), 0, U8(red ? 0 : 255)});
      rgba.insert(rgba.end(), {U8(red ? 255 : 0), 0, U8(red ? 0 : 255), U8(x < 8 ? 0x80 : 0x40)});
    }
  }
  scene.AddTexture("rgb", 16, 32, 3, rgb);
  scene.AddTexture("rgba", 16, 32, 4, rgba);
  ASSERT_EQ(WriteRecorded(scene.builder, (m_out / "p.kmz").string()), IFX_SUCCESS);
  ASSERT_EQ(g_saved.size(), 2u);
  for (U32 t = 0; t < 2; ++t) {
    const U32 channels = 3 + t;
    const SavedBitmap& saved = g_saved[t];
    EXPECT_EQ(saved.tiff, channels == 4);
    ASSERT_EQ(saved.width, 16u);
    ASSERT_EQ(saved.height, 32u);
    TextureImageDesc desc;
    const std::vector<U8> copy = TexturePixels(scene.builder, 1 + t, desc);
    for (U32 y = 0; y < 32; ++y) {
      for (U32 x = 0; x < 16; ++x) {
        const U8* in = &copy[(y * 16 + x) * channels];
        const U8* out = &saved.scanlines[y][x * channels];
        ASSERT_EQ(out[FI_RGBA_RED], in[0]) << t << " " << x << " " << y;
        ASSERT_EQ(out[FI_RGBA_GREEN], in[1]);
        ASSERT_EQ(out[FI_RGBA_BLUE], in[2]);
        if (channels == 4) {
          ASSERT_EQ(out[FI_RGBA_ALPHA], in[3]);
        }
      }
    }
    // In memory: blue, green, red (and alpha) of a red pixel at the bottom
    // and of a blue one at the top.
    EXPECT_LT(saved.scanlines[0][0], 20);
    EXPECT_GT(saved.scanlines[0][2], 235);
    EXPECT_GT(saved.scanlines[31][0], 235);
    EXPECT_LT(saved.scanlines[31][2], 20);
    if (channels == 4) {
      EXPECT_EQ(saved.scanlines[0][3], 0x80);
      EXPECT_EQ(saved.scanlines[0][15 * 4 + 3], 0x40);
    }
  }
}

// Texture names reach the disk and the archive only as safe file names, all
// in the staging folder's "files/" level; the image keeps the palette name.
TEST_F(KmzWriterTest, TextureNamesStayInsideTheStagingFolder) {
  KmzScene scene;
  const std::string longName(300, 'z');
  for (const std::string& name : {std::string("../../evil"), std::string("a/b"), std::string("a\\b"),
                                  std::string(""), std::string("x#y"), longName}) {
    scene.AddTexture(name, 1, 1, 3, {10, 20, 30});
  }
  const std::vector<ArchiveEntry> entries = Write(scene, "n.kmz");
  const std::string cut = std::string(251, 'z').append(".jpg");
  EXPECT_EQ(EntryNames(entries),
            (std::vector<std::string>{"files/.._.._evil.jpg", "files/a_b.jpg", "files/a_b_2.jpg",
                                      "files/texture.jpg", "files/x_y.jpg", "files/" + cut, "files/n.dae",
                                      "doc.kml"}));
  EXPECT_EQ(ListTree(m_run.Staging()),
            (std::vector<std::string>{"doc.kml", "files/", "files/.._.._evil.jpg", "files/a_b.jpg",
                                      "files/a_b_2.jpg", "files/n.dae", "files/texture.jpg", "files/x_y.jpg",
                                      "files/" + cut}));
  // Nothing beside the scratch folder and the output in the test's folder.
  std::vector<std::string> top;
  for (const fs::directory_entry& entry : fs::directory_iterator(m_run.Temp())) {
    top.push_back(entry.path().filename().string().substr(0, 9));
  }
  std::sort(top.begin(), top.end());
  EXPECT_EQ(top, (std::vector<std::string>{"out", "zn5expqyx"}));
  EXPECT_EQ(ListTree(m_out), (std::vector<std::string>{"n.kmz"}));

  ASSERT_EQ(entries.size(), 8u);
  EXPECT_TRUE(Contains(entries[6].content,
                       "        <image id=\"1-image\" name=\"../../evil\">\n"
                       "            <init_from>../images/.._.._evil.jpg</init_from>\n"));
  EXPECT_TRUE(Contains(entries[6].content, "<image id=\"3-image\" name=\"a\\b\">\n"
                                           "            <init_from>../images/a_b_2.jpg</init_from>\n"));
  EXPECT_TRUE(Contains(entries[6].content, "name=\"" + std::string(255, 'z') + "\""));
  EXPECT_TRUE(Contains(entries[7].content,
                       "                        <targetHref>a_b_2.jpg</targetHref>\n"
                       "                        <sourceHref>../images/a_b_2.jpg</sourceHref>\n"));
}

// The staging level starts empty: files an unpacked input left there never
// reach the package.
TEST_F(KmzWriterTest, TheStagingLevelIsMadeAfresh) {
  const fs::path staging = m_run.Staging();
  fs::create_directories(staging / "files");
  WriteFile(staging / "files" / "planted.jpg", "planted");
  WriteFile(staging / "doc.kml", "planted");
  KmzScene scene;
  const std::vector<ArchiveEntry> entries = Write(scene, "s.kmz");
  EXPECT_EQ(EntryNames(entries), (std::vector<std::string>{"files/s.dae", "doc.kml"}));
  EXPECT_EQ(ListTree(staging), (std::vector<std::string>{"doc.kml", "files/", "files/s.dae"}));
}

// ---------------------------------------------------------------------------
// Geometry

// A resource standing at its lowest resolution is written whole and left
// at its lowest again.
TEST_F(KmzWriterTest, GeometryIsWrittenAtFullResolution) {
  KmzScene scene;
  std::unique_ptr<ProgressiveFixture> fixture = MakeGridFixture(4, 4, 2, 7);
  IFXMeshGroup* group = fixture->meshes;
  U32 vertices = 0;
  std::vector<U32> faces;
  for (U32 k = 0; k < group->GetNumMeshes(); ++k) {
    vertices += group->GetMesh(k)->GetNumVertices();
    faces.push_back(group->GetMesh(k)->GetNumFaces());
  }
  const U32 index = scene.AddResource("Grid", std::move(fixture));
  const auto lowest = [&] {
    U32 now = 0;
    for (U32 k = 0; k < group->GetNumMeshes(); ++k) now += group->GetMesh(k)->GetNumVertices();
    return now;
  };
  ASSERT_LT(lowest(), vertices);
  const U32 atLowest = lowest();

  const std::vector<ArchiveEntry> entries = Write(scene, "g.kmz");
  ASSERT_EQ(entries.size(), 2u);
  const std::string& dae = entries[0].content;
  EXPECT_TRUE(Contains(dae, "count=\"" + std::to_string(3 * vertices) + "\">"));
  EXPECT_TRUE(Contains(dae, "<triangles material=\"0\" count=\"" + std::to_string(faces[0]) + "\">"));
  EXPECT_TRUE(Contains(dae, "<triangles material=\"1\" count=\"" + std::to_string(faces[1]) + "\">"));
  F32 factor = 1.0f;
  EXPECT_EQ(scene.Resource(index)->GetResolutionFactor(&factor), IFX_SUCCESS);
  EXPECT_EQ(factor, 0.0f);
  EXPECT_EQ(lowest(), atLowest);
}

// Each attribute is read by its own iterator's stride; a mesh without
// normals or texture coordinates writes zeros for them.
TEST_F(KmzWriterTest, MeshesOfOtherLayoutsAreReadRight) {
  KmzScene scene;
  HandMesh bare;  // positions and a colour word: 16-byte vertices
  bare.positions = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  bare.faces = {0, 1, 2};
  bare.diffuse = true;
  HandMesh wide = Triangle();  // 36-byte vertices
  wide.diffuse = true;
  wide.texCoords = {0.25f, 0.75f, 1, 0, 0, 1};
  scene.AddResource("Layouts", {bare, wide});
  const std::vector<ArchiveEntry> entries = Write(scene, "l.kmz");
  ASSERT_EQ(entries.size(), 2u);
  const std::string& dae = entries[0].content;
  EXPECT_TRUE(Contains(dae,
                       "count=\"18\">1.00000000 2.00000000 3.00000000 4.00000000 5.00000000 6.00000000 "
                       "7.00000000 8.00000000 9.00000000 0.00000000 0.00000000 0.00000000 1.00000000 0.00000000 "
                       "0.00000000 0.00000000 1.00000000 0.00000000 </float_array>"));
  std::string normals;
  for (int v = 0; v < 3; ++v) normals += "0.00000000 0.00000000 0.00000000 ";
  for (int v = 0; v < 3; ++v) normals += "0.00000000 0.00000000 1.00000000 ";
  EXPECT_TRUE(Contains(dae, "count=\"18\">" + normals + "</float_array>"));
  EXPECT_TRUE(Contains(dae,
                       "count=\"12\">0.00000000 0.00000000 0.00000000 0.00000000 0.00000000 0.00000000 "
                       "0.25000000 0.75000000 1.00000000 0.00000000 0.00000000 1.00000000 </float_array>"));
  EXPECT_TRUE(Contains(dae, "<p>3 3 3 4 4 4 5 5 5 </p>"));
}

// ---------------------------------------------------------------------------
// Texts XML cannot carry, deep trees

TEST_F(KmzWriterTest, NamesXmlCannotCarryAreMadeSafe) {
  KmzScene scene;
  scene.AddShader("bell\x07" "tab\t", 0);
  const std::string longName = std::string(254, 'm').append("\xC3\xA9");
  scene.AddResource(longName, {Triangle()});
  const std::vector<ArchiveEntry> entries = Write(scene, "a]]>b.kmz");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "files/a]]_b.dae");  // a file named as the images are
  EXPECT_TRUE(Contains(entries[0].content, "<material id=\"1-material\" name=\"bell_tab&#x09;\">"));
  EXPECT_TRUE(Contains(entries[0].content, "<geometry id=\"1-geometry\" name=\"" + std::string(254, 'm') + "\">"));
  // The base name holds the CDATA end: plain (escaped) text instead.
  EXPECT_TRUE(Contains(entries[1].content, "        <name>a]]&gt;b</name>\n"));
  EXPECT_TRUE(Contains(entries[1].content, "<href>files/a]]_b.dae</href>"));
  // Control bytes in the output's name: '_' in the model's name and link.
  EXPECT_EQ(EntryNames(Write(scene, "c\x01" "ity\x1F.kmz")),
            (std::vector<std::string>{"files/c_ity_.dae", "doc.kml"}));
}

TEST_F(KmzWriterTest, TreesDeeperThanAThousandLevelsAreRefused) {
  KmzScene scene;
  std::string parent = "<NULL>";
  for (int level = 1; level < 1000; ++level) {  // World and 999 levels below it
    const std::string name = "n" + std::to_string(level);
    ASSERT_EQ(scene.builder.AddGroup(Desc(name, parent)), IFX_SUCCESS);
    parent = name;
  }
  const std::vector<ArchiveEntry> deep = Write(scene, "deep.kmz");
  ASSERT_EQ(deep.size(), 2u);
  EXPECT_TRUE(Contains(deep[0].content, "<node id=\"999-node\" name=\"n999\">"));

  ASSERT_EQ(scene.builder.AddGroup(Desc("n1000", parent)), IFX_SUCCESS);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(Write(scene, "deeper.kmz", IFX_E_OUT_OF_RANGE).empty());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "w3dconv: the node tree is deeper than 1000 levels; the KMZ package cannot hold it\n");
  EXPECT_FALSE(fs::exists(m_out / "deeper.kmz"));
}

// ---------------------------------------------------------------------------
// Failures

TEST_F(KmzWriterTest, AFailureLeavesNoFile) {
  KmzScene scene;
  scene.AddTexture("tex", 1, 1, 3, {1, 2, 3});
  scene.AddResource("Tri", {Triangle()});

  // The output's folder is missing.
  EXPECT_EQ(scene.builder.Write((m_out / "missing" / "x.kmz").string()), IFX_E_FILE_ERROR);
  EXPECT_FALSE(fs::exists(m_out / "missing"));
  // The model cannot be saved: its file name is one byte too long.
  const std::string longBase(252, 'b');
  EXPECT_EQ(scene.builder.Write((m_out / (longBase + ".kz")).string()), IFX_E_FILE_ERROR);
  // An image cannot be saved.
  g_failSaving = true;
  testing::internal::CaptureStderr();
  EXPECT_EQ(WriteRecorded(scene.builder, (m_out / "image.kmz").string()), IFX_E_FILE_ERROR);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_saved.size(), 1u);
  // The line names the texture and the staged image that could not be
  // written.
  EXPECT_NE(err.find("w3dconv: cannot write the texture \"tex\" as "), std::string::npos) << err;
  EXPECT_NE(err.find("/files/tex.jpg: "), std::string::npos) << err;
  g_failSaving = false;
  // A texture without pixels to read.
  IFXPtr<IFXTextureManager> manager;
  IFXPtr<IFXTextureObject> empty;
  ASSERT_EQ(scene.builder.sceneGraph->GetTextureManager(manager.ReceiveTyped()), IFX_SUCCESS);
  ASSERT_EQ(manager->CreateTextureObject(empty.ReceiveTyped()), IFX_SUCCESS);
  U32 index = 0;
  ASSERT_EQ(scene.builder.texturePalette->AddByText("hollow", &index), IFX_SUCCESS);
  ASSERT_EQ(scene.builder.texturePalette->SetResource(index, IFXIdentityOf(empty.Get())), IFX_SUCCESS);
  testing::internal::CaptureStderr();
  EXPECT_EQ(scene.builder.Write((m_out / "hollow.kmz").string()), IFX_E_TEXTURE_NO_IMAGE);
  const std::string hollow = testing::internal::GetCapturedStderr();
  EXPECT_NE(hollow.find("w3dconv: cannot read the pixels of the texture \"hollow\"\n"), std::string::npos) << hollow;

  EXPECT_TRUE(ListTree(m_out).empty());
}

// The program's side: a failed KMZ write ends the run with -1 and leaves no
// output; a good one with 0. With g_failSaving the package goes through the
// recording writer.
IFXRESULT ConvertSmallScene(const Conversion& conversion) {
  KmzScene scene;
  scene.AddTexture("tex", 1, 1, 3, {1, 2, 3});
  scene.AddResource("Tri", {Triangle()});
  scene.builder.AddModel(Desc("Model", "<NULL>"), 1);
  return g_failSaving ? WriteRecorded(scene.builder, conversion.output) : scene.builder.Write(conversion.output);
}

constexpr ConverterSlot kSlots[] = {{"BRX", "a test scene", ConvertSmallScene}};
constexpr ConverterTable kTable{kSlots, {"", "the general importer", nullptr}};

TEST_F(KmzWriterTest, AFailedPackageEndsTheRunWithoutOutput) {
  const fs::path input = m_run.Temp() / "scene.brx";
  WriteFile(input, "scene");
  const auto run = [&](const fs::path& output) {
    const std::string in = input.string();
    const std::string out = output.string();
    const std::vector<const char*> arguments = {"w3dconv", in.c_str(), out.c_str()};
    ::testing::internal::CaptureStderr();
    const int exitCode = RunConverterProgram(arguments, kTable);
    ::testing::internal::GetCapturedStderr();
    return exitCode;
  };
  EXPECT_EQ(run(m_out / "good.kmz"), 0);
  EXPECT_EQ(EntryNames(ReadArchive(m_out / "good.kmz")),
            (std::vector<std::string>{"files/tex.jpg", "files/good.dae", "doc.kml"}));
  EXPECT_EQ(run(m_out / "missing" / "bad.kmz"), -1);
  g_failSaving = true;
  EXPECT_EQ(run(m_out / "bad.kmz"), -1);
  EXPECT_EQ(ListTree(m_out), (std::vector<std::string>{"good.kmz"}));
}

}  // namespace

}  // namespace kmz_writer_test
