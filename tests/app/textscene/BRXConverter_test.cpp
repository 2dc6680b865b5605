/*
 * Feeds small text scenes to BRXConverter and checks everything that comes out: the result code,
 * the console text, the warnings on stderr, the operations a recording target saw and the contents
 * of the builder's palettes. Helper functions assemble scene text from geometry, mesh and bone
 * pieces, so a test can spoil one piece and keep the rest valid. A sound scene runs through to the
 * target's "Write"; a broken block ends the run and leaves a chain of failure line numbers,
 * innermost first. Those numbers are written into the tests and have to match what the converter
 * prints.
 */
#include "BRXConverter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ComponentRegistry.h"
#include "IFXLightResource.h"
#include "IFXMaterialResource.h"
#include "IFXMotionResource.h"
#include "IFXNode.h"
#include "IFXView.h"
#include "KitString.h"
#include "Matrix4x4.h"
#include "TestAllocators.h"
#include "TestPaths.h"
#include "TextSceneTestKit.h"
#include "Vector4.h"

namespace brx_converter_test {

namespace {

constexpr const char* kHeader = "brxfile { 1 0 }\n";

// A scene of every element, with one texture file that is missing.
constexpr const char* kScene = R"(/* every element */
brxfile { 1 0 }
texture { "Wood" "wood.tga" }
texture { "Missing" "nowhere.png" }
material {
  "Oak"
  color { 0.5 0.5 0.5 } 2
  color { 1 0.5 0.25 } 0.5
  color { 0.2 0.2 0.2 } 1
  0.4 0.8
  color { 0.1 0 0 }
  "Wood" 0.25 "" 0 "Missing" 1 "Wood" 0.75 "Nope" 0
}
material { "Plain" color { 0 0 0 } 1 color { 1 1 1 } 1 color { 0 0 0 } 1 0 1 color { 0 0 0 }
  "" 0 "" 0 "" 0 "" 0 "" 0 }
geometry {
  "Box"
  meshgroup [2] {
    mesh {
      meshformat { 2 0 0 0 0 4 2 3 1 0 }
      facepositions [2] { 0 1 2  0 2 3 }
      facenormals [2] { 0 0 1  1 1 0 }
      facetexcoords [2] { 0 1 2  2 1 0 }
      facematerials [2] { 0 2 }
      positions [4] { point3 { 0 0 0 } point3 { 1 0 0 } point3 { 1 1 0 } point3 { 0 1 0 } }
      normals [2] { point3 { 0 0 2 } point3 { 3 0 4 } }
      texcoords [3] { point2 { 0 0 } point2 { 1 0 } point2 { 1 1 } }
      baseverts [2] { 0 3 }
    }
    mesh {
      meshformat { 1 0 0 0 0 3 1 0 0 0 }
      facepositions [1] { 2 1 0 }
      facetexcoords [1] { 7 8 9 }
      facematerials [1] { 1 }
      positions [3] { point3 { 0 0 1 } point3 { 1 0 1 } point3 { 0 1 1 } }
      normals [1] { point3 { 0 0 0.00001 } }
    }
  }
}
light { "Sun" "<NULL>"
  matrix3 { point3 { 1 2 3 } point3 { 4 5 6 } point3 { 7 8 9 } point3 { 10 11 12 } }
  "Directional" color { 1 0.5 0.25 } point3 { 1 0.5 0 } 45 }
camera { "Eye" "<NULL>"
  matrix3 { point3 { 1 0 0 } point3 { 0 1 0 } point3 { 0 0 1 } point3 { 0 0 10 } }
  "PERSPECTIVE" 60 2 500 color { 0.1 0.2 0.3 } 1 color { 0.5 0.5 0.5 } "exponential" 10 100 }
group { "Props" "<NULL>" matrix3 { point3 { 1 0 0 } point3 { 0 1 0 } point3 { 0 0 1 } point3 { 0 0 0 } } }
model { "Crate" "Props" matrix3 { point3 { 1 0 0 } point3 { 0 1 0 } point3 { 0 0 1 } point3 { 0 0 0 } }
  "box" materialarray [2] { "Oak" "Nope" } "" "" }
motion { "Wave" trackarray [1] {
  track { "Crate" keys [2] {
    key { 1 point3 { 1 2 3 } quat { 0 0 0.5 0.75 } point3 { 1 1 1 } }
    key { 0 point3 { 0 0 0 } quat { 0 0 0 1 } point3 { 2 2 2 } } } } } }
)";

// The pieces the failure tests put together.
constexpr const char* kIdentity = "matrix3 { point3 { 1 0 0 } point3 { 0 1 0 } point3 { 0 0 1 } point3 { 0 0 0 } }";

std::string Geometry(const std::string& name, const std::string& meshes, int count = 1,
                     const std::string& skeleton = "") {
  // The count is written apart from the meshes, so a test can announce more meshes than it
  // supplies or a number that no file could hold. The skeleton goes between the name and the mesh
  // group, and left empty it yields a geometry without bones.
  return "geometry { \"" + name + "\" " + skeleton + " meshgroup [" + std::to_string(count) + "] { " + meshes +
         " } }\n";
}

// A mesh of one triangle on four positions, with the arrays given in place of
// the defaults.
std::string Triangle(const std::string& format = "1 0 0 0 0 4 1 0 0 0", const std::string& faces = "0 1 2",
                     const std::string& materials = "0", const std::string& extra = "") {
  // In meshformat the first number is the face count, the sixth the positions, the seventh the
  // normals and the eighth the texture coordinates. The ninth and tenth announce a baseverts and a
  // vertexweights block and are no lengths: kScene writes 1 there for a baseverts array of two.
  // The array lengths in this text are fixed, so a format with 0 faces makes facepositions [1] too
  // long. The extra text comes last, where those two optional blocks belong.
  return "mesh { meshformat { " + format + " } facepositions [1] { " + faces +
         " } facetexcoords [1] { 0 0 0 } facematerials [1] { " + materials +
         " } positions [4] { point3 { 0 0 0 } point3 { 1 0 0 } point3 { 0 1 0 } point3 { 1 1 0 } }"
         " normals [1] { point3 { 0 0 1 } } " +
         extra + " }";
}

std::string Bone(const std::string& name, const std::string& parent, const std::string& quat = "0 0 0 1") {
  // The numbers after the parent are the length 2 and the displacement 1 2 3. The second point3
  // differs from the first so that taking one for the other shows in the displacement check. The
  // quat is written x y z w, which makes the default 0 0 0 1 the identity.
  return "bone { \"" + name + "\" \"" + parent + "\" 2 point3 { 1 2 3 } point3 { 9 9 9 } quat { " + quat + " } }";
}

class BRXConverterTest : public ::testing::Test {
 protected:
  // Each call makes a new reader and target, so recorded calls and palettes do not mix between
  // runs. The run is returned whole because the tests go on to look into its builder and target
  // after the conversion has ended.
  std::unique_ptr<RecordedRun<BRXConverter>> Convert(const std::string& content) {
    auto run = std::make_unique<RecordedRun<BRXConverter>>();
    run->Convert(m_folder.Path(), "scene.brx", content);
    return run;
  }

  TempTestFolder m_folder;
};

TEST_F(BRXConverterTest, ReadsEveryElementOfAScene) {
  WriteBytes(m_folder.Path() / "wood.tga", TgaBytes(2, 1, 24, {1, 2, 3, 4, 5, 6}));
  // The warnings go to stderr, apart from the recorded console text, so the capture has to span
  // the conversion and end before the first assertion can leave the test.
  testing::internal::CaptureStderr();
  const auto run = Convert(kScene);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(run->run.result, IFX_SUCCESS) << run->run.console;
  // Names that bind nothing are told where they stand; an empty name is not.
  const std::string file = (m_folder.Path() / "scene.brx").string();
  // The position is line and column, both counted from 1, and points at the opening quote. On the
  // twelfth line of kScene two blanks, "Wood" 0.25, "" and 0 come first, which puts "Missing" at
  // column 20 and "Nope" at column 44.
  EXPECT_THAT(err, testing::HasSubstr(file + ":12:20: the texture \"Missing\" of the material \"Oak\" is not found; "
                                      "its channel is left off\n"));
  EXPECT_THAT(err, testing::HasSubstr(file + ":12:44: the texture \"Nope\" of the material \"Oak\" is not found; "
                                      "its channel is left off\n"));
  EXPECT_THAT(err, testing::HasSubstr(file + ":48:35: the material \"Nope\" is not found; \"DefaultShader\" takes "
                                      "its place\n"));
  EXPECT_EQ(err.find("\"\""), std::string::npos) << err;
  // The name of an element is printed even when nothing comes of it: "Texture Missing" stands here
  // although the target below gets no AddTexture for it.
  EXPECT_EQ(run->run.console,
            "BRXConverter\n"
            "Texture Wood\n"
            "Texture Missing\n"
            "Material Oak\n"
            "Material Plain\n"
            "Geometry Box\n"
            "Light Sun\t Parent <NULL>\n"
            "Camera Eye\t Parent <NULL>\n"
            "Group Props\t Parent <NULL>\n"
            "Model Crate\t Parent Props\n"
            "Motion Wave\n"
            "Compiling... \n");
  // Textures keep the slot they were written in. "Wood" is in the first and the fourth pair, and
  // the fourth word is the first shifted by three places: 0x10002 << 3 is 0x80010. The pairs
  // between them, one empty and one not found, bind nothing but still count. The model asks for
  // "box" and gets "Box", so geometry names match in any case. The light, the camera and the group
  // cause no call here; the next test finds them in the builder's palettes.
  EXPECT_EQ(run->target.calls, (std::vector<std::string>{
                                   "AddTexture Wood 2x1x3",
                                   "AddShader Oak",
                                   "BindShaderTexture Oak 0x10002 Wood 0.25",
                                   "BindShaderTexture Oak 0x80010 Wood 0.75",
                                   "AddShader Plain",
                                   "CompileMeshGroup Box bones none",
                                   "AddModel Crate Box",
                                   "SetModelShaders Crate Oak DefaultShader",
                                   "AddMotion Wave",
                                   "Write",
                               }));
  ASSERT_EQ(run->target.textures.size(), 1u);
  // A 24-bit TGA stores blue, green, red, and the target gets red first: the bytes 1 2 3 of the
  // first pixel arrive as 3 2 1.
  EXPECT_EQ(run->target.textures[0].pixels, (std::vector<U8>{3, 2, 1, 6, 5, 4}));
}

TEST_F(BRXConverterTest, HandsTheBuilderTheSceneAsWritten) {
  WriteBytes(m_folder.Path() / "wood.tga", TgaBytes(2, 1, 24, {1, 2, 3, 4, 5, 6}));
  const auto run = Convert(kScene);
  ASSERT_EQ(run->run.result, IFX_SUCCESS) << run->run.console;
  SceneBuilder& builder = run->reader.builder;

  // Light: its type word in any case, a colour's alpha 0, the node's matrix
  // from the axes and the translation.
  const auto light = EntryOf<IFXLightResource>(*builder.lightPalette, "Sun");
  ASSERT_TRUE(light);
  EXPECT_EQ(light->GetType(), 1u);
  Vector4 color;
  ASSERT_EQ(light->GetColor(&color), IFX_SUCCESS);
  EXPECT_EQ(std::vector<F32>({color.x, color.y, color.z}), std::vector<F32>({1.0f, 0.5f, 0.25f}));
  F32 attenuation[3] = {};
  ASSERT_EQ(light->GetAttenuation(attenuation), IFX_SUCCESS);
  // The point3 after the light's colour is its attenuation, and the number that closes the block
  // is the spot angle, kept even for a directional light.
  EXPECT_EQ(std::vector<F32>(attenuation, attenuation + 3), std::vector<F32>({1.0f, 0.5f, 0.0f}));
  EXPECT_EQ(light->GetSpotAngle(), 45.0f);
  const auto sun = EntryOf<IFXNode>(*builder.nodePalette, "Sun");
  ASSERT_TRUE(sun);
  Matrix4x4 matrix;
  ASSERT_EQ(sun->GetMatrix(&matrix), IFX_SUCCESS);
  // The four point3 blocks fill the first three places of each group of four. The fourth place is
  // 0 for the three axes and 1 for the translation 10 11 12.
  EXPECT_EQ(std::vector<F32>(matrix.m, matrix.m + 16),
            std::vector<F32>({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1}));

  // Camera.
  const auto view = EntryOf<IFXView>(*builder.nodePalette, "Eye");
  ASSERT_TRUE(view);
  // Starts at 9 so that the projection check, which expects 0, cannot pass on a getter that writes
  // nothing.
  U32 value = 9;
  F32 number = 0.0f;
  EXPECT_EQ(view->GetProjectionMode(&value), IFX_SUCCESS);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(view->GetFieldOfView(&number), IFX_SUCCESS);
  EXPECT_EQ(number, 60.0f);
  EXPECT_EQ(view->GetNearClip(), 2.0f);
  EXPECT_EQ(view->GetFarClip(), 500.0f);
  F32 background[3] = {};
  EXPECT_EQ(view->GetClearValue(0x4000, background), IFX_SUCCESS);
  EXPECT_EQ(std::vector<F32>(background, background + 3), std::vector<F32>({0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(view->GetFogEnabled(&value), IFX_SUCCESS);
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(view->GetFogMode(&value), IFX_SUCCESS);
  // The fog words are linear, exponential and exponential2, and "exponential" reads back as 1.
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(view->GetFogNear(&number), IFX_SUCCESS);
  EXPECT_EQ(number, 10.0f);
  EXPECT_EQ(view->GetFogFar(&number), IFX_SUCCESS);
  EXPECT_EQ(number, 100.0f);

  // Material: every colour component scaled by its factor.
  const auto oak = EntryOf<IFXMaterialResource>(*builder.materialPalette, "Oakmat");
  ASSERT_TRUE(oak);
  Vector4 ambient, diffuse, emission;
  oak->GetAmbient(&ambient);
  oak->GetDiffuse(&diffuse);
  oak->GetEmission(&emission);
  // The first colour is the ambient one, 0.5 times 2 giving 1. The second is the diffuse one, 1
  // 0.5 0.25 times 0.5 giving 0.5 0.25 0.125. The emission colour further down has no factor and
  // arrives as written.
  EXPECT_EQ(std::vector<F32>({ambient.x, ambient.y, ambient.z, diffuse.x, diffuse.y, diffuse.z}),
            std::vector<F32>({1.0f, 1.0f, 1.0f, 0.5f, 0.25f, 0.125f}));
  EXPECT_EQ(emission.x, 0.1f);
  F32 reflectivity = 0.0f, opacity = 0.0f;
  oak->GetReflectivity(&reflectivity);
  oak->GetOpacity(&opacity);
  EXPECT_EQ(reflectivity, 0.4f);
  EXPECT_EQ(opacity, 0.8f);

  // Meshes: indices, materials offset by the largest value of the mesh
  // before, normals of unit length (a tiny one becomes zero), base vertices;
  // a mesh without texture coordinates has no face normals, and its face
  // texture-coordinate indices are dropped.
  ASSERT_EQ(run->target.compiled.size(), 1u);
  const MeshContents first = ContentsOf(*MeshAt(run->target.compiled[0], 0));
  EXPECT_EQ(first.positionIndices, (std::vector<U32>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(first.normalIndices, (std::vector<U32>{0, 0, 1, 1, 1, 0}));
  EXPECT_EQ(first.texCoordIndices, (std::vector<U32>{0, 1, 2, 2, 1, 0}));
  EXPECT_EQ(first.materials, (std::vector<U32>{0, 2}));
  EXPECT_EQ(first.positions, (std::vector<F32>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}));
  // 0 0 2 is divided by its length 2, and 3 0 4 by its length 5, which gives 0.6 0 0.8.
  EXPECT_EQ(first.normals, (std::vector<F32>{0, 0, 1, 0.6f, 0, 0.8f}));
  EXPECT_EQ(first.texCoords, (std::vector<F32>{0, 0, 1, 0, 1, 1}));
  EXPECT_EQ(first.baseVertices, (std::vector<U32>{0, 3}));
  const MeshContents second = ContentsOf(*MeshAt(run->target.compiled[0], 1));
  EXPECT_EQ(second.positionIndices, (std::vector<U32>{2, 1, 0}));
  EXPECT_EQ(second.normalIndices, (std::vector<U32>{0, 0, 0}));
  // The file has 7 8 9 here. The mesh has no texture coordinates for them to point at, so they are
  // neither stored nor checked against a range.
  EXPECT_EQ(second.texCoordIndices, (std::vector<U32>{0, 0, 0}));
  // The mesh before uses the materials 0 and 2, so the 1 written here becomes 1 + 2 = 3.
  EXPECT_EQ(second.materials, (std::vector<U32>{3}));
  EXPECT_EQ(second.normals, (std::vector<F32>{0, 0, 0}));
  EXPECT_TRUE(second.texCoords.empty());

  // Motion: keys in time order, each rotation the conjugate of the written.
  const auto motion = EntryOf<IFXMotionResource>(*builder.motionPalette, "Wave");
  ASSERT_TRUE(motion);
  U32 tracks = 0;
  motion->GetTrackCount(&tracks);
  ASSERT_EQ(tracks, 1u);
  KitString trackName;
  motion->GetTrackName(0, &trackName);
  EXPECT_STREQ(trackName.CStr(), "Crate");
  MotionKeyFrame keys[2];
  ASSERT_EQ(motion->GetKeyFrames(0, 0, 2, keys), IFX_SUCCESS);
  // The file gives the key at time 1 first and the one at time 0 second. The scale of 2 and the z
  // of 3 show that the values moved together with their times.
  EXPECT_EQ(keys[0].time, 0.0f);
  EXPECT_EQ(keys[0].scale.x, 2.0f);
  EXPECT_EQ(keys[1].time, 1.0f);
  EXPECT_EQ(keys[1].position.z, 3.0f);
  // The file's 0 0 0.5 0.75 is x y z w; the conjugate keeps w and negates the rest. Negative zero
  // compares equal to zero, so the signs of the two zeros are not tested.
  EXPECT_EQ(std::vector<F32>({keys[1].rotation.w, keys[1].rotation.x, keys[1].rotation.y, keys[1].rotation.z}),
            std::vector<F32>({0.75f, -0.0f, -0.0f, -0.5f}));
}

TEST_F(BRXConverterTest, AHeaderAloneConvertsToAnEmptyScene) {
  const auto run = Convert(kHeader);
  EXPECT_EQ(run->run.result, IFX_SUCCESS);
  EXPECT_EQ(run->run.console, "BRXConverter\nCompiling... \n");
  // The scene is written even when it holds nothing, so an empty result counts as success and not
  // as a failure.
  EXPECT_EQ(run->target.calls, std::vector<std::string>{"Write"});
}

TEST_F(BRXConverterTest, FailsSilentlyWithoutItsHeaderOrInput) {
  // In turn an empty file, a header with one number where two are needed, the header of another
  // format, and a header without its opening brace. None of them prints a failure line; only the
  // result code tells.
  for (const char* content : {"", "brxfile { 1 }", "ktqfile { version { 1 } exporttime { 2 } }", "brxfile 1 0 }"}) {
    const auto run = Convert(content);
    EXPECT_EQ(run->run.result, IFX_E_GENERAL) << content;
    EXPECT_EQ(run->run.console, "BRXConverter\n") << content;
    EXPECT_TRUE(run->target.calls.empty()) << content;
  }
  // This part calls RunReader directly, because the input file has to be absent and Convert is
  // made to be given content. The target is built on the reader's builder, so the reader is
  // declared first.
  BRXConverter reader;
  RecordingTarget target(reader.builder);
  const ReaderRun run = RunReader(reader, target, m_folder.Path() / "missing.brx", m_folder.Path() / "out.w3d");
  EXPECT_EQ(run.result, IFX_E_GENERAL);
  EXPECT_EQ(run.console, "BRXConverter\n");
}

// Values words and settings that select nothing, textures that do not load
// and shader names not found.
TEST_F(BRXConverterTest, SkipsWhatItCannotUse) {
  testing::internal::CaptureStderr();
  // Every block here is complete enough to be read, yet holds something that cannot be applied,
  // down to a texture with no file name. The camera's 999 passes only because "fisheye" selects no
  // projection; with "perspective" a value of 181 already ends the run in
  // PrintsTheChainOfFailedBlocks.
  const auto run = Convert(std::string(kHeader) +
                           "texture { \"Gone\" \"gone.png\" }\n"
                           "texture { \"Short\" }\n"
                           "light { \"Area\" \"<NULL>\" " + kIdentity + " \"area\" color { 1 1 1 } point3 { 1 0 0 } 0 }\n"
                           "camera { \"C\" \"<NULL>\" " + kIdentity +
                           " \"fisheye\" 999 5 5 color { 0 0 0 } 2 color { 0 0 0 } \"none\" 50 40 }\n"
                           "material { \"M\" color { 0 0 0 } 1 color { 0 0 0 } 1 color { 0 0 0 } 1 0 1 color { 0 0 0 }"
                           " \"Gone\" 1 \"\" 0 \"\" 0 \"\" 0 \"\" 0 }\n"
                           "motion { \"Still\" trackarray [0] { } }\n"
                           "motion { \"Empty\" trackarray [1] { track { \"T\" keys [0] { } } } }\n");
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(run->run.result, IFX_SUCCESS) << run->run.console;
  // Each word that selects nothing is told with the words it could be.
  for (const char* told : {"the light type \"area\" is none of directional, point, spot, ambient; the light keeps "
                           "its default type\n",
                           "the projection \"fisheye\" is none of perspective, ortho; the camera keeps its default "
                           "projection\n",
                           "the fog mode \"none\" is none of linear, exponential, exponential2; the fog keeps its "
                           "default mode\n"}) {
    EXPECT_THAT(err, testing::HasSubstr(told));
  }
  EXPECT_EQ(run->run.console,
            "BRXConverter\nTexture Gone\nTexture Short\nLight Area\t Parent <NULL>\nCamera C\t Parent <NULL>\n"
            "Material M\nMotion Still\nMotion Empty\nCompiling... \n");
  // No AddTexture appears, since neither texture yields an image, and the material "M" is added
  // without a binding for "Gone". Motions without tracks or keys are still added.
  EXPECT_EQ(run->target.calls,
            (std::vector<std::string>{"AddShader M", "AddMotion Still", "AddMotion Empty", "Write"}));
  // Set to 9 so that the expected 0 must come from the getter.
  U32 count = 9;
  EntryOf<IFXMotionResource>(*run->reader.builder.motionPalette, "Still")->GetTrackCount(&count);
  EXPECT_EQ(count, 0u);
  const auto empty = EntryOf<IFXMotionResource>(*run->reader.builder.motionPalette, "Empty");
  empty->GetTrackCount(&count);
  EXPECT_EQ(count, 1u);
  empty->GetKeyFrameCount(0, &count);
  EXPECT_EQ(count, 0u);
  const auto light = EntryOf<IFXLightResource>(*run->reader.builder.lightPalette, "Area");
  ASSERT_TRUE(light);
  // The light is compared with a newly made one, so the test holds whatever number stands for the
  // default type.
  IFXPtr<IFXLightResource> fresh;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXLightResource, fresh), IFX_SUCCESS);
  EXPECT_EQ(light->GetType(), fresh->GetType()) << "the default type";
  const auto view = EntryOf<IFXView>(*run->reader.builder.nodePalette, "C");
  ASSERT_TRUE(view);
  U32 fog = 9;
  view->GetFogEnabled(&fog);
  // The camera's fog switch is written as 2 and reads back as off, whereas the 1 in kScene turns
  // the fog on.
  EXPECT_EQ(fog, 0u);
  EXPECT_EQ(view->GetNearClip(), 5.0f);
  EXPECT_NE(view->GetFarClip(), 5.0f) << "a far clip not beyond the near one keeps its default";
  F32 fogFar = 0.0f;
  view->GetFogFar(&fogFar);
  // The fog was written with near 50 and far 40; a far distance below the near one is not taken.
  EXPECT_NE(fogFar, 40.0f);
}

TEST_F(BRXConverterTest, ClampsEachPositionsWeightsToOne) {
  const std::string skeleton = "skeleton [2] { " + Bone("A", "<NULL>") + " " + Bone("B", "A") + " }";
  const std::string weights =
      "vertexweights [2] { weights [3] { weight { 0 0.7 } weight { 1 0.5 } weight { 0 0.2 } }"
      " weights [2] { weight { 1 0.25 } weight { 0 0.25 } } }";
  // The tenth number of the format is 1 here, because without it no vertexweights block is
  // expected after the normals.
  const auto run = Convert(std::string(kHeader) +
                           Geometry("G", Triangle("1 0 0 0 0 4 1 0 0 1", "0 1 2", "0", weights), 1, skeleton));
  ASSERT_EQ(run->run.result, IFX_SUCCESS) << run->run.console;
  const MeshContents mesh = ContentsOf(*MeshAt(run->target.compiled[0], 0));
  using Weights = std::vector<std::pair<I32, F32>>;
  // The weights are cut in the order written, each to what is left of 1. After 0.7 only 1 - 0.7 of
  // the 0.5 fits, and the last 0.2 becomes 0 but keeps its entry, even though it names bone 0 a
  // second time. The remainder is computed in floats because 0.3f need not be the same value.
  EXPECT_EQ(mesh.weights[0], (Weights{{0, 0.7f}, {1, 1.0f - 0.7f}, {0, 0.0f}}));
  // A sum below 1, here 0.5, is left alone and not scaled up.
  EXPECT_EQ(mesh.weights[1], (Weights{{1, 0.25f}, {0, 0.25f}}));
  // The block covers two of the four positions; the others end up without weights.
  EXPECT_TRUE(mesh.weights[2].empty());
  EXPECT_EQ(run->target.calls[0], "CompileMeshGroup G bones 2");
}

TEST_F(BRXConverterTest, OffsetsEachMeshsMaterialsByTheLargestOfTheMeshBefore) {
  const std::string mesh3 =
      "mesh { meshformat { 3 0 0 0 0 3 0 0 0 0 } facepositions [3] { 0 1 2 0 1 2 0 1 2 }"
      " facetexcoords [3] { 0 0 0 0 0 0 0 0 0 } facematerials [3] { 0 1 2 }"
      " positions [3] { point3 { 0 0 0 } point3 { 1 0 0 } point3 { 0 1 0 } } normals [0] { } }";
  const std::string mesh2 =
      "mesh { meshformat { 2 0 0 0 0 3 0 0 0 0 } facepositions [2] { 0 1 2 0 1 2 }"
      " facetexcoords [2] { 0 0 0 0 0 0 } facematerials [2] { 0 1 }"
      " positions [3] { point3 { 0 0 0 } point3 { 1 0 0 } point3 { 0 1 0 } } normals [0] { } }";
  // A material of -1 is usable only thanks to the offset: the mesh before has 1 as its largest
  // value, so -1 becomes 0.
  const std::string negative =
      "mesh { meshformat { 1 0 0 0 0 3 0 0 0 0 } facepositions [1] { 0 1 2 }"
      " facetexcoords [1] { 0 0 0 } facematerials [1] { -1 }"
      " positions [3] { point3 { 0 0 0 } point3 { 1 0 0 } point3 { 0 1 0 } } normals [0] { } }";
  // The offset starts again with every mesh group.
  const auto run = Convert(std::string(kHeader) + Geometry("G", mesh3 + mesh2 + mesh2 + negative, 4) +
                           Geometry("H", mesh2));
  ASSERT_EQ(run->run.result, IFX_SUCCESS) << run->run.console;
  ASSERT_EQ(run->target.compiled.size(), 2u);
  // The offset is the largest value as written in the mesh before, and it does not add up over the
  // group. The second mesh gets 0 1 plus 2, so 2 3. The third gets 0 1 plus 1, since 1 is the
  // largest value written in the second, so 1 2 and not 3 4. The group "H" starts from 0 again.
  const struct {
    U32 group, mesh;
    std::vector<U32> materials;
  } expected[] = {{0, 0, {0, 1, 2}}, {0, 1, {2, 3}}, {0, 2, {1, 2}}, {0, 3, {0}}, {1, 0, {0, 1}}};
  for (const auto& e : expected) {
    EXPECT_EQ(ContentsOf(*MeshAt(run->target.compiled[e.group], e.mesh)).materials, e.materials)
        << "group " << e.group << " mesh " << e.mesh;
  }
}

TEST_F(BRXConverterTest, FindsBoneParentsAmongEarlierBonesOnly) {
  // Each bone tries another parent: "Arm" names an earlier bone in different case, "Hand" a bone
  // that comes later, "Finger" the root in lower case, and "Self" itself, which is not yet among
  // the earlier bones while it is being read.
  const std::string skeleton = "skeleton [5] { " + Bone("Root", "<NULL>") + " " + Bone("Arm", "rOOT") + " " +
                               Bone("Hand", "Finger") + " " + Bone("Finger", "<null>") + " " +
                               Bone("Self", "Self", "0.25 0 0.5 0.75") + " }";
  testing::internal::CaptureStderr();
  const auto run = Convert(std::string(kHeader) + Geometry("G", Triangle(), 1, skeleton));
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(run->run.result, IFX_SUCCESS) << run->run.console;
  // A parent that is no earlier bone is told; "<null>" in any case is the root.
  EXPECT_THAT(err, testing::HasSubstr(": \"Finger\" names no bone of the skeleton before it; the bone \"Hand\" hangs "
                                      "from the root\n"));
  EXPECT_THAT(err, testing::HasSubstr(": \"Self\" names no bone of the skeleton before it; the bone \"Self\" hangs "
                                      "from the root\n"));
  // The only bones with a form of "<NULL>" as parent are "Root" and "Finger", so any "null" in the
  // output would be a warning about a bone that rightly hangs from the root.
  EXPECT_EQ(err.find("null"), std::string::npos) << err;
  IFXAuthorBones& bones = *run->target.compiled[0].bones;
  ASSERT_EQ(bones.GetBoneCount(), 5u);
  // -1 stands for the root. Only "Arm" has a parent bone, index 0, found although it is written
  // "rOOT".
  const I32 parents[] = {-1, 0, -1, -1, -1};
  for (U32 i = 0; i < 5; ++i) EXPECT_EQ(bones.GetBone(i)->parent, parents[i]) << i;
  const AuthorBone& self = *bones.GetBone(4);
  EXPECT_STREQ(self.name.CStr(), "Self");
  EXPECT_EQ(self.length, 2.0f);
  EXPECT_EQ(std::vector<F32>({self.displacement.x, self.displacement.y, self.displacement.z}),
            std::vector<F32>({1, 2, 3}));
  // As with motion keys, the written x y z w of 0.25 0 0.5 0.75 is stored as its conjugate.
  EXPECT_EQ(std::vector<F32>({self.rotation.w, self.rotation.x, self.rotation.y, self.rotation.z}),
            std::vector<F32>({0.75f, -0.25f, -0.0f, -0.5f}));
}

// A mesh with texture coordinates but no normals has no slots for its face
// normal indices: they are read and dropped, whatever their values.
TEST_F(BRXConverterTest, DropsFaceNormalsOfAMeshWithoutNormals) {
  // The format has 0 normals but 1 texture coordinate, and it is the texture coordinate that makes
  // a facenormals block part of the mesh. The positions array is empty while the faces use 0 1 2,
  // which passes because indices are held against the format's count of 3 and not against the
  // entries supplied.
  const auto run = Convert(std::string(kHeader) +
                           Geometry("G", "mesh { meshformat { 1 0 0 0 0 3 0 1 0 0 } facepositions [1] { 0 1 2 }"
                                         " facenormals [1] { 7 -8 9 } facetexcoords [1] { 0 0 0 }"
                                         " facematerials [1] { 0 } positions [0] { } normals [0] { }"
                                         " texcoords [1] { point2 { 0.5 0.25 } } }"));
  ASSERT_EQ(run->run.result, IFX_SUCCESS) << run->run.console;
  const MeshContents mesh = ContentsOf(*MeshAt(run->target.compiled[0], 0));
  EXPECT_EQ(mesh.normalIndices, (std::vector<U32>{0, 0, 0}));
  EXPECT_EQ(mesh.texCoords, (std::vector<F32>{0.5f, 0.25f}));
}

// Every allocation of a run made to fail in turn: the run ends with a
// failure (and its chain) or succeeds, and never reads or writes what it did
// not get. The mesh's own arrays failing fails the mesh.
TEST_F(BRXConverterTest, EveryAllocationFailureEndsTheRunCleanly) {
  // The scene has a skeleton, every optional mesh array but the normal and texture-coordinate
  // ones, and a motion with a key, so that the failures reach many different kinds of allocation.
  const std::string content =
      kHeader + Geometry("G",
                         Triangle("1 0 0 0 0 4 1 0 1 1", "0 1 2", "0",
                                  "baseverts [1] { 2 } vertexweights [1] { weights [2] { weight { 0 0.5 }"
                                  " weight { 0 0.5 } } }"),
                         1, "skeleton [1] { " + Bone("A", "<NULL>") + " }") +
      "motion { \"W\" trackarray [1] { track { \"T\" keys [1] { key { 0 point3 { 0 0 0 } quat { 0 0 0 1 }"
      " point3 { 1 1 1 } } } } } }";
  long requests = 0;
  {
    // The limit is far above what a run needs, so nothing fails in this pass; it only counts the
    // requests, and that count bounds the loop below.
    FailingAllocations plenty(1L << 40);
    ASSERT_EQ(Convert(content)->run.result, IFX_SUCCESS);
    requests = FailingAllocations::Requests();
  }
  ASSERT_GT(requests, 0);
  bool meshFailed = false;
  for (long granted = 0; granted < requests; ++granted) {
    // Declared outside the inner block so that the run outlives the allocation limit. The checks
    // after it allocate too, and would otherwise fail for reasons that have nothing to do with the
    // converter.
    std::unique_ptr<RecordedRun<BRXConverter>> run;
    {
      FailingAllocations failing(granted);
      run = Convert(content);
    }
    // Success is allowed for a refused request, so the loop requires no failure in any single
    // round, only that the mesh failure turns up in at least one.
    if (IFXSUCCESS(run->run.result)) continue;
    const std::vector<int> lines = FailureLines(run->run.console);
    // This is the chain of a failed mesh with no line of an array block in front of it, together
    // with the out-of-memory code. It sets a refused mesh allocation apart from a mesh whose text
    // is wrong.
    if (run->run.result == IFX_E_NO_MEMORY && lines == std::vector<int>{1494, 1042, 1162, 234, 250}) meshFailed = true;
  }
  EXPECT_TRUE(meshFailed);
}

// One broken scene and the outcome expected of it. When an operation is named in failing, result
// has two uses: it is the code that operation returns and also the code the run must end with.
// RefusesCountsTheInputCannotHold reads only the name, the body and the lines.
struct ChainCase {
  const char* name;
  std::string body;                  // after the header
  std::vector<int> lines;            // the failure lines, innermost first
  const char* failing = nullptr;     // a recorded operation made to fail
  IFXRESULT result = IFX_E_GENERAL;  // the run's result
};

// A geometry named "G" to refer to.
std::string GeometryG() { return Geometry("G", Triangle()); }

TEST_F(BRXConverterTest, PrintsTheChainOfFailedBlocks) {
  // These pieces stop in the middle of their block, right after the matrix, so that each case can
  // supply its own rest and decide where it breaks.
  const std::string light = std::string("light { \"L\" \"<NULL>\" ") + kIdentity;
  const std::string camera = std::string("camera { \"C\" \"<NULL>\" ") + kIdentity;
  const std::string model = std::string("model { \"M\" \"<NULL>\" ") + kIdentity;
  const std::string material = "material { \"Mat\" color { 1 1 1 } 1 ";
  // A mesh with every array, one of them replaced.
  auto fullMesh = [](const std::string& name, const std::string& replacement) {
    // The order here is the order in which the blocks stand in the mesh, so a replacement always
    // lands in the right place. A name that matches no entry would leave the mesh valid, and the
    // case would then fail for not failing.
    const std::pair<const char*, const char*> arrays[] = {
        {"facepositions", "facepositions [1] { 0 1 2 }"},
        {"facenormals", "facenormals [1] { 0 0 0 }"},
        {"facetexcoords", "facetexcoords [1] { 0 1 1 }"},
        {"facematerials", "facematerials [1] { 0 }"},
        {"positions", "positions [3] { point3 { 0 0 0 } point3 { 1 0 0 } point3 { 0 1 0 } }"},
        {"normals", "normals [1] { point3 { 0 0 1 } }"},
        {"texcoords", "texcoords [2] { point2 { 0 0 } point2 { 1 1 } }"},
        {"baseverts", "baseverts [1] { 2 }"},
        {"vertexweights", "vertexweights [1] { weights [1] { weight { 0 1 } } }"},
    };
    // One face, three positions, one normal and two texture coordinates, with both optional blocks
    // on. The index cases below go just past these counts: position 3, normal 1 and texture
    // coordinate 2 are each the first value out of range.
    std::string text = "mesh { meshformat { 1 0 0 0 0 3 1 2 1 1 } ";
    for (const auto& [array, content] : arrays) text += (name == array ? replacement : content) + " ";
    return text + "}";
  };
  const std::vector<int> meshTail = {1494, 1042, 1162, 234, 250};
  // The lines of the inner blocks go in front because the innermost failure is printed first:
  // 2032, 1486 becomes 2032, 1486, 1494, 1042, 1162, 234, 250.
  auto inMesh = [&](std::vector<int> inner) {
    inner.insert(inner.end(), meshTail.begin(), meshTail.end());
    return inner;
  };
  // Every chain ends in 250, and the number before it tells the kind of element: 196 model, 202
  // camera, 209 light, 216 group, 222 texture, 228 material, 234 geometry, 240 motion, 246 a word
  // that is no element. Cases that name no result expect IFX_E_GENERAL, the code for malformed
  // text, while look-ups, range checks and refused operations carry codes of their own. A line
  // that moves in the converter changes these numbers although its behaviour stays the same.
  const ChainCase cases[] = {
      {"a point3 without its brace in a light",
       light + " \"point\" color { 1 1 1 } point3 { 1 0 0 0 } 0 }",
       {1603, 350, 209, 250}},
      {"a point3 of the node matrix", "light { \"L\" \"<NULL>\" matrix3 { point3 { 1 0 } } }",
       {1603, 1567, 1658, 350, 209, 250}},
      {"a node header without its parent", "group { \"G\" matrix3 { } }", {1658, 1005, 216, 250}},
      {"an unknown parent", "group { \"G\" \"Nobody\" " + std::string(kIdentity) + " }", {1005, 216, 250},
       nullptr, IFX_E_NOT_FOUND},
      {"a near clip of 0.5",
       camera + " \"perspective\" 45 0.5 100 color { 0 0 0 } 0 color { 0 0 0 } \"linear\" 1 2 }",
       {531, 202, 250}, nullptr, IFX_E_OUT_OF_RANGE},
      {"a field of view over 180 degrees",
       camera + " \"perspective\" 181 1 100 color { 0 0 0 } 0 color { 0 0 0 } \"linear\" 1 2 }",
       {531, 202, 250}, nullptr, IFX_E_OUT_OF_RANGE},
      {"a misspelt element", "lihgt { }", {246, 250}},
      {"a KTQ element", "ktqfile { }", {246, 250}},
      {"a model before its geometry", model + " \"G\" materialarray [0] { } \"\" \"\" }", {972, 196, 250},
       nullptr, IFX_E_NOT_FOUND},
      {"a model's material array", GeometryG() + model + " \"G\" materialarray [2] { \"a\" } \"\" \"\" }",
       {924, 972, 196, 250}},
      {"a texture without its closing brace", "texture { \"T\" \"t.png\" light", {593, 222, 250}},
      {"a model's shader look-up out of memory", GeometryG() + model + " \"G\" materialarray [1] { \"a\" } \"\" \"\" }",
       {924, 972, 196, 250}, "FindShader", IFX_E_NO_MEMORY},
      {"a material's texture look-up out of memory",
       material + "color { 1 1 1 } 1 color { 1 1 1 } 1 0 1 color { 0 0 0 } \"T\" 1 \"\" 0 \"\" 0 \"\" 0 \"\" 0 }",
       {850, 228, 250}, "FindTexture", IFX_E_NO_MEMORY},
      {"a texture the builder cannot add", "texture { \"T\" \"wood.tga\" }", {593, 222, 250}, "AddTexture",
       IFX_E_NO_MEMORY},
      {"a colour of two numbers", material + "color { 1 1 } 1", {1528, 850, 228, 250}},
      {"a material's texture pair", material + "color { 1 1 1 } 1 color { 1 1 1 } 1 0 1 color { 0 0 0 } \"\" }",
       {850, 228, 250}},
      {"a face index past the positions", Geometry("G", Triangle("1 0 0 0 0 4 1 0 0 0", "0 1 4")),
       inMesh({1230})},
      {"a negative face index", Geometry("G", Triangle("1 0 0 0 0 4 1 0 0 0", "0 -1 2")), inMesh({1230})},
      {"a face array longer than the faces",
       Geometry("G", Triangle("0 0 0 0 0 4 1 0 0 0")), inMesh({1230})},
      {"a short meshformat", Geometry("G", "mesh { meshformat { 1 0 0 0 } }"), inMesh({1846, 1188})},
      {"a normal index past the normals", Geometry("G", fullMesh("facenormals", "facenormals [1] { 0 1 0 }")),
       inMesh({1268})},
      {"a texture-coordinate index past them",
       Geometry("G", fullMesh("facetexcoords", "facetexcoords [1] { 0 2 0 }")), inMesh({1309})},
      {"a material of 1024", Geometry("G", fullMesh("facematerials", "facematerials [1] { 1024 }")),
       inMesh({1340})},
      {"more positions than the format", Geometry("G", fullMesh("positions", "positions [4] { }")),
       inMesh({1364})},
      {"a position's point3", Geometry("G", fullMesh("positions", "positions [1] { point3 { 0 } }")),
       inMesh({1603, 1364})},
      {"more normals than the format", Geometry("G", fullMesh("normals", "normals [2] { }")), inMesh({1393})},
      {"a texture coordinate's point2", Geometry("G", fullMesh("texcoords", "texcoords [1] { point2 { 0 } }")),
       inMesh({1632, 1423})},
      {"a base vertex past the positions", Geometry("G", fullMesh("baseverts", "baseverts [1] { 3 }")),
       inMesh({1463})},
      {"a weight block", Geometry("G", fullMesh("vertexweights", "vertexweights [1] { weights [1] { } }")),
       inMesh({2032, 1486})},
      {"a weight's bone outside the skeleton",
       Geometry("G", fullMesh("vertexweights", "vertexweights [1] { weights [1] { weight { 1 1 } } }"), 1,
                "skeleton [1] { " + Bone("A", "<NULL>") + " }"),
       inMesh({2032, 1486})},
      {"a bone's quat", Geometry("G", Triangle(), 1, "skeleton [1] { " + Bone("A", "<NULL>", "0 0 0") + " }"),
       {2076, 2141, 1715, 1162, 234, 250}},
      {"a mesh group of fewer meshes", Geometry("G", Triangle(), 2), {1494, 1042, 1162, 234, 250}},
      {"a track's key", "motion { \"W\" trackarray [1] { track { \"T\" keys [1] { key { 0 point3 { } } } } } }",
       {1603, 1952, 1106, 240, 250}},
      {"a motion the builder refuses", "motion { \"W\" trackarray [0] { } }", {1106, 240, 250}, "AddMotion",
       IFX_E_NOT_SUPPORTED},
      {"a skeleton motion the builder cannot attach",
       GeometryG() + "motion { \"W\" trackarray [0] { } }" + model + " \"G\" materialarray [0] { } \"\" \"W\" }",
       {972, 196, 250}, "AttachSkeletonMotion", IFX_E_NOT_SUPPORTED},
      {"a key-frame motion the builder cannot attach",
       GeometryG() + "motion { \"W\" trackarray [0] { } }" + model + " \"G\" materialarray [0] { } \"W\" \"\" }",
       {972, 196, 250}, "AttachKeyFrameMotion", IFX_E_NOT_SUPPORTED},
      {"a geometry the builder cannot compile", GeometryG(), {1162, 234, 250}, "CompileMeshGroup",
       IFX_E_NOT_SUPPORTED},
  };
  // The case that makes AddTexture fail needs an image that loads; with a missing one the texture
  // would be skipped and the operation never reached.
  WriteBytes(m_folder.Path() / "wood.tga", TgaBytes(2, 1, 24, {1, 2, 3, 4, 5, 6}));
  for (const ChainCase& c : cases) {
    // The run is built here and not through the fixture's Convert, because the failing operation
    // has to be set before the conversion starts.
    auto run = std::make_unique<RecordedRun<BRXConverter>>();
    // The run must pass the operation's code on unchanged. For FindShader and FindTexture this
    // separates a look-up that ran out of memory, which ends the run, from a name not found, which
    // in kScene only brings a warning.
    if (c.failing) run->target.failures[c.failing] = c.result;
    run->Convert(m_folder.Path(), "scene.brx", kHeader + c.body);
    EXPECT_EQ(run->run.result, c.result) << c.name << "\n" << run->run.console;
    EXPECT_EQ(FailureLines(run->run.console), c.lines) << c.name << "\n" << run->run.console;
    // A failed run must stop before the output: no broken scene may reach "Write".
    EXPECT_EQ(std::count(run->target.calls.begin(), run->target.calls.end(), "Write"), 0) << c.name;
  }
}

// Counts that the input cannot hold fail their block before anything is
// sized by them.
TEST_F(BRXConverterTest, RefusesCountsTheInputCannotHold) {
  const std::vector<int> meshTail = {1494, 1042, 1162, 234, 250};
  auto inMesh = [&](std::vector<int> inner) {
    inner.insert(inner.end(), meshTail.begin(), meshTail.end());
    return inner;
  };
  // The meshformat counts of one group together: each fits, the two meshes'
  // sum exceeds the input.
  const std::string padding = "/*" + std::string(3000, '.') + "*/";
  // The mesh claims 2000 faces but supplies none, which is allowed as long as the count itself is
  // believable. Two of them claim 4000 faces. With one padding the file has about 3350 characters,
  // enough for either mesh but not for both; with two it has about 6350, and the same meshes pass.
  const std::string big = "mesh { meshformat { 2000 0 0 0 0 3 0 0 0 0 } facepositions [0] { } facetexcoords [0] { }"
                          " facematerials [0] { } positions [0] { } normals [0] { } }";
  // The first case writes 2^31 as -2147483648, which has the same 32 bits. Each count is refused
  // by the block that states it, so the chain starts there: all meshformat cases begin with the
  // lines of a short meshformat, and an oversized weights block with those of a malformed one.
  // Where the braces after the count are empty, a converter that trusted the count would go on to
  // size its storage by it.
  const ChainCase cases[] = {
      {"2^31 faces", Geometry("G", Triangle("-2147483648 0 0 0 0 4 1 0 0 0")), inMesh({1846, 1188})},
      {"2^31 - 1 positions", Geometry("G", Triangle("1 0 0 0 0 2147483647 1 0 0 0")), inMesh({1846, 1188})},
      {"a huge normal count", Geometry("G", Triangle("1 0 0 0 0 4 100000000 0 0 0")), inMesh({1846, 1188})},
      {"a huge texture-coordinate count", Geometry("G", Triangle("1 0 0 0 0 4 1 100000000 0 0")),
       inMesh({1846, 1188})},
      {"meshformat counts above the input together", Geometry("G", big + big, 2) + padding,
       inMesh({1846, 1188})},
      {"keys [2000000000]",
       "motion { \"W\" trackarray [1] { track { \"T\" keys [2000000000] { } } } }", {1952, 1106, 240, 250}},
      {"trackarray [2000000000]", "motion { \"W\" trackarray [2000000000] { } }", {1106, 240, 250}},
      {"meshgroup [2000000000]", Geometry("G", "", 2000000000), {1042, 1162, 234, 250}},
      {"meshgroup [-1]", Geometry("G", "", -1), {1042, 1162, 234, 250}},
      {"skeleton [2000000000]", Geometry("G", Triangle(), 1, "skeleton [2000000000] { }"),
       {1715, 1162, 234, 250}},
      {"weights [2000000000]",
       Geometry("G", Triangle("1 0 0 0 0 4 1 0 0 1", "0 1 2", "0",
                              "vertexweights [1] { weights [2000000000] { } }")),
       inMesh({2032, 1486})},
      {"materialarray [2000000000]",
       GeometryG() + "model { \"M\" \"<NULL>\" " + kIdentity + " \"G\" materialarray [2000000000] { } \"\" \"\" }",
       {924, 972, 196, 250}},
  };
  for (const ChainCase& c : cases) {
    auto run = std::make_unique<RecordedRun<BRXConverter>>();
    run->Convert(m_folder.Path(), "scene.brx", kHeader + c.body);
    EXPECT_EQ(run->run.result, IFX_E_GENERAL) << c.name << "\n" << run->run.console;
    EXPECT_EQ(FailureLines(run->run.console), c.lines) << c.name << "\n" << run->run.console;
  }
  // The same two big meshes pass in a file large enough for their counts.
  auto run = std::make_unique<RecordedRun<BRXConverter>>();
  // The counter-check: the meshes are the same as in the refused case and only the file is longer,
  // so it is the size of the input that decides and not a fixed limit on faces.
  run->Convert(m_folder.Path(), "scene.brx", kHeader + Geometry("G", big + big, 2) + padding + padding);
  EXPECT_EQ(run->run.result, IFX_SUCCESS) << run->run.console;
}

}  // namespace

}  // namespace brx_converter_test
