/*
 * Exercises models, and the lights beside them, against a fake scene graph and fake model
 * resources. A test usually puts a resource into the model palette, names a model in the node
 * palette and binds the two by index; the style, the bounds, the marks and the face counts then
 * follow from that binding. Styles are made on binding or, if that did not work, on a later query,
 * so the order of name, binding and query matters. The last tests gather collision models below a
 * node, with a fake model group in place of the real one.
 */
#include "CIFXModel.h"

#include <gtest/gtest.h>

#include "CIFXLight.h"
#include "IFXLight.h"
#include "IFXLightResource.h"
#include "IFXStyle.h"
#include "IFXView.h"
#include "SceneFakes.h"

namespace cifx_model_test {

namespace {

using namespace fakes;

static_assert(sizeof(CollisionWord) == sizeof(void*), "the collision word holds an interface pointer");

class ModelTest : public ::testing::Test {
 protected:
  // A model attached to the scene and named in the node palette.
  IFXPtr<IFXModel> Model(const char* name) {
    // The style name comes from the node palette, so tests that need a style start here. Those
    // that need a model without scene graph or name call Create themselves.
    IFXPtr<IFXModel> model = Create<IFXModel>(CID_CIFXModel);
    model->SetSceneGraph(m_scene.Get());
    m_scene->Add(kNodePalette, name, model.Get());
    return model;
  }
  // A model resource with meshes of these face counts, named in the model
  // palette; its index.
  U32 Resource(const std::vector<U32>& faces, IFXPtr<FakeModelResource>* out = nullptr) {
    IFXPtr<FakeModelResource> resource = Make<FakeModelResource>();
    resource->SetSceneGraph(m_scene.Get());
    // An empty list skips the call, so Resource({}) leaves the mesh data untouched, which is a
    // different state from SetMeshes with an empty list.
    if (!faces.empty()) resource->Data().SetMeshes(faces);
    if (out) *out = resource;
    // The counter gives the resources of one test different names: resource1, resource2 and so on.
    return m_scene->Add(kModelPalette, ("resource" + std::to_string(++m_resources)).c_str(), resource.Get());
  }
  // Asking is not passive: if an earlier bind left the model without a style, this query can make
  // it.
  static U32 StyleIndex(IFXModel* model) {
    U32 index = 0;
    EXPECT_EQ(model->GetStyleIndex(&index), IFX_SUCCESS);
    return index;
  }
  static std::string StyleName(IFXModel* model) {
    KitString name;
    EXPECT_EQ(model->GetStyleName(&name), IFX_SUCCESS);
    return std::string(name.View());
  }
  static U32 EntryCount(IFXPalette* palette) {
    U32 count = 0;
    palette->GetEntryCount(&count);
    return count;
  }

  IFXPtr<FakeSceneGraph> m_scene = Make<FakeSceneGraph>();
  U32 m_resources = 0;
};

TEST_F(ModelTest, AFreshModel) {
  IFXPtr<IFXModel> model = Create<IFXModel>(CID_CIFXModel);
  ASSERT_TRUE(model);
  // Starts at a value that none of the checks below expect, so an output left unwritten cannot
  // pass.
  U32 value = 7;
  // This getter answers null with IFX_E_GENERAL, unlike the getters further down, which answer
  // IFX_E_NULL_ARGUMENT.
  EXPECT_EQ(model->GetResourceIndex(nullptr), IFX_E_GENERAL);
  EXPECT_EQ(model->GetResourceIndex(&value), IFX_SUCCESS);
  // 0xFFFFFFFF stands for "none" in the resource index and the style index alike; the shader index
  // starts at 0 instead.
  EXPECT_EQ(value, 0xFFFFFFFFu);
  EXPECT_EQ(StyleIndex(model.Get()), 0xFFFFFFFFu);
  model->GetShaderIndex(&value);
  EXPECT_EQ(value, 0u);
  CollisionWord collision = 7;
  model->GetCollisionFlag(&collision);
  EXPECT_EQ(collision, 0u);
  EXPECT_EQ(model->GetVisibility(), 1u);
  EXPECT_EQ(model->GetDebugDrawFlag(), 0u);
  EXPECT_EQ(model->GetModelWord1(), 1u);
  EXPECT_EQ(model->GetModelWord2(), 0xFFFFu);
  EXPECT_EQ(model->GetModelWord3(), 0xFFFFu);
  EXPECT_EQ(model->GetModelWord4(), 63u);
  BoundingSphere own;
  model->GetOwnBoundingSphere(&own);
  EXPECT_EQ(own.centre, (Vector3{0, 0, 0}));
  EXPECT_EQ(own.radius, 1.0f);
  EXPECT_EQ(StyleName(model.Get()), "");  // no scene graph, no name yet

  EXPECT_EQ(model->GetShaderIndex(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(model->GetStyleIndex(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(model->GetCollisionFlag(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(model->GetOwnBoundingSphere(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(model->GetStyleName(nullptr), IFX_E_NULL_ARGUMENT);

  IFXPtr<IFXNode> node;
  IFXPtr<IFXLight> light;
  IFXPtr<IFXView> view;
  // A model can be had as a node, but not as one of the other node kinds.
  EXPECT_EQ(model.Query(node), IFX_SUCCESS);
  EXPECT_EQ(model.Query(light), IFX_E_NOT_SUPPORTED);
  EXPECT_EQ(model.Query(view), IFX_E_NOT_SUPPORTED);
}

TEST_F(ModelTest, SettersStoreTheirWords) {
  IFXPtr<IFXModel> model = Create<IFXModel>(CID_CIFXModel);
  int object = 0;
  // A real address uses the width of a pointer; a setter that kept only 32 bits would lose the
  // upper half of it on a 64-bit platform.
  const CollisionWord pointer = reinterpret_cast<CollisionWord>(&object);
  EXPECT_EQ(model->SetCollisionFlag(pointer), IFX_SUCCESS);
  CollisionWord collision = 0;
  model->GetCollisionFlag(&collision);
  EXPECT_EQ(collision, pointer);
  EXPECT_EQ(model->SetShaderIndex(4), IFX_SUCCESS);
  U32 shader = 0;
  model->GetShaderIndex(&shader);
  EXPECT_EQ(shader, 4u);
  model->SetVisibility(3);
  model->SetModelWord1(5);
  model->SetModelWord2(6);
  model->SetModelWord3(7);
  // This setter returns the stored value, not a result code.
  EXPECT_EQ(model->SetDebugDrawFlag(2), 2u);
  // One decimal digit per word, 3000 + 500 + 60 + 7, so two words stored in each other's place
  // show up as swapped digits.
  EXPECT_EQ(model->GetVisibility() * 1000 + model->GetModelWord1() * 100 + model->GetModelWord2() * 10 +
                model->GetModelWord3(),
            3567u);
}

// ---------------------------------------------------------------------------
// Styles

// A model takes its node-palette name as its style name; the style is made
// with one shader index 0 per mesh, and shared by name.
TEST_F(ModelTest, TheStyleIsNamedAfterTheNodeAndSharedByName) {
  IFXPtr<FakeModelResource> resource;
  // The numbers are face counts, so the resource has three meshes and its style gets three shader
  // entries.
  const U32 index = Resource({1, 2, 3}, &resource);
  IFXPtr<IFXModel> box = Model("Box");
  EXPECT_EQ(box->SetResourceIndex(index), IFX_SUCCESS);
  const U32 style = StyleIndex(box.Get());
  ASSERT_NE(style, 0xFFFFFFFFu);
  EXPECT_EQ(StyleName(box.Get()), "Box");
  KitString name;
  resource->Data().styles->GetName(style, &name);
  EXPECT_EQ(name.View(), "Box");
  EXPECT_EQ(resource->Data().StyleShaders(style), (std::vector<U32>{0, 0, 0}));

  IFXPtr<IFXModel> other = Model("Other");
  const KitString boxName("Box");
  EXPECT_EQ(other->SetStyleName(nullptr), IFX_E_NULL_ARGUMENT);
  // Set before the binding, so the lookup in the resource's palette goes by "Box" and not by the
  // node name "Other".
  EXPECT_EQ(other->SetStyleName(&boxName), IFX_SUCCESS);
  other->SetResourceIndex(index);
  EXPECT_EQ(StyleIndex(other.Get()), style);
  // Still one entry: the second model found the style and did not make another of the same name.
  EXPECT_EQ(EntryCount(resource->Data().styles.Get()), 1u);
}

TEST_F(ModelTest, NoStyleIsMadeForAResourceWithoutMeshes) {
  IFXPtr<FakeModelResource> empty, none;
  const U32 emptyIndex = Resource({}, &empty);
  // Sets an empty mesh list explicitly, while `none` never has its meshes set; neither case may
  // lead to a style.
  empty->Data().SetMeshes({});
  const U32 noneIndex = Resource({}, &none);
  IFXPtr<IFXModel> model = Model("Plain");
  for (U32 index : {emptyIndex, noneIndex}) {
    EXPECT_EQ(model->SetResourceIndex(index), IFX_SUCCESS);
    EXPECT_EQ(StyleIndex(model.Get()), 0xFFFFFFFFu);
  }
  EXPECT_EQ(EntryCount(empty->Data().styles.Get()), 0u);
  EXPECT_EQ(EntryCount(none->Data().styles.Get()), 0u);
}

// Moving to a resource with more meshes keeps the shaders of the meshes both
// have and gives the new ones shader 0.
TEST_F(ModelTest, ARebindCarriesTheShadersOver) {
  IFXPtr<FakeModelResource> two, four;
  const U32 twoIndex = Resource({1, 1}, &two);
  const U32 fourIndex = Resource({1, 1, 1, 1}, &four);
  IFXPtr<IFXModel> model = Model("Carried");
  model->SetResourceIndex(twoIndex);
  IFXPtr<IFXStyle> style;
  ASSERT_EQ(two->Data().styles->GetResourceInterface(StyleIndex(model.Get()), IID_IFXStyle, style.Receive()),
            IFX_SUCCESS);
  // Changes the style object in the old resource's palette; the rebind has to read the shaders
  // from there.
  style->SetShaderIndex(0, 5);
  style->SetShaderIndex(1, 7);

  model->SetResourceIndex(fourIndex);
  // The index now refers to the palette of `four`, where a style was made for this model: 5 and 7
  // come from the old style, the two further meshes get 0.
  EXPECT_EQ(four->Data().StyleShaders(StyleIndex(model.Get())), (std::vector<U32>{5, 7, 0, 0}));

  // Unbinding also clears the style index, which would otherwise point into the palette of a
  // resource no longer in use.
  model->SetResourceIndex(0xFFFFFFFFu);
  EXPECT_EQ(StyleIndex(model.Get()), 0xFFFFFFFFu);
}

// A style that cannot be looked up leaves the index unset without an error,
// and a later query tries again.
TEST_F(ModelTest, AFailedRebindIsTriedAgainLater) {
  IFXPtr<IFXModel> model = Create<IFXModel>(CID_CIFXModel);
  model->SetSceneGraph(m_scene.Get());  // not named in the node palette
  const U32 index = Resource({1});
  // Binding succeeds although there is no name to make a style under.
  EXPECT_EQ(model->SetResourceIndex(index), IFX_SUCCESS);
  EXPECT_EQ(StyleIndex(model.Get()), 0xFFFFFFFFu);
  // Only the name is added and the resource is not set again; the next StyleIndex call does the
  // work that was left over.
  m_scene->Add(kNodePalette, "Late", model.Get());
  EXPECT_NE(StyleIndex(model.Get()), 0xFFFFFFFFu);
  EXPECT_EQ(StyleName(model.Get()), "Late");
}

// A style that cannot be made leaves no half-made entry behind.
TEST_F(ModelTest, AStyleThatCannotBeMadeLeavesNoEntry) {
  IFXPtr<FakeModelResource> resource;
  const U32 index = Resource({1, 1}, &resource);
  IFXPtr<IFXModel> model = Model("Unstyled");
  {
    // Refuses to create styles until the end of the block. The query belongs inside it, because it
    // tries again and has to fail as well.
    ScopedFactory refuse(CID_CIFXStyle, ReturnUnsupported);
    EXPECT_EQ(model->SetResourceIndex(index), IFX_SUCCESS);
    EXPECT_EQ(StyleIndex(model.Get()), 0xFFFFFFFFu);
  }
  // Checked before the next StyleIndex call, which makes the style and would hide an entry left
  // over from the failed attempt.
  EXPECT_EQ(EntryCount(resource->Data().styles.Get()), 0u);
  EXPECT_NE(StyleIndex(model.Get()), 0xFFFFFFFFu);  // tried again, now with success
  EXPECT_EQ(EntryCount(resource->Data().styles.Get()), 1u);
}

TEST_F(ModelTest, RefreshStyleTakesTheEntrysName) {
  IFXPtr<FakeModelResource> resource;
  const U32 index = Resource({1}, &resource);
  // Put into the palette directly, so this entry exists beside the style the model gets under its
  // own name when it is bound.
  const U32 chosen = resource->Data().AddStyle("Chosen", {3}, m_scene.Get());
  IFXPtr<IFXModel> model = Model("Named");
  model->SetResourceIndex(index);
  // Moves the model to the given entry and takes over that entry's name, so index and name keep
  // describing the same style.
  EXPECT_EQ(model->RefreshStyle(chosen), IFX_SUCCESS);
  EXPECT_EQ(StyleIndex(model.Get()), chosen);
  EXPECT_EQ(StyleName(model.Get()), "Chosen");
  // No entry has index 55. The model below has neither scene graph nor resource and gives a
  // different error.
  EXPECT_EQ(model->RefreshStyle(55), IFX_E_OUT_OF_RANGE);
  IFXPtr<IFXModel> loose = Create<IFXModel>(CID_CIFXModel);
  EXPECT_EQ(loose->RefreshStyle(0), IFX_E_NOT_SET_UP);
}

TEST_F(ModelTest, ANewResourceDropsTheParameterChainAndTheCollisionWord) {
  const U32 first = Resource({1});
  const U32 second = Resource({1});
  IFXPtr<IFXModel> model = Model("Switch");
  model->SetResourceIndex(first);
  model->AppendModifierParam(Make<FakeModifierParam>().Get());
  model->SetCollisionFlag(1);

  // Binding the same index again changes nothing: the parameter chain and the collision word
  // survive.
  EXPECT_EQ(model->SetResourceIndex(first), IFX_SUCCESS);
  // The returned pointer carries a reference for the caller, so it is adopted, which releases it
  // without adding another.
  IFXPtr<IFXModifierParam> head = IFXPtr<IFXModifierParam>::Adopt(model->GetFirstModifierParam());
  EXPECT_TRUE(head);
  CollisionWord collision = 0;
  model->GetCollisionFlag(&collision);
  EXPECT_EQ(collision, 1u);

  // Both resources have one mesh with one face, so it is the new index and not different content
  // that drops the chain and the word.
  EXPECT_EQ(model->SetResourceIndex(second), IFX_SUCCESS);
  EXPECT_EQ(model->GetFirstModifierParam(), nullptr);
  model->GetCollisionFlag(&collision);
  EXPECT_EQ(collision, 0u);
  U32 index = 0;
  model->GetResourceIndex(&index);
  EXPECT_EQ(index, second);
}

// ---------------------------------------------------------------------------
// Marks and priorities

TEST_F(ModelTest, AModelMarksItsResource) {
  IFXPtr<FakeModelResource> resource;
  const U32 index = Resource({1}, &resource);
  // A palette entry with no resource behind it. Marking a model bound to it succeeds with nothing
  // to mark.
  const U32 empty = m_scene->Add(kModelPalette, "empty", nullptr);
  IFXPtr<IFXModel> model = Model("Marked");
  // Without a scene graph Mark fails; with one, a missing resource is no error.
  EXPECT_EQ(Create<IFXModel>(CID_CIFXModel)->Mark(), IFX_E_NOT_SET_UP);
  EXPECT_EQ(model->Mark(), IFX_SUCCESS);  // no resource yet

  model->SetResourceIndex(empty);
  EXPECT_EQ(model->Mark(), IFX_SUCCESS);
  model->SetResourceIndex(index);
  EXPECT_EQ(model->Mark(), IFX_SUCCESS);
  U32 marked = 0;
  resource->Marked(&marked);
  EXPECT_EQ(marked, 1u);
}

// A model only ever lowers its resource's priority; a light passes its
// caller's choice on.
TEST_F(ModelTest, PrioritiesReachTheResources) {
  IFXPtr<FakeModelResource> resource;
  const U32 index = Resource({1}, &resource);
  IFXPtr<IFXModel> model = Model("Prior");
  model->SetResourceIndex(index);
  model->SetPriority(10, 1, 0);
  EXPECT_EQ(resource->GetPriority(), 10u);
  EXPECT_EQ(model->GetPriority(), 10u);
  // The model takes 50 for itself, while the resource keeps the lower 10, so a less urgent model
  // cannot push back a resource already asked for earlier.
  model->SetPriority(50, 1, 0);
  EXPECT_EQ(resource->GetPriority(), 10u);
  EXPECT_EQ(model->GetPriority(), 50u);

  IFXPtr<IFXLightResource> lightResource = Create<IFXLightResource>(CID_CIFXLightResource);
  const U32 lightIndex = m_scene->Add(kLightPalette, "lamp", lightResource.Get());
  IFXPtr<IFXLight> light = Create<IFXLight>(CID_CIFXLight);
  light->SetSceneGraph(m_scene.Get());
  light->SetLightResourceIndex(lightIndex);
  // Starts the resource below the light's first request, to show the difference: the light raises
  // 5 to 10, where a model would have left it at 5.
  lightResource->SetPriority(5, 0, 0);
  light->SetPriority(10, 1, 0);
  EXPECT_EQ(lightResource->GetPriority(), 10u);
  // With 1 as the last argument the light's 20 does not replace the resource's 10.
  light->SetPriority(20, 1, 1);
  EXPECT_EQ(lightResource->GetPriority(), 10u);
}

// ---------------------------------------------------------------------------
// Lights

TEST_F(ModelTest, ALightAndItsResource) {
  IFXPtr<IFXLight> light = Create<IFXLight>(CID_CIFXLight);
  ASSERT_TRUE(light);
  U32 index = 9;
  EXPECT_EQ(light->GetLightResourceIndex(nullptr), IFX_E_NULL_ARGUMENT);
  light->GetLightResourceIndex(&index);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(light->SetLightResourceIndex(3), IFX_SUCCESS);
  // 0 is the value of a light without a resource and cannot be set; the refused call leaves the
  // earlier 3 in place.
  EXPECT_EQ(light->SetLightResourceIndex(0), IFX_E_GENERAL);
  light->GetLightResourceIndex(&index);
  EXPECT_EQ(index, 3u);

  // A made-up address that is never followed. It shows that the failing call writes null to the
  // output, which a null start value would hide.
  IFXLightResource* resource = reinterpret_cast<IFXLightResource*>(8);
  EXPECT_EQ(light->GetLightResource(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(light->GetLightResource(&resource), IFX_E_NOT_SET_UP);
  EXPECT_EQ(resource, nullptr);

  IFXPtr<IFXLightResource> lamp = Create<IFXLightResource>(CID_CIFXLightResource);
  lamp->SetSceneGraph(m_scene.Get());
  light->SetLightResourceIndex(m_scene->Add(kLightPalette, "lamp", lamp.Get()));
  light->SetSceneGraph(m_scene.Get());
  IFXPtr<IFXLightResource> held;
  EXPECT_EQ(light->GetLightResource(held.ReceiveTyped()), IFX_SUCCESS);
  EXPECT_EQ(held.Get(), lamp.Get());
  // Makes earlier marks stale. The lamp has to read as unmarked first, or the check after Mark
  // would prove nothing.
  ASSERT_EQ(m_scene->AdvanceMark(), IFX_SUCCESS);
  U32 marked = 9;
  ASSERT_EQ(lamp->Marked(&marked), IFX_SUCCESS);
  EXPECT_EQ(marked, 0u);
  EXPECT_EQ(light->Mark(), IFX_SUCCESS);
  ASSERT_EQ(lamp->Marked(&marked), IFX_SUCCESS);
  EXPECT_EQ(marked, 1u);

  light->SetLightResourceIndex(40);  // names nothing: no failure
  EXPECT_EQ(light->Mark(), IFX_SUCCESS);
  EXPECT_EQ(light->DisableLight(nullptr, 0), IFX_E_NULL_ARGUMENT);
  // The result is not looked at; the call only has to return when given null.
  light->ApplyLight(nullptr, 0);

  IFXPtr<IFXModel> notModel;
  EXPECT_EQ(light.Query(notModel), IFX_E_NOT_SUPPORTED);
}

// ---------------------------------------------------------------------------
// Bounds

TEST_F(ModelTest, TheSphereIsCarriedIntoWorldSpaceAndMergedUpwards) {
  IFXPtr<FakeModelResource> resource;
  const U32 index = Resource({1}, &resource);
  resource->Data().sphere = {{1, 2, 3}, 2};
  IFXPtr<IFXNode> group = Create<IFXNode>(CID_CIFXGroup);
  group->SetSceneGraph(m_scene.Get());
  IFXPtr<IFXModel> model = Model("Bounded");
  model->SetParent(group.Get());
  model->SetResourceIndex(index);
  IFXPtr<FakeModifierParam> param = Make<FakeModifierParam>();
  model->AppendModifierParam(param.Get());
  Matrix4x4 m;
  m.m[0] = 2.0f;  // x axis twice as long
  // Column 3 holds the translation, so the model's space is stretched along x and then moved by
  // 10.
  m.SetColumn(3, {10, 0, 0});
  model->SetMatrix(&m);

  // Asked of the group, the update travels down to the model and from there to its resource, with
  // the model and the head of its parameter chain passed along.
  EXPECT_EQ(group->UpdateBoundingSphere(), IFX_SUCCESS);
  EXPECT_EQ(resource->updates, 1u);
  EXPECT_EQ(resource->updatedNode, static_cast<IFXNode*>(model.Get()));
  EXPECT_EQ(resource->updatedParam, static_cast<IFXModifierParam*>(param.Get()));
  EXPECT_EQ(resource->Data().changeFlags, 0u);

  BoundingSphere own, sphere;
  model->GetOwnBoundingSphere(&own);
  // The centre (1, 2, 3) becomes (2 * 1 + 10, 2, 3). The radius 2 doubles with the stretched x
  // axis, although y and z keep their length, so the sphere still encloses the stretched shape.
  EXPECT_EQ(own.centre, (Vector3{12, 2, 3}));
  EXPECT_EQ(own.radius, 4.0f);
  group->GetBoundingSphere(&sphere);
  // The model is the group's only child, so the merged sphere equals the model's own.
  EXPECT_EQ(sphere.centre, own.centre);
  EXPECT_EQ(sphere.radius, own.radius);

  resource->updateResult = IFX_E_GENERAL;  // a failed update leaves the model without a sphere
  group->UpdateBoundingSphere();
  model->GetBoundingSphere(&sphere);
  // A negative radius marks an empty sphere; a radius of 0 would still be a point.
  EXPECT_LT(sphere.radius, 0.0f);
  EXPECT_EQ(model->GetWorldBoundingSphere(nullptr), IFX_E_NULL_ARGUMENT);
}

// An empty sphere is brought up to date when it is asked for.
TEST_F(ModelTest, GetBoundingSphereUpdatesAnEmptySphere) {
  IFXPtr<FakeModelResource> resource;
  const U32 index = Resource({1}, &resource);
  IFXPtr<IFXModel> model = Model("Lazy");
  model->SetResourceIndex(index);
  BoundingSphere sphere;
  EXPECT_EQ(model->GetBoundingSphere(&sphere), IFX_SUCCESS);
  EXPECT_EQ(sphere.radius, 1.0f);
  // A fresh model's own sphere has radius 1 too, so it is the update count that proves the query
  // reached the resource.
  EXPECT_EQ(resource->updates, 1u);
}

TEST_F(ModelTest, FaceCountsAddUpOverTheSubtree) {
  IFXPtr<IFXNode> group = Create<IFXNode>(CID_CIFXGroup);
  group->SetSceneGraph(m_scene.Get());
  IFXPtr<IFXModel> first = Model("first"), second = Model("second"), inner = Model("inner");
  first->SetResourceIndex(Resource({3, 4}));
  second->SetResourceIndex(Resource({5}));
  inner->SetResourceIndex(Resource({100}));
  first->SetParent(group.Get());
  second->SetParent(group.Get());
  // Hangs one level deeper than the others, so a sum over direct children alone would miss its 100
  // faces.
  inner->SetParent(second.Get());
  U32 total = 0;
  group->AccumulateStatistic(1, &total);
  // 3 + 4 from the first, 5 from the second and 100 from the inner model.
  EXPECT_EQ(total, 112u);
  total = 0;
  // No node here adds anything for statistic 2, so the total stays at 0.
  group->AccumulateStatistic(2, &total);
  EXPECT_EQ(total, 0u);
  group->AccumulateStatistic(1, nullptr);
}

// ---------------------------------------------------------------------------
// Gathering

class GatherTest : public ModelTest {
 protected:
  static std::vector<IFXModel*> Gathered(const FakeModelGroup& group) {
    return std::vector<IFXModel*>(group.models, group.models + group.count);
  }
  // As a member it stays in force for the whole test. The casts to FakeModelGroup rely on it,
  // since they are right only for groups made by this factory.
  ScopedFactory m_groups{CID_CIFXModelGroup, MakeFactory<FakeModelGroup>};
};

TEST_F(GatherTest, CollisionModelsAreGatheredChildrenFirst) {
  IFXPtr<IFXNode> root = Create<IFXNode>(CID_CIFXGroup);
  root->SetSceneGraph(m_scene.Get());
  IFXPtr<IFXModel> a = Model("a"), b = Model("b"), c = Model("c"), d = Model("d");
  a->SetParent(root.Get());
  b->SetParent(root.Get());
  c->SetParent(root.Get());
  d->SetParent(a.Get());

  IFXModelGroup* out = reinterpret_cast<IFXModelGroup*>(8);
  EXPECT_EQ(root->GetModelGroup(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(root->GetModelGroup(&out), IFX_W_NO_COLLISION_MODEL);
  // Without a collision model the output keeps its old value, so callers have to look at the
  // result before they use the pointer.
  EXPECT_EQ(out, reinterpret_cast<IFXModelGroup*>(8));

  for (IFXModel* model : {a.Get(), c.Get(), d.Get()}) model->SetCollisionFlag(1);
  ASSERT_EQ(root->GetModelGroup(&out), IFX_SUCCESS);
  // `d` comes before its parent `a`, then `c`; `b` has no collision word and is left out.
  EXPECT_EQ(Gathered(*static_cast<FakeModelGroup*>(out)), (std::vector<IFXModel*>{d.Get(), a.Get(), c.Get()}));

  // Each node keeps its own gathering: a second node's walk leaves the first
  // group's models as they were.
  IFXModelGroup* inner = nullptr;
  // The node asked is not part of its own gathering: `a` carries a collision word, yet only its
  // child `d` is listed.
  ASSERT_EQ(a->GetModelGroup(&inner), IFX_SUCCESS);
  EXPECT_EQ(Gathered(*static_cast<FakeModelGroup*>(inner)), std::vector<IFXModel*>{d.Get()});
  EXPECT_EQ(Gathered(*static_cast<FakeModelGroup*>(out)), (std::vector<IFXModel*>{d.Get(), a.Get(), c.Get()}));

  const Vector3 origin, direction{1, 0, 0};
  IFXPtr<IFXSimpleList> picks;
  EXPECT_EQ(root->Pick(&origin, &direction, picks.ReceiveTyped()), IFX_SUCCESS);  // none is bound
  EXPECT_FALSE(picks);
}

TEST_F(ModelTest, ANodeWithoutModelGroupAnswersNotSetUp) {
  ScopedFactory none(CID_CIFXModelGroup, ReturnUnsupported);
  IFXPtr<IFXModel> model = Model("alone"), child = Model("child");
  child->SetParent(model.Get());
  // Gives the walk a model to gather, so the answer reports the refused group and not a lack of
  // collision models.
  child->SetCollisionFlag(1);
  IFXModelGroup* out = nullptr;
  EXPECT_EQ(model->GetModelGroup(&out), IFX_E_NOT_SET_UP);
  // The missing scene graph is reported ahead of the null arguments; a model that has one gets as
  // far as the argument check.
  EXPECT_EQ(Create<IFXModel>(CID_CIFXModel)->Draw(nullptr, 0, nullptr, nullptr), IFX_E_NOT_SET_UP);
  EXPECT_EQ(model->Draw(nullptr, 0, nullptr, nullptr), IFX_E_NULL_ARGUMENT);
}

}  // namespace

}  // namespace cifx_model_test
