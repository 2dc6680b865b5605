// Reading real files: nodes, pivot chains, cameras, lights, materials and
// textures.

#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "AssimpMath.h"
#include "FbxSdkTestKit.h"
#include "TestPaths.h"

namespace {

// A node whose name contains this text is one of the library's chain links and not a node of the
// file. LibraryGlobals uses it to leave such links out of the list while still counting their
// transforms.
constexpr const char* kChainMark = "$AssimpFbx$";

// The library's own global transforms of its nodes that are not chain links,
// in depth-first order: the reference the folded tree must keep.
std::vector<std::pair<std::string, KFbxXMatrix>> LibraryGlobals(const std::filesystem::path& path) {
  Assimp::Importer importer;
  // Has to be set before ReadFile, which reads it. It asks the library to keep pivots as separate
  // links, the form that the reader has to fold.
  importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, true);
  const aiScene* scene = importer.ReadFile(path.string(), aiProcess_ValidateDataStructure);
  std::vector<std::pair<std::string, KFbxXMatrix>> globals;
  // A file that cannot be read gives an empty list, so callers check its size or its first name
  // against what they expect.
  if (!scene) return globals;
  // The stack holds each node with the global transform of its parent, so no node has to look back
  // up the tree. The start value is the identity.
  std::vector<std::pair<const aiNode*, aiMatrix4x4>> pending{{scene->mRootNode, aiMatrix4x4()}};
  while (!pending.empty()) {
    // The pair is copied out, not referenced, because the pop on the next line destroys the
    // original.
    auto [node, parent] = pending.back();
    pending.pop_back();
    // Computed for each node, links and root included. Skipping a link's transform along with its
    // name would misplace the nodes below it.
    const aiMatrix4x4 global = parent * node->mTransformation;
    if (node != scene->mRootNode && std::string(node->mName.C_Str()).find(kChainMark) == std::string::npos)
      globals.emplace_back(node->mName.C_Str(), FromLibrary(global));
    // Children go on in reverse so that the first one is popped first, which gives the same
    // depth-first order as AllNodes. The test and the decrement share one expression, so the
    // unsigned counter stops properly at zero.
    for (unsigned i = node->mNumChildren; i-- > 0;) pending.emplace_back(node->mChildren[i], global);
  }
  return globals;
}

// The offset applies to what the node carries and not to its children, so a test multiplies it
// onto the node's global itself when it needs the place of the geometry.
KFbxXMatrix GeometricMatrix(const KFbxNode& node) {
  const KFbxGeometricOffset& offset = node.GeometricOffset();
  KFbxXMatrix matrix;
  matrix.SetTranslationRotationScaling(offset.translation, offset.rotation, offset.scaling);
  return matrix;
}

double FilmRatio(const KFbxCamera& camera) {
  return camera.FilmWidth * camera.FilmSqueezeRatio / camera.FilmHeight;
}

TEST(SceneReading, PivotChainsFoldIntoTheirNodesAndKeepEveryGlobal) {
  const auto path = TestFile("fbx/assimp_cubes_with_mirroring_and_pivot.fbx");
  const ReadResult result = ReadSceneFile(path);
  ASSERT_TRUE(result.read);
  // Nodes are compared by position in the two lists. Names alone would not do, because "Cube1"
  // occurs under both Cube2 and Cube3.
  const auto nodes = AllNodes(result.scene->RootNode());
  const auto reference = LibraryGlobals(path);
  ASSERT_EQ(nodes.size(), 4u);
  ASSERT_EQ(reference.size(), nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_EQ(nodes[i]->ObjectName(), reference[i].first);
    EXPECT_LT(MatrixDistance(nodes[i]->GlobalMatrixDefaultTake(), reference[i].second), 1e-6) << i;
  }
  // Cube3 > Cube1 came through a chain of seven links.
  EXPECT_EQ(nodes[3]->ObjectName(), "Cube1");
  EXPECT_EQ(nodes[3]->ParentNode()->ObjectName(), "Cube3");
  // Cube2 is mirrored: its scale in y is negative, read as a negative x.
  const KFbxVector4 scale = nodes[0]->GlobalMatrixDefaultTake().Scaling();
  // A matrix shows that it mirrors but not along which axis. Scaling by (0.1, -0.1, 0.1) equals
  // scaling by (-0.1, 0.1, 0.1) with a half turn about z, so the sign appears in x here.
  EXPECT_NEAR(scale.x, -0.1, 1e-7);
  EXPECT_NEAR(scale.y, 0.1, 1e-7);
}

// The same file with a geometric transform on Cube2: the library makes
// geometric links above the node and their inverses below it.
TEST(SceneReading, GeometricLinksBecomeTheGeometricOffset) {
  TempTestFolder folder;
  std::ifstream in(TestFile("fbx/assimp_cubes_with_mirroring_and_pivot.fbx"));
  std::stringstream text;
  text << in.rdbuf();
  std::string fbx = text.str();
  // The line is found by its exact text, and its mirrored scale belongs to Cube2. If the source
  // file changes, the assertion below stops the test before it reads a file without the new
  // properties.
  const std::string anchor = "P: \"Lcl Scaling\", \"Lcl Scaling\", \"\", \"A\",0.1,-0.1,0.1\n";
  const size_t at = fbx.find(anchor);
  ASSERT_NE(at, std::string::npos);
  // Inserted right after the anchor line, so the three properties join the same node's property
  // block. Their values differ by kind, which shows up any mix-up between translation, rotation
  // and scaling.
  fbx.insert(at + anchor.size(),
             "\t\t\tP: \"GeometricTranslation\", \"Vector3D\", \"Vector\", \"\",1,2,3\n"
             "\t\t\tP: \"GeometricRotation\", \"Vector3D\", \"Vector\", \"\",0,90,0\n"
             "\t\t\tP: \"GeometricScaling\", \"Vector3D\", \"Vector\", \"\",2,2,2\n");
  const auto path = folder.Path() / "geometric.fbx";
  std::ofstream(path, std::ios::binary) << fbx;

  const ReadResult result = ReadSceneFile(path);
  ASSERT_TRUE(result.read);
  KFbxNode* cube2 = FindNode(result.scene->RootNode(), "Cube2");
  ASSERT_NE(cube2, nullptr);
  const KFbxGeometricOffset& offset = cube2->GeometricOffset();
  EXPECT_NEAR(offset.translation.x, 1, 1e-6);
  EXPECT_NEAR(offset.translation.z, 3, 1e-6);
  EXPECT_NEAR(offset.rotation.y, 90, 1e-4);
  EXPECT_NEAR(offset.scaling.y, 2, 1e-6);
  const auto reference = LibraryGlobals(path);
  ASSERT_EQ(reference[0].first, "Cube2");
  // The library's links above Cube2 put the geometric transform into the node's own global. The
  // layer keeps it apart, so the two agree only once the offset is multiplied on.
  EXPECT_LT(MatrixDistance(cube2->GlobalMatrixDefaultTake() * GeometricMatrix(*cube2), reference[0].second), 1e-6);
  ASSERT_EQ(reference[1].first, "Cube1");
  ASSERT_EQ(cube2->ChildCount(), 1);
  // For the child no offset is applied: the inverse links below Cube2 cancel it in the library's
  // tree, and the child must not inherit it in this one.
  EXPECT_LT(MatrixDistance(cube2->ChildAt(0)->GlobalMatrixDefaultTake(), reference[1].second), 1e-6);
}

TEST(SceneReading, CamerasLookAlongXAndLightsShineAlongMinusY) {
  const ReadResult result = ReadSceneFile(TestFile("fbx/ufbx_maya_camera_light_axes_y_up_7700_binary.fbx"));
  ASSERT_TRUE(result.read);
  // Both face Maya's forward, -z, in the world.
  KFbxNode* camera = FindNode(result.scene->RootNode(), "forwardCamera");
  KFbxNode* light = FindNode(result.scene->RootNode(), "forwardLight");
  ASSERT_TRUE(camera && camera->CameraAttribute() && light && light->LightAttribute());
  // The first row is where the camera's x axis goes, (0, 0, -1) in the world. The last row says
  // that the camera stands at the origin.
  const double cameraAxes[4][4] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}};
  EXPECT_LT(MatrixDistance(camera->GlobalMatrixDefaultTake(), MatrixFromRows(cameraAxes)), 1e-6);
  const KFbxXMatrix lightGlobal = light->GlobalMatrixDefaultTake();
  EXPECT_NEAR(lightGlobal.Get(1, 2), 1.0, 1e-6);  // -y is -z
  EXPECT_EQ(light->LightAttribute()->LightType, KFbxLight::kDirectional);
  EXPECT_EQ(camera->LookAtTarget(), nullptr);
}

TEST(SceneReading, CameraFieldOfViewFilmAndLightDecay) {
  const ReadResult result = ReadSceneFile(TestFile("fbx/assimp_global_settings.fbx"));
  ASSERT_TRUE(result.read);
  for (const char* name : {"Camera", "Camera.001"}) {
    KFbxNode* node = FindNode(result.scene->RootNode(), name);
    ASSERT_TRUE(node && node->CameraAttribute()) << name;
    const KFbxCamera& camera = *node->CameraAttribute();
    // Blender's 35 mm lens on a 32 mm film at 16:9: 2 atan(16 / 35)
    // across, 2 atan(9 / 35) = 28.8415 degrees up.
    EXPECT_NEAR(camera.FieldOfView, 28.8415, 1e-4);
    // The angle checked above is the vertical one, and the aperture mode has to say so; read as
    // horizontal, the same 28.8 degrees would show a much narrower picture.
    EXPECT_EQ(camera.ApertureMode, KFbxCamera::kVertical);
    EXPECT_NEAR(FilmRatio(camera), 1.7778, 1e-4);
    EXPECT_EQ(camera.CameraProjectionType, 0);
  }
  EXPECT_NEAR(FindNode(result.scene->RootNode(), "Camera")->CameraAttribute()->NearPlane, 0.1, 1e-7);
  EXPECT_NEAR(FindNode(result.scene->RootNode(), "Camera")->CameraAttribute()->FarPlane, 100, 1e-5);
  const struct {
    const char* name;
    double start;
  } lamps[] = {{"Lamp", 30}, {"Lamp.001", 150}};
  for (const auto& lamp : lamps) {
    const KFbxLight* light = FindNode(result.scene->RootNode(), lamp.name)->LightAttribute();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->LightType, KFbxLight::kPoint);
    EXPECT_EQ(light->DecayType, 2);
    // The tolerance is relative, 0.0003 for a start of 30. A light without a start counts as 0 and
    // fails here instead of throwing.
    EXPECT_NEAR(light->DecayStart.value_or(0), lamp.start, lamp.start * 1e-5);
    EXPECT_EQ(light->Intensity, 100);
  }
  const ReadResult huesitos = ReadSceneFile(TestFile("fbx/assimp_huesitos.fbx"));
  ASSERT_TRUE(huesitos.read);
  const KFbxLight* lamp = FindNode(huesitos.scene->RootNode(), "Lamp")->LightAttribute();
  // The counterpart to the lamps above, which have decay type 2: this one expects type 1 together
  // with a start of 3000.
  EXPECT_EQ(lamp->DecayType, 1);
  EXPECT_NEAR(lamp->DecayStart.value_or(0), 3000, 0.1);
  EXPECT_EQ(lamp->Color, (KFbxColor{1, 1, 1}));
}

TEST(SceneReading, ColladaCamerasAndLights) {
  const ReadResult cameras = ReadSceneFile(TestFile("collada/cameras.dae"));
  ASSERT_TRUE(cameras.read);
  const struct {
    const char* name;
    double fieldOfView;
  } views[] = {{"Camera", 28.8415}, {"Camera_002", 1.6878}, {"Camera_003", 17.0615}};  // vertical of xfov at 16:9
  for (const auto& view : views) {
    KFbxNode* node = FindNode(cameras.scene->RootNode(), view.name);
    ASSERT_TRUE(node && node->CameraAttribute()) << view.name;
    EXPECT_NEAR(node->CameraAttribute()->FieldOfView, view.fieldOfView, 1e-3);
  }
  // No stand-in mesh for a file without meshes.
  for (KFbxNode* node : AllNodes(cameras.scene->RootNode())) EXPECT_EQ(node->MeshAttribute(), nullptr);
  EXPECT_EQ(AllNodes(cameras.scene->RootNode()).size(), 3u);

  const ReadResult lights = ReadSceneFile(TestFile("collada/lights.dae"));
  ASSERT_TRUE(lights.read);
  const struct {
    const char* name;
    int type;
    int decay;
  } kinds[] = {{"Lamp", 0, 2}, {"Sun", 1, 0}, {"Spot", 2, 2}, {"Hemi", 3, 0}, {"Area", 0, 2}};
  for (const auto& kind : kinds) {
    const KFbxLight* light = FindNode(lights.scene->RootNode(), kind.name)->LightAttribute();
    ASSERT_NE(light, nullptr) << kind.name;
    EXPECT_EQ(light->LightType, kind.type) << kind.name;
    EXPECT_EQ(light->DecayType, kind.decay) << kind.name;
  }
  EXPECT_NEAR(FindNode(lights.scene->RootNode(), "Spot")->LightAttribute()->ConeAngle, 135, 1e-4);
  EXPECT_NEAR(FindNode(lights.scene->RootNode(), "Lamp")->LightAttribute()->DecayStart.value_or(0), 30, 0.01);
}

TEST(SceneReading, ThreeDsCameraFromItsLens) {
  const ReadResult result = ReadSceneFile(TestFile("3ds/TargetCameraAnim.3ds"));
  ASSERT_TRUE(result.read);
  KFbxNode* node = FindNode(result.scene->RootNode(), "Camera01");
  ASSERT_TRUE(node && node->CameraAttribute());
  EXPECT_NEAR(node->CameraAttribute()->FieldOfView, 45, 1e-3);
  // With no aspect to go by, the film is square, and the ratio is compared exactly.
  EXPECT_EQ(FilmRatio(*node->CameraAttribute()), 1.0);  // the file gives no aspect
  // The camera stands where its node puts it, not twice as far.
  const KFbxVector4 position = node->GlobalMatrixDefaultTake().Translation();
  // The library has the position both in the camera and in its node; counting both would double
  // these values.
  EXPECT_NEAR(position.x, -65.8677, 1e-3);
  EXPECT_NEAR(position.z, -16.1213, 1e-3);
}

TEST(SceneReading, MaterialsWithoutTheLibrarysStandIns) {
  const ReadResult result = ReadSceneFile(TestFile("obj/cube_usemtl.obj"));
  ASSERT_TRUE(result.read);
  const auto materials = result.scene->CollectMaterials();
  ASSERT_EQ(materials.size(), 3u);
  EXPECT_EQ(materials[0]->ObjectName(), "mtl");
  EXPECT_EQ(materials[1]->ObjectName(), "mtl2");
  EXPECT_EQ(materials[2]->ObjectName(), "mtl3");
  // Gouraud shading with a specular colour is Phong; without, Lambert.
  ASSERT_NE(materials[0]->AsPhong(), nullptr);
  EXPECT_NEAR(materials[0]->AsPhong()->SpecularColor.red, 0.05, 1e-7);
  EXPECT_EQ(materials[0]->AsPhong()->ShininessExponent, 200);
  EXPECT_EQ(materials[0]->AsLambert()->DiffuseColor, (KFbxColor{1, 1, 1}));
  EXPECT_EQ(materials[2]->AsPhong(), nullptr);
  ASSERT_NE(materials[2]->AsLambert(), nullptr);
  // OBJ's white transparent colour means opaque: opacity 1, nothing passes.
  EXPECT_EQ(materials[2]->AsLambert()->TransparentColor, (KFbxColor{0, 0, 0}));
  EXPECT_EQ(materials[2]->AsLambert()->DiffuseFactor, 1);

  const ReadResult fbx = ReadSceneFile(TestFile("fbx/assimp_global_settings.fbx"));
  ASSERT_TRUE(fbx.read);
  ASSERT_EQ(fbx.scene->CollectMaterials().size(), 1u);  // "DefaultMaterial" is the library's
  const KFbxSurfacePhong* phong = fbx.scene->CollectMaterials()[0]->AsPhong();
  ASSERT_NE(phong, nullptr);
  EXPECT_NEAR(phong->DiffuseColor.red, 0.64, 1e-6);  // colour 0.8 x factor 0.8
  EXPECT_NEAR(phong->ShininessExponent, 9.60784, 1e-4);
}

TEST(SceneReading, TexturePathsUseForwardSlashesAndNameTheFile) {
  const ReadResult result = ReadSceneFile(TestFile("fbx/assimp_spider.fbx"));
  ASSERT_TRUE(result.read);
  const auto textures = result.scene->CollectTextures();
  // Lists each texture once, in the order of the names below, however many materials share it.
  ASSERT_EQ(textures.size(), 4u);
  const char* files[] = {"drkwood2.jpg", "wal67ar_small.jpg", "engineflare1.jpg", "SpiderTex.jpg"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(textures[i]->ObjectName(), files[i]);
    // The full path stays as the file gives it, apart from the separators, even though no such
    // folder is needed for reading. The relative name repeats it.
    EXPECT_EQ(textures[i]->FileName(), std::string("D:/projects/assimp_int/test/models/OBJ/") + files[i]);
    EXPECT_EQ(textures[i]->RelativeFileName(), textures[i]->FileName());
  }
}

TEST(SceneReading, EmbeddedImagesAreWrittenOutAndGoWithTheManager) {
  // The diffuse and shininess channels' images; the sizes are those of the
  // images stored in the files.
  struct Case {
    const char* file;
    std::vector<std::string> names;
    std::vector<std::uintmax_t> sizes;
  } cases[] = {
      {"fbx/assimp_box_orphant_embedded_texture.fbx", {"GridGrey.tga"}, {9026}},
      {"fbx/ufbx_blender_293_embedded_textures_7400_binary.fbx",
       {"checkerboard_diffuse.png", "checkerboard_roughness.png"},
       {1589, 2773}},
  };
  for (const Case& c : cases) {
    // Not const, because the manager is released further down while the paths gathered from the
    // scene are still needed.
    ReadResult result = ReadSceneFile(TestFile(c.file));
    ASSERT_TRUE(result.read) << c.file;
    const auto textures = result.scene->CollectTextures();
    ASSERT_EQ(textures.size(), c.names.size()) << c.file;
    std::vector<std::filesystem::path> written;
    for (size_t i = 0; i < textures.size(); ++i) {
      EXPECT_EQ(textures[i]->ObjectName(), c.names[i]);
      const std::filesystem::path file = textures[i]->FileName();
      EXPECT_EQ(file.filename(), c.names[i]);
      EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
      // The exact size shows that the whole image was written, neither cut short nor padded.
      EXPECT_EQ(std::filesystem::file_size(file), c.sizes[i]);
      written.push_back(file);
    }
    // The paths are copied out before the manager goes, since the textures cannot be asked for
    // them afterwards. Its end has to remove the images and also the folder made for them.
    const auto folder = written[0].parent_path();
    result.manager.reset();
    for (const auto& file : written) EXPECT_FALSE(std::filesystem::exists(file)) << file;
    EXPECT_FALSE(std::filesystem::exists(folder));
  }
}

}  // namespace
