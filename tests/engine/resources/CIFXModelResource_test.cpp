/*
 * Drives a model resource through its public calls and checks what it stores, what it passes on
 * and what it takes over. Tests that need full geometry start from CompiledModel, which wires a
 * fixture's meshes, records and adjacency into a model data and hands that to the resource
 * together with a controller and an update builder. From then on a factor set on the resource
 * moves the controller, the controller changes the meshes, and the builder keeps the adjacency in
 * step. Later tests cover failed and repeated hand-overs, the modifier chain and the range of the
 * automatic factor.
 */
#include "CIFXModelResource.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "BoundingSphere.h"
#include "CIFXModifierParam.h"
#include "ComponentRegistry.h"
#include "ComponentTestKit.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "IFXPalette.h"
#include "IFXSceneGraph.h"
#include "IFXStyle.h"
#include "KitString.h"
#include "MeshAdjacency.h"
#include "NeighborBuilder.h"
#include "ProgressiveFixture.h"
#include "ResolutionController.h"
#include "ResolutionUpdateBuilder.h"
#include "SceneFakes.h"
#include "UpdateRecordTable.h"

namespace cifx_model_resource_test {

namespace {

using fakes::ModelDataStub;

// The cast is unchecked, so call this only on a modifier whose data source is a model data. A
// modifier without a source is tested through GetDataSource itself.
IFXPtr<IFXModelData> DataOf(IFXModifier& modifier) {
  return IFXPtr<IFXModelData>::Adopt(static_cast<IFXModelData*>(modifier.GetDataSource()));
}

// A model resource made as the geometry compiler makes one: the controller
// at the highest resolution, the adjacency and its update builder, the
// records and the group handed to a model data with one default style.
struct CompiledModel {
  // Declared first and so destroyed last, after the resource and the model data that work on its
  // meshes.
  std::unique_ptr<ProgressiveFixture> fixture;
  IFXPtr<IFXSceneGraph> sceneGraph = Make<IFXSceneGraph>(CID_CIFXSceneGraph);
  IFXPtr<IFXModelResource> resource = Make<IFXModelResource>(CID_CIFXModelResource);
  IFXPtr<IFXModelData> data = Make<IFXModelData>(CID_CIFXModelData);
  // Plain pointers, because the resource takes both objects over at the end of the constructor.
  // Nothing here deletes them, and they are good only while the resource still holds them.
  ResolutionController* controller = CreateResolutionController();
  ResolutionUpdateBuilder* builder = CreateResolutionUpdateBuilder();

  // The order matters. The scene graph goes in first, since setting it replaces the model data and
  // drops the resolution objects. The controller and the builder are set up while the fixture
  // still owns the group and the records, and SetModelData comes last. The checks are EXPECT
  // because an ASSERT contains a return statement that a constructor does not allow.
  explicit CompiledModel(std::unique_ptr<ProgressiveFixture> made) : fixture(std::move(made)) {
    ProgressiveFixture& f = *fixture;
    EXPECT_EQ(resource->SetSceneGraph(sceneGraph.Get()), IFX_SUCCESS);
    EXPECT_EQ(controller->Initialize(f.group.get(), f.records.get()), IFX_SUCCESS);
    MeshAdjacency* adjacency = new MeshAdjacency();
    EXPECT_EQ(adjacency->Allocate(f.group.get()), IFX_SUCCESS);
    // The rings are built from the full meshes, before any factor is set, so the builder starts
    // from the same resolution as the controller.
    EXPECT_EQ(NeighborBuilder::Build(adjacency, f.group.get(), f.vertexMap.get()), IFX_SUCCESS);
    f.group->SetMeshAdjacency(adjacency);
    EXPECT_EQ(builder->Build(f.group.get(), controller, adjacency, f.records.get(), f.vertexMap.get()), IFX_SUCCESS);
    // After these two releases f.records and f.group are null. Tests therefore reach the geometry
    // through f.meshes or through the model data.
    EXPECT_EQ(data->SetUpdateRecordGroup(f.records.release()), IFX_SUCCESS);
    EXPECT_EQ(data->SetMeshGroup(f.group.release(), sceneGraph.Get()), IFX_SUCCESS);
    IFXPtr<IFXPalette> styles;
    EXPECT_EQ(data->GetStylePalette(styles.ReceiveTyped()), IFX_SUCCESS);
    IFXPtr<IFXStyle> style = Make<IFXStyle>(CID_CIFXStyle);
    // Sized by the mesh count, so that each mesh has its own shader entry in the style.
    EXPECT_EQ(style->SetSize(f.meshes->GetNumMeshes(), sceneGraph.Get()), IFX_SUCCESS);
    const KitString name("default");
    EXPECT_EQ(styles->SetDefaultName(&name), IFX_SUCCESS);
    EXPECT_EQ(styles->SetDefaultResource(style.Get()), IFX_SUCCESS);
    EXPECT_EQ(resource->SetModelData(data.Get(), controller, builder), IFX_SUCCESS);
  }
};

TEST(CIFXModelResourceTest, ANewResourceHasNoGeometry) {
  IFXPtr<IFXModelResource> resource = Make<IFXModelResource>(CID_CIFXModelResource);
  IFXPtr<IFXModifier> modifier;
  IFXPtr<IFXMarker> marker;
  ASSERT_EQ(resource.Query(modifier), IFX_SUCCESS);
  ASSERT_EQ(resource.Query(marker), IFX_SUCCESS);
  EXPECT_EQ(resource->GetModifierFlag(), 1u);
  EXPECT_EQ(resource->GetDataSource(), nullptr);
  I32 mode = 0;
  F32 value = 0;
  // The start value differs from a plausible answer such as 0, which would otherwise hide a call
  // that writes nothing.
  U32 count = 7;
  EXPECT_EQ(resource->GetResolutionMode(&mode), IFX_SUCCESS);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(resource->GetResolutionBias(&value), IFX_SUCCESS);
  EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(resource->GetResolutionFactor(&value), IFX_SUCCESS);
  EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(resource->GetResolutionCount(&count), IFX_E_NOT_SET_UP);
  // The address serves as a non-null mark and is only compared, never followed. Had the pointer
  // started as null, a failing call that wrote null would look the same as one that left it alone.
  ResolutionController* controller = reinterpret_cast<ResolutionController*>(&count);
  EXPECT_EQ(resource->GetResolutionController(&controller), IFX_E_NOT_SET_UP);
  EXPECT_EQ(controller, reinterpret_cast<ResolutionController*>(&count));  // untouched
  ResolutionUpdateBuilder* builder = nullptr;
  EXPECT_EQ(resource->GetUpdateBuilder(&builder), IFX_E_NOT_SET_UP);
  IFXPtr<IFXPalette> palette;
  EXPECT_EQ(resource->GetStylePalette(palette.ReceiveTyped()), IFX_E_NOT_SET_UP);

  // The null check comes before the set-up check: with a valid pointer the count, controller,
  // builder and palette calls above gave IFX_E_NOT_SET_UP on this same resource.
  EXPECT_EQ(resource->GetResolutionMode(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(resource->GetResolutionBias(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(resource->GetResolutionFactor(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(resource->GetResolutionCount(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(resource->GetResolutionController(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(resource->GetUpdateBuilder(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(resource->GetStylePalette(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(resource->GetStyle(0, nullptr), IFX_E_NULL_ARGUMENT);
}

TEST(CIFXModelResourceTest, BiasModeAndFactorChecks) {
  IFXPtr<IFXModelResource> resource = Make<IFXModelResource>(CID_CIFXModelResource);
  EXPECT_EQ(resource->SetResolutionBias(-0.1f), IFX_E_OUT_OF_RANGE);
  // A comparison with NaN is false, so a check written as "less than 0" would let it through. The
  // range test has to refuse it as well.
  EXPECT_EQ(resource->SetResolutionBias(std::numeric_limits<F32>::quiet_NaN()), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(resource->SetResolutionBias(0.0f), IFX_SUCCESS);
  // Unlike the bias, the mode has no range: a negative value is accepted and comes back as it was
  // given.
  EXPECT_EQ(resource->SetResolutionMode(-7), IFX_SUCCESS);
  I32 mode = 0;
  resource->GetResolutionMode(&mode);
  EXPECT_EQ(mode, -7);

  // The range is checked before the set-up: these factors are refused as out of range although
  // there is no model data yet, while the valid 0.5 below gets as far as IFX_E_NOT_SET_UP.
  for (F32 factor : {1.5f, -0.1f, std::numeric_limits<F32>::quiet_NaN()}) {
    EXPECT_EQ(resource->SetResolutionFactor(factor), IFX_E_OUT_OF_RANGE) << factor;
  }
  EXPECT_EQ(resource->SetResolutionFactor(0.5f), IFX_E_NOT_SET_UP);  // no model data yet
  IFXPtr<IFXSceneGraph> sceneGraph = Make<IFXSceneGraph>(CID_CIFXSceneGraph);
  // Setting the scene graph also creates a model data, which is all that SetResolutionFactor was
  // lacking.
  ASSERT_EQ(resource->SetSceneGraph(sceneGraph.Get()), IFX_SUCCESS);
  EXPECT_EQ(resource->SetResolutionFactor(0.5f), IFX_SUCCESS);  // no controller: only stored
  F32 factor = 0;
  resource->GetResolutionFactor(&factor);
  EXPECT_EQ(factor, 0.5f);
}

TEST(CIFXModelResourceTest, SetSceneGraphGivesAFreshModelData) {
  IFXPtr<IFXModelResource> resource = Make<IFXModelResource>(CID_CIFXModelResource);
  IFXPtr<IFXSceneGraph> sceneGraph = Make<IFXSceneGraph>(CID_CIFXSceneGraph);
  ASSERT_EQ(resource->SetSceneGraph(sceneGraph.Get()), IFX_SUCCESS);
  IFXSceneGraph* stored = nullptr;
  resource->GetSceneGraphPointer(&stored);
  EXPECT_EQ(stored, sceneGraph.Get());
  IFXPtr<IFXModelData> first = DataOf(*resource);
  ASSERT_TRUE(first);
  // The model data names the resource as its owner, so the resource must take its name out again
  // whenever it lets go of that data.
  IFXModifier* owner = nullptr;
  first->GetOwner(&owner);
  EXPECT_EQ(owner, static_cast<IFXModifier*>(resource.Get()));
  ASSERT_EQ(resource->SetSceneGraph(sceneGraph.Get()), IFX_SUCCESS);
  // The test still holds the first model data, so its address cannot have been reused and the
  // inequality proves that a new object was made.
  EXPECT_NE(DataOf(*resource), first);
  first->GetOwner(&owner);
  EXPECT_EQ(owner, nullptr);  // the replaced model data no longer names the resource
}

TEST(CIFXModelResourceTest, AResourceGoingAwayLeavesNoOwnerBehind) {
  IFXPtr<IFXModelData> data;
  {
    CompiledModel model(MakeGridFixture(4, 3, 2, 1));
    // This reference keeps the model data alive past the block, while the resource is destroyed at
    // the closing brace.
    data = model.data;
  }
  // Starts as its own address, which is not null, so a null afterwards must have been written by
  // GetOwner.
  IFXModifier* owner = reinterpret_cast<IFXModifier*>(&owner);
  ASSERT_EQ(data->GetOwner(&owner), IFX_SUCCESS);
  EXPECT_EQ(owner, nullptr);
  // Invalidating first makes the sphere request work afresh instead of returning a stored result.
  // With the resource already destroyed, an owner pointer left behind could be followed here.
  data->InvalidateBounds();
  BoundingSphere sphere;
  EXPECT_EQ(data->GetBoundingSphere(&sphere), IFX_SUCCESS);
}

TEST(CIFXModelResourceTest, TheFactorChoosesTheResolution) {
  CompiledModel model(MakeGridFixture(5, 2, 1, 4));  // ten author vertices: ten resolutions
  U32 count = 0;
  ASSERT_EQ(model.resource->GetResolutionCount(&count), IFX_SUCCESS);
  EXPECT_EQ(count, 10u);
  ResolutionController* controller = nullptr;
  ASSERT_EQ(model.resource->GetResolutionController(&controller), IFX_SUCCESS);
  EXPECT_EQ(controller, model.controller);
  EXPECT_EQ(controller->GetResolution(), 10u);

  // Clears whatever flags the set-up left, so that the next read shows the effect of this one
  // factor.
  model.data->SetChangeFlags(0);
  ASSERT_EQ(model.resource->SetResolutionFactor(0.55f), IFX_SUCCESS);
  EXPECT_EQ(controller->GetResolution(), 5u);  // 5.5 truncated
  // The flag is 0x20, raised because the controller moved from 10 to 5.
  EXPECT_EQ(model.data->GetChangeFlags(), 32u);
  model.data->SetChangeFlags(0);
  // 0.57 of 10 is 5.7, which truncates to the 5 already in place. The factor itself is still
  // stored, as the getter shows below.
  ASSERT_EQ(model.resource->SetResolutionFactor(0.57f), IFX_SUCCESS);
  EXPECT_EQ(controller->GetResolution(), 5u);
  EXPECT_EQ(model.data->GetChangeFlags(), 0u);  // nothing changed, no flag
  F32 factor = 0;
  model.resource->GetResolutionFactor(&factor);
  EXPECT_EQ(factor, 0.57f);
  ASSERT_EQ(model.resource->SetResolutionFactor(0.0f), IFX_SUCCESS);
  // Resolution 0 leaves the mesh without faces, so the factor reaches the geometry and not just
  // the controller's counter.
  EXPECT_EQ(model.fixture->meshes->GetMesh(0)->GetNumFaces(), 0u);
  ASSERT_EQ(model.resource->SetResolutionFactor(1.0f), IFX_SUCCESS);
  EXPECT_EQ(controller->GetResolution(), 10u);
}

TEST(CIFXModelResourceTest, FactorOneReachesEveryResolutionOfALargeModel) {
  // Above 2^24 resolutions a count no longer fits a float exactly: factor 1
  // must still give the highest resolution, factor 0.5 the exact half.
  const U32 resolutions = (1u << 24) + 1;
  // The group has no meshes and the table no records. The counts are set by hand, so the
  // arithmetic can be tested at this size without building geometry. Both objects are declared
  // before the resource and so outlive the controller it takes, which works on them.
  IFXMeshGroup group;
  ASSERT_EQ(group.Allocate(0), IFX_SUCCESS);
  UpdateRecordTable records;
  ASSERT_EQ(records.Allocate(0), IFX_SUCCESS);
  records.SetHighestResolution(resolutions);
  records.SetResolutionCount(resolutions);
  ResolutionController* controller = CreateResolutionController();
  ASSERT_EQ(controller->Initialize(&group, &records), IFX_SUCCESS);
  IFXPtr<IFXModelResource> resource = Make<IFXModelResource>(CID_CIFXModelResource);
  IFXPtr<IFXModelData> data = Make<IFXModelData>(CID_CIFXModelData);
  // The update builder is optional: a null one is accepted here, while null model data or a null
  // controller is refused.
  ASSERT_EQ(resource->SetModelData(data.Get(), controller, nullptr), IFX_SUCCESS);

  // Going to 0 first makes the next call a real move over the whole range, whatever resolution the
  // controller started at.
  ASSERT_EQ(resource->SetResolutionFactor(0.0f), IFX_SUCCESS);
  EXPECT_EQ(controller->GetResolution(), 0u);
  // As a float, 2^24 + 1 = 16777217 rounds to 16777216, so a product taken in floats would stop
  // one resolution short.
  ASSERT_EQ(resource->SetResolutionFactor(1.0f), IFX_SUCCESS);
  EXPECT_EQ(controller->GetResolution(), resolutions);
  // Half of 16777217 is 8388608.5, truncated to 8388608, which is what the integer division gives.
  ASSERT_EQ(resource->SetResolutionFactor(0.5f), IFX_SUCCESS);
  EXPECT_EQ(controller->GetResolution(), resolutions / 2);
}

TEST(CIFXModelResourceTest, VolumesAreThoseOfTheResolutionFirstAskedAt) {
  // The writer asks at factor 0: the table it writes holds the volumes of
  // resolution 0, and stays so when the factor goes back to 1.
  CompiledModel model(MakeClosedFixture(2, 3));
  // The factor is lowered before the volumes are first asked for, because that first request
  // decides which resolution they describe.
  ASSERT_EQ(model.resource->SetResolutionFactor(0.0f), IFX_SUCCESS);
  F32* volumes = nullptr;
  ASSERT_EQ(model.data->GetVolumes(&volumes), IFX_SUCCESS);
  EXPECT_EQ(volumes[0], 0.0f);
  EXPECT_EQ(volumes[1], 0.0f);
  ASSERT_EQ(model.resource->SetResolutionFactor(1.0f), IFX_SUCCESS);
  // The meshes have their faces back, yet the zero remains: GetVolumes returns the table it
  // already has and does not compare it with the current resolution.
  ASSERT_EQ(model.data->GetVolumes(&volumes), IFX_SUCCESS);
  EXPECT_EQ(volumes[0], 0.0f);
  // An explicit ComputeVolumes measures the meshes as they are now. Code that needs the volumes of
  // a changed resolution has to call it first.
  ASSERT_EQ(model.data->ComputeVolumes(), IFX_SUCCESS);
  ASSERT_EQ(model.data->GetVolumes(&volumes), IFX_SUCCESS);
  EXPECT_GT(volumes[0], 0.0f);
}

TEST(CIFXModelResourceTest, TheAdjacencyFollowsTheControllersResolution) {
  CompiledModel model(MakeGridFixture(5, 4, 2, 7));
  ProgressiveFixture& f = *model.fixture;
  ResolutionUpdateBuilder* builder = nullptr;
  ASSERT_EQ(model.resource->GetUpdateBuilder(&builder), IFX_SUCCESS);
  EXPECT_EQ(builder, model.builder);
  // The factors go down to 0 and then up again, so the builder has to undo its updates as well as
  // apply them. The last one returns to the full model.
  for (F32 factor : {0.5f, 0.1f, 0.0f, 0.85f, 1.0f}) {
    SCOPED_TRACE(factor);
    ASSERT_EQ(model.resource->SetResolutionFactor(factor), IFX_SUCCESS);
    MeshAdjacency* adjacency = nullptr;
    ASSERT_EQ(model.data->GetMeshAdjacency(&adjacency), IFX_SUCCESS);
    // The adjacency is updated in place: each factor must give back the same object that the
    // meshes refer to, not a rebuilt copy.
    ASSERT_EQ(adjacency, f.meshes->GetMeshAdjacency());
    // Read after GetMeshAdjacency, so the test does not settle whether the builder catches up when
    // the factor is set or when the adjacency is asked for.
    EXPECT_EQ(builder->GetResolution(), model.controller->GetResolution());
    // CheckRings returns an empty string when the rings match; otherwise its text appears in the
    // failure message.
    EXPECT_EQ(CheckRings(f, *adjacency), "");
  }
}

TEST(CIFXModelResourceTest, StylesComeFromTheModelData) {
  CompiledModel model(MakeGridFixture(3, 3, 1, 1));
  IFXPtr<IFXPalette> palette;
  ASSERT_EQ(model.resource->GetStylePalette(palette.ReceiveTyped()), IFX_SUCCESS);
  IFXPtr<IFXStyle> style;
  ASSERT_EQ(model.resource->GetStyle(0, style.ReceiveTyped()), IFX_SUCCESS);
  U32 shader = 7;
  EXPECT_EQ(style->GetShaderIndex(0, &shader), IFX_SUCCESS);
  EXPECT_EQ(shader, 0u);
  // The palette holds just the default style, found at 0 above, so 3 lies past its end.
  EXPECT_EQ(model.resource->GetStyle(3, style.ReceiveTyped()), IFX_E_OUT_OF_RANGE);
}

// A model data whose style palette cannot be had.
class NoPaletteData final : public IFXComponent<NoPaletteData, ModelDataStub> {
 public:
  using Answered = IFXInterfaceList<IFXModelData>;
  // This code differs from the IFX_E_NOT_SET_UP that a resource without model data gives, so a
  // caller that sees it knows the answer came from here.
  IFXRESULT GetStylePalette(IFXPalette**) override { return IFX_E_NO_MEMORY; }
};

TEST(CIFXModelResourceTest, TheModelDatasPaletteFailureIsPassedOn) {
  IFXPtr<IFXModelResource> resource = Make<IFXModelResource>(CID_CIFXModelResource);
  IFXPtr<IFXModelData> data;
  ASSERT_EQ(IFXMakeComponent<NoPaletteData>(IID_IFXModelData, data.Receive()), IFX_SUCCESS);
  ResolutionController* controller = CreateResolutionController();
  // The stub refuses an owner: nothing is taken, but the data source is set.
  EXPECT_EQ(resource->SetModelData(data.Get(), controller, nullptr), IFX_E_NOT_SUPPORTED);
  // The data source is set before the owner is refused, and the failure does not undo it. The
  // palette calls below depend on that.
  EXPECT_EQ(DataOf(*resource), data);
  // After a failed hand-over the controller still belongs to the caller. Had SetModelData
  // succeeded, this call would destroy an object the resource holds.
  DestroyResolutionController(controller);
  IFXPtr<IFXPalette> palette;
  EXPECT_EQ(resource->GetStylePalette(palette.ReceiveTyped()), IFX_E_NO_MEMORY);
  EXPECT_EQ(resource->GetStyle(0, nullptr), IFX_E_NULL_ARGUMENT);
}

TEST(CIFXModelResourceTest, SetModelDataTakesTheResolutionObjects) {
  CompiledModel model(MakeGridFixture(3, 3, 1, 2));
  // Null model data or controller: the data source is set, nothing taken.
  ResolutionController* controller = CreateResolutionController();
  // The two failing calls below leave this pair with the test, which is why it can be handed over
  // again afterwards.
  ResolutionUpdateBuilder* builder = CreateResolutionUpdateBuilder();
  // The call reports an error but still has an effect: the null replaces the old data source.
  EXPECT_EQ(model.resource->SetModelData(nullptr, controller, builder), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(model.resource->GetDataSource(), nullptr);
  EXPECT_EQ(model.resource->SetModelData(model.data.Get(), nullptr, builder), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(DataOf(*model.resource), model.data);
  ResolutionController* held = nullptr;
  ASSERT_EQ(model.resource->GetResolutionController(&held), IFX_SUCCESS);
  // The controller from the constructor is still in place, so a refused hand-over does not cost
  // the resource the objects it had.
  EXPECT_EQ(held, model.controller);

  // New ones replace the old, which are destroyed (checked under ASan).
  ASSERT_EQ(model.resource->SetModelData(model.data.Get(), controller, builder), IFX_SUCCESS);
  ASSERT_EQ(model.resource->GetResolutionController(&held), IFX_SUCCESS);
  EXPECT_EQ(held, controller);
  // The controller passed is the one already held, so it must survive being replaced by itself.
  // The null builder counts as a new value and drops the old one.
  ASSERT_EQ(model.resource->SetModelData(model.data.Get(), controller, nullptr), IFX_SUCCESS);
  ResolutionUpdateBuilder* heldBuilder = nullptr;
  EXPECT_EQ(model.resource->GetUpdateBuilder(&heldBuilder), IFX_E_NOT_SET_UP);
}

TEST(CIFXModelResourceTest, ASecondSceneGraphDropsTheResolutionObjects) {
  CompiledModel model(MakeGridFixture(4, 4, 2, 5));
  // Passing the same scene graph again is enough to reset the resource. From here on
  // model.controller and model.builder must not be used.
  ASSERT_EQ(model.resource->SetSceneGraph(model.sceneGraph.Get()), IFX_SUCCESS);
  ResolutionController* controller = nullptr;
  ResolutionUpdateBuilder* builder = nullptr;
  EXPECT_EQ(model.resource->GetResolutionController(&controller), IFX_E_NOT_SET_UP);
  EXPECT_EQ(model.resource->GetUpdateBuilder(&builder), IFX_E_NOT_SET_UP);
  EXPECT_NE(DataOf(*model.resource), model.data);
  EXPECT_EQ(model.resource->SetResolutionFactor(0.5f), IFX_SUCCESS);  // nothing left to move
}

TEST(CIFXModelResourceTest, SetDataSourceStartsAtTheLowestResolution) {
  CompiledModel model(MakeGridFixture(4, 3, 2, 8));
  IFXPtr<IFXModelResource> other = Make<IFXModelResource>(CID_CIFXModelResource);
  // SetModelData is given its resolution objects, while SetDataSource makes its own from the
  // records and the group of the model data.
  ASSERT_EQ(other->SetDataSource(model.data.Get()), IFX_SUCCESS);
  ResolutionController* controller = nullptr;
  ResolutionUpdateBuilder* builder = nullptr;
  ASSERT_EQ(other->GetResolutionController(&controller), IFX_SUCCESS);
  EXPECT_EQ(controller->GetResolution(), 0u);
  ASSERT_EQ(other->GetUpdateBuilder(&builder), IFX_SUCCESS);  // the group has an adjacency
  EXPECT_EQ(builder->GetResolution(), 0u);
  IFXModifier* owner = nullptr;
  model.data->GetOwner(&owner);
  // A model data names one owner at a time: the second resource has taken the place of the one in
  // model.
  EXPECT_EQ(owner, static_cast<IFXModifier*>(other.Get()));

  // The error does not leave the old state in place: the controller made by the previous call is
  // gone.
  EXPECT_EQ(other->SetDataSource(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(other->GetResolutionController(&controller), IFX_E_NOT_SET_UP);

  // A model data without records cannot be controlled: neither object stays.
  IFXPtr<IFXModelData> bare = Make<IFXModelData>(CID_CIFXModelData);
  EXPECT_EQ(other->SetDataSource(bare.Get()), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(other->GetResolutionController(&controller), IFX_E_NOT_SET_UP);
  EXPECT_EQ(other->GetUpdateBuilder(&builder), IFX_E_NOT_SET_UP);
  EXPECT_EQ(DataOf(*other), bare);
}

// A chain link that records what reaches it.
class RecordingLink final : public IFXComponent<RecordingLink, CIFXModifier<IFXModifier>> {
 public:
  using Answered = IFXInterfaceList<IFXModifier, IFXMarker>;
  // Answers with a code of its own and calls nothing further, so a test can tell that a result
  // came from this link and not from the resource.
  IFXRESULT Update(IFXNode* node, IFXModifierParam* param) override {
    ++updates;
    lastNode = node;
    lastParam = param;
    return IFX_E_CANCELLED;
  }
  U32 updates = 0;
  // Plain pointers without a reference, meant for comparison while the test still holds the
  // objects.
  IFXNode* lastNode = nullptr;
  IFXModifierParam* lastParam = nullptr;
};

// A parameter that answers the progressive-mesh generator's parameter
// interface as well.
class GeneratorParam final : public IFXComponent<GeneratorParam, CIFXModifierParam<IFXModifierParam>> {
 public:
  using Answered = IFXInterfaceList<IFXModifierParam, IFXMarker>;
  // Returns the object's own parameter interface under the generator's id. That is enough for a
  // caller that asks whether the id is answered, but nothing may be called through it as a
  // generator.
  void* QueryOther(const IFXIID& iid) {
    const IFXIID generator{"9e241df7-1faf-11d4-94dc-00a0c9a0fbae"};
    return iid == generator ? static_cast<IFXModifierParam*>(this) : nullptr;
  }
};

// Does not answer the generator's id, so the resource must treat it as a parameter meant for
// others.
class PlainParam final : public IFXComponent<PlainParam, CIFXModifierParam<IFXModifierParam>> {
 public:
  using Answered = IFXInterfaceList<IFXModifierParam, IFXMarker>;
};

TEST(CIFXModelResourceTest, UpdatePassesTheGeneratorParameterOver) {
  IFXPtr<IFXModelResource> resource = Make<IFXModelResource>(CID_CIFXModelResource);
  IFXPtr<IFXSceneGraph> sceneGraph = Make<IFXSceneGraph>(CID_CIFXSceneGraph);
  ASSERT_EQ(resource->SetSceneGraph(sceneGraph.Get()), IFX_SUCCESS);
  IFXPtr<IFXModelData> data = DataOf(*resource);
  // No link has been appended yet, so the resource is itself the last one and clears the flags
  // that a fresh model data carries.
  ASSERT_EQ(resource->Update(nullptr, nullptr), IFX_SUCCESS);  // the last link clears the flags
  EXPECT_EQ(data->GetChangeFlags(), 0u);

  IFXPtr<RecordingLink> link;
  ASSERT_EQ(IFXMakeComponent<RecordingLink>(IID_IFXModifier, link.Receive()), IFX_SUCCESS);
  ASSERT_EQ(resource->AppendModifier(link.Get()), IFX_SUCCESS);
  IFXPtr<GeneratorParam> generator;
  IFXPtr<PlainParam> plain;
  ASSERT_EQ(IFXMakeComponent<GeneratorParam>(IID_IFXModifierParam, generator.Receive()), IFX_SUCCESS);
  ASSERT_EQ(IFXMakeComponent<PlainParam>(IID_IFXModifierParam, plain.Receive()), IFX_SUCCESS);
  // The plain parameter is chained behind the generator's, so it is what remains once the first
  // has been taken out.
  ASSERT_EQ(generator->AppendParam(plain.Get()), IFX_SUCCESS);
  // Asking the parameter for the generator interface takes a reference. The count is compared
  // after Update to show that it was given back.
  const U32 before = generator->RefCount();

  EXPECT_EQ(resource->Update(nullptr, generator.Get()), IFX_E_CANCELLED);  // the link's result
  EXPECT_EQ(link->updates, 1u);
  EXPECT_EQ(link->lastParam, static_cast<IFXModifierParam*>(plain.Get()));
  // Along with the call, the resource hands its model data on as the link's data source.
  EXPECT_EQ(DataOf(*link), data);
  EXPECT_EQ(generator->RefCount(), before);
  // A first parameter that is not the generator's is passed on itself. Skipping it regardless
  // would give the link a null.
  EXPECT_EQ(resource->Update(nullptr, plain.Get()), IFX_E_CANCELLED);
  EXPECT_EQ(link->lastParam, static_cast<IFXModifierParam*>(plain.Get()));
}

TEST(CIFXModelResourceTest, RenderChecksItsArguments) {
  IFXPtr<IFXModelResource> resource = Make<IFXModelResource>(CID_CIFXModelResource);
  // Model and view hold their own addresses as non-null marks. They point to no real object, so
  // Render must refuse each call before it uses them.
  IFXModel* model = reinterpret_cast<IFXModel*>(&model);
  IFXView* view = reinterpret_cast<IFXView*>(&view);
  EXPECT_EQ(resource->Render(nullptr, nullptr, nullptr, 0, nullptr, view), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(resource->Render(nullptr, model, nullptr, 0, nullptr, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(resource->Render(nullptr, model, nullptr, 0, nullptr, view), IFX_E_NULL_ARGUMENT);  // no layer
}

// The automatic value is capped at the resolution count and a value that
// is no number (an empty sphere, a view at the model: 0/0) counts as 0.
TEST(CIFXModelResourceTest, TheAutomaticFactorStaysInItsRange) {
  const F64 nan = std::numeric_limits<F64>::quiet_NaN();
  const F64 infinity = std::numeric_limits<F64>::infinity();
  // The factor is the value divided by the count, after capping: 5 of 10 gives 0.5, while 25 is
  // cut to 10 and gives 1. With a count of 0 the cap leaves 0 of 0, which must give 0 and not the
  // NaN of a division.
  const struct {
    F64 value;
    U32 count;
    F32 factor;
  } cases[] = {
      {5.0, 10, 0.5f}, {10.0, 10, 1.0f}, {25.0, 10, 1.0f}, {infinity, 10, 1.0f}, {0.0, 10, 0.0f},
      {-3.0, 10, 0.0f}, {-infinity, 10, 0.0f}, {nan, 10, 0.0f}, {4.0, 0, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(CIFXModelResource::FactorOfValue(c.value, c.count), c.factor);
  }
}

}  // namespace

}  // namespace cifx_model_resource_test
