/*
 * Feeds small KTQ scene texts to KTQConverter and checks what comes out: the result code, the
 * console text, the calls made on the recording target, the entries left in the builder's palettes
 * and the compiled mesh contents. The helper functions nest text from material to mesh to mesh
 * group to model, so a test changes one part and keeps the rest valid. The fixture writes the
 * texture files and runs the conversion. The returned run owns target and reader, and everything
 * is checked on it afterwards. The last test breaks one block at a time and compares the numbers
 * printed for the failed blocks.
 */
#include "KTQConverter.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "IFXLightResource.h"
#include "IFXMaterialResource.h"
#include "IFXMotionResource.h"
#include "IFXView.h"
#include "KitString.h"
#include "TestPaths.h"
#include "TextSceneTestKit.h"
#include "Vector4.h"

namespace ktq_converter_test {

namespace {

// The smallest text that converts. Both parts count: leaving out exporttime, or giving version a
// second number, makes the conversion fail, as AHeaderAloneConvertsToAnEmptyScene shows.
constexpr const char* kHeader = "ktqfile { version { 1 } exporttime { \"today\" } }\n";
// Three unit axes and then a zero offset, so a node using this matrix stays where it is written.
constexpr const char* kIdentity = "matrix3 { point3 { 1 0 0 } point3 { 0 1 0 } point3 { 0 0 1 } point3 { 0 0 0 } }";

// One scene that several tests share, so a changed number here moves expectations in all of them.
// The odd values are deliberate inputs: material index 5 with three materials wraps to 2, "HIP"
// and "hip" must find the bone "Hip", the first vertex's weights add up to 1.2, "nobody" and
// "<NULL>" name no bone, and the model's keys stand in the order of times 1, 0.
// WeightsWithoutASkeletonAreToldOnce cuts the text at "  skeleton [2]" and "  meshgroup", so those
// words and their two leading blanks must stay.
constexpr const char* kScene = R"(ktqfile { version { 3 } exporttime { "2024-01-01" } }
light { "Lamp" "<NULL>" matrix3 { point3 { 1 0 0 } point3 { 0 1 0 } point3 { 0 0 1 } point3 { 0 5 0 } }
  lightdata { "Omni" color { 1 0.5 0.25 } point3 { 1 0 0 } 30 } }
camera { "Cam" "<NULL>" matrix3 { point3 { 1 0 0 } point3 { 0 1 0 } point3 { 0 0 1 } point3 { 0 0 9 } }
  "ortho" 5 color { 0.5 0.25 0.125 } }
group { "Root" "<NULL>" matrix3 { point3 { 1 0 0 } point3 { 0 1 0 } point3 { 0 0 1 } point3 { 0 0 0 } } }
model { "Box" "Root" matrix3 { point3 { 1 0 0 } point3 { 0 1 0 } point3 { 0 0 1 } point3 { 0 0 0 } }
  skeleton [2] {
    bone { "Hip" "<NULL>" 1 point3 { 0 1 0 } point3 { 0 0 0 } quat { 0 0 0 1 }
      keys [1] { key { 0 point3 { 0 0 0 } quat { 0 0 0 1 } point3 { 1 1 1 } } } }
    bone { "Knee" "hip" 0.5 point3 { 0 -1 0 } point3 { 0 0 0 } quat { 0.5 0 0 0.75 } keys [0] { } }
  }
  meshgroup [1] {
    mesh {
      materialarray [3] {
        material { "Red" color { 1 0 0 } 0.5 color { 1 0.5 0 } 1 color { 1 1 1 } 0.5 0.25 0 0 0 color { 0 0 0 }
          textureunits [3] {
            texmap { "diffuse" 1 texture { "maps/wood.tga" } }
            texmap { "unbound" 1 texture { "./wood.tga" } }
            texmap { "gloss" 1 texture { "wood.tga" } } } }
        material { "Green" color { 0 1 0 } 1 color { 0 1 0 } 1 color { 0 0 0 } 1 0 0 0 0 color { 0 0 0 } }
        material { "Blue" color { 0 0 1 } 1 color { 0 0 1 } 1 color { 0 0 0 } 1 0 0 0 0 color { 0 0 0 } }
      }
      meshformat { 4 0 0 0 0 3 1 2 0 1 }
      facepositions [4] { 0 1 2  1 2 0  2 0 1  0 2 1 }
      facenormals [4] { 0 0 0  0 0 0  0 0 0  0 0 0 }
      facetexcoords [4] { 0 1 1  1 1 0  0 0 0  1 1 1 }
      facematerials [4] { 2 2 0 5 }
      positions [3] { point3 { 0 0 0 } point3 { 1 0 0 } point3 { 0 1 0 } }
      normals [1] { point3 { 0 0 2 } }
      texcoords [2] { point2 { 0 0 } point2 { 1 1 } }
      vertexweights [3] {
        weights [2] { weight { "HIP" 0.7 } weight { "knee" 0.5 } }
        weights [1] { weight { "nobody" 1 } }
        weights [1] { weight { "<NULL>" 0.5 } } }
    }
  }
  keys [2] { key { 1 point3 { 1 0 0 } quat { 0 0 0 1 } point3 { 1 1 1 } }
             key { 0 point3 { 0 0 0 } quat { 0 0 0 1 } point3 { 2 2 2 } } }
}
)";

// Has no textureunits block, which a material may leave out; it then adds a shader and no texture.
const std::string kMaterial =
    "material { \"M\" color { 1 1 1 } 1 color { 1 1 1 } 1 color { 1 1 1 } 1 0 0 0 0 color { 0 0 0 } }";

// A mesh of one triangle; each (array, text) pair replaces that part.
std::string Mesh(const std::vector<std::pair<std::string, std::string>>& replaced = {}) {
  // The parts stand in the same order as in kScene's mesh. The numbers in meshformat have to agree
  // with the arrays: the first is the face count, the sixth the positions, the seventh the normals
  // and the eighth the texture coordinates. A test that replaces an array by one of another size
  // therefore replaces meshformat too, unless the mismatch is what it wants to see.
  const std::pair<const char*, std::string> parts[] = {
      {"materialarray", "materialarray [1] { " + kMaterial + " }"},
      {"meshformat", "meshformat { 1 0 0 0 0 3 1 1 0 1 }"},
      {"facepositions", "facepositions [1] { 0 1 2 }"},
      {"facenormals", "facenormals [1] { 0 0 0 }"},
      {"facetexcoords", "facetexcoords [1] { 0 0 0 }"},
      {"facematerials", "facematerials [1] { 0 }"},
      {"positions", "positions [3] { point3 { 0 0 0 } point3 { 1 0 0 } point3 { 0 1 0 } }"},
      {"normals", "normals [1] { point3 { 0 0 1 } }"},
      {"texcoords", "texcoords [1] { point2 { 0 0 } }"},
      {"vertexweights", "vertexweights [1] { weights [1] { weight { \"A\" 1 } } }"},
  };
  std::string text = "mesh { ";
  for (const auto& [part, content] : parts) {
    std::string chosen = content;
    for (const auto& [name, replacement] : replaced) {
      // The last matching pair wins. A name that matches no part is ignored without a word, so a
      // misspelt one leaves the default mesh in place.
      if (name == part) chosen = replacement;
    }
    // An empty replacement drops the part from the text and leaves just a blank.
    text += chosen + " ";
  }
  return text + "}";
}

// The caller puts the inner blocks in order: skeleton, then meshgroup, then keys. Weights bind by
// bone name to a skeleton that comes before them, so the order matters.
std::string Model(const std::string& inside, const std::string& name = "Box") {
  return "model { \"" + name + "\" \"<NULL>\" " + kIdentity + " " + inside + " }\n";
}

// The count is written as given and not taken from the text, so a caller passing two meshes must
// also pass 2.
std::string MeshGroup(const std::string& meshes, int count = 1) {
  return "meshgroup [" + std::to_string(count) + "] { " + meshes + " }";
}

// The quaternion can be replaced so that a test can write one with too few numbers, such as "0 0
// 1".
std::string Key(const std::string& quat = "0 0 0 1") {
  return "key { 0 point3 { 0 0 0 } quat { " + quat + " } point3 { 1 1 1 } }";
}

class KTQConverterTest : public ::testing::Test {
 protected:
  KTQConverterTest() {
    // Two pixels of three bytes each. TGA stores blue first, so bytes 1 2 3 4 5 6 are expected as
    // 3 2 1 6 5 4 after reading.
    WriteBytes(m_folder.Path() / "wood.tga", TgaBytes(2, 1, 24, {1, 2, 3, 4, 5, 6}));
    // The directory must exist before the file below can be written into it. The same file name in
    // two folders shows that the folder becomes part of the texture's name.
    std::filesystem::create_directory(m_folder.Path() / "maps");
    WriteBytes(m_folder.Path() / "maps" / "wood.tga", TgaBytes(2, 1, 24, {1, 2, 3, 4, 5, 6}));
  }

  std::unique_ptr<RecordedRun<KTQConverter>> Convert(const std::string& content, const char* failing = nullptr,
                                                     IFXRESULT failure = IFX_E_NOT_SUPPORTED) {
    // Held by pointer and handed to the test, because the checks look into the target and the
    // reader's builder after the conversion is over.
    auto run = std::make_unique<RecordedRun<KTQConverter>>();
    // The failure is keyed by the name of the target call and must be set before the conversion
    // starts. Without a name the failure argument has no effect.
    if (failing) run->target.failures[failing] = failure;
    run->Convert(m_folder.Path(), "scene.ktq", content);
    return run;
  }

  TempTestFolder m_folder;
};

TEST_F(KTQConverterTest, ReadsEveryElementOfAScene) {
  // Capturing has to start before the conversion and end before the first ASSERT. An ASSERT leaves
  // the test at once, and googletest allows one stderr capture at a time, so an open one would
  // break the next test that captures.
  testing::internal::CaptureStderr();
  const auto run = Convert(kScene);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(run->run.result, IFX_SUCCESS) << run->run.console;
  // The weight's bone that is not in the skeleton is told; "<NULL>" is not.
  EXPECT_NE(err.find("\"nobody\" names no bone of the skeleton before it; its weights bind no bone\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("NULL"), std::string::npos) << err;
  // The mesh count comes out before the model's own line, because that line is printed once the
  // blocks inside the model have been read.
  EXPECT_EQ(run->run.console,
            "KTQConverter \n"
            "Light Lamp\t Parent <NULL>\n"
            "Camera Cam\t Parent <NULL>\n"
            "Group Root\t Parent <NULL>\n"
            "Mesh 1\n"
            "Model Box\t Parent Root\n"
            "Compiling... \n");
  // The exact order of calls. The skeleton's motion comes first, as its block precedes the mesh.
  // The "unbound" unit still adds its texture but gets no BindShaderTexture. Green is added as a
  // shader although no face uses it, and is therefore absent from SetModelShaders. The key motion
  // is attached after the model exists, and Write closes the list.
  EXPECT_EQ(run->target.calls, (std::vector<std::string>{
                                   "AddMotion Box",
                                   "AddShader Red",
                                   "AddTexture maps/wood 2x1x3",
                                   "BindShaderTexture Red 0x10002 maps/wood",
                                   "AddTexture  2x1x3",
                                   "AddTexture wood 2x1x3",
                                   "BindShaderTexture Red 0x80010 wood",
                                   "AddShader Green",
                                   "AddShader Blue",
                                   "CompileMeshGroup Box bones 2",
                                   "AddModel Box Box",
                                   "SetModelShaders Box Blue Red",
                                   "AttachSkeletonMotion Box Box",
                                   "AddMotion Boxkey",
                                   "AddKeyFrameModifier",
                                   "AttachKeyFrameMotion Box Boxkey",
                                   "Write",
                               }));
  // All three textures come from files with the same bytes, so one expectation serves them all.
  for (const auto& texture : run->target.textures) {
    EXPECT_EQ(texture.pixels, (std::vector<U8>{3, 2, 1, 6, 5, 4})) << texture.name;
  }
}

// Weights with no skeleton before them bind nothing: told once for the
// model, not once per bone name.
TEST_F(KTQConverterTest, WeightsWithoutASkeletonAreToldOnce) {
  std::string scene = kScene;
  // Cuts out everything from the skeleton block up to the mesh group, leaving the model's other
  // blocks as they are.
  const size_t from = scene.find("  skeleton [2]");
  scene.erase(from, scene.find("  meshgroup") - from);
  testing::internal::CaptureStderr();
  const auto run = Convert(scene);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(run->run.result, IFX_SUCCESS) << run->run.console;
  const std::string told = "the weights are left out: no skeleton comes before them\n";
  const size_t at = err.find(told);
  ASSERT_NE(at, std::string::npos) << err;
  // Searching again from one character past the first hit proves that the message appears once,
  // though the scene has four weights.
  EXPECT_EQ(err.find(told, at + 1), std::string::npos) << err;
  EXPECT_EQ(err.find("names no bone"), std::string::npos) << err;
}

TEST_F(KTQConverterTest, HandsTheBuilderTheSceneAsWritten) {
  const auto run = Convert(kScene);
  ASSERT_EQ(run->run.result, IFX_SUCCESS) << run->run.console;
  // A reference into the run, so it is valid as long as run is alive.
  SceneBuilder& builder = run->reader.builder;

  // ASSERT is used for each looked-up entry because the lines after it go through the pointer.
  const auto light = EntryOf<IFXLightResource>(*builder.lightPalette, "Lamp");
  ASSERT_TRUE(light);
  EXPECT_EQ(light->GetType(), 2u) << "omni is a point light";
  EXPECT_EQ(light->GetSpotAngle(), 30.0f);
  const auto view = EntryOf<IFXView>(*builder.nodePalette, "Cam");
  ASSERT_TRUE(view);
  // Starts at a value that is not expected, so a call that leaves it untouched would be noticed.
  // The same holds for the zero height below.
  U32 mode = 9;
  F32 height = 0.0f;
  view->GetProjectionMode(&mode);
  view->GetOrthoHeight(&height);
  EXPECT_EQ(mode, 1u);
  EXPECT_EQ(height, 5.0f);
  F32 background[3] = {};
  EXPECT_EQ(view->GetClearValue(0x4000, background), IFX_SUCCESS);
  EXPECT_EQ(std::vector<F32>(background, background + 3), std::vector<F32>({0.5f, 0.25f, 0.125f}));

  // The material resource of shader "Red" is found under the shader's name with "mat" added.
  const auto red = EntryOf<IFXMaterialResource>(*builder.materialPalette, "Redmat");
  ASSERT_TRUE(red);
  Vector4 ambient, specular;
  F32 reflectivity = 0.0f;
  red->GetAmbient(&ambient);
  red->GetSpecular(&specular);
  red->GetReflectivity(&reflectivity);
  // Each colour is multiplied by the number written after it: ambient red 1 * 0.5 = 0.5, ambient
  // green 0 * 0.5 = 0, specular 1 * 0.5 = 0.5. The 0.25 that follows the specular strength is the
  // reflectivity.
  EXPECT_EQ(std::vector<F32>({ambient.x, ambient.y, specular.x}), std::vector<F32>({0.5f, 0.0f, 0.5f}));
  EXPECT_EQ(reflectivity, 0.25f);

  // Faces take their place in the model's shader list; normals as written;
  // weights by bone name, as written.
  ASSERT_EQ(run->target.compiled.size(), 1u);
  const MeshContents mesh = ContentsOf(*MeshAt(run->target.compiled[0], 0));
  // The faces name materials 2 2 0 5, and 5 modulo 3 is 2, so they use Blue, Blue, Red, Blue. In
  // order of first use the model's list is Blue, Red, which turns the faces into 0 0 1 0.
  EXPECT_EQ(mesh.materials, (std::vector<U32>{0, 0, 1, 0}));
  EXPECT_EQ(mesh.texCoordIndices, (std::vector<U32>{0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1}));
  // The normal keeps its length of 2; nothing scales it to 1.
  EXPECT_EQ(mesh.normals, (std::vector<F32>{0, 0, 2}));
  using Weights = std::vector<std::pair<I32, F32>>;
  // Bone names match in any case: "HIP" is bone 0 and "knee" is bone 1. Names without a bone give
  // -1 and keep their weight, and 0.7 + 0.5 is not scaled down to 1.
  EXPECT_EQ(mesh.weights, (std::vector<Weights>{{{0, 0.7f}, {1, 0.5f}}, {{-1, 1.0f}}, {{-1, 0.5f}}}));

  IFXAuthorBones& bones = *run->target.compiled[0].bones;
  ASSERT_EQ(bones.GetBoneCount(), 2u);
  // The parent is written "hip" and the bone "Hip", so parent names match in any case as well.
  EXPECT_EQ(bones.GetBone(1)->parent, 0);
  EXPECT_EQ(bones.GetBone(1)->length, 0.5f);
  const Quaternion& rotation = bones.GetBone(1)->rotation;
  // The text gives x y z w as 0.5 0 0 0.75. The bone holds the conjugate: w stays and x, y, z
  // change sign. The sign of the zeros does not matter, since -0.0f equals 0.0f.
  EXPECT_EQ(std::vector<F32>({rotation.w, rotation.x, rotation.y, rotation.z}),
            std::vector<F32>({0.75f, -0.5f, -0.0f, -0.0f}));

  // The skeleton's motion has a track per bone; the model's key motion one
  // track named after the model, its keys in time order.
  const auto skeleton = EntryOf<IFXMotionResource>(*builder.motionPalette, "Box");
  ASSERT_TRUE(skeleton);
  U32 count = 0;
  skeleton->GetTrackCount(&count);
  // One track for each bone, including "Knee", whose keys block is empty. Its track exists with no
  // key frames, which the count of 0 below confirms.
  ASSERT_EQ(count, 2u);
  KitString name;
  skeleton->GetTrackName(1, &name);
  EXPECT_STREQ(name.CStr(), "Knee");
  skeleton->GetKeyFrameCount(0, &count);
  EXPECT_EQ(count, 1u);
  skeleton->GetKeyFrameCount(1, &count);
  EXPECT_EQ(count, 0u);
  const auto keyed = EntryOf<IFXMotionResource>(*builder.motionPalette, "Boxkey");
  ASSERT_TRUE(keyed);
  keyed->GetTrackName(0, &name);
  EXPECT_STREQ(name.CStr(), "Box");
  MotionKeyFrame keys[2];
  ASSERT_EQ(keyed->GetKeyFrames(0, 0, 2, keys), IFX_SUCCESS);
  // The key with scale 2 is written second but has time 0, so it comes first; the key at time 1
  // with position 1 follows it.
  EXPECT_EQ(keys[0].scale.x, 2.0f);
  EXPECT_EQ(keys[1].position.x, 1.0f);
}

TEST_F(KTQConverterTest, AHeaderAloneConvertsToAnEmptyScene) {
  const auto run = Convert(kHeader);
  EXPECT_EQ(run->run.result, IFX_SUCCESS);
  EXPECT_EQ(run->run.console, "KTQConverter \nCompiling... \n");
  // The header can fail in three ways: no exporttime, another keyword than ktqfile, and two
  // numbers in version.
  for (const char* content : {"ktqfile { version { 1 } }", "brxfile { 1 0 }", "ktqfile { version { 1 2 } }"}) {
    const auto failed = Convert(content);
    EXPECT_EQ(failed->run.result, IFX_E_GENERAL) << content;
    // A refused header ends the run after the title line, with neither a chain of failed blocks
    // nor "Compiling...".
    EXPECT_EQ(failed->run.console, "KTQConverter \n") << content;
  }
}

// A model without skeleton and keys gets no motion; face normal indices of
// a mesh without normals, and the texture-coordinate arrays of a mesh
// without texture coordinates, are no part of it.
TEST_F(KTQConverterTest, ReadsOnlyTheArraysAMeshHas) {
  const auto run = Convert(std::string(kHeader) +
                           Model(MeshGroup(Mesh({{"meshformat", "meshformat { 1 0 0 0 0 3 0 0 0 0 }"},
                                                 {"facenormals", "facenormals [1] { 7 8 9 }"},
                                                 {"facetexcoords", ""},
                                                 {"normals", "normals [0] { }"},
                                                 {"texcoords", ""},
                                                 {"vertexweights", ""}}))));
  ASSERT_EQ(run->run.result, IFX_SUCCESS) << run->run.console;
  EXPECT_EQ(run->target.calls, (std::vector<std::string>{"AddShader M", "CompileMeshGroup Box bones none",
                                                         "AddModel Box Box", "SetModelShaders Box M", "Write"}));
  const MeshContents mesh = ContentsOf(*MeshAt(run->target.compiled[0], 0));
  // The indices 7 8 9 would lie outside an empty normals array, so this also shows that they are
  // read past and not checked against it.
  EXPECT_EQ(mesh.normalIndices, (std::vector<U32>{0, 0, 0}));
  U32 motions = 0;
  run->reader.builder.motionPalette->GetEntryCount(&motions);
  EXPECT_EQ(motions, 1u) << "the default motion only";
}

// Two meshes of one model: each puts the shaders its faces use into the
// model's list, in the order of first use, twice if both use one.
TEST_F(KTQConverterTest, BuildsTheModelsShaderListFromTheFacesMaterials) {
  const std::string materials = "materialarray [2] { " + kMaterial + " " +
                                "material { \"N\" color { 1 1 1 } 1 color { 1 1 1 } 1 color { 1 1 1 } 1 0 0 0 0"
                                " color { 0 0 0 } } }";
  // Three faces without normals, texture coordinates or weights. The material indices are -1, 1
  // and 4 with two materials.
  const std::string mesh = Mesh({{"materialarray", materials},
                                 {"meshformat", "meshformat { 3 0 0 0 0 3 0 0 0 0 }"},
                                 {"facepositions", "facepositions [3] { 0 1 2 0 1 2 0 1 2 }"},
                                 {"facenormals", "facenormals [0] { }"},
                                 {"facetexcoords", ""},
                                 {"facematerials", "facematerials [3] { -1 1 4 }"},
                                 {"normals", "normals [0] { }"},
                                 {"texcoords", ""},
                                 {"vertexweights", ""}});
  const auto run = Convert(std::string(kHeader) + Model(MeshGroup(mesh + mesh, 2)));
  ASSERT_EQ(run->run.result, IFX_SUCCESS) << run->run.console;
  EXPECT_EQ(run->run.console, "KTQConverter \nMesh 2\nModel Box\t Parent <NULL>\nCompiling... \n");
  // -1 is 4294967295, which is 1 modulo 2.
  EXPECT_EQ(ContentsOf(*MeshAt(run->target.compiled[0], 0)).materials, (std::vector<U32>{0, 0, 1}));
  // The second mesh appends its own N and M, so its places start at 2 rather than going back to
  // the entries of the first.
  EXPECT_EQ(ContentsOf(*MeshAt(run->target.compiled[0], 1)).materials, (std::vector<U32>{2, 2, 3}));
  // Index 6 because each mesh adds both shaders, four calls, followed by CompileMeshGroup and
  // AddModel.
  EXPECT_EQ(run->target.calls[6], "SetModelShaders Box N M N M");
}

// One text that must fail. The body goes after a valid header; lines are the numbers expected in
// the console, from the innermost failed block to the outermost, which is 228 in each case. With
// failing set, result is both the code that the named target call returns and the code the
// conversion must pass on. Without it, result is just the expectation.
struct ChainCase {
  const char* name;
  std::string body;
  std::vector<int> lines;
  const char* failing = nullptr;
  IFXRESULT result = IFX_E_GENERAL;
};

TEST_F(KTQConverterTest, PrintsTheChainOfFailedBlocks) {
  WriteBytes(m_folder.Path() / "rle.tga", TgaBytes(1, 1, 24, {1, 2, 3}, 0, 10));
  // The header promises 65535 * 65535 * 4 = 17179344900 bytes while the file holds one pixel, so
  // the size must be checked against the file before it is used.
  WriteBytes(m_folder.Path() / "huge.tga", TgaBytes(65535, 65535, 32, {1, 2, 3, 4}));
  // Builds a whole model whose single material loads the given file, relative to the test folder.
  auto textured = [](const std::string& file) {
    return Model(MeshGroup(Mesh(
        {{"materialarray",
          "materialarray [1] { material { \"M\" color { 1 1 1 } 1 color { 1 1 1 } 1 color { 1 1 1 } 1 0 0 0 0"
          " color { 0 0 0 } textureunits [1] { texmap { \"t\" 1 texture { \"" +
              file + "\" } } } } }"}})));
  };
  // The last five numbers are those of meshTail; a change in that part of the chain has to be made
  // in both lists.
  const std::vector<int> textureTail = {1388, 1308, 1106, 939, 910, 608, 539, 197, 228};
  const std::vector<int> meshTail = {910, 608, 539, 197, 228};
  // Puts the numbers of the inner blocks before the tail shared by failures inside a mesh. It
  // takes inner by value, because it appends to it.
  auto inMesh = [&](std::vector<int> inner) {
    inner.insert(inner.end(), meshTail.begin(), meshTail.end());
    return inner;
  };
  // 1025 materials, each used by one face: the model's list would pass 1024.
  std::string many = "materialarray [1025] {";
  std::string faces = "facepositions [1025] {";
  std::string values = "facematerials [1025] {";
  // Face i uses material i, so each face adds one entry and the last one would need index 1024,
  // while 1023 is the highest allowed.
  for (int i = 0; i < 1025; ++i) {
    many += " " + kMaterial;
    faces += " 0 1 2";
    values += " " + std::to_string(i);
  }
  const std::string manyMesh =
      Mesh({{"materialarray", many + " }"},
            {"meshformat", "meshformat { 1025 0 0 0 0 3 0 0 0 0 }"},
            {"facepositions", faces + " }"},
            {"facenormals", "facenormals [0] { }"},
            {"facetexcoords", ""},
            {"facematerials", values + " }"},
            {"normals", "normals [0] { }"},
            {"texcoords", ""},
            {"vertexweights", ""}});
  // Most cases damage the text. Counts like 2000000000 stand before an empty block, so they must
  // be refused rather than believed. A face index of 3 is one too many for three positions, and
  // -2147483648 faces read as unsigned are 2147483648. A mesh with no materials leaves nothing to
  // take the index modulo of. The last three cases have valid text and let a target call fail;
  // their short chain shows that the failure arises in the model block itself. An empty skeleton
  // or keys block is enough to reach those calls.
  const ChainCase cases[] = {
      {"a missing TGA", textured("missing.tga"), textureTail},
      {"a run-length encoded TGA", textured("rle.tga"), textureTail},
      {"a TGA promising 65535 x 65535 pixels", textured("huge.tga"), textureTail},
      {"a BRX element", "texture { \"T\" \"t.tga\" }", {224, 228}},
      {"a light without its data", "light { \"L\" \"<NULL>\" " + std::string(kIdentity) + " }", {339, 210, 228}},
      {"a camera's background", "camera { \"C\" \"<NULL>\" " + std::string(kIdentity) + " \"ortho\" 1 color { 0 0 } }",
       {1140, 424, 203, 228}},
      {"a background the view refuses",
       "camera { \"C\" \"<NULL>\" " + std::string(kIdentity) + " \"ortho\" 1 color { 2 0 0 } }", {424, 203, 228},
       nullptr, IFX_E_OUT_OF_RANGE},
      {"a group's matrix", "group { \"G\" \"<NULL>\" matrix3 { point3 { 0 } } }", {1214, 1179, 1269, 570, 217, 228}},
      {"face materials of a mesh without materials",
       Model(MeshGroup(Mesh({{"materialarray", "materialarray [0] { }"}}))), inMesh({783})},
      {"a model material index above 1023", Model(MeshGroup(manyMesh)), inMesh({783})},
      {"a short meshformat", Model(MeshGroup(Mesh({{"meshformat", "meshformat { 1 }"}}))), inMesh({1570, 636})},
      {"a face index past the positions",
       Model(MeshGroup(Mesh({{"facepositions", "facepositions [1] { 0 1 3 }"}}))), inMesh({678})},
      {"a weight block", Model(MeshGroup(Mesh({{"vertexweights", "vertexweights [1] { weights [1] { } }"}}))),
       inMesh({1715, 902})},
      {"a texture coordinate's point2", Model(MeshGroup(Mesh({{"texcoords", "texcoords [1] { point2 { } }"}}))),
       inMesh({1243, 852})},
      {"a bone's keys",
       Model("skeleton [1] { bone { \"A\" \"<NULL>\" 1 point3 { 0 0 0 } point3 { 0 0 0 } quat { 0 0 0 1 }"
             " keys [1] { } } } " + MeshGroup(Mesh())),
       {1648, 1834, 1451, 539, 197, 228}},
      {"a model key's quat", Model(MeshGroup(Mesh()) + " keys [1] { " + Key("0 0 1") + " }"),
       {1759, 1648, 539, 197, 228}},
      {"keys [2000000000]", Model(MeshGroup(Mesh()) + " keys [2000000000] { }"), {1648, 539, 197, 228}},
      {"skeleton [2000000000]", Model("skeleton [2000000000] { } " + MeshGroup(Mesh())), {1451, 539, 197, 228}},
      {"materialarray [2000000000]",
       Model(MeshGroup(Mesh({{"materialarray", "materialarray [2000000000] { }"}}))), inMesh({939})},
      {"textureunits [2000000000]",
       Model(MeshGroup(Mesh({{"materialarray",
                              "materialarray [1] { material { \"M\" color { 1 1 1 } 1 color { 1 1 1 } 1"
                              " color { 1 1 1 } 1 0 0 0 0 color { 0 0 0 } textureunits [2000000000] { } } }"}}))),
       inMesh({1106, 939})},
      {"2^31 faces", Model(MeshGroup(Mesh({{"meshformat", "meshformat { -2147483648 0 0 0 0 3 1 1 0 1 }"}}))),
       inMesh({1570, 636})},
      {"a skeleton the builder cannot attach", Model("skeleton [0] { } " + MeshGroup(Mesh())), {539, 197, 228},
       "AttachSkeletonMotion", IFX_E_NOT_SUPPORTED},
      {"keys the builder cannot attach", Model(MeshGroup(Mesh()) + " keys [1] { " + Key() + " }"),
       {539, 197, 228}, "AttachKeyFrameMotion", IFX_E_NOT_SUPPORTED},
      {"a key-frame modifier the builder cannot add", Model(MeshGroup(Mesh()) + " keys [0] { }"),
       {539, 197, 228}, "AddKeyFrameModifier", IFX_E_NOT_SUPPORTED},
  };
  for (const ChainCase& c : cases) {
    const auto run = Convert(kHeader + c.body, c.failing, c.result);
    // The case name and the console go into the message, since all cases share these lines.
    EXPECT_EQ(run->run.result, c.result) << c.name << "\n" << run->run.console;
    EXPECT_EQ(FailureLines(run->run.console), c.lines) << c.name << "\n" << run->run.console;
    // No file may be written after a failure, even one that comes late, when the model has already
    // been added to the target.
    EXPECT_EQ(std::count(run->target.calls.begin(), run->target.calls.end(), "Write"), 0) << c.name;
  }
}

}  // namespace

}  // namespace ktq_converter_test
