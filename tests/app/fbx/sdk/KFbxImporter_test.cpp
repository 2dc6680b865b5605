/*
 * Tests run small model files through the importer and compare success flags, exact error text and
 * the resulting scene. TryRead drives the whole chain of manager, format choice, Initialize and
 * ReadScene, and packs the outcome into an Attempt for the test to check. Refusals by version come
 * from Initialize, while content the format's reader rejects shows up in ReadScene. Inputs are
 * either stored samples or files written into a temporary folder.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "FbxEmbeddedContent.h"
#include "FbxSdkTestKit.h"
#include "KFbxImporter.h"
#include "TestPaths.h"

using testing::HasSubstr;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// The defaults describe an attempt that got nowhere. When Initialize refuses the file, read stays
// false because ReadScene is not called.
struct Attempt {
  bool initialized = false;
  bool read = false;
  std::string out;
  std::string err;
  int rootChildren = -1;
};

// Passing false for initialize skips Initialize but still calls ReadScene, which is how a read on
// an unprepared importer is tested.
Attempt TryRead(const std::string& path, bool initialize = true) {
  auto manager = KFbxSdkManager::CreateManager();
  KFbxScene* scene = manager->CreateScene("");
  // This child makes clearing visible: a root child count of 0 afterwards proves that ReadScene
  // emptied the scene, not that the scene was empty from the start.
  scene->RootNode()->AddChild("left over");
  auto importer = manager->CreateImporter("");
  Attempt attempt;
  CaptureStdout();
  CaptureStderr();
  // A negative index means no reader claims the name, as can happen with a folder or an empty
  // path. Format 0 is then selected so that the call still goes ahead and the importer itself has
  // to fail.
  const int reader = manager->PluginRegistry().ReaderIndexForFileName(path);
  importer->SelectFormat(reader < 0 ? 0 : reader);
  attempt.initialized = initialize && importer->Initialize(path);
  if (attempt.initialized || !initialize) attempt.read = importer->ReadScene(scene);
  // Both captures must be ended on each call, since GoogleTest allows one active capturer per
  // stream and the next TryRead starts new ones.
  attempt.err = GetCapturedStderr();
  attempt.out = GetCapturedStdout();
  attempt.rootChildren = scene->RootNode()->ChildCount();
  return attempt;
}

// The FBX reader takes version 7.1 and later; older files are refused before
// they reach it, with one line naming the version and the file.
TEST(KFbxImporter, OldFbxFilesAreRefusedByInitialize) {
  // One text and one binary sample, because the version is found differently in the two encodings.
  for (const char* name : {"fbx/ufbx_maya_textured_cube_6100_ascii.fbx", "fbx/ufbx_max2009_cube_texture_6100_binary.fbx"}) {
    const std::string path = TestFile(name).string();
    const Attempt attempt = TryRead(path);
    EXPECT_FALSE(attempt.initialized) << name;
    EXPECT_EQ(attempt.err, "w3dconv: FBX file version 6.1 (6100) is older than 7.1 and cannot be read: " + path + "\n");
    EXPECT_EQ(attempt.out, "");
  }
}

TEST(KFbxImporter, UnreadableFilesFailWithTheLibrarysReason) {
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"dxf/points.dxf", "DXF: this file contains no 3d data"},
      {"obj/invalid_empty.obj", "OBJ-file is too small."},
      {"obj/invalid_malformed.obj", "OBJ: Invalid face index."},
  };
  for (const auto& c : cases) {
    const std::string path = TestFile(c.name).string();
    const Attempt attempt = TryRead(path);
    // Initialize accepts these files, so the reason printed comes from the read itself, prefixed
    // with the path.
    EXPECT_TRUE(attempt.initialized) << c.name;
    EXPECT_FALSE(attempt.read) << c.name;
    EXPECT_EQ(attempt.err, "w3dconv: " + path + ": " + c.reason + "\n");
    EXPECT_EQ(attempt.out, "");
    EXPECT_EQ(attempt.rootChildren, 0) << "a failed read leaves the scene empty";
  }
}

TEST(KFbxImporter, MissingFilesAndUninitialisedReadsFail) {
  TempTestFolder folder;
  const std::string missing = (folder.Path() / "missing.fbx").string();
  Attempt attempt = TryRead(missing);
  EXPECT_FALSE(attempt.initialized);
  EXPECT_EQ(attempt.err, "w3dconv: " + missing + ": the file cannot be opened\n");
  // A folder exists as a path but is not a readable file, so Initialize has to fail for it as
  // well.
  attempt = TryRead(folder.Path().string());
  EXPECT_FALSE(attempt.initialized);
  // Without Initialize the read must fail, and the scene is still cleared of its earlier child.
  attempt = TryRead("", false);
  EXPECT_FALSE(attempt.read);
  EXPECT_EQ(attempt.rootChildren, 0);
}

// A file that only claims to be FBX 7.0 in its header is refused too, and
// one without a version line goes on to the reader.
TEST(KFbxImporter, TheVersionComesFromTheBinaryOrTextHeader) {
  TempTestFolder folder;
  const auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(folder.Path() / name, std::ios::binary) << bytes;
    return (folder.Path() / name).string();
  };
  // The explicit length keeps the zero bytes, at which a plain C string would stop: 20 characters
  // of text plus 3 trailing bytes make 23.
  std::string binary("Kaydara FBX Binary  \0\x1a\0", 23);
  // The version is stored low byte first: 0x58 is 88 and 0x1b is 27, so 88 + 27 * 256 = 7000.
  binary += std::string("\x58\x1b\0\0", 4);  // 7000
  binary += std::string(64, '\0');
  const std::string binaryPath = write("old.fbx", binary);
  EXPECT_EQ(TryRead(binaryPath).err, "w3dconv: FBX file version 7.0 (7000) is older than 7.1 and cannot be read: " + binaryPath + "\n");
  const std::string textPath = write("old_text.fbx", "; FBX\nFBXHeaderExtension:  {\n\tFBXVersion:   5800\n}\n");
  EXPECT_EQ(TryRead(textPath).err, "w3dconv: FBX file version 5.8 (5800) is older than 7.1 and cannot be read: " + textPath + "\n");
  // With no version to judge, Initialize lets the file through and the failure moves to ReadScene.
  // Only the path prefix of the message is checked here.
  const std::string noVersion = write("plain.fbx", "; FBX\nFBXHeaderExtension:  {\n}\n");
  const Attempt attempt = TryRead(noVersion);
  EXPECT_TRUE(attempt.initialized);
  EXPECT_FALSE(attempt.read);
  EXPECT_THAT(attempt.err, HasSubstr(noVersion + ": "));
}

// An ASCII file's embedded media must be base64 before the file library
// reads it: a malformed string made that library write past its buffer (and
// free twice), so the file is refused with the line of the string. Well
// formed ones, in one string or several, are read.
TEST(KFbxImporter, EmbeddedMediaThatIsNotBase64IsRefusedBeforeReading) {
  TempTestFolder folder;
  // Wraps the given text as the Content value of a Video object in an otherwise ordinary 7.4 file.
  // Each call overwrites the same media.fbx, so a path is good only until the next call. The
  // temporary stream closes at the end of its statement, which puts the bytes on disk before the
  // path is returned.
  const auto file = [&](const std::string& content) {
    const std::string path = (folder.Path() / "media.fbx").string();
    std::ofstream(path, std::ios::binary)
        << "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 7400\n}\n"
           "Objects:  {\n\tVideo: 1, \"Video::v\", \"Clip\" {\n\t\tType: \"Clip\"\n\t\tContent: ,\n "
        << content
        << "\n\t}\n\tTexture: 2, \"Texture::t\", \"\" {\n\t\tType: \"TextureVideoClip\"\n\t\tFileName: \"a.png\"\n"
           "\t}\n}\nConnections:  {\n\tC: \"OO\",1,2\n}\n";
    return path;
  };
  // Good strings have a length divisible by four, with padding only at the end, and the empty
  // string counts as good. The bad ones cover a foreign character, padding in the middle, surplus
  // padding, padding alone, a space, a bad second string and a missing closing quote.
  const struct {
    const char* content;
    bool wellFormed;
  } cases[] = {
      {"\"QUJD\"", true},          {"\"QUJDRA==\"", true}, {"\"QUJ=\"", true},   {"\"\"", true},
      {"\"QUJDRA=\",\n \"QUJD\"", true},                    {"\"QUJD$\"", false}, {"\"QU=D\"", false},
      {"\"QUJD=\"", false},        {"\"QUJD==\"", false},  {"\"====\"", false},  {"\"QU D\"", false},
      {"\"QUJD\",\n \"QU-D\"", false},                      {"\"QUJD", false},
  };
  for (const auto& c : cases) {
    const std::string path = file(c.content);
    const std::optional<unsigned long long> line = FindMalformedEmbeddedContent(path);
    EXPECT_EQ(line.has_value(), !c.wellFormed) << c.content;
    // Good strings are checked through the finder alone; the importer run below is for the refused
    // ones.
    if (c.wellFormed) continue;
    const Attempt attempt = TryRead(path);
    EXPECT_FALSE(attempt.read) << c.content;
    EXPECT_EQ(attempt.err, "w3dconv: " + path + ":" + std::to_string(*line) +
                               ": the embedded media is not base64; the file is not read\n");
  }
  EXPECT_EQ(FindMalformedEmbeddedContent(file("\"QUJD\",\n \"QU-D\"")), 11u) << "the line of the bad string";
  EXPECT_FALSE(FindMalformedEmbeddedContent(TestFile("fbx/assimp_box_orphant_embedded_texture.fbx")));
}

}  // namespace
