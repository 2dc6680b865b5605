// Meshes of scenes made with the layer's classes, as the converter fills
// their author meshes, bones and shader bindings.

#include <gtest/gtest.h>

#include "AuthorFaceRef.h"
#include "FBXConverter.h"
#include "IFXAuthorBones.h"
#include "IFXAuthorMesh.h"
#include "IFXAuthorMeshGroup.h"
#include "IFXMotionResource.h"
#include "IFXPalette.h"
#include "KFbxScene.h"
#include "TextureImage.h"

namespace {

// The converter with its engine steps stood in for: compiled groups are
// kept, bindings and played motions recorded.
class MeshConverter : public FBXConverter {
 public:
  std::vector<std::string> calls;
  // The group and skeleton of the latest compile, kept past the conversion so that tests can look
  // into them. A later compile replaces both.
  IFXPtr<IFXAuthorMeshGroup> group;
  IFXPtr<IFXAuthorBones> bones;

  // Null until something has been compiled. The mesh comes with a reference, which the tests give
  // back with Release when they are done.
  IFXAuthorMesh* Mesh() { return group ? group->GetMesh(0) : nullptr; }

 protected:
  IFXRESULT MakeShader(const std::string& name, U32* index, IFXPtr<IFXShaderLitTexture>*,
                       IFXPtr<IFXMaterialResource>* material) override {
    // Only a material is made, and its palette index stands for the shader's. The lit texture
    // shader the caller may ask for is left unset.
    return builder.AddMaterial(name, index, material);
  }
  IFXRESULT MakeTexture(const std::string& name, const TextureImage&, U32* index) override {
    U32 added = 0;
    // Enters the name alone and ignores the image, so no texture resource is built. The index goes
    // through a local because the caller may pass null for it.
    const IFXRESULT result = builder.texturePalette->AddByText(name.c_str(), &added);
    if (index) *index = added;
    return result;
  }
  IFXRESULT CompileGeometry(const std::string& name, IFXAuthorMeshGroup* made, IFXAuthorBones* skeleton,
                            U32* index) override {
    group = IFXPtr<IFXAuthorMeshGroup>(made);
    bones = IFXPtr<IFXAuthorBones>(skeleton);
    calls.push_back("Compile " + name);
    *index = 7;
    return IFX_SUCCESS;
  }
  IFXRESULT BindTexture(U32 shader, U32 channel, U32 texture) override {
    // Large enough for the longest text: two 32-bit numbers of up to 10 digits, 8 hex digits and
    // the words around them come to 37 characters.
    char text[64];
    std::snprintf(text, sizeof text, "Bind %u 0x%X %u", shader, channel, texture);
    calls.push_back(text);
    return IFX_SUCCESS;
  }
  IFXRESULT BindModelShaders(U32 resource, const std::string& node, std::span<const U32> shaders) override {
    // The resource number is the 7 that CompileGeometry hands out, so the record shows that the
    // index travelled from one step to the next. The shaders follow in the order given.
    std::string call = "Shaders " + std::to_string(resource) + " " + node;
    for (U32 shader : shaders) call += " " + std::to_string(shader);
    calls.push_back(call);
    return IFX_SUCCESS;
  }
  IFXRESULT PlayMotion(const std::string& node, IFXMotionResource* motion, bool keyFrame) override {
    // Only the number of tracks is recorded, enough to tell that each bone got one. The motion
    // must not be null here.
    U32 tracks = 0;
    motion->GetTrackCount(&tracks);
    calls.push_back((keyFrame ? "Key " : "Skeleton ") + node + " " + std::to_string(tracks));
    return IFX_SUCCESS;
  }
};

class FBXConverterMeshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(converter.builder.Initialize(), IFX_SUCCESS);
    converter.scene = &scene;
  }
  // Each inner list names the control points of one polygon by index, and a polygon is opened
  // before its corners are added. No polygons at all is allowed and gives an empty mesh.
  KFbxMesh& AddMesh(const std::string& name, const std::vector<KFbxVector4>& points,
                    const std::vector<std::vector<int>>& polygons) {
    KFbxNode& node = scene.RootNode()->AddChild(name);
    auto mesh = std::make_unique<KFbxMesh>();
    mesh->ControlPoints() = points;
    for (const auto& polygon : polygons) {
      mesh->BeginPolygonAt();
      for (int corner : polygon) mesh->AddPolygonCorner(corner);
    }
    mesh->AddLayer();
    // The reference is taken before ownership moves to the node. It stays good because the mesh
    // itself does not move in memory, and it lets tests add layer elements afterwards.
    KFbxMesh& made = *mesh;
    node.SetAttribute(std::move(mesh));
    return made;
  }
  // Captures standard output only; a test that expects error text has to capture that stream
  // itself.
  IFXRESULT Convert() {
    testing::internal::CaptureStdout();
    const IFXRESULT result = converter.ConvertNodeTree();
    console = testing::internal::GetCapturedStdout();
    return result;
  }
  // Enters a name before the conversion, so that the converter finds it there, and returns the
  // index the recorded calls should show.
  U32 Palette(IFXPalette& palette, const char* name) {
    U32 index = 0;
    palette.AddByText(name, &index);
    return index;
  }

  KFbxScene scene;
  MeshConverter converter;
  std::string console;
};

// Counterclockwise seen from +z, so the normal made for it points to +z.
const std::vector<KFbxVector4> kTriangle = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}};

TEST_F(FBXConverterMeshTest, SwappedWindingKeepsTheNormalsAndNoUVsGiveOneCoordinate) {
  AddMesh("Tri", kTriangle, {{0, 1, 2}});
  converter.swapWinding = true;
  converter.creaseAngle = 60.0;
  ASSERT_EQ(Convert(), IFX_SUCCESS) << console;
  EXPECT_EQ(console, "Geometry Tri\nModel Tri\t Parent <NULL>\n");
  EXPECT_EQ(converter.calls, (std::vector<std::string>{"Compile Tri", "Shaders 7 Tri"}));
  IFXAuthorMesh* mesh = converter.Mesh();
  ASSERT_NE(mesh, nullptr);
  AuthorFaceRef face;
  mesh->GetFace(0, &face);
  // Corners 0, 1, 2 become 2, 1, 0. The middle one keeps its place, so only the outer two can show
  // the swap.
  EXPECT_EQ(face.PositionIndex(0), 2u);
  EXPECT_EQ(face.PositionIndex(2), 0u);
  for (U32 k = 0; k < 3; ++k) {
    EXPECT_EQ(face.TexCoordIndex(k, 0), 0u);
    // A normal worked out from the swapped corners would point to -z, so this shows that the
    // winding changed without the normals following it.
    EXPECT_FLOAT_EQ(mesh->GetNormal(face.NormalIndex(k))[2], 1.0f) << "still facing +z";
  }
  EXPECT_EQ(mesh->GetTexCoordCount(0), 1u);
  EXPECT_EQ(mesh->GetTexCoord(0, 0)[0], 0.0f);
  mesh->Release();
}

TEST_F(FBXConverterMeshTest, TheGeometricOffsetPlacesPointsAndTurnsNormals) {
  AddMesh("Offset", kTriangle, {{0, 1, 2}});
  KFbxGeometricOffset offset;
  offset.translation = {1, 0, 0, 0};
  // In degrees, about x: it takes +y to +z and +z to -y.
  offset.rotation = {90, 0, 0, 0};
  scene.RootNode()->ChildAt(0)->SetGeometricOffset(offset);
  converter.creaseAngle = 60.0;
  ASSERT_EQ(Convert(), IFX_SUCCESS) << console;
  IFXAuthorMesh* mesh = converter.Mesh();
  ASSERT_NE(mesh, nullptr);
  // The turn takes (0, 1, 0) to (0, 0, 1), and the shift adds 1 in x, giving (1, 0, 1).
  const F32* point = mesh->GetPosition(2);  // (0, 1, 0) turned about x, then moved
  EXPECT_NEAR(point[0], 1.0f, 1e-6);
  EXPECT_NEAR(point[1], 0.0f, 1e-6);
  EXPECT_NEAR(point[2], 1.0f, 1e-6);
  AuthorFaceRef face;
  mesh->GetFace(0, &face);
  // A normal is a direction, so only the turn applies and (0, 0, 1) becomes (0, -1, 0).
  const F32* normal = mesh->GetNormal(face.NormalIndex(0));  // +z turned about x
  EXPECT_NEAR(normal[1], -1.0f, 1e-6);
  mesh->Release();
}

TEST_F(FBXConverterMeshTest, TheCreaseAngleDecidesWhoseNormalsAreRebuilt) {
  const std::vector<KFbxVector4> square = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}};
  // The sign of the angle matters only to a mesh with normals of its own: positive keeps them,
  // negative rebuilds them. In the rebuilt cases the square has 4 vertex normals, and its two
  // triangles add one face normal each, making 6.
  const struct {
    double angle;
    bool ownNormals;
    U32 normals;
  } cases[] = {
      {60.0, true, 1},       // kept as they are
      {-60.0, true, 4 + 2},  // vertex normals rebuilt, face normals added
      {60.0, false, 4 + 2},  // made, then creased
      {-60.0, false, 4 + 2},
  };
  for (const auto& c : cases) {
    KFbxMesh& mesh = AddMesh("Quad", square, {{0, 1, 2, 3}});
    if (c.ownNormals) {
      KFbxLayerElementNormal& normals = mesh.LayerAt(0)->CreateNormals();
      normals.SetMappingMode(kMappingAllSame);
      // Given with length 2 on purpose: the check for 1 below passes only if the converter brings
      // it to unit length.
      normals.DirectArray() = {{0, 0, 2, 0}};
    }
    converter.creaseAngle = c.angle;
    ASSERT_EQ(Convert(), IFX_SUCCESS) << console;
    IFXAuthorMesh* made = converter.Mesh();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetNormalCount(), c.normals) << c.angle << " " << c.ownNormals;
    EXPECT_FLOAT_EQ(made->GetNormal(0)[2], 1.0f) << "normalised";
    made->Release();
    // Each round uses the name Quad again, so the scene is emptied and the node's palette entry
    // removed before the next one. The mesh reference of this round must not be used after this.
    scene.Clear();
    converter.builder.nodePalette->DeleteByNameText("Quad");
  }
  // Half a turn comes out as 3.1415. A finer pi differs by about 0.00009, far more than this
  // comparison allows.
  EXPECT_DOUBLE_EQ(FBXConverter::CreaseRadians(180.0), 3.1415);
}

TEST_F(FBXConverterMeshTest, AMeshWithoutPolygonsBecomesAGroup) {
  AddMesh("Empty", {}, {});
  ASSERT_EQ(Convert(), IFX_SUCCESS) << console;
  EXPECT_EQ(console, "Geometry Empty\nGroup Empty\t Parent <NULL>\n");
  // The geometry line is printed, but nothing is compiled and no shaders are bound, as there is no
  // model to carry them.
  EXPECT_TRUE(converter.calls.empty());
}

TEST_F(FBXConverterMeshTest, TwoTexturesOfOneMaterialBindIntoItsOneShader) {
  KFbxSurfaceMaterial& red = scene.AddMaterial(std::make_unique<KFbxSurfaceLambert>("Red"));
  KFbxTexture& wood = scene.AddTexture("Wood");
  KFbxTexture& stone = scene.AddTexture("Stone");
  stone.SetFileName("missing/stone.png");
  KFbxTexture& byFile = scene.AddTexture("Renamed");
  // Its own name is not in the palette but its file name is, so it can be found only by file.
  byFile.SetFileName("stone.png");
  KFbxMesh& mesh = AddMesh("Tris", {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}},
                           {{0, 1, 2}, {0, 2, 3}, {0, 1, 3}});
  KFbxLayer& layer = *mesh.LayerAt(0);
  KFbxLayerElementMaterial& materials = layer.CreateMaterials();
  materials.SetMappingMode(kMappingAllSame);
  materials.DirectArray() = {&red};
  KFbxLayerElementTexture& diffuse = *layer.CreateTextures(kTextureDiffuse);
  diffuse.SetMappingMode(kMappingByPolygon);
  diffuse.SetReferenceMode(kReferenceIndexToDirect);
  diffuse.DirectArray() = {&wood, &stone, &byFile};
  // Polygon i takes the texture at DirectArray[IndexArray[i]]: Wood, Stone and Renamed for the
  // three triangles.
  diffuse.IndexArray() = {0, 1, 2};
  KFbxLayerElementTexture& gloss = *layer.CreateTextures(kTextureShininess);
  gloss.SetMappingMode(kMappingAllSame);
  gloss.SetReferenceMode(kReferenceIndexToDirect);
  // One gloss texture for the whole mesh, so each of the three combinations holds Stone next to
  // its own diffuse texture.
  gloss.DirectArray() = {&stone};
  // The entries must exist before the conversion. Stone is left out on purpose, so looking it up
  // by name fails.
  const U32 shader = Palette(*converter.builder.shaderPalette, "Red");
  const U32 woodIndex = Palette(*converter.builder.texturePalette, "Wood");
  const U32 stoneFile = Palette(*converter.builder.texturePalette, "stone.png");
  converter.creaseAngle = 60.0;
  // Wood is found by name and prints nothing, so the first combination prints only its gloss
  // Stone. The second prints Stone twice, for diffuse and gloss, and the third prints Renamed and
  // then Stone: five lines.
  ASSERT_EQ(Convert(), IFX_SUCCESS) << console;
  // Stone is not in the palette and its image is missing: each record
  // converts it again and finds nothing; only the base slot may go by file
  // name, which finds Renamed's image under "stone.png".
  EXPECT_EQ(console,
            "Geometry Tris\nModel Tris\t Parent <NULL>\n"
            "Texture Stone\nTexture Stone\nTexture Stone\nTexture Renamed\nTexture Stone\n");
  const std::string s = std::to_string(shader);
  // Only Wood and Renamed lead to an image, hence two binds for three combinations. All three
  // share the one material, so the model's list names the same shader three times.
  EXPECT_EQ(converter.calls, (std::vector<std::string>{
                                 "Compile Tris",
                                 "Bind " + s + " 0x10002 " + std::to_string(woodIndex),
                                 "Bind " + s + " 0x10002 " + std::to_string(stoneFile),
                                 "Shaders 7 Tris " + s + " " + s + " " + s,
                             }));
  IFXAuthorMesh* made = converter.Mesh();
  AuthorFaceRef face;
  made->GetFace(2, &face);
  EXPECT_EQ(face.MaterialIndex(), 2u) << "the combination of the third triangle";
  made->Release();
}

TEST_F(FBXConverterMeshTest, SkinWeightsAndBonesFillTheAuthorMesh) {
  KFbxNode& hips = scene.RootNode()->AddChild("Hips");
  hips.SetSkeleton(std::make_unique<KFbxSkeleton>());
  KFbxXMatrix at;
  // Hips stands at y = 2 with a quarter turn about z, so its own x axis points along the scene's
  // y. That makes a pose relative to Hips differ from one in the scene.
  at.SetTranslationRotationScaling({0, 2, 0, 0}, {0, 0, 90, 0}, {1, 1, 1, 0});
  hips.AddTransformPart(at);
  KFbxNode& knee = hips.AddChild("Knee");
  knee.SetSkeleton(std::make_unique<KFbxSkeleton>());
  KFbxXMatrix down;
  down.SetTranslationRotationScaling({3, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 0});
  knee.AddTransformPart(down);
  KFbxMesh& mesh = AddMesh("Leg", {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}}, {{0, 1, 2, 3}});
  auto skin = std::make_unique<KFbxSkin>();
  KFbxCluster& onHips = skin->AddCluster();
  onHips.SetLinkNode(&hips);
  onHips.SetLinkMatrix(hips.GlobalMatrixDefaultTake());
  onHips.AddControlPoint(0, 1.0);
  // Too small to be kept, so point 2 ends up with the same entry as a point that has no weights.
  onHips.AddControlPoint(2, 0.0004);
  KFbxCluster& onKnee = skin->AddCluster();
  onKnee.SetLinkNode(&knee);
  onKnee.SetLinkMatrix(knee.GlobalMatrixDefaultTake());
  onKnee.AddControlPoint(1, 0.5);
  // The same point twice in one cluster: the two weights stay separate entries. They are neither
  // added up to 0.75 nor scaled to a total of 1.
  onKnee.AddControlPoint(1, 0.25);
  mesh.AddDeformer(std::move(skin));
  converter.creaseAngle = 60.0;
  ASSERT_EQ(Convert(), IFX_SUCCESS) << console;
  EXPECT_EQ(console,
            "Group Hips\t Parent <NULL>\nGroup Knee\t Parent Hips\n"
            "Geometry Leg\nHips\nKnee\nModel Leg\t Parent <NULL>\nMotion Hips-Bones\n");
  EXPECT_EQ(converter.calls, (std::vector<std::string>{"Compile Leg", "Shaders 7 Leg", "Skeleton Leg 2"}));
  IFXAuthorMesh* made = converter.Mesh();
  ASSERT_NE(made, nullptr);
  const struct {
    U32 point;
    std::vector<I32> bones;
    std::vector<F32> weights;
  } expected[] = {
      {0, {0}, {1.0f}},
      {1, {1, 1}, {0.5f, 0.25f}},
      {2, {0}, {0.001f}},  // below the least weight: bone 0 at 0.001
      {3, {0}, {0.001f}},  // no weights at all: the same entry
  };
  for (const auto& e : expected) {
    // Fatal on a mismatch, because the buffers below are sized by the expected count and not by
    // the mesh's own.
    ASSERT_EQ(made->GetWeightCount(e.point), e.bones.size()) << e.point;
    std::vector<I32> bones(e.bones.size());
    std::vector<F32> weights(e.bones.size());
    made->CopyWeights(e.point, static_cast<U32>(bones.size()), bones.data(), weights.data());
    EXPECT_EQ(bones, e.bones) << e.point;
    EXPECT_EQ(weights, e.weights) << e.point;
  }
  made->Release();
  ASSERT_TRUE(converter.bones);
  ASSERT_EQ(converter.bones->GetBoneCount(), 2u);
  const AuthorBone* root = converter.bones->GetBone(0);
  const AuthorBone* child = converter.bones->GetBone(1);
  EXPECT_STREQ(child->name.CStr(), "Knee");
  // A parent of -1 marks the root; other bones name their parent by its index in the same list.
  EXPECT_EQ(root->parent, -1);
  EXPECT_EQ(child->parent, 0);
  EXPECT_EQ(child->length, 0.0f);
  EXPECT_FLOAT_EQ(root->displacement.y, 2.0f) << "relative to the mesh node";
  // In the scene Knee stands at (0, 5, 0), since the turn of Hips takes its 3 in x to y. Reading 3
  // in x shows that the parent's pose was taken out.
  EXPECT_FLOAT_EQ(child->displacement.x, 3.0f) << "relative to its parent bone";
  // A quarter turn about z has half angle 45 degrees, so w and z are both the square root of 0.5.
  EXPECT_NEAR(root->rotation.w, std::sqrt(0.5f), 1e-6);
  EXPECT_NEAR(root->rotation.z, std::sqrt(0.5f), 1e-6);
}

TEST_F(FBXConverterMeshTest, AMeshTheGathererRefusesFailsEveryLevel) {
  KFbxNode& group = scene.RootNode()->AddChild("Holder");
  KFbxNode& node = group.AddChild("Bad");
  auto mesh = std::make_unique<KFbxMesh>();
  mesh->ControlPoints() = kTriangle;
  for (int corner : {0, 1, 2}) mesh->AddPolygonCorner(corner);
  mesh->AddLayer();
  KFbxLayerElementUV& uvs = mesh->LayerAt(0)->CreateUVs();
  // Control point k takes value k, but only value 0 is given, so the triangle's points 1 and 2
  // have none. That is what gets the mesh refused.
  uvs.SetMappingMode(kMappingByControlPoint);
  uvs.DirectArray() = {{0, 0}};
  node.SetAttribute(std::move(mesh));
  // Convert captures only standard output, so the error stream is captured around it here.
  testing::internal::CaptureStderr();
  EXPECT_EQ(Convert(), IFX_E_GENERAL);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "w3dconv: the mesh of \"Bad\" cannot be converted: the UVs name a value they do not have (polygon 0)\n");
  // Holder was already made when the mesh failed, so its line stays, while no model line follows
  // for Bad. The failure line then repeats as the error passes up the levels.
  EXPECT_EQ(console,
            "Group Holder\t Parent <NULL>\nGeometry Bad\n"
            "Something Failed prior \nSomething Failed prior \nSomething Failed prior \nSomething Failed prior \n");
}

}  // namespace
