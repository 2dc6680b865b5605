// Textures, materials, the node tree, cameras and lights of scenes made with
// the layer's classes, as they land in the builder's palettes.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "FBXConverter.h"
#include "FbxConversion.h"
#include "FbxTestKit.h"
#include "FileTestKit.h"
#include "IFXLight.h"
#include "IFXLightResource.h"
#include "IFXMaterialResource.h"
#include "IFXNode.h"
#include "IFXPalette.h"
#include "IFXView.h"
#include "KFbxScene.h"
#include "KitString.h"
#include "Matrix4x4.h"
#include "PlatformFiles.h"
#include "TestPaths.h"
#include "TextureImage.h"

namespace fbx_converter_scene_test {

namespace fs = std::filesystem;

namespace {

// The converter with the shader and texture steps the builder cannot take
// yet stood in for: a shader is its material, a texture is recorded.
class TestConverter : public FBXConverter {
 public:
  // Holds one "name WxH" entry per MakeTexture call, in call order, so a test can tell which
  // textures got past finding and reading their file.
  std::vector<std::string> textures;

 protected:
  // The shader's lit texture pointer is left as the caller passed it; only the index and the
  // material are filled in.
  IFXRESULT MakeShader(const std::string& name, U32* index, IFXPtr<IFXShaderLitTexture>*,
                       IFXPtr<IFXMaterialResource>* material) override {
    return builder.AddMaterial(name, index, material);
  }
  IFXRESULT MakeTexture(const std::string& name, const TextureImage& image, U32*) override {
    textures.push_back(name + " " + std::to_string(image.width) + "x" + std::to_string(image.height));
    return IFX_SUCCESS;
  }
};

// Goes from name to index to interface. The result stays empty when Find fails, so callers that
// cannot rule that out test the pointer first. T has to carry its interface id as kIID.
template <class T>
IFXPtr<T> Entry(IFXPalette& palette, const std::string& name) {
  KitString text;
  text.Assign(name.c_str());
  U32 index = 0;
  IFXPtr<T> found;
  if (IFXSUCCESS(palette.Find(&text, &index))) palette.GetResourceInterface(index, T::kIID, found.Receive());
  return found;
}

// Angles are in degrees and the scale is 1. The same helper makes both the local transforms put
// into a scene and the matrices expected back.
KFbxXMatrix Placed(double tx, double ty, double tz, double rx, double ry, double rz) {
  KFbxXMatrix matrix;
  matrix.SetTranslationRotationScaling({tx, ty, tz, 0}, {rx, ry, rz, 0}, {1, 1, 1, 0});
  return matrix;
}

// The two classes store a matrix the other way round: row k of the KFbxXMatrix is column k here.
// The translation, for instance, is row 3 there and column 3 in the result. The tolerance covers
// the step from double to float.
void ExpectMatrixNear(const Matrix4x4& actual, const KFbxXMatrix& expected) {
  for (U32 k = 0; k < 4; ++k) {
    for (U32 r = 0; r < 3; ++r) {
      EXPECT_NEAR(actual.At(r, k), expected.Get(static_cast<int>(k), static_cast<int>(r)), 1e-5)
          << "row " << r << " column " << k;
    }
    // Compared exactly, because FillMatrix writes 0, 0, 0, 1 here instead of converting the
    // source's fourth values.
    EXPECT_EQ(actual.At(3, k), k == 3 ? 1.0f : 0.0f);
  }
}

class FBXConverterSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test works on a builder
    // that did not initialize.
    ASSERT_EQ(converter.builder.Initialize(), IFX_SUCCESS);
    converter.scene = &scene;
  }
  // Runs `step` with standard output captured into `console`.
  template <class Step>
  IFXRESULT Captured(Step step) {
    // Only one capture of standard output can be open at a time, so `step` must not call Captured
    // itself. Each call replaces the text of the one before.
    testing::internal::CaptureStdout();
    const IFXRESULT result = step();
    console = testing::internal::GetCapturedStdout();
    return result;
  }
  // `local` is relative to `parent`, and the returned reference is to the child that the parent
  // has just added.
  KFbxNode& AddNode(KFbxNode& parent, const std::string& name, const KFbxXMatrix& local) {
    KFbxNode& node = parent.AddChild(name);
    node.AddTransformPart(local);
    return node;
  }
  // A missing node is recorded with EXPECT, since the ASSERT macros cannot be used in a function
  // that returns a value. The default matrix is then handed back.
  Matrix4x4 NodeMatrix(const std::string& name) {
    Matrix4x4 matrix;
    IFXPtr<IFXNode> node = Entry<IFXNode>(*converter.builder.nodePalette, name);
    EXPECT_TRUE(node) << name;
    if (node) node->GetMatrix(&matrix);
    return matrix;
  }

  // Declared before the converter, which keeps a pointer to it, so the scene is destroyed after
  // its user.
  KFbxScene scene;
  TestConverter converter;
  std::string console;
};

TEST(FBXConverter, FillMatrixTakesEachRowAsAColumn) {
  KFbxXMatrix source;
  // All sixteen values differ, so a swapped or shifted index cannot go unnoticed. Row 2, value 1
  // is 22 and has to arrive at row 1, column 2.
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 4; ++j) source.Set(k, j, 10.0 * k + j + 1);
  Matrix4x4 matrix;
  FBXConverter::FillMatrix(source, matrix);
  for (U32 k = 0; k < 4; ++k) {
    for (U32 r = 0; r < 3; ++r) EXPECT_EQ(matrix.At(r, k), 10.0f * k + r + 1) << r << "," << k;
    EXPECT_EQ(matrix.At(3, k), k == 3 ? 1.0f : 0.0f) << "the fourth value of a row is not used";
  }
}

TEST(FBXConverter, OutputExtensionAndNames) {
  // The extension comes back in upper case. A name without a '.' in its last part gives "XXX",
  // while one that ends in '.' gives an empty string.
  EXPECT_EQ(FBXConverter::GetOutputExtension("a/scene.w3d"), "W3D");
  EXPECT_EQ(FBXConverter::GetOutputExtension("scene.KmZip"), "KMZ");
  EXPECT_EQ(FBXConverter::GetOutputExtension("out"), "XXX");
  EXPECT_EQ(FBXConverter::GetOutputExtension("/tmp/a.w3d/out"), "XXX") << "a folder's '.'";
  EXPECT_EQ(FBXConverter::GetOutputExtension("scene."), "");
  const std::string ascii(3000, 'a');
  // Names are limited to 2047 bytes, not characters, which the next two cases show with a two-byte
  // character.
  EXPECT_EQ(FBXConverter::CutName(ascii), std::string(2047, 'a'));
  // A two-byte character across the cut is left out whole.
  const std::string straddling = std::string(2046, 'a') + "\xC3\xA9" + "b";
  // The character takes bytes 2047 and 2048, so only its first half would fit; the result is one
  // byte shorter than the limit.
  EXPECT_EQ(FBXConverter::CutName(straddling), std::string(2046, 'a'));
  // Here the character ends exactly on byte 2047 and is kept, and only the "b" goes.
  const std::string fitting = std::string(2045, 'a') + "\xC3\xA9" + "b";
  EXPECT_EQ(FBXConverter::CutName(fitting), std::string(2045, 'a') + "\xC3\xA9");
}

TEST_F(FBXConverterSceneTest, NodesGetTheirMatrixRelativeToTheParentAndTheirLines) {
  KFbxNode& outer = AddNode(*scene.RootNode(), "Outer", Placed(1, 2, 3, 0, 0, 90));
  // Outer has a null attribute, Inner a skeleton and Second no attribute at all; each of the three
  // has to come out as a group.
  outer.SetAttribute(std::make_unique<KFbxNull>());
  KFbxNode& inner = AddNode(outer, "Inner", Placed(4, 0, 0, 30, 0, 0));
  inner.SetSkeleton(std::make_unique<KFbxSkeleton>());
  AddNode(*scene.RootNode(), "Second", Placed(0, 0, -5, 0, 0, 0));
  // The walk goes depth first and prints a parent before its children. A node directly below the
  // root has <NULL> as its parent.
  ASSERT_EQ(Captured([&] { return converter.ConvertNodeTree(); }), IFX_SUCCESS);
  EXPECT_EQ(console,
            "Group Outer\t Parent <NULL>\n"
            "Group Inner\t Parent Outer\n"
            "Group Second\t Parent <NULL>\n");
  // Inner tells local from global matrices: with Outer's quarter turn about z applied, its
  // translation (4, 0, 0) would land at (1, 6, 3).
  ExpectMatrixNear(NodeMatrix("Outer"), Placed(1, 2, 3, 0, 0, 90));
  ExpectMatrixNear(NodeMatrix("Inner"), Placed(4, 0, 0, 30, 0, 0));
  ExpectMatrixNear(NodeMatrix("Second"), Placed(0, 0, -5, 0, 0, 0));
}

TEST_F(FBXConverterSceneTest, CamerasWithoutTargetAndEveryLightTakeAQuarterTurn) {
  KFbxNode& parent = AddNode(*scene.RootNode(), "Rig", Placed(0, 5, 0, 0, 45, 0));
  KFbxNode& free = AddNode(parent, "Free", Placed(1, 0, 0, 10, 0, 0));
  free.SetAttribute(std::make_unique<KFbxCamera>());
  KFbxNode& aimed = AddNode(parent, "Aimed", Placed(2, 0, 0, 10, 0, 0));
  aimed.SetAttribute(std::make_unique<KFbxCamera>());
  // The target is the one thing that sets Aimed apart from Free in kind, and it is what keeps the
  // camera from being turned.
  aimed.SetLookAtTarget(&parent);
  KFbxNode& lamp = AddNode(parent, "Lamp", Placed(3, 0, 0, 0, 20, 0));
  lamp.SetAttribute(std::make_unique<KFbxLight>());
  ASSERT_EQ(Captured([&] { return converter.ConvertNodeTree(); }), IFX_SUCCESS);
  EXPECT_EQ(console,
            "Group Rig\t Parent <NULL>\n"
            "Camera Free\t Parent Rig\n"
            "Camera Aimed\t Parent Rig\n"
            "Light Lamp\t Parent Rig\n");
  // Each turn is the right-hand factor below, so it acts in the node's own space before the
  // placement. It changes the axes and leaves the translation alone: Free stays at (1, 0, 0).
  KFbxXMatrix turnY;
  turnY.SetRotation({0, -90, 0, 0});
  KFbxXMatrix turnX;
  turnX.SetRotation({-90, 0, 0, 0});
  ExpectMatrixNear(NodeMatrix("Free"), Placed(1, 0, 0, 10, 0, 0) * turnY);
  ExpectMatrixNear(NodeMatrix("Aimed"), Placed(2, 0, 0, 10, 0, 0));
  ExpectMatrixNear(NodeMatrix("Lamp"), Placed(3, 0, 0, 0, 20, 0) * turnX);
  // The turned camera looks along the layer's +x: its view axis -z is +x.
  const Matrix4x4 view = NodeMatrix("Free");
  // The unturned matrix goes through FillMatrix too, so both sides have the same layout and the
  // same rounding to float.
  const Matrix4x4 plain = [] {
    Matrix4x4 m;
    FBXConverter::FillMatrix(Placed(1, 0, 0, 10, 0, 0), m);
    return m;
  }();
  // Column 2 is where the z axis ends up and column 0 where the x axis does. Turning by -90
  // degrees about y sends z to -x, so the negated column 2 equals the plain column 0.
  for (U32 r = 0; r < 3; ++r) EXPECT_NEAR(-view.At(r, 2), plain.At(r, 0), 1e-6);
}

TEST_F(FBXConverterSceneTest, CameraSettingsFogAndAFieldOfViewTheViewRefuses) {
  KFbxNode& node = AddNode(*scene.RootNode(), "Cam", KFbxXMatrix());
  auto camera = std::make_unique<KFbxCamera>();
  camera->CameraProjectionType = 1;
  camera->FieldOfView = 60.0;
  // Mode 1 makes the view's angle depend on the film size and the squeeze ratio, so all three are
  // set to values that change the result.
  camera->ApertureMode = 1;
  camera->FilmWidth = 2.0;
  camera->FilmHeight = 1.0;
  camera->FilmSqueezeRatio = 1.5;
  camera->NearPlane = 0.5;  // 1 or less: not passed
  camera->FarPlane = 500.0;
  camera->BackgroundColor = {0.25, 0.5, 0.75};
  // Taken before the pointer is moved into the node. The camera object itself stays where it is,
  // so the second half of the test can change it through this reference.
  KFbxCamera& settings = *camera;
  node.SetAttribute(std::move(camera));
  // Fog is set once for the whole scene, yet it is read back below from the camera's view.
  scene.GlobalLightSettings().FogEnabled = true;
  scene.GlobalLightSettings().FogMode = 2;
  scene.GlobalLightSettings().FogColor = {0.1, 0.2, 0.3};
  scene.GlobalLightSettings().FogStart = 10.0;
  scene.GlobalLightSettings().FogEnd = 90.0;
  ASSERT_EQ(Captured([&] { return converter.ConvertNodeTree(); }), IFX_SUCCESS) << console;
  // A camera is stored in the node palette like a group, and its view interface is asked for by
  // name.
  IFXPtr<IFXView> view = Entry<IFXView>(*converter.builder.nodePalette, "Cam");
  ASSERT_TRUE(view);
  U32 mode = 0;
  F32 fov = 0.0f;
  view->GetProjectionMode(&mode);
  view->GetFieldOfView(&fov);
  EXPECT_EQ(mode, 1u);
  EXPECT_FLOAT_EQ(fov, 20.0f) << "60 / (2 x 1.5 / 1)";
  EXPECT_FLOAT_EQ(view->GetFarClip(), 500.0f);
  F32 clear[4] = {};
  view->GetClearValue(kViewClearColor, clear);
  EXPECT_FLOAT_EQ(clear[0], 0.25f);
  EXPECT_FLOAT_EQ(clear[2], 0.75f);
  U32 fog = 0;
  view->GetFogEnabled(&fog);
  // `mode` still holds the projection mode 1 at this point, so finding 2 below shows that the fog
  // mode was really written.
  view->GetFogMode(&mode);
  F32 fogNear = 0.0f;
  F32 fogFar = 0.0f;
  view->GetFogNear(&fogNear);
  view->GetFogFar(&fogFar);
  EXPECT_EQ(fog, 1u);
  EXPECT_EQ(mode, 2u);
  EXPECT_FLOAT_EQ(fogNear, 10.0f);
  EXPECT_FLOAT_EQ(fogFar, 90.0f);

  // A field of view outside 0..180 fails the camera, its node and the walk.
  settings.ApertureMode = 0;
  // With aperture mode 0 the angle is passed on as it is, so the view gets 181. Under mode 1 it
  // would be 181 / 3, about 60.3, and be accepted.
  settings.FieldOfView = 181.0;
  // The builder still holds "Cam" from the first walk, so the second walk gets a name of its own.
  node.SetObjectName("Wide");
  // Failure codes are negative. The message is printed three times as the failure travels up
  // through the levels named above.
  EXPECT_LT(Captured([&] { return converter.ConvertNodeTree(); }), 0);
  EXPECT_EQ(console,
            "Camera Wide\t Parent <NULL>\n"
            "Something Failed prior \n"
            "Something Failed prior \n"
            "Something Failed prior \n");
}

TEST(FBXConverter, FieldOfViewByApertureMode) {
  // Modes 0 and 2 return the angle unchanged, and modes 1 and 3 divide it: 45 / (1.5 x 2 / 1) =
  // 15. A mode outside 0..3 gives 0.
  const struct {
    int mode;
    double expected;
  } cases[] = {{0, 45.0}, {1, 15.0}, {2, 45.0}, {3, 15.0}, {4, 0.0}, {-1, 0.0}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(FBXConverter::FieldOfViewOf(c.mode, 45.0, 1.5, 1.0, 2.0), c.expected) << c.mode;
  }
}

TEST(FBXConverter, AttenuationByDecayType) {
  // The decay type picks the one factor that is not 0. Its value is 100 / intensity, divided by
  // the decay start once for type 1 and twice for type 2: 100 / (50 x 10) = 0.2 and 100 / (200 x 2
  // x 2) = 0.125.
  const struct {
    double intensity;
    double decayStart;
    int decayType;
    F32 expected[3];
  } cases[] = {
      {100, 1, 0, {1, 0, 0}},
      {50, 10, 1, {0, 0.2f, 0}},
      {200, 2, 2, {0, 0, 0.125f}},
      {100, 0, 1, {0, 1.0f / 0.00001f, 0}},  // the decay start is raised to 0.00001
  };
  for (const auto& c : cases) {
    F32 factors[3] = {};
    ASSERT_TRUE(FBXConverter::AttenuationOf(c.intensity, c.decayStart, c.decayType, factors));
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(factors[k], c.expected[k]) << c.intensity << " " << k;
  }
  F32 factors[3] = {};
  EXPECT_FALSE(FBXConverter::AttenuationOf(0.0, 1.0, 0, factors)) << "intensity 0";
  // NaN compares false with every number, so a mere test for zero would let it through.
  EXPECT_FALSE(FBXConverter::AttenuationOf(std::nan(""), 1.0, 1, factors));
}

TEST_F(FBXConverterSceneTest, LightTypesColoursAndAnIntensityOfZero) {
  // Types 0, 1 and 2 have a counterpart of their own. Type 3, and a number outside the known ones
  // such as 7, become ambient lights.
  const struct {
    const char* name;
    int type;
    U32 expected;
  } kinds[] = {{"Point", 0, kLightPoint}, {"Sun", 1, kLightDirectional}, {"Spot", 2, kLightSpot},
               {"Area", 3, kLightAmbient}, {"Odd", 7, kLightAmbient}};
  for (const auto& kind : kinds) {
    auto light = std::make_unique<KFbxLight>();
    light->LightType = kind.type;
    light->Color = {0.5, 0.25, 1.0};
    light->Intensity = 50.0;
    light->DecayType = 1;
    light->DecayStart = 10.0;
    light->ConeAngle = 30.0;
    AddNode(*scene.RootNode(), kind.name, KFbxXMatrix()).SetAttribute(std::move(light));
  }
  auto dark = std::make_unique<KFbxLight>();
  // AttenuationOf returns false for this intensity, so there are no factors to set on the
  // resource.
  dark->Intensity = 0.0;
  AddNode(*scene.RootNode(), "Dark", KFbxXMatrix()).SetAttribute(std::move(dark));
  ASSERT_EQ(Captured([&] { return converter.ConvertNodeTree(); }), IFX_SUCCESS) << console;
  for (const auto& kind : kinds) {
    IFXPtr<IFXLightResource> light = Entry<IFXLightResource>(*converter.builder.lightPalette, kind.name);
    ASSERT_TRUE(light) << kind.name;
    EXPECT_EQ(light->GetType(), kind.expected) << kind.name;
    Vector4 color;
    light->GetColor(&color);
    // The intensity of 50 does not dim the colour, which would make this 0.125; it shows in the
    // attenuation instead, as 100 / (50 x 10) = 0.2.
    EXPECT_FLOAT_EQ(color.y, 0.25f);
    F32 attenuation[3] = {};
    light->GetAttenuation(attenuation);
    EXPECT_FLOAT_EQ(attenuation[1], 0.2f);
    // Checked for every kind, so the cone angle is passed on whether or not the light is a spot.
    EXPECT_FLOAT_EQ(light->GetSpotAngle(), 30.0f);
  }
  // A resource that no conversion has touched supplies the default attenuation, so its values are
  // not repeated in the test.
  IFXPtr<IFXLightResource> fresh;
  ASSERT_EQ(converter.builder.AddLightResource("Fresh", nullptr, &fresh), IFX_SUCCESS);
  F32 expected[3] = {};
  fresh->GetAttenuation(expected);
  F32 kept[3] = {};
  Entry<IFXLightResource>(*converter.builder.lightPalette, "Dark")->GetAttenuation(kept);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(kept[k], expected[k]) << "the default attenuation stays";
}

TEST(FBXConverter, ReflectivityAndScaledColours) {
  // The values follow the whole part of the base 2 logarithm, rounded down and divided by 10. 100
  // lies between 64 and 128, giving 6 and so 0.6. 0.75 lies below 1, giving -1 and so -0.1: there
  // is no floor at 0.
  const struct {
    double exponent;
    F32 expected;
  } cases[] = {{1, 0.0f}, {20, 0.4f}, {100, 0.6f}, {1024, 1.0f}, {0.75, -0.1f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(FBXConverter::ReflectivityOf(c.exponent), c.expected) << c.exponent;
  // The factor applies to red, green and blue: 0.8 x 2 = 1.6 is cut to 1, while -0.5 x 2 stays -1.
  // The fourth value is 1 whatever the factor.
  const Vector4 color = FBXConverter::ScaledColor({0.5, 0.8, -0.5}, 2.0);
  EXPECT_EQ(color.x, 1.0f);
  EXPECT_EQ(color.y, 1.0f) << "capped from above";
  EXPECT_EQ(color.z, -1.0f) << "no lower bound";
  EXPECT_EQ(color.w, 1.0f);
}

TEST_F(FBXConverterSceneTest, MaterialsBecomeShadersWithTheirColours) {
  auto phong = std::make_unique<KFbxSurfacePhong>("Shiny");
  phong->DiffuseColor = {0.5, 0.25, 0.125};
  phong->DiffuseFactor = 2.0;
  phong->TransparentColor = {1, 1, 1};
  phong->SpecularColor = {0.3, 0.3, 0.3};
  phong->ShininessExponent = 100.0;
  scene.AddMaterial(std::move(phong));
  auto lambert = std::make_unique<KFbxSurfaceLambert>("Matte");
  lambert->TransparentColor = {0, 0, 0};
  lambert->EmissiveColor = {0.5, 0.5, 0.5};
  lambert->EmissiveFactor = 0.5;
  scene.AddMaterial(std::move(lambert));
  auto grey = std::make_unique<KFbxSurfaceLambert>("Grey");
  grey->TransparentColor = {0.5, 0.5, 0.5};
  scene.AddMaterial(std::move(grey));
  ASSERT_EQ(Captured([&] { return converter.ConvertMaterials(); }), IFX_SUCCESS);
  EXPECT_EQ(console, "Material Shiny\nMaterial Matte\nMaterial Grey\n");
  IFXPalette& materials = *converter.builder.materialPalette;
  // The palette knows a material by its own name with "mat" appended.
  IFXPtr<IFXMaterialResource> shiny = Entry<IFXMaterialResource>(materials, "Shinymat");
  ASSERT_TRUE(shiny);
  Vector4 value;
  shiny->GetDiffuse(&value);
  // Diffuse colour times its factor of 2: (0.5, 0.25, 0.125) becomes (1, 0.5, 0.25).
  EXPECT_FLOAT_EQ(value.x, 1.0f);
  EXPECT_FLOAT_EQ(value.y, 0.5f);
  EXPECT_FLOAT_EQ(value.z, 0.25f);
  shiny->GetSpecular(&value);
  EXPECT_FLOAT_EQ(value.x, 0.3f);
  // Starts at a value no check expects, so a getter that wrote nothing would be noticed.
  F32 number = -1.0f;
  shiny->GetOpacity(&number);
  EXPECT_FLOAT_EQ(number, 0.0f) << "white transparency";
  shiny->GetReflectivity(&number);
  EXPECT_FLOAT_EQ(number, 0.6f);
  IFXPtr<IFXMaterialResource> matte = Entry<IFXMaterialResource>(materials, "Mattemat");
  matte->GetOpacity(&number);
  EXPECT_FLOAT_EQ(number, 1.0f) << "black transparency";
  matte->GetEmission(&value);
  // The emissive colour is scaled by its factor in the same way: 0.5 x 0.5.
  EXPECT_FLOAT_EQ(value.x, 0.25f);
  Entry<IFXMaterialResource>(materials, "Greymat")->GetOpacity(&number);
  // Opacity is 1 minus the weighted sum of the transparent colour's channels. The weights add up
  // to 1.000001, so a grey of 0.5 gives just under 0.5, hence the tolerance.
  EXPECT_NEAR(number, 1.0f - 0.5f * (0.298912f + 0.586611f + 0.114478f), 1e-6);
}

TEST_F(FBXConverterSceneTest, TextureImagesAreFoundInOtherCaseAndByBareName) {
  TempTestFolder folder;
  // The texture names below are looked up from the current folder, which belongs to the whole
  // process, so the old one is kept to be put back.
  const std::optional<fs::path> before = platform::CurrentFolder();
  ASSERT_TRUE(before);
  fs::create_directories(folder.Path() / "maps");
  const fs::path source = FbxTestFile("obj/SpiderTex.jpg");
  fs::copy_file(source, folder.Path() / "maps" / "wall.jpg");
  fs::copy_file(source, folder.Path() / "bare.JPG");
  fs::copy_file(source, folder.Path() / "maps" / "twice.jpg");
  // Needs a file system that tells upper from lower case. Elsewhere this copy would find its
  // target already there and throw.
  fs::copy_file(source, folder.Path() / "maps" / "TWICE.jpg");
  platform::SetCurrentFolder(folder.Path());
  const struct {
    const char* name;
    const char* fileName;
    const char* relativeFileName;
  } textures[] = {
      {"Wall", "maps/WALL.JPG", ""},                        // other case in its folder
      {"Relative", "/nowhere/x.jpg", "maps\\wall.jpg"},     // the relative name, '\' separators
      {"Drive", "D:/projects/textures/BARE.jpg", ""},       // a drive letter: the bare name here
      {"Twice", "maps/Twice.jpg", ""},                      // two in other case: the first, said
      {"Missing", "gone.png", "also/gone.png"},
      {"Broken", "broken.png", ""},                         // found, but no image
  };
  WriteFile(folder.Path() / "broken.png", "not an image");
  for (const auto& t : textures) {
    KFbxTexture& texture = scene.AddTexture(t.name);
    texture.SetFileName(t.fileName);
    texture.SetRelativeFileName(t.relativeFileName);
  }
  // Standard error and standard output are captured separately: Captured takes the name lines, and
  // this capture takes the messages.
  testing::internal::CaptureStderr();
  const IFXRESULT result = Captured([&] { return converter.ConvertTextures(); });
  const std::string said = testing::internal::GetCapturedStderr();
  // Put back before the results are checked, so a check that ends the test early cannot leave
  // later tests in the temporary folder.
  platform::SetCurrentFolder(*before);
  EXPECT_EQ(result, IFX_SUCCESS);
  // What cannot be found or read is told, once each, and left out.
  const std::string broken = "w3dconv: texture \"Broken\" is left out: cannot read \"";
  // The message about Broken contains a full path and the reader's own reason, so only the text
  // before it is compared whole. The rest is checked in pieces.
  EXPECT_EQ(said.substr(0, said.find(broken)),
            "w3dconv: \"maps/Twice.jpg\" matches several files that differ only in case; took "
            "\"maps/TWICE.jpg\"\n"
            "w3dconv: texture \"Missing\" is left out: its file \"gone.png\" is not found\n");
  EXPECT_NE(said.find(broken), std::string::npos) << said;
  EXPECT_NE(said.find("broken.png\": "), std::string::npos) << said;
  // The name line is printed for every texture, including the two that are then left out.
  EXPECT_EQ(console,
            "Texture Wall\nTexture Relative\nTexture Drive\nTexture Twice\nTexture Missing\nTexture Broken\n");
  // The four files that can be read are copies of one picture, so its size is read from the source
  // and not written into the test.
  TextureImage image;
  ASSERT_TRUE(image.Load(source.string()));
  const std::string size = " " + std::to_string(image.width) + "x" + std::to_string(image.height);
  EXPECT_EQ(converter.textures,
            (std::vector<std::string>{"Wall" + size, "Relative" + size, "Drive" + size, "Twice" + size}));
}

TEST_F(FBXConverterSceneTest, ThreeDsTexturesAreNamedByTheirFile) {
  // With this set, the file name takes the place of "Map #1" in the printed line. That line does
  // not depend on the file being found.
  converter.useFileNameAsTextureName = true;
  scene.AddTexture("Map #1").SetFileName("IMAGE1.JPG");
  ASSERT_EQ(Captured([&] { return converter.ConvertTextures(); }), IFX_SUCCESS);
  EXPECT_EQ(console, "Texture IMAGE1.JPG\n");
}

}  // namespace

namespace {

TEST(FbxConversion, TheSwitchesReachTheConverterAndItsBuilder) {
  // The first three entries are the program, the input and the output. A switch's value follows
  // its letter directly, so "-A-30" is a crease angle of -30.
  const char* arguments[] = {"w3dconv", "in.fbx", "out.w3d", "-M24", "-A-30", "-F", "-C80", "-D", "-eany-file"};
  const ConverterOptions options = ReadSwitches(arguments);
  FBXConverter converter;
  ApplyFbxOptions(options, converter);
  EXPECT_EQ(converter.sampleRate, 24.0);
  EXPECT_EQ(converter.creaseAngle, -30.0);
  EXPECT_TRUE(converter.swapWinding);
  EXPECT_EQ(converter.builder.quality, 80.0);
  EXPECT_TRUE(converter.builder.debugDump);
  FBXConverter defaults;
  // The span ends after the output name, so no switch is read and the values are the ones used by
  // default.
  ApplyFbxOptions(ReadSwitches(std::span<const char* const>(arguments, 3)), defaults);
  EXPECT_EQ(defaults.sampleRate, 12.0);
  EXPECT_EQ(defaults.creaseAngle, 60.0);
  EXPECT_FALSE(defaults.swapWinding);
}

}  // namespace

}  // namespace fbx_converter_scene_test
