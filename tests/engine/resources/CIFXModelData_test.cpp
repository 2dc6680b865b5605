/*
 * Checks the model data, which holds a model's geometry and works out bounds, volumes, collision
 * tree and adjacency from it when asked. The tests feed it small hand-made mesh groups, change one
 * input and look at which results are rebuilt and which stay until they are invalidated or
 * computed again. Mesh groups, update records, vertex maps and collision trees given by raw
 * pointer become the model data's to free, while a point source stays the caller's. Allocation
 * guards make memory run out at chosen points, to check both the error and the state left behind.
 */
#include "CIFXModelData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "AuthorBone.h"
#include "BoundingSphere.h"
#include "CIFXModifier.h"
#include "CollisionTree.h"
#include "ComponentRegistry.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "IFXModelResource.h"
#include "IFXPalette.h"
#include "IFXSceneGraph.h"
#include "IFXSkeleton.h"
#include "IFXSkeletonModifier.h"
#include "SkeletonStubs.h"
#include "IFXStyle.h"
#include "MeshAdjacency.h"
#include "MeshLayerRecord.h"
#include "MeshTestKit.h"
#include "PointSource.h"
#include "TestAllocators.h"
#include "UpdateRecordTable.h"

namespace {

IFXPtr<IFXModelData> NewModelData() {
  IFXPtr<IFXModelData> data;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXModelData, data), IFX_SUCCESS);
  return data;
}

IFXPtr<IFXSceneGraph> NewSceneGraph() {
  IFXPtr<IFXSceneGraph> sceneGraph;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXSceneGraph, sceneGraph), IFX_SUCCESS);
  return sceneGraph;
}

// A heap group for the model data to take.
IFXMeshGroup* NewGroup(const std::vector<HandMesh>& meshes) {
  // Once passed to SetMeshGroup the group must not be deleted by the test, even if that call
  // reports an error.
  IFXMeshGroup* group = new IFXMeshGroup();
  FillGroup(*group, meshes);
  return group;
}

BoundingSphere Sphere(IFXModelData& data) {
  BoundingSphere sphere;
  // The read may compute the sphere first; after that the same sphere is returned until it is
  // invalidated or set.
  EXPECT_EQ(data.GetBoundingSphere(&sphere), IFX_SUCCESS);
  return sphere;
}

void ExpectSphere(const BoundingSphere& sphere, F32 x, F32 y, F32 z, F32 radius) {
  // EXPECT_FLOAT_EQ allows a few units in the last place, since centre and radius come out of sums
  // and square roots.
  EXPECT_FLOAT_EQ(sphere.centre.x, x);
  EXPECT_FLOAT_EQ(sphere.centre.y, y);
  EXPECT_FLOAT_EQ(sphere.centre.z, z);
  EXPECT_FLOAT_EQ(sphere.radius, radius);
}

TEST(CIFXModelDataTest, StartsEmptyWithItsDefaults) {
  IFXPtr<IFXModelData> data = NewModelData();
  IFXMeshGroup sentinel;
  // Points at a real group, so the null expected below must have been written by the getter.
  IFXMeshGroup* group = &sentinel;
  UpdateRecordTable* records = nullptr;
  EXPECT_EQ(data->GetMeshGroup(&group), IFX_SUCCESS);
  EXPECT_EQ(group, nullptr);
  EXPECT_EQ(data->GetUpdateRecordGroup(&records), IFX_SUCCESS);
  EXPECT_EQ(records, nullptr);
  EXPECT_EQ(data->GetChangeFlags(), 0xFFFFFFFFu);
  EXPECT_EQ(data->GetDeclarationOption(), 1u);
  F32 value = 0;
  EXPECT_EQ(data->GetScalarA(&value), IFX_SUCCESS);
  EXPECT_EQ(value, -0.02f);
  EXPECT_EQ(data->GetScalarB(&value), IFX_SUCCESS);
  EXPECT_EQ(value, -0.01f);
  MeshLayerRecord* layers = nullptr;
  EXPECT_EQ(data->GetMeshLayerRecords(&layers), IFX_SUCCESS);
  EXPECT_EQ(layers, nullptr);

  // Every getter refuses a null out.
  EXPECT_EQ(data->GetMeshGroup(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(data->GetUpdateRecordGroup(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(data->GetVertexMap(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(data->GetMeshLayerRecords(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(data->GetMeshAdjacency(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(data->GetOwner(nullptr), IFX_E_NULL_ARGUMENT);
  // The null check comes before the look at the palette: with a valid out pointer a new object
  // answers IFX_E_NOT_SET_UP here. In the same way GetVolumes below reports the null pointer and
  // not the missing meshes.
  EXPECT_EQ(data->GetStyle(0, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(data->GetStylePalette(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(data->GetVolumes(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(data->GetScalarA(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(data->GetScalarB(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(data->GetPointSource(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(data->GetCollisionTree(nullptr), IFX_E_NULL_ARGUMENT);
  // And the setters that need an argument.
  EXPECT_EQ(data->SetUpdateRecordGroup(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(data->SetOwner(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(data->SetStylePalette(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(data->SetPointSource(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(data->SetCollisionTree(nullptr), IFX_E_NULL_ARGUMENT);
}

TEST(CIFXModelDataTest, PlainValuesAreStored) {
  IFXPtr<IFXModelData> data = NewModelData();
  EXPECT_EQ(data->SetChangeFlags(4), IFX_SUCCESS);
  // Adds to the flags already set instead of replacing them: 4 and 32 give 36.
  EXPECT_EQ(data->AddChangeFlags(32), IFX_SUCCESS);
  EXPECT_EQ(data->GetChangeFlags(), 36u);
  EXPECT_EQ(data->SetDeclarationOption(0), IFX_SUCCESS);
  EXPECT_EQ(data->GetDeclarationOption(), 0u);
  F32 value = 0;
  data->SetScalarA(7.5f);
  data->SetScalarB(-3.0f);
  data->GetScalarA(&value);
  EXPECT_EQ(value, 7.5f);
  data->GetScalarB(&value);
  EXPECT_EQ(value, -3.0f);
  // Lives on the stack: the model data keeps the pointer but must not free it.
  PointSource points;
  PointSource* out = nullptr;
  ASSERT_EQ(data->SetPointSource(&points), IFX_SUCCESS);
  ASSERT_EQ(data->GetPointSource(&out), IFX_SUCCESS);
  EXPECT_EQ(out, &points);
  EXPECT_EQ(data->SetCollisionDirty(0), IFX_SUCCESS);
}

// Built at the first request, and again only once the mesh group or the
// update records were replaced (or the tree was declared dirty).
TEST(CIFXModelDataTest, TheCollisionTreeFollowsTheGeometry) {
  IFXPtr<IFXModelData> data = NewModelData();
  IFXPtr<IFXSceneGraph> sceneGraph = NewSceneGraph();
  CollisionTree* tree = nullptr;
  // A missing mesh group is reported with the same code as a null out pointer.
  EXPECT_EQ(data->GetCollisionTree(&tree), IFX_E_NULL_ARGUMENT);  // no mesh group to build over
  EXPECT_EQ(tree, nullptr);
  // A HandMesh is a list of x, y, z positions followed by the vertex indices of its faces.
  const HandMesh triangle{{0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}};
  ASSERT_EQ(data->SetMeshGroup(NewGroup({triangle}), sceneGraph.Get()), IFX_SUCCESS);
  ASSERT_EQ(data->GetCollisionTree(&tree), IFX_SUCCESS);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->GetFaceCount(), 1u);

  // A ray hit marks the triangle: a rebuilt tree has it unmarked again.
  auto markTriangle = [&]() {
    CollisionTree* current = nullptr;
    ASSERT_EQ(data->GetCollisionTree(&current), IFX_SUCCESS);
    // Straight down through (0.2, 0.2), which lies inside the triangle because 0.2 + 0.2 is less
    // than 1.
    const Vector3 origin{0.2f, 0.2f, 5.0f}, down{0, 0, -1};
    ContactRecord* hit = nullptr;
    ASSERT_EQ(current->IntersectRay(&origin, &down, &hit), 1);
  };
  // Asking for the tree is what carries out a pending rebuild, so this both brings the tree up to
  // date and inspects it. A mark that is still set means that the old tree was kept.
  auto rebuilt = [&]() {
    CollisionTree* current = nullptr;
    EXPECT_EQ(data->GetCollisionTree(&current), IFX_SUCCESS);
    return current->GetNodeTriangle(0, 0).mark == 0;
  };
  const struct {
    const char* change;
    std::function<void()> make;
    bool rebuilds;
  } cases[] = {
      {"nothing", [] {}, false},
      {"change flags", [&] { data->SetChangeFlags(0); }, false},
      {"bounds", [&] { data->SetBoundingSphere(0, 0, 0, 1); }, false},
      {"mesh group", [&] { data->SetMeshGroup(NewGroup({triangle}), sceneGraph.Get()); }, true},
      {"update records", [&] { data->SetUpdateRecordGroup(new UpdateRecordTable()); }, true},
      {"dirty", [&] { data->SetCollisionDirty(1); }, true},
  };
  // The order matters: mark, change, then ask. The mark is set anew in each round because a
  // rebuild in the round before has removed it. The "mesh group" row passes equal geometry, so the
  // replacement alone must trigger the rebuild.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    markTriangle();
    c.make();
    EXPECT_EQ(rebuilt(), c.rebuilds);
  }
  // The null-out check comes after the rebuild.
  markTriangle();
  data->SetCollisionDirty(1);
  EXPECT_EQ(data->GetCollisionTree(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_TRUE(rebuilt());

  // A tree handed over is the model data's from then on.
  IFXMeshGroup* own = NewGroup({triangle, triangle});
  // This group is never given to the model data; it only carries the tree built below, so the test
  // has to delete it.
  CollisionTree* given = nullptr;
  ASSERT_EQ(CollisionTree::Build(&given, 0, own), IFX_SUCCESS);
  EXPECT_EQ(data->SetCollisionTree(nullptr), IFX_E_NULL_ARGUMENT);
  ASSERT_EQ(data->SetCollisionTree(given), IFX_SUCCESS);
  ASSERT_EQ(data->GetCollisionTree(&tree), IFX_SUCCESS);
  EXPECT_EQ(tree, given);
  // Two faces tell the given tree from the model data's own, which had one.
  EXPECT_EQ(tree->GetFaceCount(), 2u);
  // Frees the tree before the group it was built over is deleted, so the tree does not outlive its
  // geometry.
  data.Reset();
  delete own;

  // Meshes without faces give no tree.
  IFXPtr<IFXModelData> empty = NewModelData();
  ASSERT_EQ(empty->SetMeshGroup(NewGroup({HandMesh{{0, 0, 0}, {}}}), sceneGraph.Get()), IFX_SUCCESS);
  // A non-null start value that is never followed; the getter must replace it with null and still
  // report success.
  tree = reinterpret_cast<CollisionTree*>(&tree);
  EXPECT_EQ(empty->GetCollisionTree(&tree), IFX_SUCCESS);
  EXPECT_EQ(tree, nullptr);
}

TEST(CIFXModelDataTest, BoundsOfTheCurrentVertices) {
  IFXPtr<IFXModelData> data = NewModelData();
  BoundingSphere sphere;
  EXPECT_EQ(data->GetBoundingSphere(&sphere), IFX_E_NULL_ARGUMENT);  // nothing to bound
  // With automatic bounds off, the stored sphere is returned as it is, without a look at the
  // geometry. Its starting radius of -1 shows that none has been computed yet.
  ASSERT_EQ(data->SetAutoBounds(0), IFX_SUCCESS);
  ExpectSphere(Sphere(*data), 0, 0, 0, -1);
  ASSERT_EQ(data->SetAutoBounds(1), IFX_SUCCESS);

  IFXPtr<IFXSceneGraph> sceneGraph = NewSceneGraph();
  IFXMeshGroup* group = NewGroup({{{1, 2, 3, 50, 50, 50}, {}}});
  // Two vertices are allocated but only one is current, so (50, 50, 50) must not widen the sphere.
  // One vertex gives a radius of 0.
  group->GetMesh(0)->SetNumVertices(1);
  ASSERT_EQ(data->SetMeshGroup(group, sceneGraph.Get()), IFX_SUCCESS);
  ExpectSphere(Sphere(*data), 1, 2, 3, 0);

  // The box's midpoint and the farthest vertex, over two meshes; a vertex
  // that is not current does not count.
  group = NewGroup({{{0, 0, 0, 2, 0, 0, 100, 100, 100}, {}}, {{0, 4, 0, 1, 1, 1}, {}}});
  group->GetMesh(0)->SetNumVertices(2);
  // Replacing the group rebuilds the collision tree but not the bounds. The group before needed no
  // InvalidateBounds only because no sphere had been computed by then.
  ASSERT_EQ(data->SetMeshGroup(group, sceneGraph.Get()), IFX_SUCCESS);
  ExpectSphere(Sphere(*data), 1, 2, 3, 0);  // not invalidated yet
  ASSERT_EQ(data->InvalidateBounds(), IFX_SUCCESS);
  // The current vertices fill the box from (0, 0, 0) to (2, 4, 1), whose midpoint is (1, 2, 0.5).
  // The origin is among the farthest from it: 1 + 4 + 0.25 = 5.25, and the radius is the root of
  // that.
  ExpectSphere(Sphere(*data), 1, 2, 0.5f, std::sqrt(5.25f));

  // A sphere set by hand takes the place of the computed one and is itself dropped by the next
  // InvalidateBounds.
  ASSERT_EQ(data->SetBoundingSphere(9, 8, 7, 6), IFX_SUCCESS);
  ExpectSphere(Sphere(*data), 9, 8, 7, 6);
  group->GetMesh(0)->SetNumVertices(0);
  group->GetMesh(1)->SetNumVertices(0);
  data->InvalidateBounds();
  // Meshes without current vertices give a zero sphere and success, whereas a missing mesh group
  // is an error.
  ExpectSphere(Sphere(*data), 0, 0, 0, 0);
  EXPECT_EQ(data->GetBoundingSphere(nullptr), IFX_E_NULL_ARGUMENT);
}

TEST(CIFXModelDataTest, APointSourceReplacesTheMeshes) {
  IFXPtr<IFXModelData> data = NewModelData();
  // The 0xEE filler lies behind the 12 position bytes at the start of each record. A reader that
  // used another stride or offset would pick it up and give a wrong sphere.
  std::vector<U8> records(2 * PointSource::kStride, 0xEE);
  const F32 first[3] = {0, 0, 0};
  const F32 second[3] = {2, 2, 2};
  std::memcpy(records.data(), first, 12);
  std::memcpy(records.data() + PointSource::kStride, second, 12);
  PointSource points{2, records.data()};
  ASSERT_EQ(data->SetPointSource(&points), IFX_SUCCESS);
  // No mesh group is set here. The midpoint of (0, 0, 0) and (2, 2, 2) is (1, 1, 1), and each
  // point is the root of 3 away from it.
  ExpectSphere(Sphere(*data), 1, 1, 1, std::sqrt(3.0f));
  PointSource none;
  // A source without points still counts as a source: the result is a zero sphere and not the
  // error for missing geometry.
  data->SetPointSource(&none);
  data->InvalidateBounds();
  ExpectSphere(Sphere(*data), 0, 0, 0, 0);
}

// A skeleton modifier with one bone, or none.
class FakeSkeleton final : public IFXComponent<FakeSkeleton, fakes::SkeletonModifierStub, fakes::SkeletonStub> {
 public:
  using Answered = IFXInterfaceList<IFXSkeletonModifier, IFXModifier, IFXMarker, IFXSkeleton>;
  // How far the bones reach around the origin; the sphere has to cover this as well as the meshes.
  F32 GetFullResolutionValue() override { return radius; }
  IFXRESULT GetBoneInfo(U32 index, AuthorBone* bone) override {
    // Index 0 is the root bone. Refusing it makes the skeleton count as having no bones, and the
    // bounds are then those of the meshes alone.
    if (!hasBone || index != 0) return IFX_E_OUT_OF_RANGE;
    bone->displacement = displacement;
    return IFX_SUCCESS;
  }

  bool hasBone = true;
  Vector3 displacement{1, 0, 0};
  F32 radius = 10.0f;
};

TEST(CIFXModelDataTest, ASkeletonInTheOwnersChainWidensTheBounds) {
  struct Case {
    const char* name;
    bool hasBone;
    F32 x, radius;
  };
  // Meshes from 20 to 22 on x: centre 21, radius 1. With the root bone at
  // (1, 0, 0) the centre moves to 20; the bones reach 10 around the origin,
  // so the sphere spans -10 to 21.
  for (const Case& c : {Case{"one bone", true, 5.5f, 15.5f}, Case{"no bones", false, 21.0f, 1.0f}}) {
    SCOPED_TRACE(c.name);
    IFXPtr<IFXModelResource> resource;
    ASSERT_EQ(IFXCreateComponent(CID_CIFXModelResource, resource), IFX_SUCCESS);
    IFXPtr<IFXSceneGraph> sceneGraph = NewSceneGraph();
    ASSERT_EQ(resource->SetSceneGraph(sceneGraph.Get()), IFX_SUCCESS);
    IFXPtr<IFXModifier> plain;  // a link that is not a skeleton comes first
    // Another model resource serves as the plain link, so the search has to go past it to reach
    // the skeleton.
    ASSERT_EQ(IFXCreateComponent(CID_CIFXModelResource, plain), IFX_SUCCESS);
    ASSERT_EQ(resource->AppendModifier(plain.Get()), IFX_SUCCESS);
    IFXPtr<FakeSkeleton> skeleton;
    ASSERT_EQ(IFXMakeComponent<FakeSkeleton>(IID_IFXSkeletonModifier, skeleton.Receive()), IFX_SUCCESS);
    skeleton->hasBone = c.hasBone;
    ASSERT_EQ(resource->AppendModifier(skeleton.Get()), IFX_SUCCESS);

    // Taken from the resource instead of being created alone, because the skeleton is found
    // through the owner's modifier chain. GetDataSource hands out a reference, which Adopt takes
    // over.
    IFXPtr<IFXModelData> data = IFXPtr<IFXModelData>::Adopt(static_cast<IFXModelData*>(resource->GetDataSource()));
    ASSERT_TRUE(data);
    ASSERT_EQ(data->SetMeshGroup(NewGroup({{{20, 0, 0, 22, 0, 0}, {}}}), sceneGraph.Get()), IFX_SUCCESS);
    data->InvalidateBounds();
    ExpectSphere(Sphere(*data), c.x, 0, 0, c.radius);
  }
}

TEST(CIFXModelDataTest, VolumesComeFromTheCurrentFaces) {
  IFXPtr<IFXModelData> data = NewModelData();
  F32* volumes = nullptr;
  // Without meshes the two calls fail with different codes: ComputeVolumes says what is missing,
  // while GetVolumes gives the general error. Want of memory, at the end of this test, keeps its
  // own code in both.
  EXPECT_EQ(data->ComputeVolumes(), IFX_E_NOT_SET_UP);
  EXPECT_EQ(data->GetVolumes(&volumes), IFX_E_GENERAL);

  IFXPtr<IFXSceneGraph> sceneGraph = NewSceneGraph();
  // Mesh 0: the unit right triangle at z = 1 (1/6), a degenerate face (0)
  // and a face naming a vertex past the allocated ones (skipped). Mesh 1:
  // the same triangle twice, the second face not current.
  IFXMeshGroup* group = NewGroup({{{0, 0, 1, 1, 0, 1, 0, 1, 1, 5, 5, 5}, {0, 1, 2, 3, 3, 3, 0, 1, 9}},
                                  {{0, 0, 1, 1, 0, 1, 0, 1, 1}, {0, 1, 2, 0, 1, 2}}});
  group->GetMesh(1)->SetNumFaces(1);
  ASSERT_EQ(data->SetMeshGroup(group, sceneGraph.Get()), IFX_SUCCESS);
  // Needs no ComputeVolumes first: the table is made at the first request after the group was set.
  ASSERT_EQ(data->GetVolumes(&volumes), IFX_SUCCESS);
  // 1/6 is the volume between the triangle and the origin: base area 1/2 times height 1, divided
  // by 3.
  EXPECT_FLOAT_EQ(volumes[0], 1.0f / 6.0f);
  EXPECT_FLOAT_EQ(volumes[1], 1.0f / 6.0f);

  // Computed once: more faces later do not change the table until it is
  // computed again.
  group->GetMesh(1)->SetNumFaces(2);
  ASSERT_EQ(data->GetVolumes(&volumes), IFX_SUCCESS);
  EXPECT_FLOAT_EQ(volumes[1], 1.0f / 6.0f);
  ASSERT_EQ(data->ComputeVolumes(), IFX_SUCCESS);
  ASSERT_EQ(data->GetVolumes(&volumes), IFX_SUCCESS);
  // The second face is current now, so the same 1/6 is counted twice.
  EXPECT_FLOAT_EQ(volumes[1], 2.0f / 6.0f);

  // A group of another mesh count gets a table of its own size.
  ASSERT_EQ(data->SetMeshGroup(NewGroup({{{0, 0, 2, 2, 0, 2, 0, 2, 2}, {0, 1, 2}}}), sceneGraph.Get()), IFX_SUCCESS);
  // Fetched anew, since the earlier pointer belongs to the table of the old group. At twice the
  // size the base area is 2 and the height 2, which gives 4/3, or 8/6.
  ASSERT_EQ(data->GetVolumes(&volumes), IFX_SUCCESS);
  EXPECT_FLOAT_EQ(volumes[0], 8.0f / 6.0f);

  // Want of memory is told as such, also when the table is asked for.
  const std::vector<F32> triangle = {0, 0, 1, 1, 0, 1, 0, 1, 1};
  ASSERT_EQ(data->SetMeshGroup(NewGroup({{triangle, {0, 1, 2}}, {triangle, {0, 1, 2}}}), sceneGraph.Get()), IFX_SUCCESS);
  // Starts after the group is in place, so that the memory refused is that of the volume table,
  // which now has to hold two meshes instead of one.
  FailingAllocations none(0);
  EXPECT_EQ(data->ComputeVolumes(), IFX_E_NO_MEMORY);
  EXPECT_EQ(data->GetVolumes(&volumes), IFX_E_NO_MEMORY);
}

TEST(CIFXModelDataTest, SetMeshGroupTakesTheGroupAndSizesTheRest) {
  IFXPtr<IFXModelData> data = NewModelData();
  IFXPtr<IFXSceneGraph> sceneGraph = NewSceneGraph();
  IFXPtr<IFXPalette> styles;
  // The palette is made before the group arrives, because SetMeshGroup resizes the styles it finds
  // in it.
  ASSERT_EQ(data->GetStylePalette(styles.ReceiveTyped()), IFX_SUCCESS);
  IFXPtr<IFXStyle> style;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXStyle, style), IFX_SUCCESS);
  // Room for one mesh only, so that shader index 2, used below, depends on the resize.
  ASSERT_EQ(style->SetSize(1, sceneGraph.Get()), IFX_SUCCESS);
  // The temporary name lasts until the end of this statement, so its address is good for this call
  // only.
  ASSERT_EQ(styles->SetDefaultName(&*std::make_unique<KitString>("default")), IFX_SUCCESS);
  ASSERT_EQ(styles->SetDefaultResource(style.Get()), IFX_SUCCESS);
  PairListTableArray* map = new PairListTableArray();
  ASSERT_EQ(data->SetVertexMap(map), IFX_SUCCESS);

  IFXMeshGroup* group = NewGroup({{}, {}, {}});
  ASSERT_EQ(data->SetMeshGroup(group, sceneGraph.Get()), IFX_SUCCESS);
  EXPECT_EQ(style->SetShaderIndex(2, 5), IFX_SUCCESS);  // sized to three meshes
  // Starts with the address of the old map to show that the getter overwrites it. The map is the
  // model data's, so the pointer is compared but not followed after the group has changed.
  PairListTableArray* mapOut = map;
  ASSERT_EQ(data->GetVertexMap(&mapOut), IFX_SUCCESS);
  EXPECT_EQ(mapOut, nullptr);  // it belonged to the old geometry
  MeshLayerRecord* layers = nullptr;
  ASSERT_EQ(data->GetMeshLayerRecords(&layers), IFX_SUCCESS);
  ASSERT_NE(layers, nullptr);
  for (U32 i = 0; i < 3; ++i) {
    // Each record points at the mesh of the same index in the new group.
    EXPECT_EQ(layers[i].mesh, group->GetMesh(i));
    EXPECT_EQ(layers[i].modes[7], 6u);
    EXPECT_TRUE(layers[i].textureTransforms[3] == Matrix4x4());
  }
  IFXStyle* styleOut = nullptr;
  // Index 0 gives the style that was set as the palette's default.
  ASSERT_EQ(data->GetStyle(0, &styleOut), IFX_SUCCESS);
  EXPECT_EQ(styleOut, style.Get());
  // GetStyle hands out a reference, and a raw pointer does not give it back by itself.
  styleOut->Release();

  // The same group again is kept; another one replaces it, and null frees
  // it (checked for leaks and double frees under ASan).
  ASSERT_EQ(data->SetMeshGroup(group, sceneGraph.Get()), IFX_SUCCESS);
  // The call fails but has taken the group all the same, as the mesh count of 1 shows. A caller
  // must therefore not delete the group on an error.
  ASSERT_EQ(data->SetMeshGroup(NewGroup({{}}), nullptr), IFX_E_NULL_ARGUMENT);
  IFXMeshGroup* out = nullptr;
  data->GetMeshGroup(&out);
  EXPECT_NE(out, nullptr);
  EXPECT_EQ(out->GetNumMeshes(), 1u);
  EXPECT_EQ(style->SetShaderIndex(2, 5), IFX_SUCCESS);  // not resized: the scene graph was missing
  ASSERT_EQ(data->SetMeshGroup(nullptr, sceneGraph.Get()), IFX_SUCCESS);
  data->GetMeshGroup(&out);
  EXPECT_EQ(out, nullptr);
  data->GetMeshLayerRecords(&layers);
  EXPECT_EQ(layers, nullptr);

  group = NewGroup({{}, {}});
  // Starts after the group has been built, which itself needs memory.
  FailingAllocations failing(0);
  EXPECT_EQ(data->SetMeshGroup(group, sceneGraph.Get()), IFX_E_NO_MEMORY);
  data->GetMeshGroup(&out);
  // The group is taken although its layer records could not be made. The records are null then, so
  // they have to be checked separately from the group.
  EXPECT_EQ(out, group);
  data->GetMeshLayerRecords(&layers);
  EXPECT_EQ(layers, nullptr);
}

TEST(CIFXModelDataTest, RecordsAndMapsAreReplaced) {
  IFXPtr<IFXModelData> data = NewModelData();
  UpdateRecordTable* records = new UpdateRecordTable();
  ASSERT_EQ(data->SetUpdateRecordGroup(records), IFX_SUCCESS);
  // Setting the held table again must not free it, as the model data would keep using it.
  ASSERT_EQ(data->SetUpdateRecordGroup(records), IFX_SUCCESS);  // kept
  UpdateRecordTable* replacement = new UpdateRecordTable();
  ASSERT_EQ(data->SetUpdateRecordGroup(replacement), IFX_SUCCESS);
  UpdateRecordTable* out = nullptr;
  data->GetUpdateRecordGroup(&out);
  EXPECT_EQ(out, replacement);
  ASSERT_EQ(data->SetVertexMap(new PairListTableArray()), IFX_SUCCESS);
  // The first map is freed as the second replaces it, and null then frees the second without a
  // successor.
  ASSERT_EQ(data->SetVertexMap(new PairListTableArray()), IFX_SUCCESS);
  ASSERT_EQ(data->SetVertexMap(nullptr), IFX_SUCCESS);
  ASSERT_EQ(data->SetVertexMap(new PairListTableArray()), IFX_SUCCESS);  // freed with the model data
}

TEST(CIFXModelDataTest, AdjacencyIsBuiltOnDemandWithoutRecords) {
  IFXPtr<IFXModelData> data = NewModelData();
  IFXPtr<IFXSceneGraph> sceneGraph = NewSceneGraph();
  MeshAdjacency* adjacency = nullptr;
  EXPECT_EQ(data->GetMeshAdjacency(&adjacency), IFX_E_NULL_ARGUMENT);  // no mesh group
  // Two triangles, (0, 1, 2) and (2, 1, 3), that share the edge between vertices 1 and 2.
  const HandMesh quad{{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {0, 1, 2, 2, 1, 3}};
  IFXMeshGroup* group = NewGroup({quad});
  ASSERT_EQ(data->SetMeshGroup(group, sceneGraph.Get()), IFX_SUCCESS);
  {
    // Has a block of its own so that memory is available again for the next request, which must
    // succeed.
    FailingAllocations failing(0);
    EXPECT_EQ(data->GetMeshAdjacency(&adjacency), IFX_E_NO_MEMORY);
  }
  EXPECT_EQ(adjacency, nullptr);
  // The adjacency is kept on the group, so a partial one left there would be handed out by later
  // calls.
  EXPECT_EQ(group->GetMeshAdjacency(), nullptr);  // nothing half-built is left
  ASSERT_EQ(data->GetMeshAdjacency(&adjacency), IFX_SUCCESS);
  ASSERT_NE(adjacency, nullptr);
  EXPECT_EQ(group->GetMeshAdjacency(), adjacency);
  // Mesh 0, face 0: its neighbour across the shared edge is face 1.
  EXPECT_EQ(adjacency->GetFaceRecord(0, 0)->neighborFace[0], 1u);
  MeshAdjacency* again = nullptr;
  ASSERT_EQ(data->GetMeshAdjacency(&again), IFX_SUCCESS);
  // The second request returns the stored adjacency and does not build another.
  EXPECT_EQ(again, adjacency);

  // With update records and no adjacency: none, and no failure.
  IFXPtr<IFXModelData> compiled = NewModelData();
  ASSERT_EQ(compiled->SetMeshGroup(NewGroup({quad}), sceneGraph.Get()), IFX_SUCCESS);
  ASSERT_EQ(compiled->SetUpdateRecordGroup(new UpdateRecordTable()), IFX_SUCCESS);
  // A non-null start value that is never followed, so the getter must write the null.
  adjacency = reinterpret_cast<MeshAdjacency*>(&adjacency);
  EXPECT_EQ(compiled->GetMeshAdjacency(&adjacency), IFX_SUCCESS);
  EXPECT_EQ(adjacency, nullptr);
}

TEST(CIFXModelDataTest, StylePaletteIsMadeOnFirstUse) {
  IFXPtr<IFXModelData> data = NewModelData();
  IFXStyle* style = nullptr;
  // GetStyle does not make the palette itself; until GetStylePalette or SetStylePalette has run,
  // it has nothing to look in.
  EXPECT_EQ(data->GetStyle(0, &style), IFX_E_NOT_SET_UP);
  IFXPtr<IFXPalette> first;
  IFXPtr<IFXPalette> second;
  ASSERT_EQ(data->GetStylePalette(first.ReceiveTyped()), IFX_SUCCESS);
  ASSERT_EQ(data->GetStylePalette(second.ReceiveTyped()), IFX_SUCCESS);
  // The palette is made once, and later requests return the same one.
  EXPECT_EQ(first, second);
  // The error changes now that a palette exists: it is the entry that is missing.
  EXPECT_EQ(data->GetStyle(0, &style), IFX_E_OUT_OF_RANGE);  // entry 0 is not named

  IFXPtr<IFXPalette> mine;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXPalette, mine), IFX_SUCCESS);
  ASSERT_EQ(data->SetStylePalette(mine.Get()), IFX_SUCCESS);
  ASSERT_EQ(data->GetStylePalette(second.ReceiveTyped()), IFX_SUCCESS);
  EXPECT_EQ(second, mine);

  // Created before the guard starts, so that the failure comes from making the palette and not
  // from the model data.
  IFXPtr<IFXModelData> failing = NewModelData();
  FailingAllocations none(0);
  // Only the sign is checked, since failure codes are negative, and the exact code is left open.
  EXPECT_LT(failing->GetStylePalette(second.ReceiveTyped()), 0);
}

}  // namespace
