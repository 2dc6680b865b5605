// The mesh gatherer on meshes made with the layer's classes: fans, layer
// mappings and their checked indices, combinations, skins and creases.

#include <gtest/gtest.h>

#include <cmath>

#include "FBXMeshData.h"
#include "KFbxNode.h"
#include "KFbxSurfaceMaterial.h"
#include "KFbxTexture.h"

namespace {

using Corners = std::vector<std::vector<int>>;

// A mesh over `points` with the polygons given, and a layer 0 unless told
// otherwise.
std::unique_ptr<KFbxMesh> MakeMesh(const std::vector<KFbxVector4>& points, const Corners& polygons,
                                   bool layer = true) {
  // Corner indices are stored without a check against `points`, which lets a test build a mesh
  // that Gather has to refuse.
  auto mesh = std::make_unique<KFbxMesh>();
  mesh->ControlPoints() = points;
  for (const auto& polygon : polygons) {
    mesh->BeginPolygonAt();
    for (int corner : polygon) mesh->AddPolygonCorner(corner);
  }
  if (layer) mesh->AddLayer();
  return mesh;
}

// Points 0 to 3 are the corners of a unit square in order, and point 4 lies above its top edge.
// All have z = 0, so the triangles made from them are coplanar.
std::vector<KFbxVector4> Square() { return {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}, {0.5, 2, 0, 1}}; }

// Keeps only the control point indices of each triangle, so the fans can be compared without
// normals, UVs or combinations.
std::vector<std::array<int, 3>> Positions(const FBXMeshData& data) {
  std::vector<std::array<int, 3>> positions;
  for (const FbxTriangle& t : data.Triangles()) positions.push_back(t.position);
  return positions;
}

TEST(FBXMeshData, PolygonsFanAndRepeatedPointsDrop) {
  // A polygon is split into triangles that share its first corner: four corners give two triangles
  // and five give three. {0, 1, 1} repeats a point and {0, 1} has too few corners, so neither adds
  // one.
  auto mesh = MakeMesh(Square(), {{0, 1, 2, 3}, {0, 1, 2, 3, 4}, {0, 1, 1}, {0, 1}, {2, 3, 4}});
  FBXMeshData data;
  ASSERT_EQ(data.Gather(*mesh, false), IFX_SUCCESS);
  EXPECT_EQ(Positions(data), (std::vector<std::array<int, 3>>{
                                 {0, 1, 2}, {0, 2, 3}, {0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {2, 3, 4}}));
  EXPECT_FALSE(data.HasOwnNormals()) << "the normals were computed";
  // Without materials or textures all triangles still share one combination, but there is no
  // shader record for it.
  EXPECT_EQ(data.Combinations().size(), 1u);
  EXPECT_TRUE(data.ShaderRecords().empty()) << "no materials element";
}

TEST(FBXMeshData, WithoutLayerPolygonsGetTheStandInTriangleAndNoPolygonsNothing) {
  // The last argument leaves out layer 0. The mesh's own points are then dropped along with its
  // polygons, and three fixed ones take their place.
  auto mesh = MakeMesh(Square(), {{0, 1, 2, 3}}, false);
  FBXMeshData data;
  ASSERT_EQ(data.Gather(*mesh, false), IFX_SUCCESS);
  ASSERT_EQ(data.ControlPoints().size(), 3u);
  EXPECT_EQ(data.ControlPoints()[2], (KFbxVector4{0, 0.005, -0.005, 1}));
  EXPECT_EQ(Positions(data), (std::vector<std::array<int, 3>>{{0, 1, 2}}));
  // Having no polygons is not an error: Gather succeeds and leaves the triangle list empty.
  auto empty = MakeMesh({}, {}, false);
  FBXMeshData none;
  ASSERT_EQ(none.Gather(*empty, false), IFX_SUCCESS);
  EXPECT_TRUE(none.Triangles().empty());
}

TEST(FBXMeshData, NormalAndUVMappingsGiveTheCornersTheirIndices) {
  auto mesh = MakeMesh(Square(), {{0, 1, 2}, {0, 2, 3}});
  KFbxLayer& layer = *mesh->LayerAt(0);
  KFbxLayerElementNormal& normals = layer.CreateNormals();
  normals.SetMappingMode(kMappingAllSame);
  normals.SetReferenceMode(kReferenceIndexToDirect);
  // Two values, with the index array naming the second, so taking value 0 without going through
  // the index would show.
  normals.DirectArray() = {{1, 0, 0, 0}, {0, 0, 1, 0}};
  normals.IndexArray() = {1};
  KFbxLayerElementUV& uvs = layer.CreateUVs();
  // No index array is used here: corner n of the mesh takes value n, and the second triangle
  // starts at corner 3.
  uvs.SetMappingMode(kMappingByPolygonCorner);
  uvs.DirectArray() = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 0.5}, {0.25, 0.25}};
  FBXMeshData data;
  ASSERT_EQ(data.Gather(*mesh, false), IFX_SUCCESS);
  EXPECT_TRUE(data.HasOwnNormals());
  ASSERT_EQ(data.Triangles().size(), 2u);
  EXPECT_EQ(data.Triangles()[1].normal, (std::array<int, 3>{1, 1, 1})) << "one value for all, indexed: index[0]";
  EXPECT_EQ(data.Triangles()[1].uv, (std::array<int, 3>{3, 4, 5})) << "corners counted across the mesh";

  // A mapping by edge gives no corner a UV: those corners take (0, 0).
  uvs.SetMappingMode(kMappingByEdge);
  FBXMeshData byEdge;
  ASSERT_EQ(byEdge.Gather(*mesh, false), IFX_SUCCESS);
  // The six values stay and a single (0, 0) is added behind them, so every corner without a UV
  // shares index 6.
  EXPECT_EQ(byEdge.UVs().size(), 7u);
  EXPECT_EQ(byEdge.UVs().back(), (KFbxVector2{0, 0}));
  EXPECT_EQ(byEdge.Triangles()[0].uv, (std::array<int, 3>{6, 6, 6}));
  // Recomputing replaces the mesh's own normals by vertex normals.
  FBXMeshData recomputed;
  ASSERT_EQ(recomputed.Gather(*mesh, true), IFX_SUCCESS);
  EXPECT_TRUE(recomputed.HasOwnNormals());
  EXPECT_EQ(recomputed.Normals().size(), 5u) << "one per control point";
  // With one normal per control point, a corner's normal index is its control point index, here 0,
  // 2 and 3.
  EXPECT_EQ(recomputed.Triangles()[1].normal, (std::array<int, 3>{0, 2, 3}));
}

TEST(FBXMeshData, LayerIndicesOutsideTheirArraysFailTheMesh) {
  // Each case spoils one element of a sound one-triangle mesh. `what` is also how the reported
  // problem has to begin.
  const struct {
    const char* what;
    std::function<void(KFbxLayer&)> spoil;
  } cases[] = {
      {"the normals", [](KFbxLayer& layer) {
         KFbxLayerElementNormal& normals = layer.CreateNormals();
         normals.SetMappingMode(kMappingByControlPoint);
         normals.SetReferenceMode(kReferenceIndexToDirect);
         normals.DirectArray() = {{0, 0, 1, 0}};
         // Control point 2 is a corner of the triangle and asks for value 3 of an array that holds
         // one.
         normals.IndexArray() = {0, 0, 3, 0};
       }},
      {"the UVs", [](KFbxLayer& layer) {
         KFbxLayerElementUV& uvs = layer.CreateUVs();
         uvs.SetMappingMode(kMappingByPolygonCorner);
         uvs.DirectArray() = {{0, 0}, {1, 1}};  // three corners, two values
       }},
      {"the materials", [](KFbxLayer& layer) {
         KFbxLayerElementMaterial& materials = layer.CreateMaterials();
         materials.SetMappingMode(kMappingByPolygon);
         materials.SetReferenceMode(kReferenceIndexToDirect);
         materials.DirectArray() = {nullptr};
         // Only -1 stands for no material; any other negative index counts as outside the array.
         materials.IndexArray() = {-2};  // -1 would name none
       }},
      {"the shininess textures", [](KFbxLayer& layer) {
         KFbxLayerElementTexture& textures = *layer.CreateTextures(kTextureShininess);
         textures.SetMappingMode(kMappingByPolygon);
         textures.SetReferenceMode(kReferenceIndexToDirect);
         textures.DirectArray() = {nullptr};
         // One past the end: the array holds a single entry, so 0 is the highest index allowed.
         // That entry being null does not matter.
         textures.IndexArray() = {1};
       }},
  };
  for (const auto& c : cases) {
    auto mesh = MakeMesh(Square(), {{0, 1, 2}});
    c.spoil(*mesh->LayerAt(0));
    FBXMeshData data;
    EXPECT_EQ(data.Gather(*mesh, false), IFX_E_GENERAL) << c.what;
    // rfind with position 0 matches at the start of the text only, so this asks whether the
    // problem begins with `what`.
    EXPECT_EQ(data.Problem().rfind(c.what, 0), 0u) << data.Problem();
  }
  // The polygon's own corners are checked as well: with five points the indices run from 0 to 4.
  auto mesh = MakeMesh(Square(), {{0, 1, 7}});
  FBXMeshData data;
  EXPECT_EQ(data.Gather(*mesh, false), IFX_E_GENERAL);
  EXPECT_EQ(data.Problem(), "polygon 0 names control point 7 of 5");
}

// A mesh merged from parts that differ: -1 in an index array gives its
// place nothing, while the other places keep their values.
TEST(FBXMeshData, MinusOneIndicesGivePlacesNoValue) {
  KFbxSurfaceLambert red("Red");
  KFbxTexture wood("Wood");
  KFbxTexture shine("Shine");
  auto mesh = MakeMesh(Square(), {{0, 1, 2}, {0, 2, 3}});
  KFbxLayer& layer = *mesh->LayerAt(0);
  // Generic because materials and textures are different element types that take the same two
  // settings.
  const auto byPolygon = [](auto& element) {
    element.SetMappingMode(kMappingByPolygon);
    element.SetReferenceMode(kReferenceIndexToDirect);
  };
  KFbxLayerElementMaterial& materials = layer.CreateMaterials();
  byPolygon(materials);
  materials.DirectArray() = {&red};
  // Polygon 0 gets the material and the diffuse texture, polygon 1 only the specular one. The
  // index arrays mirror each other so that a value used for the wrong polygon would show.
  materials.IndexArray() = {0, -1};
  KFbxLayerElementTexture& diffuse = *layer.CreateTextures(kTextureDiffuse);
  byPolygon(diffuse);
  diffuse.DirectArray() = {&wood};
  diffuse.IndexArray() = {0, -1};
  KFbxLayerElementTexture& specular = *layer.CreateTextures(kTextureSpecular);
  byPolygon(specular);
  specular.DirectArray() = {&shine};
  specular.IndexArray() = {-1, 0};
  KFbxLayerElementNormal& normals = layer.CreateNormals();
  normals.SetMappingMode(kMappingByPolygonCorner);
  normals.SetReferenceMode(kReferenceIndexToDirect);
  normals.DirectArray() = {{0, 0, 1, 0}};
  // These count corners, not polygons: the first three belong to polygon 0 and the last three to
  // polygon 1.
  normals.IndexArray() = {0, 0, 0, -1, -1, -1};
  KFbxLayerElementUV& uvs = layer.CreateUVs();
  uvs.SetMappingMode(kMappingByPolygonCorner);
  uvs.SetReferenceMode(kReferenceIndexToDirect);
  uvs.DirectArray() = {{0, 0}, {1, 0}, {1, 1}};
  uvs.IndexArray() = {0, 1, 2, -1, -1, -1};
  FBXMeshData data;
  ASSERT_EQ(data.Gather(*mesh, false), IFX_SUCCESS) << data.Problem();
  // In a combination the material index comes first and the diffuse one second, with shininess
  // fifth and specular last. -1 marks a place with nothing.
  EXPECT_EQ(data.Combinations(), (std::vector<FbxCombination>{{0, 0, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, 0}}));
  ASSERT_EQ(data.ShaderRecords().size(), 2u);
  // Records hold pointers to the scene's own materials and textures, so they are compared by
  // address.
  EXPECT_EQ(data.ShaderRecords()[0].material, &red);
  EXPECT_EQ(data.ShaderRecords()[0].textures[kTextureDiffuse], &wood);
  EXPECT_EQ(data.ShaderRecords()[0].textures[kTextureSpecular], nullptr);
  EXPECT_EQ(data.ShaderRecords()[1].material, nullptr) << "the default shader";
  EXPECT_EQ(data.ShaderRecords()[1].textures[kTextureDiffuse], nullptr);
  EXPECT_EQ(data.ShaderRecords()[1].textures[kTextureSpecular], &shine);
  ASSERT_EQ(data.Triangles().size(), 2u);
  EXPECT_EQ(data.Triangles()[0].normal, (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(data.Triangles()[0].uv, (std::array<int, 3>{0, 1, 2}));
  // The second triangle's corners have none: its face normal and (0, 0).
  EXPECT_EQ(data.Triangles()[1].normal, (std::array<int, 3>{1, 1, 1}));
  // The mesh brought one normal, so the face normal is added at index 1. Corners 0, 2 and 3 run
  // counterclockwise in the z = 0 plane, which gives +z.
  EXPECT_EQ(data.Normals()[1], (KFbxVector4{0, 0, 1, 0}));
  // The same for UVs: three values came with the mesh, so the added (0, 0) has index 3.
  EXPECT_EQ(data.Triangles()[1].uv, (std::array<int, 3>{3, 3, 3}));
  EXPECT_EQ(data.UVs()[3], (KFbxVector2{0, 0}));
}

TEST(FBXMeshData, CombinationsAndTheirShaderRecords) {
  KFbxSurfaceLambert red("Red");
  KFbxSurfaceLambert blue("Blue");
  KFbxTexture wood("Wood");
  KFbxTexture stone("Stone");
  auto mesh = MakeMesh(Square(), {{0, 1, 2}, {0, 2, 3}, {2, 3, 4}, {0, 1, 4}});
  KFbxLayer& layer = *mesh->LayerAt(0);
  KFbxLayerElementMaterial& materials = layer.CreateMaterials();
  materials.SetMappingMode(kMappingByPolygon);
  materials.SetReferenceMode(kReferenceIndexToDirect);
  materials.DirectArray() = {&red, &blue};
  // Together with the diffuse indices below, the polygons pair up as red and wood, red and stone,
  // blue and wood, then red and wood again. The last pair repeats the first, so four polygons give
  // three combinations.
  materials.IndexArray() = {0, 0, 1, 0};
  KFbxLayerElementTexture& diffuse = *layer.CreateTextures(kTextureDiffuse);
  diffuse.SetMappingMode(kMappingByPolygon);
  diffuse.SetReferenceMode(kReferenceIndexToDirect);
  diffuse.DirectArray() = {&wood, &stone};
  diffuse.IndexArray() = {0, 1, 0, 0};
  KFbxLayerElementTexture& gloss = *layer.CreateTextures(kTextureShininess);
  // One value for the whole mesh, so it adds the same index 0 to each combination and does not
  // split them further. The index array is left empty, and value 0 is taken.
  gloss.SetMappingMode(kMappingAllSame);
  gloss.SetReferenceMode(kReferenceIndexToDirect);
  gloss.DirectArray() = {&stone};
  FBXMeshData data;
  ASSERT_EQ(data.Gather(*mesh, false), IFX_SUCCESS);
  EXPECT_EQ(data.Combinations(), (std::vector<FbxCombination>{{0, 0, -1, -1, 0, -1}, {0, 1, -1, -1, 0, -1},
                                                               {1, 0, -1, -1, 0, -1}}));
  std::vector<int> combinations;
  for (const FbxTriangle& t : data.Triangles()) combinations.push_back(t.combination);
  // Combinations are numbered in the order they first appear, and the fourth polygon goes back to
  // number 0.
  EXPECT_EQ(combinations, (std::vector<int>{0, 1, 2, 0}));
  ASSERT_EQ(data.ShaderRecords().size(), 3u);
  EXPECT_EQ(data.ShaderRecords()[1].material, &red);
  EXPECT_EQ(data.ShaderRecords()[1].textures[kTextureDiffuse], &stone);
  EXPECT_EQ(data.ShaderRecords()[1].textures[kTextureShininess], &stone);
  EXPECT_EQ(data.ShaderRecords()[2].material, &blue);
  EXPECT_EQ(data.ShaderRecords()[2].textures[kTextureReflection], nullptr);

  // One material for all: one combination and one record.
  materials.SetMappingMode(kMappingAllSame);
  // Creating the two elements anew leaves them without textures. Otherwise wood and stone would
  // still give two combinations.
  layer.CreateTextures(kTextureDiffuse);
  layer.CreateTextures(kTextureShininess);
  FBXMeshData allSame;
  ASSERT_EQ(allSame.Gather(*mesh, false), IFX_SUCCESS);
  ASSERT_EQ(allSame.ShaderRecords().size(), 1u);
  // Only the first index counts when one material serves all, so the polygon that used to be blue
  // is red now.
  EXPECT_EQ(allSame.ShaderRecords()[0].material, &red);
}

TEST(FBXMeshData, MoreThan1024CombinationsFailTheMesh) {
  // The limit itself has to pass and one more has to fail.
  for (const std::size_t count : {kMaxFbxCombinations, kMaxFbxCombinations + 1}) {
    std::vector<KFbxVector4> points;
    Corners polygons;
    for (std::size_t i = 0; i < count; ++i) {
      const double x = static_cast<double>(i);
      // Each triangle has three points of its own, so triangle i starts at point 3 * i.
      points.insert(points.end(), {{x, 0, 0, 1}, {x + 1, 0, 0, 1}, {x, 1, 0, 1}});
      const int first = static_cast<int>(3 * i);
      polygons.push_back({first, first + 1, first + 2});
    }
    auto mesh = MakeMesh(points, polygons);
    KFbxLayerElementMaterial& materials = mesh->LayerAt(0)->CreateMaterials();
    materials.SetMappingMode(kMappingByPolygon);
    // Every entry is null, yet each polygon has its own index into the array. Combinations are
    // told apart by index and not by the material behind it, so this gives exactly `count` of
    // them.
    materials.DirectArray().assign(count, nullptr);
    FBXMeshData data;
    if (count == kMaxFbxCombinations) {
      EXPECT_EQ(data.Gather(*mesh, false), IFX_SUCCESS);
      EXPECT_EQ(data.ShaderRecords().size(), count);
    } else {
      EXPECT_EQ(data.Gather(*mesh, false), IFX_E_GENERAL);
      EXPECT_EQ(data.Problem(), "it has more than 1024 material and texture combinations");
    }
  }
}

TEST(FBXMeshData, SkinWeightsGoToTheBonesOfTheSkeletonFound) {
  // Hips -> Spine -> Head are skeleton nodes; Prop is a plain node below
  // Spine, and Elsewhere a skeleton node of another tree.
  KFbxNode root;
  KFbxNode& hips = root.AddChild("Hips");
  KFbxNode& spine = hips.AddChild("Spine");
  KFbxNode& head = spine.AddChild("Head");
  KFbxNode& prop = spine.AddChild("Prop");
  KFbxNode& elsewhere = root.AddChild("Elsewhere");
  for (KFbxNode* node : {&hips, &spine, &head, &elsewhere}) node->SetSkeleton(std::make_unique<KFbxSkeleton>());
  // Hips has no cluster of its own, so its matrix comes from the node. Moving the node off the
  // origin makes that matrix differ from the identity.
  hips.AddTransformPart([] {
    KFbxXMatrix m;
    m.SetTranslationRotationScaling({0, 1, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 0});
    return m;
  }());
  auto mesh = MakeMesh(Square(), {{0, 1, 2, 3}});
  auto skin = std::make_unique<KFbxSkin>();
  KFbxCluster& onSpine = skin->AddCluster();
  onSpine.SetLinkNode(&spine);
  onSpine.AddControlPoint(0, 0.75);
  // The mesh has five points, so this weight is dropped without failing the mesh.
  onSpine.AddControlPoint(9, 1.0);  // names no control point
  KFbxXMatrix bind;
  bind.SetTranslationRotationScaling({0, 2, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 0});
  onSpine.SetLinkMatrix(bind);
  KFbxCluster& onHead = skin->AddCluster();  // weighs nothing: still a bone line
  onHead.SetLinkNode(&head);
  KFbxCluster& onProp = skin->AddCluster();  // not a bone: ignored
  onProp.SetLinkNode(&prop);
  onProp.AddControlPoint(1, 1.0);
  KFbxCluster& onOther = skin->AddCluster();
  onOther.SetLinkNode(&elsewhere);
  onOther.AddControlPoint(2, 1.0);
  // A second cluster on the same bone: its weight is added to the point's list behind the first
  // one, while its link matrix replaces the earlier one.
  KFbxCluster& again = skin->AddCluster();
  again.SetLinkNode(&spine);
  again.AddControlPoint(0, 0.25);
  KFbxXMatrix later;
  later.SetTranslationRotationScaling({0, 3, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 0});
  again.SetLinkMatrix(later);
  mesh->AddDeformer(std::move(skin));
  FBXMeshData data;
  testing::internal::CaptureStdout();
  ASSERT_EQ(data.Gather(*mesh, false), IFX_SUCCESS);
  // One line for each cluster on a bone of the skeleton, in cluster order. Spine therefore appears
  // twice, and Prop and Elsewhere do not appear.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Spine\nHead\nSpine\n");
  // The skeleton is followed up from the linked node to Hips, although no cluster names it. A
  // parent comes before its child, and the positions in this list are the bone indices used by the
  // weights.
  EXPECT_EQ(data.Bones(), (std::vector<const KFbxNode*>{&hips, &spine, &head}));
  ASSERT_EQ(data.BoneMatrices().size(), 3u);
  EXPECT_EQ(data.BoneMatrices()[0], hips.GlobalMatrixDefaultTake());
  EXPECT_EQ(data.BoneMatrices()[1], later) << "the last cluster's link matrix";
  // The cluster on Head was given no link matrix, so its default, the identity, is what remains.
  // The node's own matrix is not used instead.
  EXPECT_EQ(data.BoneMatrices()[2], KFbxXMatrix());
  ASSERT_TRUE(data.HasWeights());
  // There is one list per control point, even where the list is empty.
  ASSERT_EQ(data.Weights().size(), 5u);
  ASSERT_EQ(data.Weights()[0].size(), 2u);
  // Bone 1 is Spine. Both of its weights on point 0 are kept as separate entries, 0.75 and then
  // 0.25, and are not added together.
  EXPECT_EQ(data.Weights()[0][0].bone, 1);
  EXPECT_EQ(data.Weights()[0][1].weight, 0.25);
  // Points 1 and 2 were weighted only by Prop and Elsewhere, which are not bones of this skeleton.
  EXPECT_TRUE(data.Weights()[1].empty());
  EXPECT_TRUE(data.Weights()[2].empty());
}

// The crease rule over every pair of triangles of the gathered (smooth)
// mesh, as the reference: face normal indices start after its normals.
std::vector<FbxTriangle> AllPairsCreases(const FBXMeshData& smooth, double angle) {
  // Works on a copy, so `smooth` still has the normals and positions from before any crease.
  std::vector<FbxTriangle> triangles = smooth.Triangles();
  std::vector<KFbxVector4> faces;
  for (const FbxTriangle& t : triangles) {
    const KFbxVector4& p0 = smooth.ControlPoints()[t.position[0]];
    const KFbxVector4& p1 = smooth.ControlPoints()[t.position[1]];
    const KFbxVector4& p2 = smooth.ControlPoints()[t.position[2]];
    const double ax = p1.x - p0.x, ay = p1.y - p0.y, az = p1.z - p0.z;
    const double bx = p2.x - p0.x, by = p2.y - p0.y, bz = p2.z - p0.z;
    // The cross product of two edges that start at the first corner, so its direction follows the
    // order of the corners. It is divided by its length below, which needs triangles with an area.
    KFbxVector4 n{ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx, 0};
    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    faces.push_back({n.x / length, n.y / length, n.z / length, 0});
  }
  // Triangle t's face normal has index `first` + t, the same numbering that ComputeCreaseNormals
  // gives by appending its face normals.
  const int first = static_cast<int>(smooth.Normals().size());
  const double threshold = std::cos(angle);
  for (std::size_t j = 0; j < triangles.size(); ++j) {
    for (std::size_t k = j + 1; k < triangles.size(); ++k) {
      const KFbxVector4& a = faces[j];
      const KFbxVector4& b = faces[k];
      // The cosine falls as the angle grows, so a larger dot product means a flatter edge, which
      // stays smooth. An angle equal to the limit counts as a crease.
      if (a.x * b.x + a.y * b.y + a.z * b.z > threshold) continue;
      for (int cj = 0; cj < 3; ++cj)
        for (int ck = 0; ck < 3; ++ck) {
          // Only corners on a shared control point turn flat. The other corners of the two
          // triangles keep their normals unless another pair changes them.
          if (smooth.Triangles()[j].position[cj] != smooth.Triangles()[k].position[ck]) continue;
          triangles[j].normal[cj] = first + static_cast<int>(j);
          triangles[k].normal[ck] = first + static_cast<int>(k);
        }
    }
  }
  return triangles;
}

TEST(FBXMeshData, CreasesFlattenOnlyWhereTrianglesMeetAtTheAngle) {
  // Two coplanar triangles stay smooth at any angle.
  auto pair = MakeMesh(Square(), {{0, 1, 2, 3}});
  for (const double degrees : {1.0, 60.0, 179.0}) {
    FBXMeshData data;
    ASSERT_EQ(data.Gather(*pair, false), IFX_SUCCESS);
    const auto before = data.Triangles();
    data.ComputeCreaseNormals(degrees / 180.0 * 3.1415);
    // The five vertex normals stay in front, and the two face normals are added even though no
    // corner ends up using them.
    EXPECT_EQ(data.Normals().size(), 5u + 2u) << "a face normal per triangle appended";
    for (std::size_t t = 0; t < 2; ++t) EXPECT_EQ(data.Triangles()[t].normal, before[t].normal) << degrees;
  }
  // A cube's faces meet at 90 degrees: flat everywhere at 60.
  const std::vector<KFbxVector4> cube = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1},
                                         {0, 0, 1, 1}, {1, 0, 1, 1}, {1, 1, 1, 1}, {0, 1, 1, 1}};
  // The corners of each face are ordered so that its normal points outward; the face at z = 0
  // therefore runs 0, 3, 2, 1.
  auto box = MakeMesh(cube, {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}});
  FBXMeshData data;
  ASSERT_EQ(data.Gather(*box, false), IFX_SUCCESS);
  data.ComputeCreaseNormals(60.0 / 180.0 * 3.1415);
  // Six squares give twelve triangles, and their face normals are the last twelve entries.
  const std::size_t first = data.Normals().size() - 12;
  for (std::size_t t = 0; t < 12; ++t) {
    // The two triangles of one face do not crease each other. At each corner of the cube, though,
    // they meet triangles of the other faces, where the dot product 0 is below cos 60 = 0.5, so
    // all three corners turn flat.
    EXPECT_EQ(data.Triangles()[t].normal, (std::array<int, 3>{int(first + t), int(first + t), int(first + t)})) << t;
  }
  EXPECT_EQ(data.Normals()[first], (KFbxVector4{0, 0, -1, 0}));
}

TEST(FBXMeshData, CreasesByPositionMatchTheAllPairsRule) {
  // A bumpy grid: neighbours meet at many angles, some across a vertex only.
  std::vector<KFbxVector4> points;
  Corners polygons;
  // 9 x 9 points make 64 squares and so 128 triangles, few enough to compare every pair.
  const int n = 9;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) points.push_back({double(x), double(y), std::sin(x * 1.7) * std::cos(y * 2.3), 1});
  for (int y = 0; y + 1 < n; ++y)
    for (int x = 0; x + 1 < n; ++x) polygons.push_back({y * n + x, y * n + x + 1, (y + 1) * n + x + 1, (y + 1) * n + x});
  auto grid = MakeMesh(points, polygons);
  for (const double degrees : {5.0, 30.0, 60.0, 120.0}) {
    FBXMeshData data;
    ASSERT_EQ(data.Gather(*grid, false), IFX_SUCCESS);
    data.ComputeCreaseNormals(degrees / 180.0 * 3.1415);
    // Gathered a second time because ComputeCreaseNormals changes `data` in place, and the
    // reference has to start from the smooth normals.
    FBXMeshData smooth;
    ASSERT_EQ(smooth.Gather(*grid, false), IFX_SUCCESS);
    const std::vector<FbxTriangle> expected = AllPairsCreases(smooth, degrees / 180.0 * 3.1415);
    int flat = 0;
    for (std::size_t t = 0; t < expected.size(); ++t) {
      EXPECT_EQ(data.Triangles()[t].normal, expected[t].normal) << degrees << " triangle " << t;
      // An index at or beyond the smooth normals belongs to a face normal, so this counts the
      // corners that were flattened.
      for (int c = 0; c < 3; ++c) flat += expected[t].normal[c] >= static_cast<int>(smooth.Normals().size());
    }
    // Guards the comparison itself: if no corner or every corner were flat, the two results could
    // agree without testing the rule.
    if (degrees == 30.0) {
      EXPECT_GT(flat, 0) << "the grid has creases to find";
      EXPECT_LT(flat, static_cast<int>(3 * expected.size())) << "and smooth corners";
    }
  }
}

}  // namespace
