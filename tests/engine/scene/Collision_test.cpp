#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CIFXModelGroup.h"
#include "CIFXModelPair.h"
#include "CollisionTree.h"
#include "ComponentTestKit.h"
#include "IFXModelPairList.h"
#include "IFXPickObject.h"
#include "IFXProximityGroupList.h"
#include "MeshTestKit.h"
#include "Pi.h"
#include "SceneFakes.h"
#include "SchedulerTestKit.h"
#include "IFXModelResource.h"
#include "IFXModelData.h"
#include "IFXSystemTaskManager.h"
#include "IFXIdentity.h"

namespace collision_test {

namespace {

using namespace fakes;

Matrix4x4 At(const Vector3& translation) {
  Matrix4x4 m;
  m.SetColumn(3, translation);
  return m;
}

// ---------------------------------------------------------------------------
// Pick object and proximity list

TEST(PickObject, EdgeCases) {
  IFXPtr<IFXPickObject> pick = Create<IFXPickObject>(CID_CIFXPickObject);
  Vector3 out{7, 7, 7};
  ASSERT_EQ(pick->GetHitPosition(&out), IFX_SUCCESS);
  EXPECT_EQ(out, Vector3{});  // before any triangle
  const Vector3 v0{1, 0, 0}, v1{3, 0, 0}, v2{1, 4, 0};
  ASSERT_EQ(pick->SetHitTriangle(&v0, &v1, &v2), IFX_SUCCESS);
  ASSERT_EQ(pick->GetHitNormal(&out), IFX_SUCCESS);
  EXPECT_EQ(out, (Vector3{0, 0, 1}));
  ASSERT_EQ(pick->SetHitTriangle(&v0, &v2, &v1), IFX_SUCCESS);  // the order reverses it
  ASSERT_EQ(pick->GetHitNormal(&out), IFX_SUCCESS);
  EXPECT_EQ(out, (Vector3{0, 0, -1}));
  const Vector3 along{5, 0, 0};
  ASSERT_EQ(pick->SetHitTriangle(&v0, &v1, &along), IFX_SUCCESS);  // collinear
  ASSERT_EQ(pick->GetHitNormal(&out), IFX_SUCCESS);
  EXPECT_EQ(out, Vector3{});

  ASSERT_EQ(pick->SetHitTriangle(&v0, &v1, &v2), IFX_SUCCESS);
  const struct {
    F32 u, v;
    Vector3 position;
  } weights[] = {{0, 0, v0}, {1, 0, v1}, {0, 1, v2}, {0.5f, 0.25f, {2, 1, 0}}};
  for (const auto& w : weights) {
    ASSERT_EQ(pick->SetHitParameters(w.u, w.v, 9.5f), IFX_SUCCESS);
    ASSERT_EQ(pick->GetHitPosition(&out), IFX_SUCCESS);
    EXPECT_EQ(out, w.position);
  }
  EXPECT_EQ(pick->GetU(), 0.5f);
  EXPECT_EQ(pick->GetV(), 0.25f);
  EXPECT_EQ(pick->GetDistance(), 9.5f);
  ASSERT_EQ(pick->SetMeshAndFace(2, 31), IFX_SUCCESS);
  EXPECT_EQ(pick->GetMeshNumber(), 2u);
  EXPECT_EQ(pick->GetFaceNumber(), 31u);

  Vector3 a, b, c;
  EXPECT_EQ(pick->GetHitTriangle(&a, &b, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(a, Vector3{});  // nothing copied
  ASSERT_EQ(pick->GetHitTriangle(&a, &b, &c), IFX_SUCCESS);
  EXPECT_EQ(c, v2);
  EXPECT_EQ(pick->SetHitTriangle(&v0, nullptr, &v2), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(pick->GetHitNormal(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(pick->GetHitPosition(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(pick->SetModel(nullptr), IFX_E_NULL_ARGUMENT);
  IFXPtr<IFXModel> model = Create<IFXModel>(CID_CIFXModel);
  const U32 before = References(model.Get());
  ASSERT_EQ(pick->SetModel(model.Get()), IFX_SUCCESS);
  EXPECT_EQ(pick->GetModel(), model.Get());
  EXPECT_EQ(References(model.Get()), before);  // borrowed
}

TEST(ProximityGroupList, HoldsWhatItIsGiven) {
  IFXPtr<IFXProximityGroupList> list = Create<IFXProximityGroupList>(CID_CIFXProximityGroupList);
  U32 entries[] = {4, 5};
  U32 out = 9;
  EXPECT_EQ(list->GetCount(), 0u);
  EXPECT_EQ(list->GetGroup(0, &out), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(list->SetGroups(nullptr, 2), IFX_E_NULL_ARGUMENT);
  ASSERT_EQ(list->SetGroups(entries, 2), IFX_SUCCESS);
  EXPECT_EQ(list->GetCount(), 2u);
  ASSERT_EQ(list->GetGroup(1, &out), IFX_SUCCESS);
  EXPECT_EQ(out, 5u);
  EXPECT_EQ(list->GetGroup(2, &out), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(list->GetGroup(0, nullptr), IFX_E_NULL_ARGUMENT);
  IFXPtr<IFXModelGroup> group;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXModelGroup, IID_IFXModelGroupAlias, group.Receive()), IFX_SUCCESS);
}

// ---------------------------------------------------------------------------
// A scene of movers

// A model of the scene whose resource (a fake in the model palette) gives
// its sphere and tree, and whose collision word is its own fake object,
// moving from `from` to where the model stands.
struct Mover {
  FakeCollisionObject object;
  IFXPtr<FakeModelResource> resource = Make<FakeModelResource>();
  IFXPtr<IFXModel> model = Create<IFXModel>(CID_CIFXModel);
};

class CollisionTest : public ::testing::Test {
 protected:
  Mover& AddMover(const Vector3& from, const Vector3& to, F32 radius = 1.0f, U32 kind = kCollisionSphere) {
    m_movers.push_back(std::make_unique<Mover>());
    Mover& mover = *m_movers.back();
    mover.resource->Data().sphere = {{0, 0, 0}, radius};
    const std::string name = "mover" + std::to_string(m_movers.size());
    const U32 index = m_scene->Add(kModelPalette, name.c_str(), mover.resource.Get());
    EXPECT_EQ(mover.model->SetSceneGraph(m_scene.Get()), IFX_SUCCESS);
    EXPECT_EQ(mover.model->SetResourceIndex(index), IFX_SUCCESS);
    const Matrix4x4 there = At(to);
    EXPECT_EQ(mover.model->SetMatrix(&there), IFX_SUCCESS);
    mover.model->SetCollisionFlag(reinterpret_cast<CollisionWord>(static_cast<IFXCollisionObject*>(&mover.object)));
    mover.object.attached = mover.resource.Get();
    mover.resource->Data().collisionTree = m_tree.get();
    mover.object.Place(from, {to.x - from.x, to.y - from.y, to.z - from.z});
    mover.object.responseKind = kind;
    m_array.push_back(mover.model.Get());
    return mover;
  }

  IFXPtr<IFXModelGroup> Group() {
    IFXPtr<IFXModelGroup> group = Create<IFXModelGroup>(CID_CIFXModelGroup);
    EXPECT_EQ(group->SetModels(m_array.data(), static_cast<U32>(m_array.size())), IFX_SUCCESS);
    return group;
  }

  IFXPtr<IFXModelPairList> PairList() {
    IFXPtr<IFXModelPairList> pairs = Create<IFXModelPairList>(CID_CIFXModelPairList);
    EXPECT_EQ(pairs->Initialize(100), IFX_SUCCESS);
    return pairs;
  }

  // A pair of the first two movers whose contact time is `time` (at rest).
  IFXModelPair* PairAt(IFXModelPairList& pairs, U32 time) {
    IFXModelPair* pair = nullptr;
    EXPECT_EQ(pairs.AddPair(m_array[0], m_array[1], &pair, 0.0f, static_cast<F32>(time)), IFX_SUCCESS);
    const Matrix4x4 still[2] = {At({0, 0, 0}), At({1, 0, 0})};
    const F32 moves[2] = {0, 0}, radii[2] = {1, 1};
    EXPECT_EQ(pair->ContactSphere(still, still, moves, radii), IFX_SUCCESS);
    return pair;
  }

  static U32 TimeOf(IFXModelPair* pair) {
    U32 time = 0;
    EXPECT_EQ(pair->GetContactTime(&time), IFX_SUCCESS);
    return time;
  }

  std::vector<U32> Times(IFXModelPairList& pairs, U32 count) {
    std::vector<U32> times;
    for (U32 i = 0; i < count; ++i) {
      IFXModelPair* pair = nullptr;
      pairs.GetPair(i, &pair);
      times.push_back(pair ? TimeOf(pair) : 0xFFFFFFFFu);
    }
    return times;
  }

  // A small triangle every mover's data gives as its tree.
  static std::unique_ptr<CollisionTree> SmallTree(IFXMeshGroup& group) {
    FillGroup(group, {HandMesh{{0, 0, 0, 0.1f, 0, 0, 0, 0.1f, 0}, {0, 1, 2}}});
    CollisionTree* tree = nullptr;
    EXPECT_EQ(CollisionTree::Build(&tree, 0, &group), IFX_SUCCESS);
    return std::unique_ptr<CollisionTree>(tree);
  }

  IFXPtr<FakeSceneGraph> m_scene = Make<FakeSceneGraph>();
  IFXMeshGroup m_group;
  std::unique_ptr<CollisionTree> m_tree = SmallTree(m_group);
  std::vector<std::unique_ptr<Mover>> m_movers;
  std::vector<IFXModel*> m_array;
};

// ---------------------------------------------------------------------------
// Pair list

TEST_F(CollisionTest, SortPairsOrdersByContactTime) {
  AddMover({0, 0, 0}, {0, 0, 0});
  AddMover({1, 0, 0}, {1, 0, 0});
  const struct {
    std::vector<U32> times, sorted;
  } cases[] = {{{4, 3, 2, 1}, {1, 2, 3, 4}}, {{2, 2, 1}, {1, 2, 2}}, {{7}, {7}}};
  for (const auto& c : cases) {
    IFXPtr<IFXModelPairList> pairs = PairList();
    std::vector<IFXModelPair*> made;
    for (U32 time : c.times) made.push_back(PairAt(*pairs, time));
    EXPECT_EQ(pairs->SortPairs(), c.times.size());
    EXPECT_EQ(Times(*pairs, static_cast<U32>(c.times.size())), c.sorted);
    if (c.times.size() == 3) {
      // Equal times are not exchanged with each other: the second 2 is
      // exchanged with the 1 and so ends before the first.
      IFXModelPair* second = nullptr;
      pairs->GetPair(1, &second);
      EXPECT_EQ(second, made[1]);
    }
  }
}

// Removing closes the gap, keeping order; the list holds one reference to
// each pair and lets go of them when it goes.
TEST_F(CollisionTest, PairListBookkeeping) {
  AddMover({0, 0, 0}, {0, 0, 0});
  AddMover({1, 0, 0}, {1, 0, 0});
  const U32 before = References(m_array[0]);
  IFXPtr<IFXModelPairList> pairs = PairList();
  for (U32 time : {10, 20, 30, 40}) PairAt(*pairs, time);
  EXPECT_EQ(References(m_array[0]), before + 4);
  EXPECT_EQ(pairs->RemovePair(1), IFX_SUCCESS);
  EXPECT_EQ(Times(*pairs, 3), (std::vector<U32>{10, 30, 40}));
  IFXModelPair* none = reinterpret_cast<IFXModelPair*>(&none);
  EXPECT_EQ(pairs->GetPair(3, &none), IFX_SUCCESS);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(pairs->RemovePair(3), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(pairs->SortPairs(), 3u);  // the count is kept
  for (U32 n = 0; n < 3; ++n) EXPECT_EQ(pairs->RemovePair(0), IFX_SUCCESS);
  EXPECT_EQ(pairs->SortPairs(), 0u);
  EXPECT_EQ(pairs->RemovePair(0), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(References(m_array[0]), before);

  for (U32 time : {1, 2}) PairAt(*pairs, time);
  pairs.Reset();
  EXPECT_EQ(References(m_array[0]), before);

  // 100 full grow to 164.
  pairs = PairList();
  for (U32 n = 0; n < 101; ++n) PairAt(*pairs, n);
  EXPECT_EQ(pairs->GetCapacity(), 164u);
  EXPECT_EQ(pairs->GetPair(100, &none), IFX_SUCCESS);
  EXPECT_NE(none, nullptr);
}

TEST_F(CollisionTest, AddPairChecksAndReleasesAPairItCouldNotSetUp) {
  AddMover({0, 0, 0}, {0, 0, 0});
  AddMover({1, 0, 0}, {1, 0, 0});
  IFXPtr<IFXModel> bare = Create<IFXModel>(CID_CIFXModel);
  IFXModelPair* pair = nullptr;
  IFXPtr<IFXModelPairList> fresh = Create<IFXModelPairList>(CID_CIFXModelPairList);
  EXPECT_EQ(fresh->AddPair(m_array[0], m_array[1], &pair, 0, 1), IFX_E_NOT_SET_UP);  // never initialised
  IFXPtr<IFXModelPairList> pairs = PairList();
  EXPECT_EQ(pairs->AddPair(nullptr, m_array[1], &pair, 0, 1), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(pairs->AddPair(m_array[0], m_array[1], nullptr, 0, 1), IFX_E_NULL_ARGUMENT);
  const U32 before = References(m_array[0]);
  EXPECT_EQ(pairs->AddPair(m_array[0], bare.Get(), &pair, 0, 1), IFX_E_GENERAL);  // no collision object
  EXPECT_EQ(References(m_array[0]), before);
  EXPECT_EQ(pairs->SortPairs(), 0u);
  m_movers[1]->object.attached = nullptr;
  EXPECT_EQ(pairs->AddPair(m_array[0], m_array[1], &pair, 0, 1), IFX_E_NOT_SET_UP);
  EXPECT_EQ(References(m_array[0]), before);
}

// Pairs whose time cannot be read are dropped on the way, each place read
// again after a removal.
TEST_F(CollisionTest, FindMinimumPairDropsUnsetPairs) {
  AddMover({0, 0, 0}, {0, 0, 0});
  AddMover({1, 0, 0}, {1, 0, 0});
  IFXPtr<IFXModelPairList> pairs = PairList();
  IFXModelPair* found = nullptr;
  EXPECT_EQ(pairs->FindMinimumPair(&found), IFX_SUCCESS);  // empty
  EXPECT_EQ(found, nullptr);
  IFXModelPair* unset = nullptr;
  pairs->AddPair(m_array[0], m_array[1], &unset, 0, 1);
  pairs->AddPair(m_array[0], m_array[1], &unset, 0, 1);
  IFXModelPair* five = PairAt(*pairs, 5);
  pairs->AddPair(m_array[0], m_array[1], &unset, 0, 1);
  IFXModelPair* three = PairAt(*pairs, 3);
  EXPECT_EQ(pairs->FindMinimumPair(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(pairs->FindMinimumPair(&found), 1);
  EXPECT_EQ(found, three);
  EXPECT_EQ(pairs->SortPairs(), 2u);
  IFXModelPair* first = nullptr;
  pairs->GetPair(0, &first);
  EXPECT_TRUE(first == five || first == three);

  IFXPtr<IFXModelPairList> unsetOnly = PairList();
  unsetOnly->AddPair(m_array[0], m_array[1], &unset, 0, 1);
  EXPECT_EQ(unsetOnly->FindMinimumPair(&found), IFX_E_NOT_SET_UP);
  EXPECT_EQ(unsetOnly->SortPairs(), 0u);
}

// ---------------------------------------------------------------------------
// Model pair

TEST_F(CollisionTest, APairAtRestTouchesAtTheEndOfItsSubStep) {
  AddMover({0, 0, 0}, {0, 0, 0});
  AddMover({1, 0, 0}, {1, 0, 0});
  IFXPtr<IFXModelPairList> pairs = PairList();
  IFXModelPair* pair = nullptr;
  ASSERT_EQ(pairs->AddPair(m_array[0], m_array[1], &pair, 10.0f, 27.9f), IFX_SUCCESS);
  U32 time = 0;
  EXPECT_EQ(pair->GetContactTime(&time), IFX_E_NOT_SET_UP);
  EXPECT_EQ(pair->GetContactTime(nullptr), IFX_E_NULL_ARGUMENT);
  const Matrix4x4 previous[2] = {At({0, 0, 0}), At({2, 4, 0})};
  const Matrix4x4 current[2] = {At({0, 0, 0.00005f}), At({2, 4, 0})};  // within 0.0001
  const CollisionBox boxes[2];
  ASSERT_EQ(pair->ContactBox(previous, current, boxes), IFX_SUCCESS);
  EXPECT_EQ(TimeOf(pair), 27u);
  Vector3 point, normal;
  ASSERT_EQ(pair->GetContactPoint(&point), IFX_SUCCESS);
  EXPECT_EQ(point, (Vector3{1, 2, 0.000025f}));
  ASSERT_EQ(pair->GetContactNormal(&normal), IFX_SUCCESS);
  EXPECT_EQ(normal, (Vector3{0, 0, 1}));
  ASSERT_EQ(pair->SetSwapped(1), IFX_SUCCESS);
  ASSERT_EQ(pair->GetContactNormal(&normal), IFX_SUCCESS);
  EXPECT_EQ(normal, (Vector3{0, 0, -1}));  // model 1's
  IFXModel *first = nullptr, *second = nullptr;
  EXPECT_EQ(pair->GetModels(&first, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(first, m_array[1]);  // still filled
  ASSERT_EQ(pair->GetModel(1, &second), IFX_SUCCESS);
  EXPECT_EQ(second, m_array[0]);
  EXPECT_EQ(pair->GetModel(2, &second), IFX_E_OUT_OF_RANGE);

  // The resolved transforms are the current ones; applying hands them over.
  ASSERT_EQ(pair->ApplyTransforms(), IFX_SUCCESS);
  EXPECT_EQ(m_movers[1]->object.current, current[1]);
  m_movers[0]->object.setCurrent.clear();
  ASSERT_EQ(pair->ApplyTransform(0), IFX_SUCCESS);
  EXPECT_EQ(m_movers[0]->object.setCurrent, std::vector<Matrix4x4>{current[0]});
  EXPECT_EQ(pair->ApplyTransform(2), IFX_E_OUT_OF_RANGE);
  m_movers[1]->model->SetCollisionFlag(0);
  m_movers[0]->object.setCurrent.clear();
  EXPECT_EQ(pair->ApplyTransforms(), IFX_E_NOT_SET_UP);
  EXPECT_TRUE(m_movers[0]->object.setCurrent.empty());  // nothing applied
  EXPECT_EQ(pair->ApplyTransform(1), IFX_E_NOT_SET_UP);
  EXPECT_EQ(pair->ContactSphere(previous, current, nullptr, nullptr), IFX_E_NULL_ARGUMENT);
  const F32 moves[2] = {1, 1}, radii[2] = {1, 1};
  EXPECT_EQ(pair->ContactSphere(previous, current, moves, radii), IFX_E_NOT_SET_UP);

  U32 response = 9;
  ASSERT_EQ(pair->SetResponse(1, 4), IFX_SUCCESS);
  ASSERT_EQ(pair->GetResponse(1, &response), IFX_SUCCESS);
  EXPECT_EQ(response, 4u);
  EXPECT_EQ(pair->GetResponse(2, &response), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(pair->SetResponse(2, 1), IFX_E_OUT_OF_RANGE);
  ASSERT_EQ(pair->SetUserWord(12), IFX_SUCCESS);
  EXPECT_EQ(pair->GetUserWord(), 12u);
}

TEST_F(CollisionTest, SetModelsTakesTheObjectsResponsesAndTrees) {
  Mover& a = AddMover({0, 0, 0}, {0, 0, 0});
  AddMover({1, 0, 0}, {1, 0, 0});
  a.object.response = 3;
  IFXPtr<IFXModelPair> pair = Create<IFXModelPair>(CID_CIFXModelPair);
  U32 response = 0;
  EXPECT_EQ(pair->SetModels(nullptr, m_array[1]), IFX_E_NULL_ARGUMENT);
  ASSERT_EQ(pair->SetModels(m_array[0], m_array[1]), IFX_SUCCESS);
  ASSERT_EQ(pair->GetResponse(0, &response), IFX_SUCCESS);
  EXPECT_EQ(response, 3u);
  a.resource->SetDataSource(nullptr);
  EXPECT_EQ(pair->SetModels(m_array[0], m_array[1]), IFX_E_NOT_SET_UP);  // no data source
  IFXPtr<IFXModel> bare = Create<IFXModel>(CID_CIFXModel);
  EXPECT_EQ(pair->SetModels(m_array[1], bare.Get()), IFX_E_GENERAL);
}

// Backing off from 0.8 by 0.2 while the spheres still overlap; the normals
// follow the motion, the point lies between the surfaces.
TEST_F(CollisionTest, ContactSphereBacksOffAlongTheSubStep) {
  AddMover({3, 0, 0}, {3.5f, 0, 0});
  AddMover({5, 0, 0}, {5, 0, 0});
  IFXPtr<IFXModelPairList> pairs = PairList();
  IFXModelPair* pair = nullptr;
  ASSERT_EQ(pairs->AddPair(m_array[0], m_array[1], &pair, 60.0f, 70.0f), IFX_SUCCESS);
  const Matrix4x4 previous[2] = {At({3, 0, 0}), At({5, 0, 0})};
  const Matrix4x4 current[2] = {At({3.5f, 0, 0}), At({5, 0, 0})};
  const F32 moves[2] = {0.25f, 0}, radii[2] = {1, 1};
  ASSERT_EQ(pair->ContactSphere(previous, current, moves, radii), IFX_SUCCESS);
  // 0.8, 0.6, 0.4, 0.2 still touch (3.4 ... 3.1 from 5); 0 does not.
  EXPECT_EQ(m_movers[0]->object.fractions.size(), 5u);
  EXPECT_EQ(TimeOf(pair), 60u);
  const CIFXModelPair& own = *static_cast<CIFXModelPair*>(pair);
  EXPECT_EQ(own.GetResolvedTransform(0).GetColumn(3), (Vector3{3, 0, 0}));
  EXPECT_EQ(own.GetNormal(0), (Vector3{1, 0, 0}));
  EXPECT_EQ(own.GetNormal(1), (Vector3{-1, 0, 0}));  // the other's motion reversed
  Vector3 point;
  pair->GetContactPoint(&point);
  EXPECT_EQ(point, (Vector3{4, 0, 0}));

  // Spheres that overlap all the way: five attempts, then it stops there.
  ASSERT_EQ(pairs->AddPair(m_array[0], m_array[1], &pair, 0.0f, 100.0f), IFX_SUCCESS);
  const Matrix4x4 deep[2] = {At({4.5f, 0, 0}), At({5, 0, 0})};
  m_movers[0]->object.fractions.clear();
  ASSERT_EQ(pair->ContactSphere(previous, deep, moves, radii), IFX_SUCCESS);
  const F32 backOff[] = {0.8f, 0.6f, 0.4f, 0.2f, 0.0f};
  ASSERT_EQ(m_movers[0]->object.fractions.size(), 5u);
  for (U32 i = 0; i < 5; ++i) EXPECT_NEAR(m_movers[0]->object.fractions[i], backOff[i], 1e-6f);
  EXPECT_EQ(TimeOf(pair), 0u);
}

// Meshes touching: the point is the mean centroid of model 0's touching
// triangles and each normal sums its own touching triangles' normals facing
// the other's motion. When the back-off ends on a test without contact no
// record is left: the point is the midpoint of the resolved translations and
// the normals come from the motion, never a division by 0.
TEST_F(CollisionTest, MeshContact) {
  HandMesh flat;  // in z = 0, facing +z
  flat.positions = {-2, -2, 0, 2, -2, 0, -2, 2, 0};
  flat.faces = {0, 1, 2};
  IFXMeshGroup group;
  FillGroup(group, {flat});
  CollisionTree* built = nullptr;
  ASSERT_EQ(CollisionTree::Build(&built, 0, &group), IFX_SUCCESS);
  std::unique_ptr<CollisionTree> tree(built);  // both models' data share it
  Mover& a = AddMover({0, 0, 0}, {0, 0, 0}, 1.0f, kCollisionMesh);
  Mover& b = AddMover({0, 0, 3}, {0, 0, 3}, 1.0f, kCollisionMesh);
  a.resource->Data().collisionTree = tree.get();
  b.resource->Data().collisionTree = tree.get();
  IFXPtr<IFXModelPairList> pairs = PairList();

  // b stands upright (z from -2 to 2 about its place) and falls along -z.
  auto upright = [](F32 z) {
    Matrix4x4 m;
    m.RotateX(kPi / 2);
    m.SetColumn(3, {0, 0, z});
    return m;
  };
  const struct {
    const char* what;
    F32 from, to;
    U32 time;
    Vector3 point, normal0, normal1;
  } cases[] = {
      // Every attempt touches: the records of the last one decide.
      {"through", 0.5f, -0.5f, 0, {-2.0f / 3, -2.0f / 3, 0}, {0, 0, 1}, {0, 0, 1}},
      // f = 0.2 (b at 2.5) is clear: no record is left.
      {"onto", 3.0f, 0.5f, 2, {0, 0, 1.25f}, {0, 0, -1}, {0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IFXModelPair* pair = nullptr;
    ASSERT_EQ(pairs->AddPair(m_array[0], m_array[1], &pair, 0.0f, 10.0f), IFX_SUCCESS);
    const Matrix4x4 previous[2] = {At({0, 0, 0}), upright(c.from)};
    const Matrix4x4 current[2] = {At({0, 0, 0}), upright(c.to)};
    ASSERT_EQ(pair->ContactMesh(previous, current), IFX_SUCCESS);
    EXPECT_EQ(TimeOf(pair), c.time);
    Vector3 point;
    pair->GetContactPoint(&point);
    EXPECT_EQ(point, c.point);
    const CIFXModelPair& own = *static_cast<CIFXModelPair*>(pair);
    EXPECT_EQ(own.GetNormal(0), c.normal0);
    EXPECT_EQ(own.GetNormal(1), c.normal1);
  }

  // Directions found from the records' motion: none without records.
  IFXModelPair* pair = nullptr;
  pairs->GetPair(1, &pair);
  const Matrix4x4 still[2] = {At({0, 0, 0}), At({0, 0, 0})};
  Vector3 directions[2] = {{5, 5, 5}, {5, 5, 5}};
  ASSERT_EQ(pair->ComputeMeshContact(0, directions, still, still), IFX_SUCCESS);
  EXPECT_EQ(directions[0], Vector3{});
  EXPECT_EQ(directions[1], Vector3{});
  const CIFXModelPair& own = *static_cast<CIFXModelPair*>(pair);
  EXPECT_EQ(own.GetNormal(0), Vector3{});
  EXPECT_EQ(own.GetNormal(1), Vector3{});
  EXPECT_EQ(pair->ComputeMeshContact(0, nullptr, still, still), IFX_E_NULL_ARGUMENT);
}

// ---------------------------------------------------------------------------
// Model group

TEST(ModelGroup, SubStepCounts) {
  const struct {
    F64 squaredMove, radius;
    U32 count;
  } cases[] = {
      {64, 1, 16},           // four diameters
      {0, 1, 1},             {5, 1, 2},        {4, 1, 1},  {8, 1, 2},
      {1e30, 1, 1024},       // far beyond
      {1, 0, 1024},          // (2r)^2 = 0: not finite
      {0, 0, 1024},          // 0 / 0
      {1, 1e-200, 1024},     // underflows in double
      {4 * 1023, 1, 1023},
      {4 * 1023 + 1, 1, 1024},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CIFXModelGroup::SubStepCount(c.squaredMove, c.radius), c.count) << c.squaredMove << " " << c.radius;
  }
}

TEST_F(CollisionTest, SweepEdgeCases) {
  IFXPtr<IFXModelPairList> pairs = PairList();
  // One model: nothing to sweep.
  Mover& a = AddMover({0, 0, 0}, {0, 0, 0});
  EXPECT_EQ(Group()->Sweep(pairs.Get(), 0, 10), IFX_SUCCESS);
  EXPECT_EQ(Group()->Sweep(nullptr, 0, 10), IFX_E_NULL_ARGUMENT);
  // Two holding models never pair.
  Mover& b = AddMover({0.5f, 0, 0}, {0.5f, 0, 0});
  a.object.hold = b.object.hold = 1;
  EXPECT_EQ(Group()->Sweep(pairs.Get(), 0, 10), IFX_SUCCESS);
  EXPECT_EQ(pairs->SortPairs(), 0u);
  b.object.hold = 0;
  EXPECT_EQ(Group()->Sweep(pairs.Get(), 0, 10), IFX_SUCCESS);
  EXPECT_EQ(pairs->SortPairs(), 1u);
  pairs->RemovePair(0);
  // A sphere of radius 0, a disabled or not yet active object: passed over.
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    b.resource->Data().sphere.radius = variant == 0 ? 0.0f : 1.0f;
    b.model->UpdateBoundingSphere();
    b.object.enable = variant == 1 ? 0 : 1;
    b.object.active = variant == 2 ? 0 : 1;
    EXPECT_EQ(Group()->Sweep(pairs.Get(), 0, 10), IFX_SUCCESS);
    EXPECT_EQ(pairs->SortPairs(), 0u);
  }
  // A missing collision object, attached modifier or tree.
  b.object.active = 1;
  b.model->SetCollisionFlag(0);
  EXPECT_EQ(Group()->Sweep(pairs.Get(), 0, 10), IFX_E_NOT_SET_UP);
  IFXPtr<IFXModelGroup> group = Group();
  EXPECT_EQ(group->BeginStep(), IFX_E_NOT_SET_UP);
  EXPECT_EQ(group->EndStep(), IFX_E_NOT_SET_UP);
  EXPECT_EQ(group->CountEnabledModels(), 1u);
  EXPECT_EQ(group->CheckArguments(0, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(group->CheckArguments(0, &a), IFX_SUCCESS);
  EXPECT_EQ(group->SetModels(nullptr, 1), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(group->SetModels(m_array.data(), 0), IFX_E_GENERAL);
  b.model->SetCollisionFlag(reinterpret_cast<CollisionWord>(static_cast<IFXCollisionObject*>(&b.object)));
  b.object.attached = nullptr;
  EXPECT_EQ(Group()->Sweep(pairs.Get(), 0, 10), IFX_E_NOT_SET_UP);
}

// A model moving four diameters is swept in 16 sub-steps; the first whose
// spheres overlap gives the pair's interval.
TEST_F(CollisionTest, SweepFindsTheFirstOverlappingSubStep) {
  Mover& a = AddMover({0, 0, 0}, {8, 0, 0});
  Mover& far = AddMover({0, 50, 0}, {0, 50, 0});
  IFXPtr<IFXModelPairList> pairs = PairList();
  ASSERT_EQ(Group()->Sweep(pairs.Get(), 0, 160), IFX_SUCCESS);
  EXPECT_EQ(pairs->SortPairs(), 0u);
  ASSERT_EQ(a.object.fractions.size(), 16u);  // the start of each sub-step's transform
  EXPECT_FLOAT_EQ(a.object.fractions[0], 1.0f / 16);
  EXPECT_FLOAT_EQ(a.object.fractions[15], 1.0f);
  EXPECT_EQ(far.object.fractions.size(), 16u);

  // The first overlap: a at 3.5 (sub-step 7 of 16), 1.5 from b.
  far.model->SetCollisionFlag(0);
  m_array.pop_back();
  a.object.fractions.clear();
  AddMover({5, 0, 0}, {5, 0, 0});
  ASSERT_EQ(Group()->Sweep(pairs.Get(), 0, 160), IFX_SUCCESS);
  ASSERT_EQ(pairs->SortPairs(), 1u);
  IFXModelPair* pair = nullptr;
  pairs->GetPair(0, &pair);
  EXPECT_EQ(TimeOf(pair), 60u);  // backed off to the sub-step's start
  EXPECT_EQ(a.object.fractions.size(), 7u + 5u);  // seven sub-steps, five attempts
}

// The second count is the largest met in the pass of the first model.
TEST_F(CollisionTest, TheSecondSubStepCountIsKeptThroughAPass) {
  AddMover({0, 0, 0}, {0, 0, 0});
  Mover& fast = AddMover({0, 20, 0}, {0, 28, 0});  // 16 sub-steps
  Mover& still = AddMover({0, -20, 0}, {0, -20, 0});
  IFXPtr<IFXModelPairList> pairs = PairList();
  ASSERT_EQ(Group()->Sweep(pairs.Get(), 0, 160), IFX_SUCCESS);
  // (0, fast) and (0, still) take 16; (fast, still) takes fast's own 16 too.
  EXPECT_EQ(still.object.fractions.size(), 32u);
  EXPECT_FLOAT_EQ(still.object.fractions[0], 1.0f / 16);
  EXPECT_EQ(fast.object.fractions.size(), 16u + 16u);
}

TEST_F(CollisionTest, BeginAndEndStepMoveTheModels) {
  IFXPtr<IFXNode> parent = Create<IFXNode>(CID_CIFXGroup);
  parent->SetSceneGraph(m_scene.Get());
  const Matrix4x4 shifted = At({10, 0, 0});
  parent->SetMatrix(&shifted);
  Mover& a = AddMover({0, 0, 0}, {1, 2, 3});
  Mover& b = AddMover({0, 0, 0}, {4, 5, 6});
  a.model->SetParent(parent.Get());
  a.object.active = 0;
  IFXPtr<IFXModelGroup> group = Group();
  ASSERT_EQ(group->BeginStep(), IFX_SUCCESS);
  EXPECT_EQ(a.object.current.GetColumn(3), (Vector3{11, 2, 3}));  // the world matrix
  EXPECT_EQ(b.object.current.GetColumn(3), (Vector3{4, 5, 6}));
  a.object.current = At({20, 0, 0});
  ASSERT_EQ(group->EndStep(), IFX_SUCCESS);
  EXPECT_EQ(a.object.previous, a.object.current);
  Matrix4x4 local;
  a.model->GetMatrix(&local);
  EXPECT_EQ(local.GetColumn(3), (Vector3{10, 0, 0}));  // under the parent
  EXPECT_EQ(a.object.updates, 1u);
  EXPECT_EQ(a.object.active, 1u);
  EXPECT_EQ(b.object.updates, 0u);
  EXPECT_NE(b.object.previous, b.object.current);  // no parent: not moved
  a.object.active = 0;
  a.object.updateResult = IFX_E_MISSING_DATA;
  EXPECT_EQ(group->EndStep(), IFX_E_MISSING_DATA);
  EXPECT_EQ(a.object.active, 0u);
}

// ---------------------------------------------------------------------------
// The scheduler's collision step

class CollisionStepTest : public scheduler_test::SchedulerFixture {};

// Two pairs under a real World node: the pair that touches later in the step
// was found first, yet the contact tasks see the earlier contact first, at
// its contact time.
TEST_F(CollisionStepTest, TheContactsReachTheDispatchInContactTimeOrder) {
  FakeSceneGraph& scene = *m_scene.sceneGraph;
  IFXPtr<IFXNode> world = Create<IFXNode>(CID_CIFXGroup);
  ASSERT_EQ(world->SetSceneGraph(&scene), IFX_SUCCESS);
  ASSERT_EQ(scene.Palette(kNodePalette)->SetDefaultResource(IFXIdentityOf(world.Get())), IFX_SUCCESS);

  IFXPtr<IFXModelResource> resource = Create<IFXModelResource>(CID_CIFXModelResource);
  ASSERT_EQ(resource->SetSceneGraph(&scene), IFX_SUCCESS);
  IFXPtr<IFXModelData> data = IFXPtr<IFXModelData>::Adopt(static_cast<IFXModelData*>(resource->GetDataSource()));
  auto* group = new IFXMeshGroup();
  FillGroup(*group, {HandMesh{{0, 0, 0, 0.1f, 0, 0, 0, 0.1f, 0}, {0, 1, 2}}});
  ASSERT_EQ(data->SetMeshGroup(group, &scene), IFX_SUCCESS);
  ASSERT_EQ(data->SetBoundingSphere(0, 0, 0, 1), IFX_SUCCESS);
  ASSERT_EQ(data->SetAutoBounds(0), IFX_SUCCESS);
  const U32 index = scene.Add(kModelPalette, "Ball", resource.Get());

  FakeCollisionObject objects[4];
  std::vector<IFXPtr<IFXModel>> models;
  const Vector3 places[4][2] = {{{0, 0, 0}, {8, 0, 0}},          // meets the second at 37 ms
                                {{5, 0, 0}, {5, 0, 0}},
                                {{0, 100, 0}, {4, 100, 0}},      // meets the fourth at 10 ms
                                {{2.5f, 100, 0}, {2.5f, 100, 0}}};
  for (U32 i = 0; i < 4; ++i) {
    IFXPtr<IFXModel> model = Create<IFXModel>(CID_CIFXModel);
    ASSERT_EQ(model->SetSceneGraph(&scene), IFX_SUCCESS);
    ASSERT_EQ(model->SetResourceIndex(index), IFX_SUCCESS);
    ASSERT_EQ(model->SetParent(world.Get()), IFX_SUCCESS);
    const Matrix4x4 there = At(places[i][1]);
    model->SetMatrix(&there);
    objects[i].attached = resource.Get();
    objects[i].Place(places[i][0]);
    model->SetCollisionFlag(reinterpret_cast<CollisionWord>(static_cast<IFXCollisionObject*>(&objects[i])));
    models.push_back(model);
  }

  IFXPtr<scheduler_test::RecordingTask> contacts = NewTask();
  std::vector<std::pair<IFXModel*, U32>> seen;
  contacts->action = [&](scheduler_test::RecordingTask&, SchedulerMessage* message, IFXScheduler* scheduler) {
    IFXModel *first = nullptr, *second = nullptr;
    static_cast<ContactMessage*>(message)->pair->GetModels(&first, &second);
    U32 time = 0;
    scheduler->GetSimulationTime(&time);
    seen.emplace_back(first, time);
    return IFX_SUCCESS;
  };
  U32 handle = 0;
  ASSERT_EQ(m_scene.system->AddContactTask(0, contacts.Get(), nullptr, 0, &handle), IFX_SUCCESS);

  Start();
  ASSERT_EQ(Step(100), IFX_SUCCESS);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(models[2].Get(), 10u));
  EXPECT_EQ(seen[1], std::make_pair(models[0].Get(), 37u));
  EXPECT_EQ(StepTime(), 100u);
  // The step's pairs are gone; the list stays with the system manager.
  IFXBaseInterface* user = nullptr;
  ASSERT_EQ(m_scene.system->GetUserObject(&user), IFX_SUCCESS);
  IFXPtr<IFXModelPairList> pairs;
  ASSERT_EQ(IFXQuery(user, pairs), IFX_SUCCESS);
  EXPECT_EQ(pairs->SortPairs(), 0u);
  // The end of the step moved the objects' previous transforms on.
  EXPECT_EQ(objects[0].previous.GetColumn(3), (Vector3{8, 0, 0}));
}

}  // namespace

}  // namespace collision_test
