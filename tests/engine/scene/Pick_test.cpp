#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "IFXModelData.h"
#include "IFXModelResource.h"
#include "IFXPickObject.h"
#include "IFXSimpleList.h"
#include "IFXView.h"
#include "MeshTestKit.h"
#include "Pi.h"
#include "SceneFakes.h"

namespace pick_test {

namespace {

using namespace fakes;

// The square [-1, 1]^2 in z = 0, facing +z: face 0 below the diagonal y = x,
// face 1 above it.
const HandMesh kSquare{{-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}, {0, 1, 2, 0, 2, 3}};

struct Hit {
  IFXModel* model;
  U32 face;
  F32 u, v, distance;
  Vector3 position;
};

class PickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root->SetSceneGraph(m_scene.Get());
    m_square = Resource(true, 0.25f);
    // A in the plane z = 0; B 10 below it, turned a quarter about z and
    // twice the size; C bound to nothing.
    m_a = Model(m_square, Placement(0, 1, 0));
    m_b = Model(m_square, Placement(-10, 2, kPi / 2));
    m_c = Model(0xFFFFFFFFu, Placement(-5, 1, 0));
  }

  // A model resource of the square (or without meshes), at a factor.
  U32 Resource(bool square, F32 factor) {
    IFXPtr<IFXModelResource> resource = Create<IFXModelResource>(CID_CIFXModelResource);
    EXPECT_EQ(resource->SetSceneGraph(m_scene.Get()), IFX_SUCCESS);
    IFXPtr<IFXModelData> data = IFXPtr<IFXModelData>::Adopt(static_cast<IFXModelData*>(resource->GetDataSource()));
    if (square) {
      auto* group = new IFXMeshGroup();
      FillGroup(*group, {kSquare});
      EXPECT_EQ(data->SetMeshGroup(group, m_scene.Get()), IFX_SUCCESS);
    }
    data->SetBoundingSphere(0, 0, 0, 1.5f);
    data->SetAutoBounds(0);
    EXPECT_EQ(resource->SetResolutionFactor(factor), IFX_SUCCESS);
    m_resources.push_back(resource);
    return m_scene->Add(kModelPalette, square ? "Square" : "Hollow", resource.Get());
  }

  static Matrix4x4 Placement(F32 z, F32 scale, F32 turn) {
    Matrix4x4 m;
    m.Scale(scale, scale, scale);
    m.RotateZ(turn);
    m.SetColumn(3, {0, 0, z});
    return m;
  }

  IFXPtr<IFXModel> Model(U32 resource, const Matrix4x4& placement) {
    IFXPtr<IFXModel> model = Create<IFXModel>(CID_CIFXModel);
    model->SetSceneGraph(m_scene.Get());
    if (resource != 0xFFFFFFFFu) model->SetResourceIndex(resource);
    model->SetParent(m_root.Get());
    model->SetMatrix(&placement);
    return model;
  }

  F32 Factor(U32 index) {
    F32 factor = 0;
    m_resources[index]->GetResolutionFactor(&factor);
    return factor;
  }

  static void ExpectHits(IFXSimpleList* list, const std::vector<Hit>& expected) {
    ASSERT_NE(list, nullptr);
    U32 count = 0;
    list->GetCount(&count);
    ASSERT_EQ(count, expected.size());
    for (U32 i = 0; i < count; ++i) {
      SCOPED_TRACE(i);
      IFXPtr<IFXBaseInterface> element;
      IFXPtr<IFXPickObject> pick;
      ASSERT_EQ(list->Get(i, element.ReceiveTyped()), IFX_SUCCESS);
      ASSERT_EQ(IFXQuery(element.Get(), pick), IFX_SUCCESS);
      const Hit& hit = expected[i];
      EXPECT_EQ(pick->GetModel(), hit.model);
      EXPECT_EQ(pick->GetMeshNumber(), 0u);
      EXPECT_EQ(pick->GetFaceNumber(), hit.face);
      EXPECT_NEAR(pick->GetU(), hit.u, 1e-5f);
      EXPECT_NEAR(pick->GetV(), hit.v, 1e-5f);
      EXPECT_NEAR(pick->GetDistance(), hit.distance, 1e-4f);
      Vector3 position;
      ASSERT_EQ(pick->GetHitPosition(&position), IFX_SUCCESS);
      EXPECT_NEAR(position.x, hit.position.x, 1e-5f);
      EXPECT_NEAR(position.y, hit.position.y, 1e-5f);
      EXPECT_NEAR(position.z, hit.position.z, 1e-5f);
    }
  }

  IFXPtr<FakeSceneGraph> m_scene = Make<FakeSceneGraph>();
  IFXPtr<IFXNode> m_root = Create<IFXNode>(CID_CIFXGroup);
  std::vector<IFXPtr<IFXModelResource>> m_resources;
  U32 m_square = 0;
  IFXPtr<IFXModel> m_a, m_b, m_c;
};

// Nearest first, one pick per model, in the model's own coordinates; the
// resolution factors are as they were.
TEST_F(PickTest, TheRayHitsTheModelsInLineNearestFirst) {
  const Vector3 origin{0.5f, 0.25f, 10}, down{0, 0, -2};
  IFXPtr<IFXSimpleList> picks;
  ASSERT_EQ(m_root->Pick(&origin, &down, picks.ReceiveTyped()), IFX_SUCCESS);
  // A at (0.5, 0.25): 0.5 = -1 + 2u + 2v, 0.25 = -1 + 2v. B turned back and
  // halved: (0.125, -0.25).
  ExpectHits(picks.Get(), {{m_a.Get(), 0, 0.125f, 0.625f, 10, {0.5f, 0.25f, 0}},
                           {m_b.Get(), 0, 0.1875f, 0.375f, 20, {0.125f, -0.25f, 0}}});
  EXPECT_EQ(Factor(0), 0.25f);

  // The node's list is emptied first; holding fewer entries (2) than there
  // are models (3), it is replaced. A miss leaves *out alone.
  IFXPtr<IFXSimpleList> again;
  ASSERT_EQ(m_root->Pick(&origin, &down, again.ReceiveTyped()), IFX_SUCCESS);
  EXPECT_NE(again, picks);
  U32 count = 9;
  picks->GetCount(&count);
  EXPECT_EQ(count, 0u);
  again->GetCount(&count);
  EXPECT_EQ(count, 2u);
  const Vector3 beside{5, 5, 10};
  IFXSimpleList* none = reinterpret_cast<IFXSimpleList*>(&none);
  ASSERT_EQ(m_root->Pick(&beside, &down, &none), IFX_SUCCESS);
  EXPECT_EQ(none, reinterpret_cast<IFXSimpleList*>(&none));
  // From below, the ray meets the squares' backs.
  const Vector3 below{0.5f, 0.25f, -20}, up{0, 0, 1};
  ASSERT_EQ(m_root->Pick(&below, &up, &none), IFX_SUCCESS);
  EXPECT_EQ(none, reinterpret_cast<IFXSimpleList*>(&none));
}

// A model whose tree cannot be built ends the pick; the factor it changed
// is restored all the same.
TEST_F(PickTest, AFailedPickRestoresTheFactors) {
  const U32 hollow = Resource(false, 0.5f);
  IFXPtr<IFXModel> last = Model(hollow, Placement(-30, 1, 0));
  const Vector3 origin{0.5f, 0.25f, 10}, down{0, 0, -1};
  IFXPtr<IFXSimpleList> picks;
  EXPECT_EQ(m_root->Pick(&origin, &down, picks.ReceiveTyped()), IFX_E_NULL_ARGUMENT);  // no mesh group
  EXPECT_FALSE(picks);
  EXPECT_EQ(Factor(0), 0.25f);
  EXPECT_EQ(Factor(1), 0.5f);
}

class ViewPickTest : public PickTest {
 protected:
  void SetUp() override {
    PickTest::SetUp();
    m_view->SetSceneGraph(m_scene.Get());
    m_view->SetRootNode(m_root.Get());
    m_view->SetViewSize(101, 101);  // the render size follows
    const Matrix4x4 above = Placement(10, 1, 0);
    m_view->SetMatrix(&above);
  }
  IFXPtr<IFXView> m_view = Create<IFXView>(CID_CIFXView);
};

TEST_F(ViewPickTest, WindowRaysInBothProjections) {
  // Window (60, 45) is (10, 5) from the centre of a 101 x 101 image.
  const F64 d = 101 * 0.5 / std::tan(15 * 3.14159265358979 / 180);  // the render projection distance
  const F64 length = std::sqrt(100 + 25 + d * d);
  const struct {
    U32 mode;
    F32 x, y;      // where the ray meets z = 0
    F32 scale;     // how much farther it meets z = -10
    F32 distance;  // to z = 0 along the unit direction
  } cases[] = {
      {0, static_cast<F32>(100 / d), static_cast<F32>(50 / d), 2, static_cast<F32>(10 * length / d)},
      {1, 10 * 8.0f / 101, 5 * 8.0f / 101, 1, 10},
  };
  m_view->SetOrthoHeight(8);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    m_view->SetProjectionMode(c.mode);
    IFXPtr<IFXSimpleList> picks;
    ASSERT_EQ(m_view->PickAtPoint(60, 45, picks.ReceiveTyped()), IFX_SUCCESS);
    // In B (turned back, halved) the far point (x, y) x scale reads (y, -x) / 2.
    const F32 bx = c.y * c.scale / 2, by = -c.x * c.scale / 2;
    ExpectHits(picks.Get(), {{m_a.Get(), 0, (c.x - c.y) / 2, (c.y + 1) / 2, c.distance, {c.x, c.y, 0}},
                             {m_b.Get(), 0, (bx - by) / 2, (by + 1) / 2, 2 * c.distance, {bx, by, 0}}});
    IFXModel* model = nullptr;
    ASSERT_EQ(m_view->PickModelAtPoint(60, 45, &model), IFX_SUCCESS);
    EXPECT_EQ(model, m_a.Get());
    model->Release();
    model = reinterpret_cast<IFXModel*>(&model);
    ASSERT_EQ(m_view->PickModelAtPoint(100, 0, &model), IFX_SUCCESS);  // a corner: nothing there
    EXPECT_EQ(model, reinterpret_cast<IFXModel*>(&model));
  }
  EXPECT_EQ(m_view->PickModelAtPoint(0, 0, nullptr), IFX_E_NULL_ARGUMENT);
}

}  // namespace

}  // namespace pick_test
