/*
 * Pins down how formats, SDK version and writer options are looked up, without reading or writing
 * a scene. File names map to reader and writer indices in the registry; the importer takes a
 * reader index as it is, while the exporter takes a writer index shifted by four. The option tests
 * check that each writer type accepts its own option names and refuses others.
 */
#include <gtest/gtest.h>

#include <memory>

#include "FbxPluginRegistry.h"
#include "KFbxExporter.h"
#include "KFbxIO.h"
#include "KFbxImporter.h"
#include "KFbxSdkManager.h"
#include "KFbxStreamOptions.h"

namespace {

TEST(KFbxIO, VersionIsFixed) {
  int major = 0, minor = 0, revision = 0;
  KFbxIO::GetSdkVersion(&major, &minor, &revision);
  EXPECT_EQ(major, 2006);
  EXPECT_EQ(minor, 11);
  EXPECT_EQ(revision, 1);
  // Null is accepted for each of the three outputs; the call only has to return.
  KFbxIO::GetSdkVersion(nullptr, nullptr, nullptr);
}

// An index of -1 means that no format claims the name. The extension is what follows the last dot
// of the last path component, so "a.b/scene.Dxf" is a drawing and "folder.fbx/scene" has no
// format. Index 5 exists for reading only, which is why there are six readers and five writers.
TEST(FbxPluginRegistry, FormatsByExtensionInAnyCase) {
  const FbxPluginRegistry registry;
  struct Case {
    const char* path;
    int reader;
    int writer;
  } cases[] = {
      {"scene.fbx", 0, 0},
      {"C:\\models\\Scene.FBX", 0, 0},
      {"a.b/scene.Dxf", 1, 1},
      {"cube.3DS", 2, 2},
      {"cube.obj", 3, 3},
      {"duck.DAE", 4, 4},
      {"mesh.ply", 5, -1},
      {"mesh.STL", 5, -1},
      {"model.gltf", 5, -1},
      {"scene.w3d", -1, -1},
      {"scene.kmz", -1, -1},
      {"scene", -1, -1},
      {"folder.fbx/scene", -1, -1},
      {"scene.", -1, -1},
      {"", -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(registry.ReaderIndexForFileName(c.path), c.reader) << c.path;
    EXPECT_EQ(registry.WriterIndexForFileName(c.path), c.writer) << c.path;
  }
  EXPECT_EQ(registry.DefaultReaderIndex(), 0);
  EXPECT_EQ(registry.DefaultWriterIndex(), 0);
  EXPECT_EQ(registry.WriterCount(), 5);
  EXPECT_EQ(registry.ReaderCount(), 6);
}

// The five writers, 0 to 4, become formats 4 to 8, so 3 and 9 lie just outside the range.
TEST(KFbxExporter, SelectFormatTakesTheWriterIndexPlusFour) {
  auto manager = KFbxSdkManager::CreateManager();
  auto exporter = manager->CreateExporter("");
  const struct {
    int format;
    bool taken;
  } cases[] = {{3, false}, {4, true}, {8, true}, {9, false}, {-1, false}};
  for (const auto& c : cases) EXPECT_EQ(exporter->SelectFormat(c.format), c.taken) << c.format;
  // An empty name is refused, and a later call with a real name still succeeds on the same
  // exporter.
  EXPECT_FALSE(exporter->Initialize(""));
  EXPECT_TRUE(exporter->Initialize("out.obj"));
}

TEST(KFbxImporter, SelectFormatTakesTheReaders) {
  auto manager = KFbxSdkManager::CreateManager();
  auto importer = manager->CreateImporter("");
  EXPECT_TRUE(importer->SelectFormat(0));
  EXPECT_TRUE(importer->SelectFormat(5));
  EXPECT_FALSE(importer->SelectFormat(6));
  EXPECT_FALSE(importer->SelectFormat(-1));
}

TEST(KFbxStreamOptions, EachWriterKnowsItsOwnNames) {
  KFbxStreamOptionsFbxWriter fbx;
  for (const char* name : {"MATERIAL", "TEXTURE", "EMBEDDED", "LINK", "SHAPE", "GOBO", "ANIMATION", "GLOBAL SETTINGS"}) {
    // Each option starts out false, which differs from the nullopt given for a name the writer
    // doesn't know.
    EXPECT_EQ(fbx.GetBoolOption(name), false) << name;
    EXPECT_TRUE(fbx.SetBoolOption(name, true)) << name;
    EXPECT_EQ(fbx.GetBoolOption(name), true) << name;
  }
  EXPECT_FALSE(fbx.SetBoolOption("TRIANGULATE", true));
  EXPECT_EQ(fbx.GetBoolOption("TRIANGULATE"), std::nullopt);

  KFbxStreamOptions3dsWriter max;
  EXPECT_TRUE(max.SetBoolOption("MATERIAL", true));
  EXPECT_TRUE(max.SetBoolOption("TEXTURE", true));
  EXPECT_FALSE(max.SetBoolOption("EMBEDDED", true));
  KFbxStreamOptionsColladaWriter collada;
  EXPECT_TRUE(collada.SetBoolOption("TRIANGULATE", true));
  EXPECT_EQ(collada.GetBoolOption("TRIANGULATE"), true);
  KFbxStreamOptionsDxfWriter dxf;
  KFbxStreamOptionsObjWriter obj;
  EXPECT_FALSE(dxf.SetBoolOption("MATERIAL", true));
  EXPECT_FALSE(obj.SetBoolOption("TRIANGULATE", true));
}

}  // namespace
