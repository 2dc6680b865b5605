// Reading meshes, skins and animation, from real files and from small
// library scenes built by hand.

#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "AssimpMath.h"
#include "AssimpSceneReader.h"
#include "FbxSdkTestKit.h"

namespace mesh_reading_test {

namespace {

// Dereferences the layer without a check, so it suits only meshes that have a layer 0. An element
// the layer may lack, such as normals or materials, still comes back as a null pointer for the
// caller to test.
const KFbxLayer& Layer0(const KFbxMesh& mesh) { return *mesh.LayerAt(0); }

// Gives null both for a node without a mesh and for a mesh whose first skin deformer is missing,
// since dynamic_cast passes null through. Callers assert on the result before they use the
// clusters.
KFbxSkin* SkinOf(const KFbxNode& node) {
  return node.MeshAttribute() ? dynamic_cast<KFbxSkin*>(node.MeshAttribute()->DeformerAt(0, KFbxDeformer::kSkin))
                              : nullptr;
}

// ---- small library scenes built by hand

aiNode* AddNode(aiNode* parent, const char* name, const aiMatrix4x4& transform = aiMatrix4x4()) {
  // The new node belongs to its parent once it is added, and so to the scene whose root is above
  // it; the returned pointer is only for reaching it. The default transform is the identity.
  aiNode* node = new aiNode(name);
  node->mTransformation = transform;
  // addChildren copies the pointer out of the array it is given and sets the child's parent, so
  // passing the address of this local variable is enough for one child.
  parent->addChildren(1, &node);
  return node;
}

// A pure translation: the rotation part stays the identity, so the global position of nested nodes
// made this way is the sum of their offsets.
aiMatrix4x4 Moved(float x, float y, float z) {
  aiMatrix4x4 m;
  aiMatrix4x4::Translation(aiVector3D(x, y, z), m);
  return m;
}

aiMaterial* NamedMaterial(const char* name) {
  auto* material = new aiMaterial();
  aiString text(name);
  // AI_MATKEY_NAME expands to the key, type and index arguments, which is why the call looks one
  // value short. The material keeps its own copy of the text, so the local string may go out of
  // scope.
  material->AddProperty(&text, AI_MATKEY_NAME);
  return material;
}

// The scene takes ownership of the materials and deletes them with itself. Call it once per scene,
// as an array set earlier would not be freed. A mesh's material index counts into this list in the
// order given.
void SetMaterials(aiScene& scene, std::vector<aiMaterial*> materials) {
  scene.mNumMaterials = static_cast<unsigned>(materials.size());
  scene.mMaterials = new aiMaterial*[materials.size()];
  std::copy(materials.begin(), materials.end(), scene.mMaterials);
}

// Builds a mesh with positions and faces only; normals, texture coordinates and bones stay null
// until a test adds them. Indices are copied unchecked, and a face may have any number of them.
// The mesh has no owner until SetMeshes hands it to a scene.
aiMesh* NewMesh(std::vector<aiVector3D> positions, std::vector<std::vector<unsigned>> faces, unsigned material = 0) {
  auto* mesh = new aiMesh();
  mesh->mNumVertices = static_cast<unsigned>(positions.size());
  mesh->mVertices = new aiVector3D[positions.size()];
  std::copy(positions.begin(), positions.end(), mesh->mVertices);
  mesh->mNumFaces = static_cast<unsigned>(faces.size());
  mesh->mFaces = new aiFace[faces.size()];
  for (size_t f = 0; f < faces.size(); ++f) {
    // The index count is the only sign of a face's kind here, because the mesh's primitive type
    // flags are left at zero. In SkinnedScene, {0, 1} is a line and {2} a point for this reason
    // alone.
    mesh->mFaces[f].mNumIndices = static_cast<unsigned>(faces[f].size());
    mesh->mFaces[f].mIndices = new unsigned[faces[f].size()];
    std::copy(faces[f].begin(), faces[f].end(), mesh->mFaces[f].mIndices);
  }
  mesh->mMaterialIndex = material;
  return mesh;
}

// Each pair is a vertex number and its weight. The offset matrix takes mesh space to bone space at
// binding. Vertex numbers are not checked, so they have to fit the mesh unless a test wants them
// wrong.
void AddBone(aiMesh* mesh, const char* name, std::vector<std::pair<unsigned, float>> weights,
             const aiMatrix4x4& offset = aiMatrix4x4()) {
  auto* bone = new aiBone();
  bone->mName = aiString(name);
  bone->mOffsetMatrix = offset;
  bone->mNumWeights = static_cast<unsigned>(weights.size());
  bone->mWeights = new aiVertexWeight[weights.size()];
  for (size_t i = 0; i < weights.size(); ++i) bone->mWeights[i] = aiVertexWeight(weights[i].first, weights[i].second);
  // The library keeps bones in a plain array, so adding one means a new array that is one longer.
  // The old pointers are copied before the old array is deleted; only the array goes, the bones
  // themselves move over. On the first call the old array is null, and both the copy and the
  // delete do nothing.
  aiBone** bones = new aiBone*[mesh->mNumBones + 1];
  std::copy(mesh->mBones, mesh->mBones + mesh->mNumBones, bones);
  // The count is raised here, after the copy above has used the old value: with two bones present,
  // the new one lands at index 2 and the count becomes 3.
  bones[mesh->mNumBones++] = bone;
  delete[] mesh->mBones;
  mesh->mBones = bones;
}

// Hands the meshes to the scene, which deletes them with itself. Their order matters, since the
// numbers given to GiveMeshes are positions in this list.
void SetMeshes(aiScene& scene, std::vector<aiMesh*> meshes) {
  scene.mNumMeshes = static_cast<unsigned>(meshes.size());
  scene.mMeshes = new aiMesh*[meshes.size()];
  std::copy(meshes.begin(), meshes.end(), scene.mMeshes);
}

// A node holds numbers into the scene's mesh list, not the meshes, so it owns just this array.
// Several numbers on one node make the reader merge those meshes into one.
void GiveMeshes(aiNode* node, std::vector<unsigned> meshes) {
  node->mNumMeshes = static_cast<unsigned>(meshes.size());
  node->mMeshes = new unsigned[meshes.size()];
  std::copy(meshes.begin(), meshes.end(), node->mMeshes);
}

// Keeps the scene together with the outcome of reading it. Nodes and attributes that a test looks
// up point into this scene, so the whole result has to live as long as they are used.
struct HandRead {
  KFbxScene scene;
  bool read = false;
  std::string error;
};

// Goes straight to ReadAssimpScene with default options, without a file or an importer, so a test
// controls exactly what the reader sees. A failed read is returned, not asserted, which lets tests
// look at the error text.
std::unique_ptr<HandRead> Read(const aiScene& source) {
  auto result = std::make_unique<HandRead>();
  result->read = ReadAssimpScene(source, AssimpReadOptions(), result->scene, result->error);
  return result;
}

// A skinned triangle pair under "skin", bones A and B with a plain node M
// between them; v3 repeats v0 (same weights), v5 repeats v1 (same weights
// listed the other way round), v4 sits on v0 with other weights.
std::unique_ptr<aiScene> SkinnedScene() {
  auto scene = std::make_unique<aiScene>();
  scene->mRootNode = new aiNode("root");
  // The mesh node stands at z = 5 so that its global transform shows up in the link matrices; at
  // the origin a reader that ignored it would give the same result.
  aiNode* skin = AddNode(scene->mRootNode, "skin", Moved(0, 0, 5));
  aiNode* a = AddNode(scene->mRootNode, "A");
  // "side" and "tip" hang below bones but lead to no further bone, so they are the counterexamples
  // to M, which lies on the way from A to B.
  AddNode(a, "side");
  aiNode* m = AddNode(a, "M");
  aiNode* b = AddNode(m, "B");
  AddNode(b, "tip");
  SetMaterials(*scene, {NamedMaterial(AI_DEFAULT_MATERIAL_NAME)});
  // Six vertices share three positions: v0, v3 and v4 at the origin, v1 and v5 at x = 1, and v2
  // alone. Only the weights added below can tell v4 from v0.
  aiMesh* mesh = NewMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}},
                         {{0, 1, 2}, {0, 1}, {2}, {3, 5, 4}});
  AddBone(mesh, "A", {{0, 1.0f}, {1, 0.5f}, {3, 1.0f}, {5, 0.5f}}, Moved(0, 0, -7));
  AddBone(mesh, "B", {{1, 0.5f}, {2, 1.0f}, {4, 1.0f}, {5, 0.5f}});
  // This weight makes v0 differ from v3 in the library's data, yet the two are expected to weld.
  // So weights of a bone that names no node have to be dropped before vertices are compared;
  // otherwise there would be five control points.
  AddBone(mesh, "nobody", {{0, 0.25f}});
  SetMeshes(*scene, {mesh});
  GiveMeshes(skin, {0});
  return scene;
}

TEST(MeshReading, ControlPointsWeldByPositionAndWeights) {
  const auto source = SkinnedScene();
  // The capture has to start before the read, as that is when the messages are written, and has to
  // be ended before the assertions so that their own output is not swallowed.
  testing::internal::CaptureStderr();
  const auto result = Read(*source);
  const std::string told = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(result->read) << result->error;
  EXPECT_EQ(told,
            "w3dconv: node \"skin\" holds 1 line and 1 point, which are no faces; they are left out\n"
            "w3dconv: node \"skin\": left out 1 weight of \"nobody\", a bone that names no node\n");
  const KFbxNode* node = FindNode(result->scene.RootNode(), "skin");
  const KFbxMesh& mesh = *node->MeshAttribute();
  // Six vertices become four points: v0 with v3, v1 with v5, v2, and v4 on its own. A key of
  // position alone would give three, and one that minds the order of the weights would keep v5
  // apart.
  ASSERT_EQ(mesh.ControlPointCount(), 4);
  // Point 3 comes from v4. It has the same position as point 0 but follows B with weight 1 instead
  // of A, so merging them would tear the skin when the bones move.
  EXPECT_EQ(mesh.ControlPoints()[3], (KFbxVector4{0, 0, 0, 1}));
  ASSERT_EQ(mesh.PolygonCount(), 2);  // the line and the point are dropped
  // The second triangle was {3, 5, 4} in vertices: v3 welds to point 0, v5 to point 1, and v4 is
  // point 3. Points are numbered in the order in which they first appear.
  const int corners[2][3] = {{0, 1, 2}, {0, 1, 3}};
  for (int p = 0; p < 2; ++p)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(mesh.PolygonCorner(p, c), corners[p][c]);
  // Polygons of the library's stand-in material have none.
  EXPECT_EQ(Layer0(mesh).Materials(), nullptr);
  EXPECT_EQ(Layer0(mesh).Normals(), nullptr);

  const KFbxSkin* skin = SkinOf(*node);
  ASSERT_NE(skin, nullptr);
  ASSERT_EQ(skin->ClusterCount(), 2);  // the bone naming no node has none
  const KFbxCluster& a = *skin->ClusterAt(0);
  const KFbxCluster& b = *skin->ClusterAt(1);
  EXPECT_EQ(a.LinkNode()->ObjectName(), "A");
  // Cluster indices are control point numbers, not vertex numbers. A held weights for v0, v1, v3
  // and v5, which fall on points 0 and 1, so each point is listed once and its weight is not added
  // up twice.
  EXPECT_EQ(a.Indices(), (std::vector<int>{0, 1}));
  EXPECT_EQ(a.Weights(), (std::vector<double>{1.0, 0.5}));
  EXPECT_EQ(b.Indices(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(b.Weights(), (std::vector<double>{0.5, 1.0, 1.0}));
  // The mesh global times the inverse of the bone's offset.
  EXPECT_EQ(a.LinkMatrix().Translation(), (KFbxVector4{0, 0, 12, 1}));
}

TEST(MeshReading, SkeletonNodesAreTheBonesAndTheNodesBetweenThem) {
  const auto source = SkinnedScene();
  const auto result = Read(*source);
  ASSERT_TRUE(result->read);
  // The numbers are the values expected of AttributeType: 3 for a skeleton node, 4 for the mesh
  // node and 1 for a node that is neither. M has no weights of its own but needs to be 3, or the
  // chain from A to B would be broken.
  const struct {
    const char* name;
    bool skeleton;
    int type;
  } cases[] = {{"A", true, 3}, {"M", true, 3}, {"B", true, 3}, {"tip", false, 1}, {"side", false, 1}, {"skin", false, 4}};
  for (const auto& c : cases) {
    const KFbxNode* node = FindNode(result->scene.RootNode(), c.name);
    ASSERT_NE(node, nullptr) << c.name;
    EXPECT_EQ(node->SkeletonAttribute() != nullptr, c.skeleton) << c.name;
    // The default attribute is read without a null check, so a plain node such as "tip" is
    // expected to have one too.
    EXPECT_EQ(node->DefaultAttribute()->AttributeType(), c.type) << c.name;
  }
}

TEST(MeshReading, LibraryIndicesAreChecked) {
  // Each case changes one number in a good scene and leaves array sizes alone, so the scene can
  // still be freed. Valid numbers run from 0 to one below the count in the message: with 6
  // vertices, 5 is the last good one.
  const struct {
    void (*spoil)(aiScene&);
    const char* error;
  } cases[] = {
      {[](aiScene& s) { s.mMeshes[0]->mFaces[0].mIndices[2] = 7; }, "face 0 of mesh 0 names vertex 7 of 6"},
      {[](aiScene& s) { s.mMeshes[0]->mBones[1]->mWeights[0].mVertexId = 9; }, "bone 'B' names vertex 9 of 6"},
      {[](aiScene& s) { s.mMeshes[0]->mMaterialIndex = 3; }, "mesh 0 names material 3 of 1"},
      {[](aiScene& s) { s.mRootNode->mChildren[0]->mMeshes[0] = 4; }, "node 'skin' names mesh 4 of 1"},
  };
  for (const auto& c : cases) {
    // A new scene for every case, since the change stays in it and would otherwise mix with the
    // next one.
    auto source = SkinnedScene();
    c.spoil(*source);
    const auto result = Read(*source);
    EXPECT_FALSE(result->read) << c.error;
    // The whole text is compared, so the message has to name the right face, bone, mesh or node as
    // well as the bad number.
    EXPECT_EQ(result->error, c.error);
  }
}

// A node's meshes merge: materials by polygon (-1 where the library's
// stand-in was), textures by channel; normals and UVs by corner when any mesh
// has them, -1 at the corners of a mesh without.
TEST(MeshReading, MergedMeshesKeepMaterialsAndTexturesByPolygon) {
  auto source = std::make_unique<aiScene>();
  source->mRootNode = new aiNode("root");
  aiNode* node = AddNode(source->mRootNode, "two");
  // One diffuse and one specular texture, on the second mesh's material only. The backslash in the
  // first path tests that separators are turned; the file name "red.png" can only be split off
  // correctly with that in mind.
  aiMaterial* red = NamedMaterial("red");
  aiString diffuse("maps\\red.png"), specular("maps/shine.png");
  red->AddProperty(&diffuse, AI_MATKEY_TEXTURE_DIFFUSE(0));
  red->AddProperty(&specular, AI_MATKEY_TEXTURE_SPECULAR(0));
  SetMaterials(*source, {NamedMaterial("%%%DEFAULT"), red});
  // Each mesh has what the other lacks: this one gets UVs and no normals, the painted one normals
  // and no UVs. Both kinds of gap are thus tested in one merged mesh.
  aiMesh* plain = NewMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, 0);
  aiMesh* painted = NewMesh({{0, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {-1, 1, 0}}, {{0, 1, 3, 2}}, 1);
  painted->mNormals = new aiVector3D[4]{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  plain->mTextureCoords[0] = new aiVector3D[3]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  plain->mNumUVComponents[0] = 2;
  SetMeshes(*source, {plain, painted});
  GiveMeshes(node, {0, 1});
  const auto result = Read(*source);
  ASSERT_TRUE(result->read) << result->error;

  const KFbxMesh& mesh = *FindNode(result->scene.RootNode(), "two")->MeshAttribute();
  // Three vertices and four vertices share the positions (0, 0, 0) and (0, 1, 0) across the two
  // meshes, so welding runs over the merged mesh: 3 + 4 - 2 = 5.
  EXPECT_EQ(mesh.ControlPointCount(), 5);
  EXPECT_EQ(mesh.PolygonSize(1), 4);
  const KFbxLayer& layer = Layer0(mesh);
  ASSERT_NE(layer.Normals(), nullptr);
  EXPECT_EQ(layer.Normals()->MappingMode(), kMappingByPolygonCorner);
  EXPECT_EQ(layer.Normals()->DirectArray(), (std::vector<KFbxVector4>{{0, 0, 1, 0}}));
  // One entry per polygon corner, three for the triangle and then four for the quad. The four
  // equal normals are stored once, so the quad's corners all point at entry 0.
  EXPECT_EQ(layer.Normals()->IndexArray(), (std::vector<int>{-1, -1, -1, 0, 0, 0, 0}));
  ASSERT_NE(layer.UVs(), nullptr);
  EXPECT_EQ(layer.UVs()->DirectArray(), (std::vector<KFbxVector2>{{0, 0}, {1, 0}, {0, 1}}));
  // The same seven corners the other way round: the triangle has its three UVs and the quad has
  // none.
  EXPECT_EQ(layer.UVs()->IndexArray(), (std::vector<int>{0, 1, 2, -1, -1, -1, -1}));
  ASSERT_NE(layer.Materials(), nullptr);
  EXPECT_EQ(layer.Materials()->MappingMode(), kMappingByPolygon);
  EXPECT_EQ(layer.Materials()->ReferenceMode(), kReferenceIndexToDirect);
  EXPECT_EQ(layer.Materials()->IndexArray(), (std::vector<int>{-1, 0}));
  EXPECT_EQ(layer.Materials()->DirectArray()[0]->ObjectName(), "red");
  // Slot 0 holds the diffuse texture and slot 4 the specular one. Their index arrays follow the
  // materials, so polygon 0, which has no material, has no texture either.
  for (int slot : {0, 4}) {
    const KFbxLayerElementTexture* textures = layer.Textures(slot);
    ASSERT_NE(textures, nullptr) << slot;
    EXPECT_EQ(textures->IndexArray(), (std::vector<int>{-1, 0}));
  }
  EXPECT_EQ(layer.Textures(0)->DirectArray()[0]->FileName(), "maps/red.png");
  EXPECT_EQ(layer.Textures(0)->DirectArray()[0]->ObjectName(), "red.png");
  EXPECT_EQ(layer.Textures(1), nullptr);
  EXPECT_EQ(result->scene.CollectMaterials().size(), 1u);
  EXPECT_EQ(result->scene.CollectTextures().size(), 2u);
}

// The root's transform moves into its children, a chain link's channel
// animates that link's part, and ticks without a rate are thirtieths.
TEST(MeshReading, AnimationDrivesTheFoldedChainLinks) {
  auto source = std::make_unique<aiScene>();
  source->mRootNode = new aiNode("root");
  // This offset is in y and the link's in x, so the checks below can tell which of the two
  // transforms got lost or was applied twice.
  source->mRootNode->mTransformation = Moved(0, 10, 0);
  // The name joins the node it belongs to with the library's mark and the part it stands for. Such
  // a link is folded into "n" below it, which is why the result has one node under the root and
  // not two.
  aiNode* link = AddNode(source->mRootNode, "n_$AssimpFbx$_Translation", Moved(1, 0, 0));
  AddNode(link, "n");
  auto* animation = new aiAnimation();
  animation->mName = aiString("walk");
  // Zero means the file gave no rate. The keys at ticks 0 and 10 are then read at 30 ticks per
  // second, which puts the last one at a third of a second.
  animation->mTicksPerSecond = 0;
  animation->mNumChannels = 1;
  animation->mChannels = new aiNodeAnim*[1];
  auto* channel = animation->mChannels[0] = new aiNodeAnim();
  channel->mNodeName = aiString("n_$AssimpFbx$_Translation");
  channel->mNumPositionKeys = 2;
  channel->mPositionKeys = new aiVectorKey[2]{{0.0, {1, 0, 0}}, {10.0, {3, 0, 0}}};
  source->mNumAnimations = 1;
  source->mAnimations = new aiAnimation*[1]{animation};
  const auto result = Read(*source);
  ASSERT_TRUE(result->read) << result->error;

  ASSERT_EQ(result->scene.RootNode()->ChildCount(), 1);
  KFbxNode* n = result->scene.RootNode()->ChildAt(0);
  EXPECT_EQ(n->ObjectName(), "n");
  // Without a take the link's own (1, 0, 0) counts, plus the root's (0, 10, 0). The channel
  // replaces the link's translation and is not added to it.
  EXPECT_EQ(n->GlobalMatrixDefaultTake().Translation(), (KFbxVector4{1, 10, 0, 1}));
  EXPECT_EQ(n->CurrentTakeNode()->ObjectName(), "walk");
  EXPECT_EQ(n->AnimationInterval().stop, KTime::SecondsToTime(10.0 / 30.0));
  // Tick 5 lies halfway between x = 1 and x = 3, which gives 2 when the keys are interpolated
  // linearly. The y of 10 has no key and needs to survive from the root's transform.
  const KFbxVector4 halfway = n->GlobalMatrixAtTime(KTime::SecondsToTime(5.0 / 30.0)).Translation();
  EXPECT_NEAR(halfway.x, 2, 1e-12);
  EXPECT_NEAR(halfway.y, 10, 1e-12);
}

// An ambient light takes the library's ambient colour; an area light, which
// the layer has not, is read as an ambient light and told, as is a light
// without a node to carry it and what a light cannot keep.
TEST(MeshReading, AmbientLightsKeepTheirColourAndAreaLightsAreTold) {
  auto source = std::make_unique<aiScene>();
  source->mRootNode = new aiNode("root");
  AddNode(source->mRootNode, "sky");
  AddNode(source->mRootNode, "panel");
  auto* sky = new aiLight();
  sky->mName = aiString("sky");
  sky->mType = aiLightSource_AMBIENT;
  sky->mColorAmbient = aiColor3D(0.25f, 0.5f, 1.0f);
  auto* panel = new aiLight();
  panel->mName = aiString("panel");
  panel->mType = aiLightSource_AREA;
  // No node is called "ghost", and a light is tied to its node by name alone, so there is nothing
  // to attach it to. It is dropped with a message, and the read still succeeds.
  auto* ghost = new aiLight();
  ghost->mName = aiString("ghost");
  // A spot with a constant and a quadratic term and an inner cone keeps
  // the quadratic term and its outer cone, and says what it drops.
  AddNode(source->mRootNode, "spot");
  auto* spot = new aiLight();
  spot->mName = aiString("spot");
  spot->mType = aiLightSource_SPOT;
  spot->mAttenuationConstant = 1.0f;
  spot->mAttenuationLinear = 0.0f;
  spot->mAttenuationQuadratic = 0.5f;
  spot->mAngleInnerCone = 0.5f;
  spot->mAngleOuterCone = 1.0f;
  // The expected messages follow the order of this array. The first light, "sky", is read without
  // loss and so appears in none of them.
  source->mNumLights = 4;
  source->mLights = new aiLight*[4]{sky, panel, ghost, spot};
  testing::internal::CaptureStderr();
  const auto result = Read(*source);
  const std::string told = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(result->read) << result->error;

  const KFbxLight* ambient = FindNode(result->scene.RootNode(), "sky")->LightAttribute();
  ASSERT_NE(ambient, nullptr);
  EXPECT_EQ(ambient->LightType, KFbxLight::kOther);
  // Exact comparison works because 0.25, 0.5 and 1 have exact values both as the library's floats
  // and as doubles.
  EXPECT_EQ(ambient->Color.red, 0.25);
  EXPECT_EQ(ambient->Color.green, 0.5);
  EXPECT_EQ(ambient->Color.blue, 1.0);
  const KFbxLight* area = FindNode(result->scene.RootNode(), "panel")->LightAttribute();
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->LightType, KFbxLight::kOther);
  const KFbxLight* cone = FindNode(result->scene.RootNode(), "spot")->LightAttribute();
  ASSERT_NE(cone, nullptr);
  EXPECT_EQ(cone->DecayType, 2);
  // The start is the distance at which the quadratic term reaches 1: 0.5 * d * d = 1 gives d =
  // sqrt(2). The constant term plays no part in it.
  EXPECT_EQ(cone->DecayStart, std::sqrt(2.0));
  // The library's angles are in radians and the layer's in degrees, so the outer cone of 1 becomes
  // about 57.2958.
  EXPECT_DOUBLE_EQ(cone->ConeAngle, 1.0 * 180.0 / 3.14159265358979323846);
  EXPECT_EQ(told,
            "w3dconv: light \"panel\" is an area light, which is read as an ambient light\n"
            "w3dconv: light \"ghost\" is left out: no node of its name is free to carry it\n"
            "w3dconv: light \"spot\": its inner cone (28.6479 degrees) is not kept; the light's cone is its outer "
            "cone (57.2958 degrees)\n"
            "w3dconv: light \"spot\" has 2 attenuation terms; only its quadratic term is kept\n");
}

// ---- real files

// Every polygon corner of the node has the library's position, normal and
// UV of the vertex it came from.
void ExpectLibraryCorners(const std::filesystem::path& path, const std::string& nodeName) {
  // The importer owns the scene it returns, so it has to stay alive for the whole comparison. The
  // only step asked for is validation; joining or triangulating here would renumber the vertices
  // and faces that are compared.
  Assimp::Importer importer;
  const aiScene* library = importer.ReadFile(path.string(), aiProcess_ValidateDataStructure);
  ASSERT_NE(library, nullptr);
  const aiNode* from = library->mRootNode->FindNode(nodeName.c_str());
  ASSERT_NE(from, nullptr);
  const ReadResult result = ReadSceneFile(path);
  ASSERT_TRUE(result.read);
  const KFbxMesh& mesh = *FindNode(result.scene->RootNode(), nodeName)->MeshAttribute();
  const KFbxLayer& layer = Layer0(mesh);
  // Both counters run on over all the node's meshes, because the reader merges them into one mesh
  // in the same order. Resetting either per mesh would compare the second mesh with the first
  // one's polygons.
  int polygon = 0, corner = 0;
  for (unsigned m = 0; m < from->mNumMeshes; ++m) {
    const aiMesh& part = *library->mMeshes[from->mMeshes[m]];
    for (unsigned f = 0; f < part.mNumFaces; ++f, ++polygon) {
      ASSERT_EQ(mesh.PolygonSize(polygon), static_cast<int>(part.mFaces[f].mNumIndices));
      for (unsigned c = 0; c < part.mFaces[f].mNumIndices; ++c, ++corner) {
        const unsigned v = part.mFaces[f].mIndices[c];
        const int point = mesh.PolygonCorner(polygon, static_cast<int>(c));
        EXPECT_EQ(mesh.ControlPoints()[static_cast<size_t>(point)], FromLibrary(part.mVertices[v], 1.0));
        const auto& normals = *layer.Normals();
        // The lookup goes from corner to index to value. The node has to have a normal and a UV at
        // each corner, since an index of -1 would not be a valid position in the direct array.
        EXPECT_EQ(normals.DirectArray()[static_cast<size_t>(normals.IndexArray()[static_cast<size_t>(corner)])],
                  FromLibrary(part.mNormals[v], 0.0));
        const auto& uvs = *layer.UVs();
        const KFbxVector2 uv = uvs.DirectArray()[static_cast<size_t>(uvs.IndexArray()[static_cast<size_t>(corner)])];
        EXPECT_EQ(uv, (KFbxVector2{part.mTextureCoords[0][v].x, part.mTextureCoords[0][v].y}));
      }
    }
  }
  // The loop proves that the library's faces are there; this proves that there are no polygons
  // beyond them.
  EXPECT_EQ(polygon, mesh.PolygonCount());
}

TEST(MeshReading, SpiderPartsWeldTheirCorners) {
  const auto path = TestFile("fbx/assimp_spider.fbx");
  ExpectLibraryCorners(path, "klZahn");
  ExpectLibraryCorners(path, "Kopf");
  const ReadResult result = ReadSceneFile(path);
  const KFbxMesh& tooth = *FindNode(result.scene->RootNode(), "klZahn")->MeshAttribute();
  EXPECT_EQ(tooth.ControlPointCount(), 16);  // from 126 corner vertices
  // Counts different positions among the control points. Getting 16 again means that no two points
  // share a place, so the weld left no duplicates behind.
  std::set<std::tuple<double, double, double>> distinct;
  for (const KFbxVector4& p : tooth.ControlPoints()) distinct.emplace(p.x, p.y, p.z);
  EXPECT_EQ(distinct.size(), 16u);
  const KFbxLayer& layer = Layer0(tooth);
  EXPECT_EQ(layer.Normals()->MappingMode(), kMappingByPolygonCorner);
  EXPECT_EQ(layer.Normals()->ReferenceMode(), kReferenceIndexToDirect);
  // When all polygons share one material, the mapping is "all same" with a single index instead of
  // one entry per polygon. The textures follow the same rule.
  EXPECT_EQ(layer.Materials()->MappingMode(), kMappingAllSame);
  EXPECT_EQ(layer.Materials()->IndexArray(), (std::vector<int>{0}));
  EXPECT_EQ(layer.Textures(0)->MappingMode(), kMappingAllSame);
  EXPECT_EQ(layer.Textures(0)->DirectArray()[0]->ObjectName(), "drkwood2.jpg");
}

TEST(MeshReading, ACubeWithoutNormalsGetsVertexNormals) {
  const ReadResult result = ReadSceneFile(TestFile("fbx/assimp_boxWithCompressedCTypeArray.FBX"));
  ASSERT_TRUE(result.read);
  KFbxMesh& box = *FindNode(result.scene->RootNode(), "Box")->MeshAttribute();
  ASSERT_EQ(box.ControlPointCount(), 8);
  ASSERT_EQ(box.PolygonCount(), 6);
  EXPECT_EQ(Layer0(box).Normals(), nullptr);
  EXPECT_EQ(Layer0(box).Materials(), nullptr);
  // Nothing was read for the normals, as checked above, so those compared below can only come from
  // this call. Three faces meet at each corner of the box, and their combined direction is its
  // diagonal.
  box.ComputeVertexNormals(false);
  KFbxVector4 center;
  for (const KFbxVector4& p : box.ControlPoints()) center = {center.x + p.x / 8, center.y + p.y / 8, center.z + p.z / 8, 0};
  // A unit vector with three components of equal size has 1 / sqrt(3), about 0.577, in each. Which
  // side of the centre the corner lies on gives the sign, so a flipped normal fails.
  const double third = 1 / std::sqrt(3.0);
  for (int i = 0; i < 8; ++i) {
    // The same index is used for normal and control point, so the normals are expected one per
    // point, in the order of the points.
    const KFbxVector4& n = Layer0(box).Normals()->DirectArray()[static_cast<size_t>(i)];
    const KFbxVector4& p = box.ControlPoints()[static_cast<size_t>(i)];
    EXPECT_NEAR(n.x, std::copysign(third, p.x - center.x), 1e-6) << i;
    EXPECT_NEAR(n.y, std::copysign(third, p.y - center.y), 1e-6) << i;
    EXPECT_NEAR(n.z, std::copysign(third, p.z - center.z), 1e-6) << i;
  }
}

TEST(MeshReading, MaterialsByPolygonAndNgons) {
  const ReadResult cube = ReadSceneFile(TestFile("obj/cube_usemtl.obj"));
  ASSERT_TRUE(cube.read);
  const KFbxMesh& mesh = *FindNode(cube.scene->RootNode(), "cube")->MeshAttribute();
  EXPECT_EQ(mesh.ControlPointCount(), 8);
  ASSERT_EQ(mesh.PolygonCount(), 12);
  const KFbxLayerElementMaterial& materials = *Layer0(mesh).Materials();
  EXPECT_EQ(materials.MappingMode(), kMappingByPolygon);
  // These number the layer's own list, which begins with "mtl3", the material of polygon 0, and
  // not the order of the scene's list. Polygon 2 has index 1 and so uses "mtl".
  EXPECT_EQ(materials.IndexArray(), (std::vector<int>{0, 0, 1, 1, 1, 2, 2, 2, 2, 1, 1, 1}));
  ASSERT_EQ(materials.DirectArray().size(), 3u);
  EXPECT_EQ(materials.DirectArray()[0]->ObjectName(), "mtl3");
  EXPECT_EQ(materials.DirectArray()[1]->ObjectName(), "mtl");

  const ReadResult concave = ReadSceneFile(TestFile("obj/concave_polygon.obj"));
  ASSERT_TRUE(concave.read);
  const KFbxMesh& ngon = *FindNode(concave.scene->RootNode(), "default")->MeshAttribute();
  ASSERT_EQ(ngon.PolygonCount(), 1);
  EXPECT_EQ(ngon.PolygonSize(0), 66);
  EXPECT_EQ(ngon.ControlPointCount(), 64);  // two corners repeat a position
  EXPECT_EQ(Layer0(ngon).Materials()->MappingMode(), kMappingAllSame);
}

TEST(MeshReading, SkinClustersAndSkeletonOfABlenderRig) {
  const ReadResult result = ReadSceneFile(TestFile("fbx/assimp_huesitos.fbx"));
  ASSERT_TRUE(result.read);
  const KFbxNode* cylinder = FindNode(result.scene->RootNode(), "Cylinder");
  const KFbxSkin* skin = SkinOf(*cylinder);
  ASSERT_NE(skin, nullptr);
  // The clusters come in the order of the library's bones, which is not sorted by name: "Bone.003"
  // stands after "Bone.006".
  const char* bones[] = {"Bone", "Bone.001", "Bone.002", "Bone.004", "Bone.005",
                         "Bone.006", "Bone.003", "Bone.007", "Bone.008"};
  ASSERT_EQ(skin->ClusterCount(), 9);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(skin->ClusterAt(i)->LinkNode()->ObjectName(), bones[i]);
    EXPECT_NE(skin->ClusterAt(i)->LinkNode()->SkeletonAttribute(), nullptr) << bones[i];
  }
  EXPECT_EQ(skin->ClusterAt(4)->IndexCount(), 0);  // Bone.005 moves nothing
  for (const char* plain : {"Armature", "Bone.006_end", "Bone.008_end", "Cylinder", "Lamp", "Camera"})
    EXPECT_EQ(FindNode(result.scene->RootNode(), plain)->SkeletonAttribute(), nullptr) << plain;
  // Every corner's control point carries the library's weights of its vertex.
  const KFbxMesh& mesh = *cylinder->MeshAttribute();
  // The weights are gathered by bone name for each control point and, further down, for each
  // library vertex. Names are the common key, since points and vertices are numbered differently
  // after the weld.
  std::vector<std::map<std::string, double>> pointWeights(static_cast<size_t>(mesh.ControlPointCount()));
  for (int c = 0; c < skin->ClusterCount(); ++c) {
    const KFbxCluster& cluster = *skin->ClusterAt(c);
    for (int i = 0; i < cluster.IndexCount(); ++i)
      pointWeights[static_cast<size_t>(cluster.Indices()[static_cast<size_t>(i)])][cluster.LinkNode()->ObjectName()] =
          cluster.Weights()[static_cast<size_t>(i)];
  }
  Assimp::Importer importer;
  const aiScene* library = importer.ReadFile(TestFile("fbx/assimp_huesitos.fbx").string(), aiProcess_ValidateDataStructure);
  ASSERT_NE(library, nullptr);
  const aiMesh& part = *library->mMeshes[0];
  std::vector<std::map<std::string, double>> vertexWeights(part.mNumVertices);
  for (unsigned b = 0; b < part.mNumBones; ++b)
    for (unsigned w = 0; w < part.mBones[b]->mNumWeights; ++w)
      vertexWeights[part.mBones[b]->mWeights[w].mVertexId][part.mBones[b]->mName.C_Str()] =
          part.mBones[b]->mWeights[w].mWeight;
  ASSERT_EQ(mesh.PolygonCount(), static_cast<int>(part.mNumFaces));
  for (unsigned f = 0; f < part.mNumFaces; ++f)
    for (unsigned c = 0; c < part.mFaces[f].mNumIndices; ++c)
      EXPECT_EQ(pointWeights[static_cast<size_t>(mesh.PolygonCorner(static_cast<int>(f), static_cast<int>(c)))],
                vertexWeights[part.mFaces[f].mIndices[c]]);
}

// The cluster's Transform in the file is the mesh-to-bone matrix at binding;
// the mesh has moved since (to (4, 0, 2), turned 45 degrees about y), and
// the link matrix moves the bone's bind pose along with it.
TEST(MeshReading, LinkMatrixIsTheMeshGlobalTimesTheInverseOffset) {
  const ReadResult result = ReadSceneFile(TestFile("fbx/ufbx_maya_transformed_skin_7700_ascii.fbx"));
  ASSERT_TRUE(result.read);
  const KFbxSkin* skin = SkinOf(*FindNode(result.scene->RootNode(), "pCube1"));
  ASSERT_TRUE(skin && skin->ClusterCount() == 3);
  // Rows are the images of the axes, with the translation last. For joint1, undoing Transform puts
  // the bone at (0, -2, 0) with its x axis along y; the mesh's turn leaves both as they are, and
  // its move gives (4, -2, 2). For joint3 the inverse is (0, 2, 0), which ends at (4, 2, 2) with
  // the mesh's own rotation.
  const double h = std::sqrt(0.5);
  // joint1: Transform = Rz(-90) then (2, 0, 0); joint3: Transform = (0, -2, 0).
  const double joint1[4][4] = {{0, 1, 0, 0}, {-h, 0, h, 0}, {h, 0, h, 0}, {4, -2, 2, 1}};
  const double joint3[4][4] = {{h, 0, -h, 0}, {0, 1, 0, 0}, {h, 0, h, 0}, {4, 2, 2, 1}};
  EXPECT_EQ(skin->ClusterAt(0)->LinkNode()->ObjectName(), "joint1");
  EXPECT_LT(MatrixDistance(skin->ClusterAt(0)->LinkMatrix(), MatrixFromRows(joint1)), 1e-6);
  EXPECT_EQ(skin->ClusterAt(2)->LinkNode()->ObjectName(), "joint3");
  EXPECT_LT(MatrixDistance(skin->ClusterAt(2)->LinkMatrix(), MatrixFromRows(joint3)), 1e-6);
}

// At every key time a bone's local transform (its global against its
// parent's) is the key's translation, rotation and scaling.
TEST(MeshReading, GlobalsAtKeyTimesGiveTheKeys) {
  const auto path = TestFile("fbx/assimp_animation_with_skeleton.fbx");
  Assimp::Importer importer;
  const aiScene* library = importer.ReadFile(path.string(), aiProcess_ValidateDataStructure);
  ASSERT_TRUE(library && library->mNumAnimations > 0);
  const ReadResult result = ReadSceneFile(path);
  ASSERT_TRUE(result.read);
  const aiAnimation& animation = *library->mAnimations[0];
  // Counts the compared keys, so that a file with few or empty channels cannot pass without
  // testing much.
  int checked = 0;
  for (unsigned c = 0; c < animation.mNumChannels; ++c) {
    const aiNodeAnim& channel = *animation.mChannels[c];
    KFbxNode* node = FindNode(result.scene->RootNode(), channel.mNodeName.C_Str());
    ASSERT_NE(node, nullptr) << channel.mNodeName.C_Str();
    EXPECT_EQ(node->CurrentTakeNode()->ObjectName(), animation.mName.C_Str());
    ASSERT_EQ(channel.mNumPositionKeys, channel.mNumRotationKeys);
    // One k walks all three key arrays and the position key supplies the time, so the keys of a
    // channel need to be in step. Key times are in ticks and are divided by the rate to get
    // seconds.
    for (unsigned k = 0; k < channel.mNumPositionKeys; ++k) {
      const KTime time = KTime::SecondsToTime(channel.mPositionKeys[k].mTime / animation.mTicksPerSecond);
      const KFbxXMatrix local = node->ParentNode()->GlobalMatrixAtTime(time).Inverse() * node->GlobalMatrixAtTime(time);
      KFbxXMatrix key;
      key.SetTranslationQuaternionScaling(FromLibrary(channel.mPositionKeys[k].mValue, 0),
                                          FromLibrary(channel.mRotationKeys[k].mValue),
                                          FromLibrary(channel.mScalingKeys[k].mValue, 0));
      // The tolerance grows with the size of the translation but never falls below 2e-5. A key at
      // x = 100, y = 0 may be off by 2e-3.
      const double scale = std::max(1.0, std::abs(key.Translation().x) + std::abs(key.Translation().y));
      EXPECT_LT(MatrixDistance(local, key), 2e-5 * scale) << channel.mNodeName.C_Str() << " key " << k;
      ++checked;
    }
  }
  EXPECT_GT(checked, 40);
  const KFbxNode* bone5 = FindNode(result.scene->RootNode(), "Bone.005");
  // The last key is at tick 20 with 24 ticks per second, about 0.833 seconds. "Light" has no
  // channel, so its current take is still the default one.
  EXPECT_EQ(bone5->AnimationInterval().stop, KTime::SecondsToTime(20.0 / 24.0));
  EXPECT_EQ(FindNode(result.scene->RootNode(), "Light")->CurrentTakeNode(),
            FindNode(result.scene->RootNode(), "Light")->DefaultTakeNode());
}

TEST(MeshReading, ThreeDsKeyframesWithoutARateRunAtThirty) {
  const ReadResult result = ReadSceneFile(TestFile("3ds/RotatingCube.3DS"));
  ASSERT_TRUE(result.read);
  KFbxNode* box = FindNode(result.scene->RootNode(), "Box01");
  ASSERT_TRUE(box && box->MeshAttribute());
  EXPECT_EQ(box->MeshAttribute()->PolygonCount(), 12);
  // A current take other than the default one shows that animation was read for the box at all;
  // the interval and the poses below depend on it.
  EXPECT_NE(box->CurrentTakeNode(), box->DefaultTakeNode());
  const KTimeSpan interval = box->AnimationInterval();
  EXPECT_EQ(interval.start, KTime());
  EXPECT_EQ(interval.stop, KTime::SecondsToTime(181.0 / 30.0));
  const KFbxXMatrix start = box->GlobalMatrixAtTime(interval.start);
  // This is a quarter of the way through the interval, about 1.5 seconds in. By then the matrix
  // has to differ clearly, while x of the translation stays put: the box turns without moving
  // along x.
  const KFbxXMatrix middle = box->GlobalMatrixAtTime(KTime(interval.stop.Ticks() / 4));
  EXPECT_GT(MatrixDistance(start, middle), 0.1);
  EXPECT_NEAR(start.Translation().x, middle.Translation().x, 1e-9);
}

}  // namespace

}  // namespace mesh_reading_test
