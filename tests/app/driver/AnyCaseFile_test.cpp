// Names of files and archive entries written in another case than on disk:
// the look-up itself, then every reader through the program (KMZ documents,
// their links and images, BRX and KTQ textures).

#include "AnyCaseFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DriverTestKit.h"
#include "TestPaths.h"
#include "TestProgram.h"
#include "W3dSceneSummary.h"

namespace fs = std::filesystem;

namespace {

class AnyCaseFileTest : public ::testing::Test {
 protected:
  AnyCaseFileTest() {
    for (const char* file : {"exact.txt", "EXACT.TXT", "Doc.kml", "DOC.KML", "files/readme", "Files/Model.dae",
                             "Images/planks.jpg", "one.JPG"}) {
      fs::create_directories((Folder() / file).parent_path());
      WriteFile(Folder() / file, file);
    }
    fs::create_directories(Folder() / "dir.jpg");
  }
  const fs::path& Folder() const { return m_folder.Path(); }

  TempTestFolder m_folder;
};

TEST_F(AnyCaseFileTest, TheNameAsWrittenElseFolderByFolderInAnyCase) {
  const struct {
    const char* name;
    const char* taken;  // "" for none
    bool several;
  } cases[] = {
      {"exact.txt", "exact.txt", false},  // as written, though another case exists
      {"Exact.txt", "EXACT.TXT", true},   // two in other case: the first in sorted order
      {"doc.kml", "DOC.KML", true},
      {"one.jpg", "one.JPG", false},
      {"files/model.dae", "Files/Model.dae", false},  // "files" as written holds no such file
      {"files\\MODEL.DAE", "Files/Model.dae", false},
      {"images/../Images/PLANKS.JPG", "Images/planks.jpg", false},
      {"DIR.JPG", "", false},  // a folder is no file
      {"gone.jpg", "", false},
      {"files/", "", false},
      {"", "", false},
  };
  for (const auto& c : cases) {
    const AnyCaseMatch match = MatchFileAnyCase(c.name, Folder());
    if (*c.taken == '\0') {
      EXPECT_FALSE(match.path) << c.name << " took " << *match.path;
      continue;
    }
    ASSERT_TRUE(match.path) << c.name;
    EXPECT_EQ(*match.path, Folder() / c.taken) << c.name;
    EXPECT_EQ(match.several, c.several) << c.name;
  }
  // An absolute name, and a relative one from the current folder.
  EXPECT_EQ(MatchFileAnyCase((Folder() / "FILES/model.DAE").string()).path, Folder() / "Files/Model.dae");
  const ScopedCurrentFolder inside(Folder());
  EXPECT_EQ(MatchFileAnyCase("Images/Planks.jpg").path, fs::path("Images/planks.jpg"));
}

// Two folders linked into their own parent in two cases: a name of forty
// such parts would have 2^40 spellings to try; the look-up gives up instead.
TEST_F(AnyCaseFileTest, FoldersLinkedIntoThemselvesEndTheSearch) {
  fs::create_directory_symlink(".", Folder() / "a");
  fs::create_directory_symlink(".", Folder() / "A");
  std::string name;
  for (int i = 0; i < 40; ++i) name += "a/";
  EXPECT_FALSE(MatchFileAnyCase(name + "gone.jpg", Folder()).path);
  EXPECT_EQ(MatchFileAnyCase(name + "ONE.jpg", Folder()).path, Folder() / (name + "one.JPG"));
}

TEST_F(AnyCaseFileTest, ALineSaysWhichOfSeveralWasTaken) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(FindFileAnyCase("doc.kml", Folder()), Folder() / "DOC.KML");
  EXPECT_EQ(FindFileAnyCase("FILES/model.dae", Folder()), Folder() / "Files/Model.dae");
  EXPECT_EQ(FindFileAnyCase("Doc.kml", Folder()), Folder() / "Doc.kml");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "w3dconv: \"doc.kml\" matches several files that differ only in case; took \"DOC.KML\"\n");
}

// ---------------------------------------------------------------------------
// Through the program

std::string LinkingKml(const std::string& href) {
  return "<kml><Placemark><Model id=\"m\"><Link><href>" + href + "</href></Link></Model></Placemark></kml>\n";
}

// One textured triangle whose image is `image`.
std::string TriangleDae(const std::string& image) {
  return "<?xml version=\"1.0\"?><COLLADA version=\"1.4.1\">"
         "<library_images><image id=\"img\" name=\"planks\"><init_from>" + image + "</init_from></image>"
         "</library_images><library_effects><effect id=\"fx\"><profile_COMMON><technique sid=\"t\"><phong>"
         "<diffuse><texture texture=\"img\" texcoord=\"uv\"/></diffuse></phong></technique></profile_COMMON>"
         "</effect></library_effects><library_materials><material id=\"wood\" name=\"wood\">"
         "<instance_effect url=\"#fx\"/></material></library_materials><library_geometries><geometry id=\"tri\">"
         "<mesh><source id=\"pos\"><float_array>0 0 0 1 0 0 0 1 0</float_array></source><vertices id=\"vtx\">"
         "<input semantic=\"POSITION\" source=\"#pos\"/></vertices><triangles material=\"wood\" count=\"1\">"
         "<input semantic=\"VERTEX\" source=\"#vtx\" offset=\"0\"/><p>0 1 2</p></triangles></mesh></geometry>"
         "</library_geometries><library_visual_scenes><visual_scene id=\"s\"><node id=\"n\">"
         "<instance_geometry url=\"#tri\"/></node></visual_scene></library_visual_scenes></COLLADA>";
}

TEST(AnyCaseNames, KmzDocumentsLinksAndImagesMatchInAnyCase) {
  const std::string png = ReadFile(SourceFolder() / "examples" / "planks.png");
  const struct {
    const char* what;
    std::vector<ZipEntry> entries;
    int exitCode;
    std::vector<std::string> textures;
    std::string said;  // a part of the output
  } cases[] = {
      {"each name in another case",
       {{"Doc.kml", LinkingKml("files/model.dae")},
        {"Files/Model.dae", TriangleDae("../images/Planks.PNG")},
        {"Images/planks.png", png}},
       0, {"m.planks"}, "Model m.n\t Parent m.s\n"},
      {"two root documents in other case",
       {{"Doc.kml", "<broken"}, {"DOC.KML", LinkingKml("files/model.dae")},
        {"files/model.dae", TriangleDae("../images/planks.png")}, {"images/planks.png", png}},
       0, {"m.planks"}, "w3dconv: \"doc.kml\" matches several files that differ only in case; took \"DOC.KML\"\n"},
      {"a link that matches nothing",
       {{"doc.kml", LinkingKml("files/other.dae")}, {"Files/Model.dae", TriangleDae("planks.png")}},
       255, {}, "w3dconv: files/other.dae: cannot open the COLLADA document: "},
      {"an image that matches nothing",
       {{"doc.kml", LinkingKml("model.dae")}, {"model.dae", TriangleDae("boards.png")}, {"planks.png", png}},
       0, {}, "w3dconv: model.dae: image \"m.planks\": cannot load boards.png; left out\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempTestFolder folder;
    WriteZip(folder.Path() / "scene.kmz", c.entries);
    const ProgramRun run = RunW3dconv(Quoted(folder.Path() / "scene.kmz"));
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    if (c.exitCode != 0) {
      EXPECT_FALSE(fs::exists(folder.Path() / "scene.w3d"));
      continue;
    }
    const w3d_test::W3dSceneSummary scene = w3d_test::SummarizeW3d(folder.Path() / "scene.w3d");
    EXPECT_EQ(scene.fault, "");
    EXPECT_EQ(scene.textures, c.textures);
    EXPECT_EQ(scene.Faces(), 1u);
  }
}

TEST(AnyCaseNames, TextSceneTexturesMatchInAnyCase) {
  const struct {
    const char* scene;
    const char* image;
    const char* onDisk;
    int exitCode;
    std::vector<std::string> textures;
  } cases[] = {
      {"crate.brx", "planks.png", "PLANKS.PNG", 0, {"Planks"}},
      {"crate.brx", "planks.png", "boards.png", 0, {}},  // left out, as a BRX texture that does not load
      {"pyramid.ktq", "checker.tga", "Checker.TGA", 0, {"checker"}},
      {"pyramid.ktq", "checker.tga", "board.tga", 255, {}},  // a KTQ texture that does not load fails
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " " + c.onDisk);
    TempTestFolder folder;
    fs::copy_file(SourceFolder() / "examples" / c.scene, folder.Path() / c.scene);
    fs::copy_file(SourceFolder() / "examples" / c.image, folder.Path() / c.onDisk);
    const fs::path output = folder.Path() / "scene.w3d";
    const ProgramRun run = RunW3dconv(Quoted(folder.Path() / c.scene) + " " + Quoted(output));
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    if (c.exitCode != 0) continue;
    const w3d_test::W3dSceneSummary scene = w3d_test::SummarizeW3d(output);
    EXPECT_EQ(scene.fault, "");
    EXPECT_EQ(scene.textures, c.textures);
  }
}

// The general importer's file library reads through the same look-up: an
// OBJ file's material library in another case gives the same file (without
// it, the library would make bare materials from the names alone).
TEST(AnyCaseNames, FilesTheGeneralImporterOpensMatchInAnyCase) {
  std::string bytes[2];
  const char* libraries[] = {"cube_usemtl.mtl", "CUBE_UseMtl.MTL"};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(libraries[k]);
    TempTestFolder folder;
    const fs::path data = SourceFolder() / "tests" / "data" / "obj";
    fs::copy_file(data / "cube_usemtl.obj", folder.Path() / "cube.obj");
    fs::copy_file(data / "cube_usemtl.mtl", folder.Path() / libraries[k]);
    const fs::path output = folder.Path() / "cube.w3d";
    const ProgramRun run = RunW3dconv(Quoted(folder.Path() / "cube.obj") + " " + Quoted(output) + " -eany-file");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(w3d_test::SummarizeW3d(output).fault, "");
    bytes[k] = ReadFile(output);
  }
  EXPECT_FALSE(bytes[0].empty());
  EXPECT_TRUE(bytes[1] == bytes[0]);
}

}  // namespace
