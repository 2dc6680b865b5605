/*
 * Supplies test doubles in layers: stubs that refuse each operation, mixins that add a name,
 * marker behaviour or parameters, and fakes that combine these and override what a test looks at.
 * Named ties a fake's life to the shared log, and LoggingMarker links it to a scene graph and its
 * mark counter. Tests build fakes directly with Make, or have ScopedFactory and ScopedFakes place
 * them in the component registry so that code under test creates them itself. State is mostly in
 * public fields, which tests set before a call and read after it.
 */
#pragma once
// The test kit of stand-ins for the components the scene code talks to.
//
// - Stubs (`...Stub`): every operation of one interface answering
//   IFX_E_NOT_SUPPORTED (or 0, or null), for fakes that override only what
//   their test needs:
//
//     class FakeThing final : public IFXComponent<FakeThing, fakes::ModelDataStub> {
//      public:
//       using Answered = IFXInterfaceList<IFXModelData>;
//       ...
//     };
//
// - Fakes (`Fake...`): one per interface, built by hand by the tests of the
//   scene nodes and resources, or put in place of a registered component by
//   `ScopedFakes` / `ScopedFactory`. The fakes that stand for components
//   record what happens to them in one shared log ("make:Name",
//   "attach:Name", "free:Name", ...) and fail on demand at named points
//   ("make:Name", "attach:Name", ...).

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BoundingSphere.h"
#include "CIFXModifier.h"
#include "CIFXModifierParam.h"
#include "CIFXNode.h"
#include "ComponentRegistry.h"
#include "IFXComponent.h"
#include "IFXCoreServices.h"
#include "IFXDataBlockQueue.h"
#include "IFXGenerator.h"
#include "IFXLanguageTools.h"
#include "IFXLocalImageTools.h"
#include "IFXMaterialResource.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "IFXModelData.h"
#include "IFXCollisionObject.h"
#include "IFXModel.h"
#include "IFXModelGroup.h"
#include "IFXModelPair.h"
#include "IFXModelPairList.h"
#include "CollisionTree.h"
#include "IFXNode.h"
#include "IFXOutValue.h"
#include "IFXPalette.h"
#include "IFXParameterTable.h"
#include "IFXPlaneGenerator.h"
#include "IFXPtr.h"
#include "IFXScheduler.h"
#include "IFXSceneGraph.h"
#include "IFXShader.h"
#include "IFXShaderLitTexture.h"
#include "IFXShaderParticle.h"
#include "IFXTextureIdManager.h"
#include "IFXTextureImage.h"
#include "IFXTextureManager.h"
#include "IFXTextureObject.h"
#include "IFXTextureUsage.h"
#include "IFXView.h"
#include "TextureImageDesc.h"

namespace fakes {

// ---------------------------------------------------------------------------
// The log and the failures

// The shared record of events, in order.
std::vector<std::string>& Log();
// Adds one event at the end of the log. The text before the colon is the kind of event, which is
// what EventsStartingWith selects by.
void Record(const std::string& event);
// The events of the log that begin with `prefix`, in order, without it.
std::vector<std::string> EventsStartingWith(const std::string& prefix);
// The failure set for a point, IFX_SUCCESS when none is.
IFXRESULT FailureAt(const std::string& point);
// Sets the code for one point, matched by its full text such as "create:Group". A second call for
// the same point replaces the code, and IFX_SUCCESS turns the failure off again.
void FailAt(const std::string& point, IFXRESULT code);

// While set, every named fake records after its "free:" event whether this
// weak reference still reaches the core services ("weak:attached") or not
// ("weak:detached").
inline IFXCoreServices* g_watchedReference = nullptr;
// Does nothing while g_watchedReference is null. The pointer is a plain global, so a test that
// sets it should put it back to null before the object it names goes away.
void RecordWatchedReference();

// A name for the logs; a fake that stands for a component sets it in its
// constructor ("make:" event), and its destruction records "free:".
class Named {
 public:
  // Runs as a base destructor, after the members of the fake itself are gone. A FakeScheduler has
  // therefore let go of its core services by the time "free:Scheduler" is logged, and the "weak:"
  // event after it shows the state that this left behind.
  ~Named() {
    if (m_name.empty()) return;
    Record("free:" + m_name);
    RecordWatchedReference();
  }
  // Calling it is what makes a fake take part in the log: without a name neither "make:" nor
  // "free:" is recorded. A second call would log a second "make:" for the same object.
  void SetName(std::string name) {
    m_name = std::move(name);
    Record("make:" + m_name);
  }
  const std::string& Name() const { return m_name; }

 private:
  std::string m_name;
};

// ---------------------------------------------------------------------------
// Markers

// The marker operations as the marker base behaves, on top of `Base` (the
// interface itself, or a base that supplies its other operations); counts
// the marks, and a named one records "attach:" and fails on demand at
// "attach:" and "mark:".
template <class Interface, class Base = Interface>
class LoggingMarker : public Base, public Named {
 public:
  // The event is logged before the failure check, so a refused attach is visible as well, and the
  // earlier graph stays in place. An unnamed marker logs nothing but still asks for a failure at
  // the bare point "attach:". Passing null detaches the marker, after which Mark and Marked answer
  // IFX_E_NOT_SET_UP.
  IFXRESULT SetSceneGraph(IFXSceneGraph* sceneGraph) override {
    if (!Name().empty()) Record("attach:" + Name());
    const IFXRESULT failure = FailureAt("attach:" + Name());
    if (IFXFAILURE(failure)) return failure;
    sceneGraph_ = sceneGraph;
    return IFX_SUCCESS;
  }
  IFXRESULT Mark() override {
    // Counts calls, not successes: a Mark that fails on demand or for want of a scene graph is
    // included.
    ++marks;
    const IFXRESULT failure = FailureAt("mark:" + Name());
    if (IFXFAILURE(failure)) return failure;
    if (!sceneGraph_) return IFX_E_NOT_SET_UP;
    // Stores the graph's counter value instead of a flag, so advancing the counter unmarks the
    // markers of that graph at once without visiting them.
    mark = sceneGraph_->GetCurrentMark();
    return IFX_SUCCESS;
  }
  IFXRESULT Marked(U32* marked) override {
    if (!sceneGraph_) return IFX_E_NOT_SET_UP;
    // An example with the graph at mark 5: after Mark this answers 1, and once the graph has moved
    // on to 6 it answers 0.
    return IFXCopyOut<U32>(mark == sceneGraph_->GetCurrentMark() ? 1 : 0, marked);
  }
  U32 GetPriority() override { return priority; }
  void SetPriority(U32 value, U32 recursive, U32 promotionOnly) override {
    // With promotionOnly equal to 1 the number can just go down. From 256, a call with 100 gives
    // 100 and a following 200 is ignored; the same 200 with promotionOnly 0 is taken.
    if (promotionOnly != 1 || value < priority) priority = value;
    // Kept even when the priority itself was left alone. The value is not acted on here; it lets a
    // test see what was passed.
    lastRecursive = recursive;
  }
  U32 GetMarkerFlag() override { return markerFlag; }
  // Returns the new flag, not the one it replaces.
  U32 SetMarkerFlag(U32 flag) override { return markerFlag = flag; }

  IFXSceneGraph* SceneGraph() const { return sceneGraph_; }

  // A plain pointer that holds no reference, so the scene graph has to outlive the calls to Mark
  // and Marked.
  IFXSceneGraph* sceneGraph_ = nullptr;
  // Starts at 0 while a FakeSceneGraph starts counting at 1, so a fresh marker counts as unmarked
  // before its first Mark.
  U32 mark = 0;
  U32 marks = 0;
  U32 priority = 256;
  U32 lastRecursive = 0;
  U32 markerFlag = 0;
};

// A resource with nothing but the marker (or `Interface`'s stub).
template <class Interface>
class FakeMarker final : public IFXComponent<FakeMarker<Interface>, LoggingMarker<Interface>> {
 public:
  using Answered = IFXInterfaceList<Interface, IFXMarker>;
};

// ---------------------------------------------------------------------------
// The scheduler and the core services

class SchedulerStub : public IFXScheduler {
 public:
  // These answers leave the out parameters untouched. Code under test that reads one without
  // checking the result sees whatever the variable held before.
  IFXRESULT Initialize(IFXCoreServices*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetSystemTaskManager(IFXSystemTaskManager**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetEventTaskManager(IFXEventTaskManager**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetMessageTaskManager(IFXMessageTaskManager**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetSimulationTaskManager(IFXSimulationTaskManager**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT AdvanceTime(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetFrameCount(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT IsRunning(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetSimulationTime(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetStepDuration(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetSystemTime(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT Reset() override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT ResetClock() override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SuspendUntilService() override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT Service(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetRunning(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT Unregister(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT AddFailureHandler(IFXTaskFailureHandler*, U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT RemoveFailureHandler(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetDeferMessages(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetDeferMessages(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT RunUntil(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT NotifyTaskExecuted(U32, IFXRESULT) override { return IFX_E_NOT_SUPPORTED; }
};

// Keeps the core services it is initialised with (fails on demand at
// "init:Scheduler") and records the handles it unregisters.
class FakeScheduler final : public IFXComponent<FakeScheduler, SchedulerStub>, public Named {
 public:
  using Answered = IFXInterfaceList<IFXScheduler>;
  // The name given here is also the last part of the points it fails at, such as "init:Scheduler".
  FakeScheduler() { SetName("Scheduler"); }
  IFXRESULT Initialize(IFXCoreServices* coreServices) override;
  IFXRESULT Unregister(U32 handle) override;
  IFXPtr<IFXCoreServices> coreServices;
  // Holds handles in the order of the calls, so a test can compare both the set and the sequence.
  std::vector<U32> unregistered;
  U32 failingHandle = 0;  // Unregister of this handle fails (0: none)
};

// Hands out the scheduler and the scene graph it is given (none:
// IFX_E_NOT_SET_UP); the other services are not there.
class FakeCoreServices final : public IFXComponent<FakeCoreServices, IFXCoreServices> {
 public:
  // Succeeds without creating anything: the scheduler and the scene graph are the ones a test puts
  // in the fields below.
  IFXRESULT Initialize() override { return IFX_SUCCESS; }
  IFXRESULT GetScheduler(const IFXIID& iid, void** out) override;
  IFXRESULT GetSceneGraph(const IFXIID& iid, void** out) override;
  IFXRESULT GetDataBlockQueue(const IFXIID&, void**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetImageTools(const IFXIID&, void**) override { return IFX_E_NOT_SUPPORTED; }
  // Code that needs a weak reference to the services cannot get one from this fake and must be
  // tested with the real core services.
  IFXRESULT GetWeakReference(IFXCoreServices**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLanguageTools(const IFXIID&, void**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetModeValue(I32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetModeValue(I32) override { return IFX_E_NOT_SUPPORTED; }
  // Holding references here keeps both services alive as long as this object. If one of them also
  // holds the core services, the cycle has to be broken by clearing a field.
  IFXPtr<IFXScheduler> scheduler;
  IFXPtr<IFXSceneGraph> sceneGraph;
  IFXRESULT sceneGraphResult = IFX_SUCCESS;  // what GetSceneGraph answers when it fails
};

// Eight real palettes, a mark counter and debug flags; keeps the core
// services it is initialised with (fails on demand at "init:SceneGraph");
// announces its destruction to the node reference registry as the scene
// graph does. Put in place of the scene graph by `ScopedFakes` it has no
// palettes (GetPalette: IFX_E_NOT_SET_UP).
class FakeSceneGraph final : public IFXComponent<FakeSceneGraph, LoggingMarker<IFXSceneGraph>> {
 public:
  using Answered = IFXInterfaceList<IFXSceneGraph, IFXMarker>;
  FakeSceneGraph();
  void OnFinalRelease();

  IFXRESULT GetPalette(ScenePalette palette, IFXPalette** out) override;
  // Returns the plain field, so a test may set debugFlags directly instead of going through
  // SetDebugFlags.
  IFXRESULT GetDebugFlags(U32* flags) override { return IFXCopyOut(debugFlags, flags); }
  IFXRESULT SetDebugFlags(U32 flags) override;
  U32 GetCurrentMark() override { return currentMark; }
  IFXRESULT AdvanceMark() override;
  // The scene graph answers IFX_E_NOT_SET_UP for services it lacks, where the stubs say
  // IFX_E_NOT_SUPPORTED; callers that tell the two codes apart take a different path here.
  IFXRESULT GetMeshFactory(MeshFactory**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT Initialize(IFXCoreServices* coreServices) override;
  IFXRESULT GetParticleShader(const IFXIID&, void**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT GetCoreServices(IFXCoreServices** out) override;
  IFXRESULT GetTextureManager(IFXTextureManager**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT GetSceneOption(I32*) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT SetSceneOption(I32) override { return IFX_E_NOT_SET_UP; }

  // Names `resource` (its identity) in the palette; the entry's index.
  U32 Add(ScenePalette palette, const char* name, IFXBaseInterface* resource);
  IFXPtr<IFXPalette> Palette(ScenePalette palette);
  void RemovePalettes();

  // One slot per value of ScenePalette, used as the index. An empty slot is a valid state and
  // stands for a graph without that palette.
  IFXPtr<IFXPalette> palettes[kScenePaletteCount];
  IFXPtr<IFXCoreServices> coreServices;  // null: no core services
  // Public so that a test can set the counter directly; markers compare with it for equality, not
  // for order.
  U32 currentMark = 1;
  U32 debugFlags = 0;
};

// Acts as a queue that is empty for good: reading reports IFX_E_QUEUE_EMPTY, so a loop that drains
// it ends at once, and clearing succeeds. Appending and cloning are refused, so no block is ever
// held.
class FakeDataBlockQueue final : public IFXComponent<FakeDataBlockQueue, IFXDataBlockQueue>, public Named {
 public:
  FakeDataBlockQueue() { SetName("DataBlockQueue"); }
  IFXRESULT Clear() override { return IFX_SUCCESS; }
  IFXRESULT GetNextBlock(IFXDataBlock**) override { return IFX_E_QUEUE_EMPTY; }
  IFXRESULT AppendBlock(IFXDataBlock*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT Clone(IFXDataBlockQueue**) override { return IFX_E_NOT_SUPPORTED; }
};

// Refuses both directions of image conversion, and Initialize too. A fake on top of it that has to
// get through start-up must override Initialize.
class LocalImageToolsStub : public IFXLocalImageTools {
 public:
  IFXRESULT Initialize(U32, IFXCoreServices*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT Compress(IFXDataBlockQueue*, const TextureImageDesc*, const U8*, U32) override {
    return IFX_E_NOT_SUPPORTED;
  }
  IFXRESULT Decompress(IFXDataBlockQueue*, TextureImageDesc*, U8**) override { return IFX_E_NOT_SUPPORTED; }
};

// Adds just the name to the stub. It can be created, watched and freed through the log, but its
// Initialize still answers IFX_E_NOT_SUPPORTED.
class FakeImageTools final : public IFXComponent<FakeImageTools, LocalImageToolsStub>, public Named {
 public:
  using Answered = IFXInterfaceList<IFXLocalImageTools>;
  FakeImageTools() { SetName("ImageTools"); }
};

// Initialize succeeds and ignores the services it is given, so unlike FakeScheduler this fake
// holds no reference back to them. The language queries and conversions are refused.
class FakeLanguageTools final : public IFXComponent<FakeLanguageTools, IFXLanguageTools>, public Named {
 public:
  FakeLanguageTools() { SetName("LanguageTools"); }
  IFXRESULT Initialize(IFXCoreServices*) override { return IFX_SUCCESS; }
  IFXRESULT GetSystemLanguage(LanguageRecord*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetFileLanguage(LanguageRecord*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetFileLanguage(LanguageRecord) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT ConvertString(const KitString*, KitString*) override { return IFX_E_NOT_SUPPORTED; }
};

// Accepts registering, unregistering and freeing without keeping a record of them, so those calls
// need no matching pair. Since GetNewId is refused, no identifier ever comes from here.
class FakeTextureIdManager final : public IFXComponent<FakeTextureIdManager, IFXTextureIdManager>, public Named {
 public:
  FakeTextureIdManager() { SetName("TextureIdManager"); }
  IFXRESULT GetNewId(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT FreeId(U32) override { return IFX_SUCCESS; }
  IFXRESULT RegisterTexture(IFXTextureIdClient*) override { return IFX_SUCCESS; }
  IFXRESULT UnregisterTexture(IFXTextureIdClient*) override { return IFX_SUCCESS; }
};

// ---------------------------------------------------------------------------
// Model resources and their data

class ModelDataStub : public IFXModelData {
 public:
  // A getter that fails this way does not set its pointer to null, so a caller has to go by the
  // result code.
  IFXRESULT GetMeshGroup(IFXMeshGroup**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetMeshGroup(IFXMeshGroup*, IFXSceneGraph*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetUpdateRecordGroup(UpdateRecordTable**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetUpdateRecordGroup(UpdateRecordTable*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetVertexMap(PairListTableArray**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetVertexMap(PairListTableArray*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetMeshLayerRecords(MeshLayerRecord**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetMeshAdjacency(MeshAdjacency**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetOwner(IFXModifier*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetOwner(IFXModifier**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetStyle(U32, IFXStyle**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetStylePalette(IFXPalette**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetStylePalette(IFXPalette*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT InvalidateBounds() override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetBoundingSphere(BoundingSphere*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetBoundingSphere(F32, F32, F32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetAutoBounds(U32) override { return IFX_E_NOT_SUPPORTED; }
  // This operation has no result code to refuse with, so 0 is the neutral answer; GetChangeFlags
  // below is the same case.
  U32 GetDeclarationOption() override { return 0; }
  IFXRESULT SetDeclarationOption(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT ComputeVolumes() override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetVolumes(F32**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetScalarA(F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetScalarA(F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetScalarB(F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetScalarB(F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetCollisionTree(CollisionTree**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetCollisionTree(CollisionTree*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetPointSource(PointSource**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetPointSource(PointSource*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetCollisionDirty(U32) override { return IFX_E_NOT_SUPPORTED; }
  U32 GetChangeFlags() override { return 0; }
  IFXRESULT SetChangeFlags(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT AddChangeFlags(U32) override { return IFX_E_NOT_SUPPORTED; }
};

// A mesh known by its face count alone. No vertex or face storage is allocated for it here, so it
// suits code that counts faces and not code that walks them.
class FakeMesh final : public IFXMesh {
 public:
  // The count is fixed for the life of the mesh. Zero is allowed and gives an empty mesh that
  // still takes a place in its group.
  explicit FakeMesh(U32 faces) : m_faces(faces) {}
  U32 GetNumFaces() override { return m_faces; }

 private:
  U32 m_faces;
};

// Holds real IFXMesh objects of the reduced kind above, in the order of the counts. The counts {4,
// 0, 7} mean three meshes, the middle one without faces.
class FakeMeshGroup final : public IFXMeshGroup {
 public:
  explicit FakeMeshGroup(const std::vector<U32>& faceCounts);
  U32 GetNumMeshes() override { return static_cast<U32>(m_meshes.size()); }
  // The checked access throws std::out_of_range for an index at or past GetNumMeshes. The pointer
  // is borrowed, since the group keeps the ownership.
  IFXMesh* GetMesh(U32 index) override { return m_meshes.at(index).get(); }

 private:
  std::vector<std::unique_ptr<FakeMesh>> m_meshes;
};

// A mesh group of given face counts (none: no mesh group), a style palette
// made on first use (fails on demand at "get:StylePalette"), a bounding
// sphere, and the change flags it was given.
class FakeModelData final : public IFXComponent<FakeModelData, ModelDataStub> {
 public:
  using Answered = IFXInterfaceList<IFXModelData>;
  // Hands out a plain pointer; meshGroup stays the owner, so the caller's pointer ends with this
  // object or as soon as the field gets another group. An empty field is passed on as null.
  IFXRESULT GetMeshGroup(IFXMeshGroup** out) override { return IFXCopyOut(meshGroup.get(), out); }
  IFXRESULT GetStylePalette(IFXPalette** out) override;
  IFXRESULT GetBoundingSphere(BoundingSphere* out) override { return IFXCopyOut(sphere, out); }
  IFXRESULT SetChangeFlags(U32 flags) override;
  IFXRESULT GetCollisionTree(CollisionTree** out) override { return IFXCopyOut(collisionTree, out); }

  // Meshes with these face counts.
  void SetMeshes(const std::vector<U32>& faceCounts);
  // A new style in the style palette with these shader indices; its index.
  U32 AddStyle(const char* name, const std::vector<U32>& shaders, IFXSceneGraph* sceneGraph);
  // Reads a style back by the index that AddStyle returned, so a test can see which shaders code
  // under test has put in it.
  std::vector<U32> StyleShaders(U32 index);

  // Null at first, which stands for model data without a mesh group; that is a different case from
  // a group with no meshes.
  std::unique_ptr<FakeMeshGroup> meshGroup;
  IFXPtr<IFXPalette> styles;
  // A unit sphere round the origin. Tests write the field directly, because SetBoundingSphere is
  // still the stub's refusal.
  BoundingSphere sphere{{0.0f, 0.0f, 0.0f}, 1.0f};
  // Starts with all bits set, so a call that passes 0 can be told from no call at all. The counter
  // below separates one call from several with the same value.
  U32 changeFlags = 0xFFFFFFFFu;
  U32 changeFlagCalls = 0;
  CollisionTree* collisionTree = nullptr;  // not owned
};

// A modifier whose data source is a FakeModelData; records its updates.
class FakeModelResource final : public IFXComponent<FakeModelResource, CIFXModifier<IFXModifier>> {
 public:
  using Answered = IFXInterfaceList<IFXModifier, IFXMarker>;
  FakeModelResource();
  IFXRESULT Update(IFXNode* node, IFXModifierParam* param) override;
  FakeModelData& Data() { return *m_data; }

  // Plain pointers that hold no reference: a test should compare them with the objects it passed
  // in while those still live.
  IFXNode* updatedNode = nullptr;
  IFXModifierParam* updatedParam = nullptr;
  U32 updates = 0;
  // Lets a test decide the outcome of an update, for example to see how a chain of modifiers deals
  // with a failure in the middle.
  IFXRESULT updateResult = IFX_SUCCESS;

 private:
  IFXPtr<FakeModelData> m_data;
};

// Takes its behaviour from CIFXModifierParam and just opens the base's m_sceneGraph to tests,
// which can then check whether the parameter was attached and to which graph.
class FakeModifierParam final : public IFXComponent<FakeModifierParam, CIFXModifierParam<IFXModifierParam>> {
 public:
  using Answered = IFXInterfaceList<IFXModifierParam, IFXMarker>;
  IFXSceneGraph* SceneGraph() const { return m_sceneGraph; }
};

// A plane generator whose data source is a FakeModelData without meshes and
// with an empty sphere; fails on demand at "get:DataSource".
class FakePlaneGenerator final
    : public IFXComponent<FakePlaneGenerator, LoggingMarker<IFXPlaneGenerator, CIFXModifier<IFXPlaneGenerator>>,
                          IFXGenerator> {
 public:
  using Answered = IFXInterfaceList<IFXPlaneGenerator, IFXModifier, IFXMarker, IFXGenerator>;
  // Both the name and the model data are set up here, so a generator that ScopedFakes puts in the
  // registry needs no further preparation by the test.
  FakePlaneGenerator();
  IFXBaseInterface* GetDataSource() override;
  IFXRESULT SetFacing(U8 value) override;
  // The facing arrives in SetFacing as a U8 and is kept as a U32, the type this getter has to
  // deliver, so values up to 255 pass through unchanged.
  IFXRESULT GetFacing(U32* out) override { return IFXCopyOut(facing, out); }
  U32 GetOrientation() override { return 0; }
  IFXRESULT SetOrientation(U32) override { return IFX_E_NOT_SUPPORTED; }
  // The plane's measures read as zero and their setters are refused, so code that sizes the plane
  // fails here instead of seeming to work.
  F32 GetWidth() override { return 0.0f; }
  IFXRESULT SetWidth(F32) override { return IFX_E_NOT_SUPPORTED; }
  F32 GetLength() override { return 0.0f; }
  IFXRESULT SetLength(F32) override { return IFX_E_NOT_SUPPORTED; }
  U32 GetWidthVertices() override { return 0; }
  IFXRESULT SetWidthVertices(U32) override { return IFX_E_NOT_SUPPORTED; }
  U32 GetLengthVertices() override { return 0; }
  IFXRESULT SetLengthVertices(U32) override { return IFX_E_NOT_SUPPORTED; }
  // Typed as the fake, not the interface, so that a test can reach its palette, sphere and flags
  // without a cast. It is the same object that GetDataSource hands out.
  IFXPtr<FakeModelData> modelData;
  U32 facing = 2;
};

// ---------------------------------------------------------------------------
// Shaders and materials

template <class Interface>
class ShaderStubOf : public Interface {
 public:
  // The setters of this group return nothing, so they can neither refuse nor report: after
  // SetEnabled(1), GetEnabled still answers 0. A test that depends on the state needs a fake that
  // overrides both.
  U32 GetEnabled() override { return 0; }
  void SetEnabled(U32) override {}
  U32 GetRenderFlag() override { return 0; }
  U32 IsTransparent() override { return 0; }
  U32 GetRenderMode() override { return 0; }
  void SetRenderMode(U32) override {}
  IFXRESULT GetNextShader(IFXShader**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetNextShader(IFXShader*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetShaderData(IFXShaderData**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetShaderData(IFXShaderData*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetIndex(I32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetIndex(I32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT Render(IFXRenderLayer*, IFXView*, IFXLight**, U32) override { return IFX_E_NOT_SUPPORTED; }
  U32 GetShaderWord() override { return 0; }
};

using ShaderStub = ShaderStubOf<IFXShader>;

// Adds the layer operations of the lit texture shader to the common shader stub. Most of them come
// in pairs, one without and one with "Layer" in the name, and both take an index first, so a fake
// that supports one of a pair should consider the other.
class ShaderLitTextureStub : public ShaderStubOf<IFXShaderLitTexture> {
 public:
  U32 GetChannels() override { return 0; }
  IFXRESULT SetChannels(U32) override { return IFX_E_NOT_SUPPORTED; }
  U32 GetAlphaTextureLayers() override { return 0; }
  IFXRESULT SetAlphaTextureLayers(U32) override { return IFX_E_NOT_SUPPORTED; }
  U32 GetMaterialID() override { return 0; }
  IFXRESULT SetMaterialID(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetTextureID(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerTextureID(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetTextureID(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerTextureID(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetIntensity(U32, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerIntensity(U32, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetIntensity(U32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerIntensity(U32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetBlendFunction(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerBlendFunction(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetBlendFunction(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerBlendFunction(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetBlendSource(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerBlendSource(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetBlendSource(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerBlendSource(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetBlendConstant(U32, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerBlendConstant(U32, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetBlendConstant(U32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerBlendConstant(U32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetTextureMode(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerTextureMode(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetTextureMode(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerTextureMode(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  // The transform getters hand out a pointer to a matrix instead of filling one in. A fake that
  // overrides them needs a matrix that lives beyond the call.
  IFXRESULT GetTextureTransform(U32, Matrix4x4**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerTextureTransform(U32, Matrix4x4**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetTextureTransform(U32, const Matrix4x4*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerTextureTransform(U32, const Matrix4x4*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetWrapTransform(U32, Matrix4x4**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerWrapTransform(U32, Matrix4x4**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetWrapTransform(U32, const Matrix4x4*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerWrapTransform(U32, const Matrix4x4*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetRepeat(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerRepeat(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetRepeat(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerRepeat(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  U32 GetDiffuseTint() override { return 0; }
  void SetDiffuseTint(U32) override {}
  IFXRESULT GetSceneGraph(IFXSceneGraph**) override { return IFX_E_NOT_SUPPORTED; }
};

using FakeShader = FakeMarker<ShaderStub>;

// Stacks three layers: the stub refuses the shader operations, LoggingMarker puts the marker
// operations over it, and IFXComponent supplies identity and reference counting. That makes
// "attach:ShaderLitTexture" and "mark:ShaderLitTexture" usable as failure points.
class FakeShaderLitTexture final
    : public IFXComponent<FakeShaderLitTexture, LoggingMarker<IFXShaderLitTexture, ShaderLitTextureStub>> {
 public:
  using Answered = IFXInterfaceList<IFXShaderLitTexture, IFXShader, IFXMarker>;
  FakeShaderLitTexture() { SetName("ShaderLitTexture"); }
};

// Built like the lit texture fake, but the common shader stub is enough to cover its interface.
class FakeShaderParticle final
    : public IFXComponent<FakeShaderParticle, LoggingMarker<IFXShaderParticle, ShaderStubOf<IFXShaderParticle>>> {
 public:
  using Answered = IFXInterfaceList<IFXShaderParticle, IFXShader, IFXMarker>;
  FakeShaderParticle() { SetName("ShaderParticle"); }
};

// Refuses the reading as well as the writing of each material property. SetAttributes returns a
// U32 and answers 0, so its caller cannot see the refusal.
class MaterialResourceStub : public IFXMaterialResource {
 public:
  U32 GetAttributes() override { return 0; }
  U32 SetAttributes(U32) override { return 0; }
  IFXRESULT GetAmbient(Vector4*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetAmbient(Vector4) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetDiffuse(Vector4*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetDiffuse(Vector4) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetSpecular(Vector4*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetSpecular(Vector4) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetEmission(Vector4*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetEmission(Vector4) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetOpacity(F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetOpacity(F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetTransparent(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetTransparent(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetReflectivity(F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetReflectivity(F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetExtraFactor(F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetExtraFactor(F32) override { return IFX_E_NOT_SUPPORTED; }
};

// Keeps the colours, transparency and reflectivity it is given.
class FakeMaterial final : public IFXComponent<FakeMaterial, LoggingMarker<IFXMaterialResource, MaterialResourceStub>> {
 public:
  using Answered = IFXInterfaceList<IFXMaterialResource, IFXMarker>;
  // The matching getter is still the stub's, so code under test can write a colour but not read it
  // back; tests look at the field.
  IFXRESULT SetAmbient(Vector4 color) override { return Keep(ambient, color); }
  IFXRESULT SetDiffuse(Vector4 color) override { return Keep(diffuse, color); }
  IFXRESULT SetSpecular(Vector4 color) override { return Keep(specular, color); }
  IFXRESULT SetEmission(Vector4 color) override {
    // Checked before the field is touched, so a refused call leaves the old emission. The value is
    // static and outlives the materials, so a test that changes it must put IFX_SUCCESS back.
    if (IFXFAILURE(emissionResult)) return emissionResult;
    return Keep(emission, color);
  }
  IFXRESULT GetTransparent(U32* out) override { return IFXCopyOut(transparent, out); }
  IFXRESULT SetTransparent(U32 value) override;
  IFXRESULT SetReflectivity(F32 value) override;

  // The fourth component 9 is far from an ordinary alpha. A colour that still shows 9 after the
  // code has run was not overwritten, or had its fourth component carried over.
  Vector4 ambient{0.25f, 0.25f, 0.25f, 9.0f};
  Vector4 diffuse{0.5f, 0.5f, 0.5f, 9.0f};
  Vector4 specular{1.0f, 1.0f, 1.0f, 9.0f};
  Vector4 emission{0.0f, 0.0f, 0.0f, 9.0f};
  F32 reflectivity = 0.3f;
  U32 transparent = 1;
  // What SetEmission answers on every material made from now on.
  static inline IFXRESULT emissionResult = IFX_SUCCESS;

 private:
  // Stores the colour whole, fourth component included, without clamping, so a test sees exactly
  // what was passed.
  static IFXRESULT Keep(Vector4& field, Vector4 color) {
    field = color;
    return IFX_SUCCESS;
  }
};

// ---------------------------------------------------------------------------
// Textures

class TextureManagerStub : public IFXTextureManager {
 public:
  // A fake manager has to override both creation calls it needs: refusing one does not affect the
  // other, and CreateImage is a separate operation from CreateTextureImage.
  IFXRESULT Tick(IFXRenderLayer*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT NotifyDevice(IFXRenderLayer*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetTickDivider(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT CreateTextureObject(IFXTextureObject**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT CreateImage(IFXTextureObject*, U32, IFXTextureImage**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT CreateTextureImage(IFXTextureObject*, U32, IFXTextureImage**) override { return IFX_E_NOT_SUPPORTED; }
};

// Leaves out the marker and parameter sides of a texture object. FakeTextureObject adds them as
// further bases.
class TextureObjectStub : public IFXTextureObject {
 public:
  IFXRESULT ReleaseImages() override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetImageCount(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetMaxImageCount(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT HasImage(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetImage(U32, IFXTextureImage*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetImage(U32, IFXTextureImage**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT BindToDevice(IFXRenderLayer*, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT UnbindFromDevice(IFXRenderLayer*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetSceneGraph(IFXSceneGraph**) override { return IFX_E_NOT_SUPPORTED; }
};

// Setting and getting pixels are both refused, as is the compression switch. FakeTextureImage
// overrides SetImage alone, so reading an image back through the interface stays unsupported.
class TextureImageStub : public IFXTextureImage {
 public:
  IFXRESULT SetImage(const TextureImageDesc*, const U8*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetImage(TextureImageDesc*, U8**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetCompressed(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetCompressed(U32*) override { return IFX_E_NOT_SUPPORTED; }
};

// The base for tables that answer just some questions; FakeParameters builds on it with name
// lookup and writing.
class ParameterTableStub : public IFXParameterTable {
 public:
  IFXRESULT GetValue(U32, U32, void*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetValue(U32, U32, const void*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetKeyType(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT FindKeys(const char* const*, U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetKeyName(U32, const char**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetValueSize(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetKeyCount(U32*) override { return IFX_E_NOT_SUPPORTED; }
};

// Refuses both replacing and adding a usage, so code that adjusts texture usage sees a failure,
// whichever way it takes.
class TextureUsageStub : public IFXTextureUsage {
 public:
  IFXRESULT GetUsage(U32*, U32*, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetUsage(U32, U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT AddUsage(U32, U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetUsageShare(F32) override { return IFX_E_NOT_SUPPORTED; }
};

// Remembers the parameters set through it, by key; keys are the row numbers
// of `names` counted from 1.
class FakeParameters : public ParameterTableStub {
 public:
  // Must come before the first SetValue. Keys are row numbers, so values stored under an old list
  // would be read under the new names, and a shorter list would leave keys without a row.
  void SetParameterNames(std::vector<std::string> names) { m_names = std::move(names); }
  IFXRESULT FindKeys(const char* const* names, U32 count, U32* keys) override;
  // Takes 4-byte values alone: key 0 or a key past the last row is answered with
  // IFX_E_PARAMETER_NOT_FOUND, another size with IFX_E_PARAMETER_BUFFER_SMALL. Reading through the
  // interface stays unsupported, so tests use Value.
  IFXRESULT SetValue(U32 key, U32 size, const void* value) override;
  // The 4-byte value stored under the name, or -1 when none was.
  long long Value(const std::string& name) const;

 private:
  std::vector<std::string> m_names;
  // Pairs of key and value in the order they were set, repeats included, which also preserves the
  // history of a parameter.
  std::vector<std::pair<U32, U32>> m_values;
};

// One object answers for the image and for its parameter table, so code that asks the image for
// IFXParameterTable writes into the same fake that a test holds.
class FakeTextureImage final : public IFXComponent<FakeTextureImage, TextureImageStub, FakeParameters>,
                               public Named {
 public:
  using Answered = IFXInterfaceList<IFXTextureImage, IFXParameterTable>;
  FakeTextureImage();
  IFXRESULT SetImage(const TextureImageDesc* description, const U8* pixels) override;
  TextureImageDesc description;
  // A copy of the bytes, as many as the description's byteSize says, so the caller may free its
  // buffer after SetImage.
  std::vector<U8> pixels;
};

// Joins the texture object, the marker and the parameter table in one object with one reference
// count. LoggingMarker is built on the bare IFXMarker here because the texture stub has no marker
// operations to extend.
class FakeTextureObject final
    : public IFXComponent<FakeTextureObject, TextureObjectStub, LoggingMarker<IFXMarker>, FakeParameters> {
 public:
  using Answered = IFXInterfaceList<IFXTextureObject, IFXMarker, IFXParameterTable>;
  FakeTextureObject();
  // Filled in by FakeTextureManager when it creates an image for this object, and null until then.
  // SetImage of the interface is still the stub's and does not change it.
  IFXPtr<IFXTextureImage> image;
};

class FakeTextureManager final : public IFXComponent<FakeTextureManager, TextureManagerStub>, public Named {
 public:
  using Answered = IFXInterfaceList<IFXTextureManager>;
  FakeTextureManager() { SetName("TextureManager"); }
  // Makes a new FakeTextureObject on each success; "create:TextureObject" is its failure point.
  // The manager keeps no list of the objects, so a test gets at them through the code that asked.
  IFXRESULT CreateTextureObject(IFXTextureObject** out) override;
  IFXRESULT CreateTextureImage(IFXTextureObject* object, U32 kind, IFXTextureImage** out) override;
  U32 lastKind = 0;
};

// ---------------------------------------------------------------------------
// Nodes and collision

class FakeGroup final : public IFXComponent<FakeGroup, LoggingMarker<IFXNode, CIFXNode<IFXNode>>> {
 public:
  using Answered = IFXInterfaceList<IFXNode, IFXMarker>;
  // The group is a working node: hierarchy and transforms come from CIFXNode, and just the marker
  // side and the call below are replaced for logging.
  FakeGroup() { SetName("Group"); }
  IFXRESULT NotifyReferenceDestroyed(IFXBaseInterface* object) override;
};

// Every operation of its own that IFXView adds to the node, for fakes built
// on the node base (CIFXNode<ViewStub>).
class ViewStub : public IFXView {
 public:
  // The operations without a result code answer zero or null. An aspect or clip distance of 0 is
  // no usable view, so code that divides by one of them needs a fake with its own values.
  F32 GetViewAspect() override { return 0.0f; }
  IFXRESULT GetLayerCount(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT InsertLayer(U32, U32, U32, F32, F32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT AppendLayer(U32, U32, F32, F32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT RemoveLayer(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerLocation(U32, U32, F32*, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerLocation(U32, U32, F32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerTexture(U32, U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerTexture(U32, U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerScale(U32, U32, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerScale(U32, U32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerRotation(U32, U32, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerRotation(U32, U32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerRegPoint(U32, U32, F32*, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerRegPoint(U32, U32, F32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerOption(U32, U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerOption(U32, U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerBlend(U32, U32, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerBlend(U32, U32, F32) override { return IFX_E_NOT_SUPPORTED; }
  // A null plane is the stub's answer for any index, so code that culls by planes must be given a
  // view that overrides this.
  Vector4* GetFrustumPlane(U32) override { return nullptr; }
  IFXRESULT GetClearFlag(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetClearValue(U32, void*) override { return IFX_E_NOT_SUPPORTED; }
  F32 GetProjectionDistance() override { return 0.0f; }
  F32 GetFarClip() override { return 0.0f; }
  F32 GetNearClip() override { return 0.0f; }
  IFXRESULT GetNextView(IFXView**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetViewOffset(F32*, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetOrthoHeight(F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetFieldOfView(F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetProjectionMode(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetRootNode(IFXNode**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetViewSize(F32*, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetRenderSize(F32*, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetSecondNode(IFXNode**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT PickAtPoint(F32, F32, IFXSimpleList**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT PickModelAtPoint(F32, F32, IFXModel**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT WindowToViewPoint(F32, F32, Vector3*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT ViewToWindowPoint(const Vector3*, I32*, I32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT Render(IFXRenderLayer*, I32, I32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetClearFlag(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetClearValue(U32, const F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetFarClip(F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetNearClip(F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetNextView(IFXView*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetViewOffset(F32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetOrthoHeight(F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetFieldOfView(F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetProjectionMode(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetRootNode(IFXNode*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetRenderSize(F32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetViewSize(F32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetPixelScaleX(F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetPixelScaleY(F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetSecondNode(IFXNode*) override { return IFX_E_NOT_SUPPORTED; }
  void AddToRenderList(IFXModel*) override {}
  // Both sphere tests answer 0 whatever the sphere, and the flags are not written. A fake for
  // rendering tests will usually override these together with AddToRenderList, which drops its
  // model.
  U32 TestSphereInFrustumFlags(const BoundingSphere*, U32*) override { return 0; }
  U32 TestSphereInFrustum(const BoundingSphere*) override { return 0; }
  IFXRESULT GetFogEnabled(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetFogEnabled(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetFogColor(Vector4*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetFogMode(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetFogNear(F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetFogFar(F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetFogDensity(F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetFogColor(Vector4) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetFogMode(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetFogNear(F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetFogFar(F32) override { return IFX_E_NOT_SUPPORTED; }
};

// Refuses each part of a collision step as well as the whole in Collide. A fake can therefore
// override Collide alone and have stray calls to the single parts show up as failures.
class ModelGroupStub : public IFXModelGroup {
 public:
  U32 CountEnabledModels() override { return 0; }
  IFXRESULT CheckArguments(U32, const void*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT BeginStep() override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT Sweep(IFXModelPairList*, F32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT EndStep() override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetModels(IFXModel**, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT Collide(const SimulationStep*) override { return IFX_E_NOT_SUPPORTED; }
};

// Records the models it is given (IFX_E_GENERAL for none, as the real group)
// and each collision step, in which it hands the configured pairs to the
// system manager's DispatchContact and answers `result` (when a failure).
class FakeModelGroup final : public IFXComponent<FakeModelGroup, ModelGroupStub> {
 public:
  using Answered = IFXInterfaceList<IFXModelGroup>;
  IFXRESULT SetModels(IFXModel** array, U32 count) override;
  IFXRESULT Collide(const SimulationStep* step) override;
  // Points to an array that this fake does not own; read it, with `count`, while that array still
  // exists.
  IFXModel** models = nullptr;
  U32 count = 0;
  // Copies of the steps, so they can be examined after the caller's own step has gone.
  std::vector<SimulationStep> steps;
  // Set by the test before the step. The pointers hold no reference, so the pairs have to stay
  // alive through Collide.
  std::vector<IFXModelPair*> pairs;
  IFXRESULT result = IFX_SUCCESS;
};

// Covers the three sides of a pair: finding contacts, applying their transforms, and the times and
// responses set for it. A fake for a dispatch test needs just the few of these that its receiver
// asks for.
class ModelPairStub : public IFXModelPair {
 public:
  IFXRESULT ComputeMeshContact(U32, Vector3*, const Matrix4x4*, const Matrix4x4*) override {
    return IFX_E_NOT_SUPPORTED;
  }
  IFXRESULT GetContactPoint(Vector3*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetContactNormal(Vector3*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetModel(U32, IFXModel**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetModels(IFXModel**, IFXModel**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT ApplyTransform(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT ApplyTransforms() override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT ContactBox(const Matrix4x4*, const Matrix4x4*, const CollisionBox*) override {
    return IFX_E_NOT_SUPPORTED;
  }
  IFXRESULT ContactSphereBox(const Matrix4x4*, const Matrix4x4*, const F32*, F32, U32) override {
    return IFX_E_NOT_SUPPORTED;
  }
  IFXRESULT ContactMesh(const Matrix4x4*, const Matrix4x4*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT ContactSphere(const Matrix4x4*, const Matrix4x4*, const F32*, const F32*) override {
    return IFX_E_NOT_SUPPORTED;
  }
  IFXRESULT SetModels(IFXModel*, IFXModel*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetTimes(F32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetResponse(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetResponse(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetContactTime(U32*) override { return IFX_E_NOT_SUPPORTED; }
  U32 GetUserWord() override { return 0; }
  IFXRESULT SetUserWord(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetSwapped(U32) override { return IFX_E_NOT_SUPPORTED; }
};

// A collision object as the collision code meets it: every answer is a
// field the test sets, the transforms are kept, and the fractions asked of
// InterpolateTransform (which blends the two matrices entry by entry) and
// the calls to UpdateState are counted. Not reference counted (the model's
// collision word holds no reference): it lives as long as its test.
class FakeCollisionObject final : public IFXCollisionObject {
 public:
  // The fixed count means that Release cannot delete the object, so it may be a local variable or
  // a member of a test.
  U32 AddRef() override { return 1; }
  U32 Release() override { return 1; }
  IFXRESULT QueryInterface(const IFXIID&, void** out) override;
  IFXModifier* GetAttachedObject() override { return attached; }
  IFXRESULT UpdateState() override;
  // Getters here copy the field out, so code under test cannot change the object through the
  // result.
  IFXRESULT GetSphereCentre(Vector3* out) override { return IFXCopyOut(sphereCentre, out); }
  IFXRESULT GetCurrentTransform(Matrix4x4* out) override { return IFXCopyOut(current, out); }
  IFXRESULT GetPreviousTransform(Matrix4x4* out) override { return IFXCopyOut(previous, out); }
  IFXRESULT InterpolateTransform(F32 fraction, const Matrix4x4* from, const Matrix4x4* to, Matrix4x4* out) override;
  IFXRESULT SetCurrentTransform(const Matrix4x4* transform) override;
  IFXRESULT SetPreviousTransform(const Matrix4x4* transform) override;
  U32 GetResponseKind() override { return responseKind; }
  U32 GetEnableFlag() override { return enable; }
  U32 GetHoldFlag() override { return hold; }
  U32 GetActiveFlag() override { return active; }
  U32 GetResponseFlag() override { return response; }
  IFXRESULT SetActiveFlag(U32 value) override;

  // Both transforms a translation by (x, y, z) to (x, y, z) + move.
  void Place(const Vector3& at, const Vector3& move = {});

  IFXModifier* attached = nullptr;
  Vector3 sphereCentre;
  // Kept apart from `previous`, since a moving object is described by the two together: the place
  // at the start of a step and the place at its end.
  Matrix4x4 current;
  Matrix4x4 previous;
  U32 responseKind = 0;
  // By default the object is enabled and active and not held, so it takes part in collision tests
  // without more setting up. The numbers are passed on as they stand.
  U32 enable = 1;
  U32 hold = 0;
  U32 active = 1;
  U32 response = 0;
  IFXRESULT updateResult = IFX_SUCCESS;
  U32 updates = 0;
  // One entry per call, in order, which shows how a search for the contact time narrowed down.
  std::vector<F32> fractions;
  std::vector<Matrix4x4> setCurrent;  // every SetCurrentTransform
};

// A real model (attached to the scene graph when one is given) whose
// collision word is the object (null: none).
IFXPtr<IFXModel> MakeCollisionModel(FakeCollisionObject* collision, IFXSceneGraph* sceneGraph = nullptr);

// ---------------------------------------------------------------------------
// Factories

// Puts a factory in place of a component's for the scope.
class ScopedFactory {
 public:
  // Takes effect on construction, so the object must be made before the code that creates the
  // component, and be given a name: a temporary would end the replacement within the same
  // statement.
  ScopedFactory(const IFXCID& cid, ComponentFactory factory);
  ~ScopedFactory();
  // Copying is ruled out because two objects would then both end one replacement, the first of
  // them too early.
  ScopedFactory(const ScopedFactory&) = delete;
  ScopedFactory& operator=(const ScopedFactory&) = delete;

 private:
  IFXCID m_cid;
};

// Gives a fake the signature that ScopedFactory expects, as in MakeFactory<FakeImageTools>. It has
// no "create:" failure point of its own.
template <class T>
IFXRESULT MakeFactory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<T>(iid, out);
}

// Puts fakes in place of the components behind the scene graph's default
// entries (or in place of the services of the core services) for its
// lifetime, and clears the log and the failures. Each factory fails on
// demand at "create:Name".
class ScopedFakes {
 public:
  // kSceneDefaults: the texture manager and the World group of the scene
  // graph's default entries (the others are real).
  // kSceneDefaultsForInjection: those and the plane generator and both
  // shaders, for failures only a fake can inject ("attach:", "get:",
  // "mark:").
  // kCoreServices: the core services' services (the scene graph without
  // palettes).
  // kCoreServicesOverScene: the core services' services except the scene
  // graph, the data-block queue and the texture-id manager, which are real,
  // and the scene graph's default fakes.
  enum Set { kSceneDefaults, kSceneDefaultsForInjection, kCoreServices, kCoreServicesOverScene };
  // Explicit, so that a bare Set value is not silently turned into a scope. Since construction
  // clears the log, events of objects made earlier are lost to the test.
  explicit ScopedFakes(Set set);
  // Objects created through the fakes may outlive the scope; what they record afterwards still
  // goes to the same log.
  ~ScopedFakes();
  // A copy would have its own destructor and would end the replacements while the original still
  // counts on them.
  ScopedFakes(const ScopedFakes&) = delete;
  ScopedFakes& operator=(const ScopedFakes&) = delete;

 private:
  std::vector<std::unique_ptr<ScopedFactory>> m_replaced;
};

// A new object of the fake's type, held.
template <class T>
IFXPtr<T> Make() {
  // Skips the registry, so overrides and "create:" points play no part. T needs a default
  // constructor, and the typed pointer gives the test the fields of the fake.
  T* object = new T;
  return IFXPtr<T>(object);
}

// A component by class identifier, asked for interface T.
template <class T>
IFXPtr<T> Create(const IFXCID& cid) {
  IFXPtr<T> object;
  // The result code is not passed on, so a caller has just the returned pointer to test. Use
  // IFXCreateComponent directly where the code matters.
  IFXCreateComponent(cid, object);
  return object;
}

}  // namespace fakes
