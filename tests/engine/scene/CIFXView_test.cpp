/*
 * Checks the view's settings, its links to other nodes, and its coordinate and matrix work. The
 * tests set a value, read it back and look at what is derived from it, such as the projection
 * distance, the fog density or the render size. A view on its own is enough for the settings; the
 * layer tests need one that has joined a scene, which is when its layer groups and material are
 * made. The root and the next view are links that do not keep their target alive, while the second
 * node is held by a reference.
 */
#include "CIFXView.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "IFXModel.h"
#include "KitString.h"
#include "SceneFakes.h"

namespace cifx_view_test {

namespace {

using namespace fakes;

class ViewTest : public ::testing::Test {
 protected:
  IFXPtr<IFXView> View() { return Create<IFXView>(CID_CIFXView); }
  // Views made here join the fixture's one scene and so share its palettes, which the layer
  // material tests depend on.
  IFXPtr<IFXView> AttachedView() {
    IFXPtr<IFXView> view = View();
    EXPECT_EQ(view->SetSceneGraph(m_scene.Get()), IFX_SUCCESS);
    return view;
  }
  static F32 Fov(IFXView* view) {
    F32 degrees = 0;
    view->GetFieldOfView(&degrees);
    return degrees;
  }
  // Starts at -1 because 0 is a real result for a new view, and a density left unwritten would
  // otherwise pass.
  static F32 Density(IFXView* view) {
    F32 density = -1;
    view->GetFogDensity(&density);
    return density;
  }
  static std::pair<F32, F32> RenderSize(IFXView* view) {
    F32 w = 0, h = 0;
    view->GetRenderSize(&w, &h);
    return {w, h};
  }

  IFXPtr<FakeSceneGraph> m_scene = Make<FakeSceneGraph>();
};

TEST_F(ViewTest, ANewViewsSettings) {
  IFXPtr<IFXView> view = View();
  ASSERT_TRUE(view);
  EXPECT_EQ(Fov(view.Get()), 30.0f);
  F32 value = 0;
  view->GetOrthoHeight(&value);
  EXPECT_EQ(value, 200.0f);
  EXPECT_EQ(view->GetNearClip(), 1.0f);
  EXPECT_EQ(view->GetFarClip(), 3.4028235e38f);
  U32 word = 9;
  view->GetProjectionMode(&word);
  EXPECT_EQ(word, 0u);
  // The third value combines the first two flags and reads as 1 as well, not as a mask.
  for (U32 flag : {0x4000u, 0x100u, 0x4100u}) {
    view->GetClearFlag(flag, &word);
    EXPECT_EQ(word, 1u) << flag;
  }
  for (U32 flag : {0x200u, 0x400u}) {
    view->GetClearFlag(flag, &word);
    EXPECT_EQ(word, 0u) << flag;
  }
  F32 colour[3] = {9, 9, 9};
  view->GetClearValue(0x4000, colour);
  EXPECT_EQ((Vector3{colour[0], colour[1], colour[2]}), (Vector3{0, 0, 0}));
  view->GetClearValue(0x100, &value);
  EXPECT_EQ(value, 1.0f);
  view->GetFogMode(&word);
  EXPECT_EQ(word, 1u);
  view->GetFogFar(&value);
  EXPECT_EQ(value, 1000.0f);
  view->GetFogNear(&value);
  EXPECT_EQ(value, 0.0f);
  EXPECT_EQ(Density(view.Get()), 0.0f);
  view->GetFogEnabled(&word);
  EXPECT_EQ(word, 0u);
  Vector4 fog;
  view->GetFogColor(&fog);
  EXPECT_EQ(fog, (Vector4{0, 0, 0, 0}));
  F32 w = 0, h = 0;
  view->GetViewSize(&w, &h);
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(1.0f, 1.0f));
  EXPECT_EQ(RenderSize(view.Get()), std::make_pair(1.0f, 1.0f));
  view->GetViewOffset(&w, &h);
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(0.0f, 0.0f));
  EXPECT_EQ(view->GetViewAspect(), 1.0f);
  // Half the view height over the tangent of half the angle: 0.5 / tan(15 degrees), about 1.866.
  // The factor 0.017453292 turns degrees into radians.
  EXPECT_NEAR(view->GetProjectionDistance(), 0.5f / std::tan(15.0f * 0.017453292f), 1e-6f);
  // The address 8 is no node and is not dereferenced. It just has to be non-null, so that a getter
  // which leaves it alone is caught.
  IFXNode* node = reinterpret_cast<IFXNode*>(8);
  view->GetRootNode(&node);
  EXPECT_EQ(node, nullptr);
  view->GetSecondNode(&node);
  EXPECT_EQ(node, nullptr);
  EXPECT_EQ(view->GetViewOffset(&w, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(view->GetClearFlag(0x100, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(view->GetClearValue(0x100, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(view->GetClearValue(0x800, &value), IFX_E_GENERAL);

  IFXPtr<IFXModel> notModel;
  EXPECT_EQ(view.Query(notModel), IFX_E_NOT_SUPPORTED);
  IFXPtr<IFXNode> asNode;
  EXPECT_EQ(view.Query(asNode), IFX_SUCCESS);
}

TEST_F(ViewTest, RangesOfTheProjectionSettings) {
  IFXPtr<IFXView> view = View();
  struct Case {
    const char* what;
    IFXRESULT (IFXView::*set)(F32);
    F32 value;
    IFXRESULT expected;
  };
  // The cases run in order on one view. Near NaN comes after near 1, so the 1 read back below
  // shows that the refusal changed nothing. Ordered comparisons with NaN are false, so a check
  // written as value < 1 would let it in. The lower limit of 1 is itself accepted for both clip
  // distances, which may also be equal.
  const Case cases[] = {
      {"near 0.5", &IFXView::SetNearClip, 0.5f, IFX_E_OUT_OF_RANGE},
      {"far 0.9", &IFXView::SetFarClip, 0.9f, IFX_E_OUT_OF_RANGE},
      {"near 1", &IFXView::SetNearClip, 1.0f, IFX_SUCCESS},
      {"far 1", &IFXView::SetFarClip, 1.0f, IFX_SUCCESS},
      {"near NaN", &IFXView::SetNearClip, NAN, IFX_E_OUT_OF_RANGE},
      {"fov 181", &IFXView::SetFieldOfView, 181.0f, IFX_E_OUT_OF_RANGE},
      {"fov -1", &IFXView::SetFieldOfView, -1.0f, IFX_E_OUT_OF_RANGE},
      {"fov 90", &IFXView::SetFieldOfView, 90.0f, IFX_SUCCESS},
      {"ortho 0", &IFXView::SetOrthoHeight, 0.0f, IFX_E_OUT_OF_RANGE},
      {"ortho 5", &IFXView::SetOrthoHeight, 5.0f, IFX_SUCCESS},
  };
  for (const Case& c : cases) EXPECT_EQ((view.Get()->*c.set)(c.value), c.expected) << c.what;
  EXPECT_EQ(view->GetNearClip(), 1.0f);
  EXPECT_EQ(view->GetFarClip(), 1.0f);
  EXPECT_EQ(Fov(view.Get()), 90.0f);
  F32 height = 0;
  view->GetOrthoHeight(&height);
  EXPECT_EQ(height, 5.0f);

  // The tangent of 0 is 0, so the usual formula would divide by zero; the largest float is given
  // instead.
  EXPECT_EQ(view->SetFieldOfView(0.0f), IFX_SUCCESS);  // no angle: the distances are "infinite"
  EXPECT_EQ(view->GetProjectionDistance(), 3.4028235e38f);
  // The mode is stored as given, without the range check that the distances and angles get.
  EXPECT_EQ(view->SetProjectionMode(7), IFX_SUCCESS);
  U32 mode = 0;
  view->GetProjectionMode(&mode);
  EXPECT_EQ(mode, 7u);
}

TEST_F(ViewTest, ClearValuesAndFlags) {
  IFXPtr<IFXView> view = View();
  const F32 good[4] = {0.2f, 0.4f, 0.6f, 1.0f};
  const F32 bad[4] = {0.2f, 1.5f, 0.6f, 1.0f};
  const F32 badAlpha[4] = {0.1f, 0.1f, 0.1f, -0.5f};
  EXPECT_EQ(view->SetClearValue(0x4000, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(view->SetClearValue(0x4000, good), IFX_SUCCESS);
  // One value of 1.5 refuses the whole colour, with nothing stored in part. The two arrays differ
  // in the middle value, so the 0.4 read back below is what proves it.
  EXPECT_EQ(view->SetClearValue(0x4000, bad), IFX_E_OUT_OF_RANGE);
  // The fourth value is checked for this flag: the first three are in range, and -0.5 alone causes
  // the refusal.
  EXPECT_EQ(view->SetClearValue(0x200, badAlpha), IFX_E_OUT_OF_RANGE);
  F32 colour[4] = {9, 9, 9, 9};
  view->GetClearValue(0x4000, colour);
  EXPECT_EQ(colour[0], 0.2f);
  EXPECT_EQ(colour[1], 0.4f);
  EXPECT_EQ(colour[2], 0.6f);
  EXPECT_EQ(colour[3], 9.0f);  // three values only

  const F32 depth[4] = {1.5f};
  EXPECT_EQ(view->SetClearValue(0x100, depth), IFX_E_OUT_OF_RANGE);
  const F32 halfDepth[4] = {0.5f};
  EXPECT_EQ(view->SetClearValue(0x100, halfDepth), IFX_SUCCESS);
  F32 value = 0;
  view->GetClearValue(0x100, &value);
  EXPECT_EQ(value, 0.5f);
  EXPECT_EQ(view->SetClearValue(0x1, good), IFX_E_GENERAL);

  U32 flag = 9;
  EXPECT_EQ(view->SetClearFlag(0x200, 1), IFX_SUCCESS);  // not a flag it takes
  view->GetClearFlag(0x200, &flag);
  EXPECT_EQ(flag, 0u);
  view->SetClearFlag(0x4000, 0);
  view->GetClearFlag(0x4000, &flag);
  EXPECT_EQ(flag, 0u);
  view->GetClearFlag(0x100, &flag);
  EXPECT_EQ(flag, 1u);
}

TEST_F(ViewTest, FogDensityFollowsModeAndFarDistance) {
  IFXPtr<IFXView> view = View();
  EXPECT_EQ(view->SetFogFar(100.0f), IFX_SUCCESS);
  // Mode 1 gives ln(100) / far, 4.60517 / 100, the density at which exp(-density * 100) falls to
  // 0.01. Mode 2 squares the exponent, which gives sqrt(ln(100)) / far, 2.145966 / 100. Mode 0
  // gives a plain 1. The density is worked out when the mode or the far distance is set: a new
  // view reads 0 although it has mode 1 and a far distance of 1000.
  EXPECT_FLOAT_EQ(Density(view.Get()), 0.046051702f);
  view->SetFogMode(2);
  EXPECT_FLOAT_EQ(Density(view.Get()), 0.02145966f);
  view->SetFogMode(0);
  EXPECT_EQ(Density(view.Get()), 1.0f);
  view->SetFogNear(5.0f);
  view->SetFogEnabled(1);
  view->SetFogColor({0.1f, 0.2f, 0.3f, 0.4f});
  Vector4 colour;
  view->GetFogColor(&colour);
  EXPECT_EQ(colour, (Vector4{0.1f, 0.2f, 0.3f, 0.4f}));
  F32 near = 0;
  view->GetFogNear(&near);
  EXPECT_EQ(near, 5.0f);
}

// The render size follows the view size until it is set by itself.
TEST_F(ViewTest, TheRenderSizeFollowsTheViewUntilSetDirectly) {
  IFXPtr<IFXView> view = View();
  EXPECT_EQ(view->SetViewSize(0.0f, 10.0f), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(view->SetViewSize(640.0f, 480.0f), IFX_SUCCESS);
  EXPECT_EQ(RenderSize(view.Get()), std::make_pair(640.0f, 480.0f));
  EXPECT_FLOAT_EQ(view->GetViewAspect(), 640.0f / 480.0f);
  // This is 240 / tan(15 degrees), about 895.7: the distance at which a height of 480 units fills
  // the field of 30 degrees, so one unit there is one pixel.
  EXPECT_FLOAT_EQ(view->GetProjectionDistance(), 480.0f * 0.5f / std::tan(15.0f * 0.017453292f));

  EXPECT_EQ(view->SetRenderSize(320.0f, -1.0f), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(view->SetRenderSize(320.0f, 240.0f), IFX_SUCCESS);
  view->SetViewSize(800.0f, 600.0f);
  EXPECT_EQ(RenderSize(view.Get()), std::make_pair(320.0f, 240.0f));

  IFXPtr<IFXView> fresh = View();
  fresh->SetViewSize(1.0f, 50.0f);  // a width of 1 leaves the render size alone
  EXPECT_EQ(RenderSize(fresh.Get()), std::make_pair(1.0f, 1.0f));
}

// The views behind this one take its pixel scales.
TEST_F(ViewTest, ChainedViewsTakeThePixelScale) {
  IFXPtr<IFXView> front = View(), back = View();
  front->SetNextView(back.Get());
  front->SetRenderSize(200.0f, 100.0f);
  // The back view keeps its own size of 1 by 1, so its aspect of 1 * 0.5 / 1 comes from the scales
  // of the front view alone.
  front->SetViewSize(100.0f, 100.0f);
  // pixel scale x = 100 / 200, y = 100 / 100
  EXPECT_FLOAT_EQ(back->GetViewAspect(), 0.5f);
  // The aspect is width times x scale over height times y scale: 100 * 2 / 100 = 2, and then 200 /
  // 400 = 0.5 once the y scale is 4. The projection distance takes the y scale alone, because it
  // is derived from the height.
  front->SetPixelScaleX(2.0f);
  EXPECT_FLOAT_EQ(front->GetViewAspect(), 2.0f);
  front->SetPixelScaleY(4.0f);
  EXPECT_FLOAT_EQ(front->GetViewAspect(), 0.5f);
  EXPECT_FLOAT_EQ(front->GetProjectionDistance(), 4.0f * 100.0f * 0.5f / std::tan(15.0f * 0.017453292f));
}

// ---------------------------------------------------------------------------
// The scene graph, layers and references

TEST_F(ViewTest, JoiningASceneMakesLayerGroupsAndOneSharedLayerMaterial) {
  IFXPtr<IFXPalette> materials = m_scene->Palette(kMaterialPalette);
  IFXPtr<IFXPalette> nodes = m_scene->Palette(kNodePalette);
  IFXPtr<IFXView> first = AttachedView(), second = AttachedView();

  // Two views have joined, but the second reuses the material that the first one made, so the
  // palette has a single entry.
  U32 count = 0;
  materials->GetEntryCount(&count);
  EXPECT_EQ(count, 1u);
  nodes->GetEntryCount(&count);
  EXPECT_EQ(count, 0u);  // the layer groups are never named
  U32 index = 0;
  ASSERT_EQ(materials->FindByText("Default Layer Material", &index), IFX_SUCCESS);
  IFXPtr<IFXMaterialResource> resource;
  ASSERT_EQ(materials->GetResourceInterface(index, IID_IFXMaterialResource, resource.Receive()), IFX_SUCCESS);
  // The real material: emission 1, ambient, diffuse and specular 0, no
  // reflection; the rest at its defaults.
  using Getter = IFXRESULT (IFXMaterialResource::*)(Vector4*);
  // The colours are read into vectors of nines. The 9 expected in last place shows that these
  // getters write three components and leave the fourth alone.
  const std::pair<Getter, Vector4> colours[] = {{&IFXMaterialResource::GetEmission, {1, 1, 1, 9}},
                                                {&IFXMaterialResource::GetAmbient, {0, 0, 0, 9}},
                                                {&IFXMaterialResource::GetDiffuse, {0, 0, 0, 9}},
                                                {&IFXMaterialResource::GetSpecular, {0, 0, 0, 9}}};
  for (const auto& [get, expected] : colours) {
    Vector4 colour{9, 9, 9, 9};
    ASSERT_EQ((resource.Get()->*get)(&colour), IFX_SUCCESS);
    EXPECT_EQ(colour, expected);
  }
  F32 value = -1;
  ASSERT_EQ(resource->GetReflectivity(&value), IFX_SUCCESS);
  EXPECT_EQ(value, 0.0f);
  ASSERT_EQ(resource->GetOpacity(&value), IFX_SUCCESS);
  EXPECT_EQ(value, 1.0f);
  U32 marked = 9;
  EXPECT_EQ(resource->Marked(&marked), IFX_SUCCESS);  // attached to the scene graph
  // Release returns the count that remains, so adding a reference first lets the test read the
  // count without changing it.
  resource->AddRef();
  EXPECT_EQ(resource->Release(), 4u);  // the palette, both views and this test

  for (U32 stack : {0u, 1u}) {
    EXPECT_EQ(first->GetLayerCount(stack, &count), IFX_SUCCESS);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(first->GetLayerCount(stack, nullptr), IFX_E_NULL_ARGUMENT);
  }
  // Stacks 0 and 1 exist. A higher stack number gives the same error as a null pointer, and so
  // does a view that has not joined a scene.
  EXPECT_EQ(first->GetLayerCount(2, &count), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(View()->GetLayerCount(0, &count), IFX_E_NULL_ARGUMENT);  // no groups before joining
  F32 blend = 0;
  // Both stacks are empty, so index 1 and index 0 are refused alike, with an error of their own
  // that differs from the one for a bad stack number.
  EXPECT_EQ(first->GetLayerBlend(1, 1, &blend), IFX_E_VIEW_LAYER_INDEX);
  EXPECT_EQ(first->SetLayerBlend(0, 0, 1.0f), IFX_E_VIEW_LAYER_INDEX);
  EXPECT_EQ(first->RemoveLayer(2, 1), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(first->AppendLayer(3, 1, 0, 0, 0), IFX_E_NULL_ARGUMENT);
  // This scene has no default model to show a layer with: the layer that
  // could not be made leaves nothing behind.
  EXPECT_TRUE(IFXFAILURE(first->AppendLayer(1, 1, 0, 0, 0)));
  EXPECT_EQ(first->GetLayerCount(1, &count), IFX_SUCCESS);
  EXPECT_EQ(count, 0u);
  U32 found = 0;
  EXPECT_EQ(m_scene->Palette(kNodePalette)->FindByText("Backdrop", &found), IFX_E_NOT_FOUND);
  EXPECT_EQ(m_scene->Palette(kShaderPalette)->FindByText("BackdropShader", &found), IFX_E_NOT_FOUND);
}

TEST_F(ViewTest, AMaterialThatCannotBeMadeIsReported) {
  ScopedFactory refuse(CID_CIFXMaterialResource, ReturnUnsupported);
  IFXPtr<IFXView> view = View();
  EXPECT_EQ(view->SetSceneGraph(m_scene.Get()), IFX_E_NOT_SUPPORTED);
  U32 count = 9;
  // The layer groups are made before the material, so they exist although joining the scene
  // failed, and the count reads 0 instead of giving an error.
  EXPECT_EQ(view->GetLayerCount(0, &count), IFX_SUCCESS);  // the groups were made
  EXPECT_EQ(count, 0u);
}

// A layer material that cannot be set up is reported and not named in the
// palette; the next view tries again.
TEST_F(ViewTest, AHalfMadeLayerMaterialIsReportedAndLeftOut) {
  ScopedFactory materials(CID_CIFXMaterialResource, MakeFactory<FakeMaterial>);
  FakeMaterial::emissionResult = IFX_E_GENERAL;
  IFXPtr<IFXView> failed = View();
  EXPECT_EQ(failed->SetSceneGraph(m_scene.Get()), IFX_E_GENERAL);
  // The result is static and shared by the fake materials, so it is put back before the next view
  // joins; left as it was, it would also carry over into later tests.
  FakeMaterial::emissionResult = IFX_SUCCESS;
  U32 index = 0;
  EXPECT_EQ(m_scene->Palette(kMaterialPalette)->FindByText("Default Layer Material", &index), IFX_E_NOT_FOUND);
  // This view goes away at the end of the statement. The palette keeps the material, so the name
  // is still found afterwards.
  AttachedView();
  EXPECT_EQ(m_scene->Palette(kMaterialPalette)->FindByText("Default Layer Material", &index), IFX_SUCCESS);
}

TEST_F(ViewTest, RootAndNextViewAreClearedWhenTheyGoAway) {
  IFXPtr<IFXView> view = AttachedView(), next = AttachedView();
  IFXPtr<IFXNode> root = Create<IFXNode>(CID_CIFXGroup);
  EXPECT_EQ(view->SetRootNode(root.Get()), IFX_SUCCESS);
  EXPECT_EQ(view->SetNextView(next.Get()), IFX_SUCCESS);
  IFXNode* node = nullptr;
  view->GetRootNode(&node);
  EXPECT_EQ(node, root.Get());
  // A null pointer is accepted here, unlike in GetRootNode, which refuses it below.
  EXPECT_EQ(view->GetNextView(nullptr), IFX_SUCCESS);

  // The test held the last counted reference, so this destroys the root. The view's link must be
  // cleared at that moment, or the getter would hand out a dangling pointer.
  root.Reset();
  view->GetRootNode(&node);
  EXPECT_EQ(node, nullptr);
  next.Reset();
  IFXPtr<IFXView> none;
  EXPECT_EQ(view->GetNextView(none.ReceiveTyped()), IFX_SUCCESS);
  EXPECT_FALSE(none);
  EXPECT_EQ(view->GetRootNode(nullptr), IFX_E_NULL_ARGUMENT);
}

TEST_F(ViewTest, DestroyingTheSceneGraphClearsRootAndNextView) {
  // The fake graph and the real one have to clear the links alike, since the other tests here rely
  // on the fake.
  for (bool real : {false, true}) {
    IFXPtr<IFXSceneGraph> scene =
        real ? Create<IFXSceneGraph>(CID_CIFXSceneGraph) : IFXPtr<IFXSceneGraph>(Make<FakeSceneGraph>().Get());
    // Taken before the views and the root exist. The equal count at the end shows that the end of
    // the graph removed the registrations made in between, although those nodes are still alive
    // then.
    const U32 registered = NodeReferenceRegistry::Count();
    IFXPtr<IFXView> view = View(), next = View();
    IFXPtr<IFXNode> root = Create<IFXNode>(CID_CIFXGroup);
    EXPECT_EQ(view->SetSceneGraph(scene.Get()), IFX_SUCCESS);
    next->SetSceneGraph(scene.Get());
    root->SetSceneGraph(scene.Get());
    view->SetRootNode(root.Get());
    view->SetNextView(next.Get());
    // The nodes do not keep their scene graph alive, so this destroys it while view, next and root
    // still exist.
    scene.Reset();
    IFXNode* node = reinterpret_cast<IFXNode*>(8);
    view->GetRootNode(&node);
    EXPECT_EQ(node, nullptr) << real;
    IFXPtr<IFXView> none;
    view->GetNextView(none.ReceiveTyped());
    EXPECT_FALSE(none) << real;
    IFXPtr<IFXSceneGraph> held;
    EXPECT_EQ(root->GetSceneGraph(held.ReceiveTyped()), IFX_E_NOT_SET_UP);
    EXPECT_EQ(next->GetSceneGraph(held.ReceiveTyped()), IFX_E_NOT_SET_UP);
    EXPECT_EQ(NodeReferenceRegistry::Count(), registered);
  }
}

// A chain of views never closes into a loop; a view cannot follow itself.
TEST_F(ViewTest, NextViewsNeverFormALoop) {
  IFXPtr<IFXView> a = View(), b = View(), c = View();
  EXPECT_EQ(a->SetNextView(a.Get()), IFX_E_OUT_OF_RANGE);
  a->SetNextView(b.Get());
  b->SetNextView(c.Get());
  // Linking c to a would close the three views into a ring, and a walk along the chain would not
  // end. The call succeeds and gives up an older link instead: the chain now runs c, a, b and
  // stops there.
  EXPECT_EQ(c->SetNextView(a.Get()), IFX_SUCCESS);  // b no longer leads on to c
  IFXPtr<IFXView> next;
  c->GetNextView(next.ReceiveTyped());
  EXPECT_EQ(next.Get(), a.Get());
  a->GetNextView(next.ReceiveTyped());
  EXPECT_EQ(next.Get(), b.Get());
  b->GetNextView(next.ReceiveTyped());
  EXPECT_FALSE(next);
  EXPECT_EQ(c->SetNextView(nullptr), IFX_SUCCESS);
  c->GetNextView(next.ReceiveTyped());
  EXPECT_FALSE(next);
}

TEST_F(ViewTest, TheSecondNodeIsHeldWithAReference) {
  IFXPtr<IFXView> view = View();
  IFXNode* raw = nullptr;
  {
    IFXPtr<IFXNode> node = Create<IFXNode>(CID_CIFXGroup);
    raw = node.Get();
    EXPECT_EQ(view->SetSecondNode(node.Get()), IFX_SUCCESS);
  }
  // Setting the node that is already set is the delicate case: releasing the old reference before
  // taking the new one would destroy the node in between.
  EXPECT_EQ(view->SetSecondNode(raw), IFX_SUCCESS);  // the view holds the only reference
  IFXPtr<IFXNode> held;
  EXPECT_EQ(view->GetSecondNode(held.ReceiveTyped()), IFX_SUCCESS);
  EXPECT_EQ(held.Get(), raw);
  EXPECT_EQ(view->GetSecondNode(nullptr), IFX_E_NULL_ARGUMENT);
  held.Reset();
  view->SetSecondNode(nullptr);
  view->GetSecondNode(held.ReceiveTyped());
  EXPECT_FALSE(held);
}

// ---------------------------------------------------------------------------
// Coordinates and the view matrix

TEST_F(ViewTest, WindowAndViewPointsRoundTrip) {
  IFXPtr<IFXView> view = View();
  view->SetViewSize(640.0f, 480.0f);
  Vector3 point;
  EXPECT_EQ(view->WindowToViewPoint(100.0f, 50.0f, nullptr), IFX_E_NULL_ARGUMENT);
  ASSERT_EQ(view->WindowToViewPoint(100.0f, 50.0f, &point), IFX_SUCCESS);
  const F32 distance = 480.0f * 0.5f / std::tan(15.0f * 0.017453292f);
  // The origin lies in the middle of the pixel grid, at (640 - 1) / 2 = 319.5 and (480 - 1) / 2 =
  // 239.5. Window y runs down and view y runs up, hence the swapped subtraction: (100, 50) becomes
  // (-219.5, 189.5).
  EXPECT_FLOAT_EQ(point.x, 100.0f - 319.5f);
  EXPECT_FLOAT_EQ(point.y, 239.5f - 50.0f);
  EXPECT_FLOAT_EQ(point.z, -distance);
  I32 x = 0, y = 0;
  ASSERT_EQ(view->ViewToWindowPoint(&point, &x, &y), IFX_SUCCESS);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 50);

  // There are two ways to be outside. This point is 0.5 in front of the eye, nearer than the near
  // distance of 1. The next one is deep enough, but it projects to about -100000 * 895.7 / 10, far
  // to the left of the window.
  const Vector3 tooNear{0.0f, 0.0f, -0.5f};
  EXPECT_EQ(view->ViewToWindowPoint(&tooNear, &x, &y), IFX_E_VIEW_OUTSIDE);
  const Vector3 aside{-100000.0f, 0.0f, -10.0f};
  EXPECT_EQ(view->ViewToWindowPoint(&aside, &x, &y), IFX_E_VIEW_OUTSIDE);
  EXPECT_EQ(view->ViewToWindowPoint(nullptr, &x, &y), IFX_E_NULL_ARGUMENT);

  view->SetProjectionMode(1);
  view->SetOrthoHeight(240.0f);
  view->WindowToViewPoint(0.0f, 0.0f, &point);
  // An orthographic height of 240 over 480 pixels makes 0.5 units per pixel, so the top left pixel
  // lies at (-159.75, 119.75).
  EXPECT_FLOAT_EQ(point.x, -319.5f * 0.5f);
  EXPECT_FLOAT_EQ(point.y, 239.5f * 0.5f);
  view->ViewToWindowPoint(&point, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

// The view matrix is the world matrix without scale; the world clip
// distances follow the world matrix's scale.
TEST_F(ViewTest, TheViewMatrixHasNoScale) {
  IFXPtr<IFXView> view = AttachedView();
  Matrix4x4 m;
  m.m[0] = 2.0f;
  m.m[5] = 3.0f;
  m.m[10] = 4.0f;
  m.SetColumn(3, {5, 6, 7});
  view->SetMatrix(&m);
  const F32* translation = view->GetWorldTranslationPointer();
  EXPECT_EQ((Vector3{translation[0], translation[1], translation[2]}), (Vector3{5, 6, 7}));
  // The translation sits at elements 12 to 14 of a matrix stored by columns, so -12 leads back to
  // element 0 and -7 to element 5. These held the scales 2 and 3 in the matrix set above.
  EXPECT_EQ(translation[-12], 1.0f);  // the x axis of the view matrix
  EXPECT_EQ(translation[-7], 1.0f);
  view->SetNearClip(2.0f);
  view->UpdateBoundingSphere();

  // A sphere straight ahead along the view's -z axis: planes are not set up
  // until a frame is drawn, so only the clip distances decide.
  view->SetMatrix(&Matrix4x4::Identity());
  view->UpdateBoundingSphere();
  view->GetWorldTranslationPointer();
  U32 flags = 0;
  // The sphere reaches 0.5 ahead of the eye, short of the near distance of 2 set above.
  const BoundingSphere atTheEye{{0, 0, 0}, 0.5f};
  EXPECT_EQ(view->TestSphereInFrustumFlags(&atTheEye, &flags), 0u);  // t = 0: nearer than the near distance
  // The value 63 has the six lowest bits set, and it is written even though the answer is 0.
  EXPECT_EQ(flags, 63u);
  EXPECT_EQ(view->TestSphereInFrustum(nullptr), 0u);
  EXPECT_EQ(view->GetFrustumPlane(4), nullptr);
  ASSERT_NE(view->GetFrustumPlane(3), nullptr);
  // A plane of (0, 0, 0, 1) gives 1 for any point, so a plane that has not been set up yet
  // excludes nothing.
  EXPECT_EQ(*view->GetFrustumPlane(3), (Vector4{0, 0, 0, 1}));
}

TEST_F(ViewTest, PlayTimeOperationsNeedARoot) {
  IFXPtr<IFXView> view = AttachedView();
  IFXPtr<IFXSimpleList> list;
  IFXModel* model = nullptr;
  // The view has joined a scene but has no root, so drawing and picking have nothing to work on
  // and are refused.
  EXPECT_EQ(view->Render(nullptr, 0, 0), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(view->PickAtPoint(0, 0, list.ReceiveTyped()), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(view->PickModelAtPoint(0, 0, &model), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(model, nullptr);
  EXPECT_EQ(view->Draw(nullptr, 0, nullptr, nullptr), IFX_SUCCESS);  // no debug marks asked for
  // There is no result to compare; the call just has to return when it is given a null list.
  view->AddToRenderList(nullptr);
}

}  // namespace

}  // namespace cifx_view_test
