#pragma once
// The test kit of stand-ins for the components the scene code talks to, over
// the bases of InterfaceStubs.h that answer what a fake does not override.
//
// One fake per interface, built by hand by the tests of the scene nodes and
// resources, or put in place of a registered component by `ScopedFakes` /
// `ScopedFactory`. The fakes that stand for components record what happens
// to them in one shared log ("make:Name", "attach:Name", "free:Name", ...)
// and fail on demand at named points ("make:Name", "attach:Name", ...).

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BoundingSphere.h"
#include "CIFXModifier.h"
#include "CIFXModifierParam.h"
#include "CIFXNode.h"
#include "CollisionTree.h"
#include "ComponentRegistry.h"
#include "IFXCollisionObject.h"
#include "IFXComponent.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "IFXModel.h"
#include "IFXModelPairList.h"
#include "IFXNode.h"
#include "IFXOutValue.h"
#include "IFXPalette.h"
#include "IFXPtr.h"
#include "IFXSceneGraph.h"
#include "IFXShaderParticle.h"
#include "IFXView.h"
#include "InterfaceStubs.h"

namespace fakes {

// ---------------------------------------------------------------------------
// The log and the failures

// The shared record of events, in order.
std::vector<std::string>& Log();
void Record(const std::string& event);
// The events of the log that begin with `prefix`, in order, without it.
std::vector<std::string> EventsStartingWith(const std::string& prefix);
// The failure set for a point, IFX_SUCCESS when none is.
IFXRESULT FailureAt(const std::string& point);
void FailAt(const std::string& point, IFXRESULT code);

// While set, every named fake records after its "free:" event whether this
// weak reference still reaches the core services ("weak:attached") or not
// ("weak:detached").
inline IFXCoreServices* g_watchedReference = nullptr;
void RecordWatchedReference();

// A name for the logs; a fake that stands for a component sets it in its
// constructor ("make:" event), and its destruction records "free:".
class Named {
 public:
  ~Named() {
    if (m_name.empty()) return;
    Record("free:" + m_name);
    RecordWatchedReference();
  }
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
  IFXRESULT SetSceneGraph(IFXSceneGraph* sceneGraph) override {
    if (!Name().empty()) Record("attach:" + Name());
    const IFXRESULT failure = FailureAt("attach:" + Name());
    if (IFXFAILURE(failure)) return failure;
    sceneGraph_ = sceneGraph;
    return IFX_SUCCESS;
  }
  IFXRESULT Mark() override {
    ++marks;
    const IFXRESULT failure = FailureAt("mark:" + Name());
    if (IFXFAILURE(failure)) return failure;
    if (!sceneGraph_) return IFX_E_NOT_SET_UP;
    mark = sceneGraph_->GetCurrentMark();
    return IFX_SUCCESS;
  }
  IFXRESULT Marked(U32* marked) override {
    if (!sceneGraph_) return IFX_E_NOT_SET_UP;
    return IFXCopyOut<U32>(mark == sceneGraph_->GetCurrentMark() ? 1 : 0, marked);
  }
  U32 GetPriority() override { return priority; }
  void SetPriority(U32 value, U32 recursive, U32 promotionOnly) override {
    if (promotionOnly != 1 || value < priority) priority = value;
    lastRecursive = recursive;
  }
  U32 GetMarkerFlag() override { return markerFlag; }
  U32 SetMarkerFlag(U32 flag) override { return markerFlag = flag; }

  IFXSceneGraph* SceneGraph() const { return sceneGraph_; }

  IFXSceneGraph* sceneGraph_ = nullptr;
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

// Keeps the core services it is initialised with (fails on demand at
// "init:Scheduler") and records the handles it unregisters.
class FakeScheduler final : public IFXComponent<FakeScheduler, SchedulerStub>, public Named {
 public:
  using Answered = IFXInterfaceList<IFXScheduler>;
  FakeScheduler() { SetName("Scheduler"); }
  IFXRESULT Initialize(IFXCoreServices* coreServices) override;
  IFXRESULT Unregister(U32 handle) override;
  IFXPtr<IFXCoreServices> coreServices;
  std::vector<U32> unregistered;
  U32 failingHandle = 0;  // Unregister of this handle fails (0: none)
};

// Hands out the scheduler and the scene graph it is given (none:
// IFX_E_NOT_SET_UP); the other services are not there.
class FakeCoreServices final : public IFXComponent<FakeCoreServices, CoreServicesStub> {
 public:
  using Answered = IFXInterfaceList<IFXCoreServices>;
  IFXRESULT Initialize() override { return IFX_SUCCESS; }
  IFXRESULT GetScheduler(const IFXIID& iid, void** out) override;
  IFXRESULT GetSceneGraph(const IFXIID& iid, void** out) override;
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
  IFXRESULT GetDebugFlags(U32* flags) override { return IFXCopyOut(debugFlags, flags); }
  IFXRESULT SetDebugFlags(U32 flags) override;
  U32 GetCurrentMark() override { return currentMark; }
  IFXRESULT AdvanceMark() override;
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

  IFXPtr<IFXPalette> palettes[kScenePaletteCount];
  IFXPtr<IFXCoreServices> coreServices;  // null: no core services
  U32 currentMark = 1;
  U32 debugFlags = 0;
};

class FakeDataBlockQueue final : public IFXComponent<FakeDataBlockQueue, DataBlockQueueStub>, public Named {
 public:
  using Answered = IFXInterfaceList<IFXDataBlockQueue>;
  FakeDataBlockQueue() { SetName("DataBlockQueue"); }
  IFXRESULT Clear() override { return IFX_SUCCESS; }
  IFXRESULT GetNextBlock(IFXDataBlock**) override { return IFX_E_QUEUE_EMPTY; }
};

class FakeImageTools final : public IFXComponent<FakeImageTools, LocalImageToolsStub>, public Named {
 public:
  using Answered = IFXInterfaceList<IFXLocalImageTools>;
  FakeImageTools() { SetName("ImageTools"); }
};

class FakeLanguageTools final : public IFXComponent<FakeLanguageTools, LanguageToolsStub>, public Named {
 public:
  using Answered = IFXInterfaceList<IFXLanguageTools>;
  FakeLanguageTools() { SetName("LanguageTools"); }
  IFXRESULT Initialize(IFXCoreServices*) override { return IFX_SUCCESS; }
};

class FakeTextureIdManager final : public IFXComponent<FakeTextureIdManager, TextureIdManagerStub>, public Named {
 public:
  using Answered = IFXInterfaceList<IFXTextureIdManager>;
  FakeTextureIdManager() { SetName("TextureIdManager"); }
  IFXRESULT FreeId(U32) override { return IFX_SUCCESS; }
  IFXRESULT RegisterTexture(IFXTextureIdClient*) override { return IFX_SUCCESS; }
  IFXRESULT UnregisterTexture(IFXTextureIdClient*) override { return IFX_SUCCESS; }
};

// ---------------------------------------------------------------------------
// Model resources and their data

class FakeMesh final : public IFXMesh {
 public:
  explicit FakeMesh(U32 faces) : m_faces(faces) {}
  U32 GetNumFaces() override { return m_faces; }

 private:
  U32 m_faces;
};

class FakeMeshGroup final : public IFXMeshGroup {
 public:
  explicit FakeMeshGroup(const std::vector<U32>& faceCounts);
  U32 GetNumMeshes() override { return static_cast<U32>(m_meshes.size()); }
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
  IFXRESULT GetMeshGroup(IFXMeshGroup** out) override { return IFXCopyOut(meshGroup.get(), out); }
  IFXRESULT GetStylePalette(IFXPalette** out) override;
  IFXRESULT GetBoundingSphere(BoundingSphere* out) override { return IFXCopyOut(sphere, out); }
  IFXRESULT SetChangeFlags(U32 flags) override;
  IFXRESULT GetCollisionTree(CollisionTree** out) override { return IFXCopyOut(collisionTree, out); }

  // Meshes with these face counts.
  void SetMeshes(const std::vector<U32>& faceCounts);
  // A new style in the style palette with these shader indices; its index.
  U32 AddStyle(const char* name, const std::vector<U32>& shaders, IFXSceneGraph* sceneGraph);
  std::vector<U32> StyleShaders(U32 index);

  std::unique_ptr<FakeMeshGroup> meshGroup;
  IFXPtr<IFXPalette> styles;
  BoundingSphere sphere{{0.0f, 0.0f, 0.0f}, 1.0f};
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

  IFXNode* updatedNode = nullptr;
  IFXModifierParam* updatedParam = nullptr;
  U32 updates = 0;
  IFXRESULT updateResult = IFX_SUCCESS;

 private:
  IFXPtr<FakeModelData> m_data;
};

class FakeModifierParam final : public IFXComponent<FakeModifierParam, CIFXModifierParam<IFXModifierParam>> {
 public:
  using Answered = IFXInterfaceList<IFXModifierParam, IFXMarker>;
  IFXSceneGraph* SceneGraph() const { return m_sceneGraph; }
};

// A plane generator whose data source is a FakeModelData without meshes and
// with an empty sphere; fails on demand at "get:DataSource".
class FakePlaneGenerator final
    : public IFXComponent<FakePlaneGenerator, LoggingMarker<IFXPlaneGenerator, PlaneGeneratorStub>,
                          GeneratorStub> {
 public:
  using Answered = IFXInterfaceList<IFXPlaneGenerator, IFXModifier, IFXMarker, IFXGenerator>;
  FakePlaneGenerator();
  IFXBaseInterface* GetDataSource() override;
  IFXRESULT SetFacing(U8 value) override;
  IFXRESULT GetFacing(U32* out) override { return IFXCopyOut(facing, out); }
  IFXPtr<FakeModelData> modelData;
  U32 facing = 2;
};

// ---------------------------------------------------------------------------
// Shaders and materials

using FakeShader = FakeMarker<ShaderStub>;

class FakeShaderLitTexture final
    : public IFXComponent<FakeShaderLitTexture, LoggingMarker<IFXShaderLitTexture, ShaderLitTextureStub>> {
 public:
  using Answered = IFXInterfaceList<IFXShaderLitTexture, IFXShader, IFXMarker>;
  FakeShaderLitTexture() { SetName("ShaderLitTexture"); }
};

class FakeShaderParticle final
    : public IFXComponent<FakeShaderParticle, LoggingMarker<IFXShaderParticle, ShaderStubOf<IFXShaderParticle>>> {
 public:
  using Answered = IFXInterfaceList<IFXShaderParticle, IFXShader, IFXMarker>;
  FakeShaderParticle() { SetName("ShaderParticle"); }
};

// Keeps the colours, transparency and reflectivity it is given.
class FakeMaterial final : public IFXComponent<FakeMaterial, LoggingMarker<IFXMaterialResource, MaterialResourceStub>> {
 public:
  using Answered = IFXInterfaceList<IFXMaterialResource, IFXMarker>;
  IFXRESULT SetAmbient(Vector4 color) override { return Keep(ambient, color); }
  IFXRESULT SetDiffuse(Vector4 color) override { return Keep(diffuse, color); }
  IFXRESULT SetSpecular(Vector4 color) override { return Keep(specular, color); }
  IFXRESULT SetEmission(Vector4 color) override {
    if (IFXFAILURE(emissionResult)) return emissionResult;
    return Keep(emission, color);
  }
  IFXRESULT GetTransparent(U32* out) override { return IFXCopyOut(transparent, out); }
  IFXRESULT SetTransparent(U32 value) override;
  IFXRESULT SetReflectivity(F32 value) override;

  Vector4 ambient{0.25f, 0.25f, 0.25f, 9.0f};
  Vector4 diffuse{0.5f, 0.5f, 0.5f, 9.0f};
  Vector4 specular{1.0f, 1.0f, 1.0f, 9.0f};
  Vector4 emission{0.0f, 0.0f, 0.0f, 9.0f};
  F32 reflectivity = 0.3f;
  U32 transparent = 1;
  // What SetEmission answers on every material made from now on.
  static inline IFXRESULT emissionResult = IFX_SUCCESS;

 private:
  static IFXRESULT Keep(Vector4& field, Vector4 color) {
    field = color;
    return IFX_SUCCESS;
  }
};

// ---------------------------------------------------------------------------
// Textures

// Remembers the parameters set through it, by key; keys are the row numbers
// of `names` counted from 1.
class FakeParameters : public ParameterTableStub {
 public:
  void SetParameterNames(std::vector<std::string> names) { m_names = std::move(names); }
  IFXRESULT FindKeys(const char* const* names, U32 count, U32* keys) override;
  IFXRESULT SetValue(U32 key, U32 size, const void* value) override;
  // The 4-byte value stored under the name, or -1 when none was.
  long long Value(const std::string& name) const;

 private:
  std::vector<std::string> m_names;
  std::vector<std::pair<U32, U32>> m_values;
};

class FakeTextureImage final : public IFXComponent<FakeTextureImage, TextureImageStub, FakeParameters>,
                               public Named {
 public:
  using Answered = IFXInterfaceList<IFXTextureImage, IFXParameterTable>;
  FakeTextureImage();
  IFXRESULT SetImage(const TextureImageDesc* description, const U8* pixels) override;
  TextureImageDesc description;
  std::vector<U8> pixels;
};

class FakeTextureObject final
    : public IFXComponent<FakeTextureObject, TextureObjectStub, LoggingMarker<IFXMarker>, FakeParameters> {
 public:
  using Answered = IFXInterfaceList<IFXTextureObject, IFXMarker, IFXParameterTable>;
  FakeTextureObject();
  IFXPtr<IFXTextureImage> image;
};

class FakeTextureManager final : public IFXComponent<FakeTextureManager, TextureManagerStub>, public Named {
 public:
  using Answered = IFXInterfaceList<IFXTextureManager>;
  FakeTextureManager() { SetName("TextureManager"); }
  IFXRESULT CreateTextureObject(IFXTextureObject** out) override;
  IFXRESULT CreateTextureImage(IFXTextureObject* object, U32 kind, IFXTextureImage** out) override;
  U32 lastKind = 0;
};

// ---------------------------------------------------------------------------
// Nodes and collision

class FakeGroup final : public IFXComponent<FakeGroup, LoggingMarker<IFXNode, CIFXNode<IFXNode>>> {
 public:
  using Answered = IFXInterfaceList<IFXNode, IFXMarker>;
  FakeGroup() { SetName("Group"); }
  IFXRESULT NotifyReferenceDestroyed(IFXBaseInterface* object) override;
};

// Records the models it is given (IFX_E_GENERAL for none, as the real group)
// and each collision step, in which it hands the configured pairs to the
// system manager's DispatchContact and answers `result` (when a failure).
class FakeModelGroup final : public IFXComponent<FakeModelGroup, ModelGroupStub> {
 public:
  using Answered = IFXInterfaceList<IFXModelGroup>;
  IFXRESULT SetModels(IFXModel** array, U32 count) override;
  IFXRESULT Collide(const SimulationStep* step) override;
  IFXModel** models = nullptr;
  U32 count = 0;
  std::vector<SimulationStep> steps;
  std::vector<IFXModelPair*> pairs;
  IFXRESULT result = IFX_SUCCESS;
};

// A collision object as the collision code meets it: every answer is a
// field the test sets, the transforms are kept, and the fractions asked of
// InterpolateTransform (which blends the two matrices entry by entry) and
// the calls to UpdateState are counted. Not reference counted (the model's
// collision word holds no reference): it lives as long as its test.
class FakeCollisionObject final : public IFXCollisionObject {
 public:
  U32 AddRef() override { return 1; }
  U32 Release() override { return 1; }
  IFXRESULT QueryInterface(const IFXIID&, void** out) override;
  IFXModifier* GetAttachedObject() override { return attached; }
  IFXRESULT UpdateState() override;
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
  Matrix4x4 current;
  Matrix4x4 previous;
  U32 responseKind = 0;
  U32 enable = 1;
  U32 hold = 0;
  U32 active = 1;
  U32 response = 0;
  IFXRESULT updateResult = IFX_SUCCESS;
  U32 updates = 0;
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
  ScopedFactory(const IFXCID& cid, ComponentFactory factory);
  ~ScopedFactory();
  ScopedFactory(const ScopedFactory&) = delete;
  ScopedFactory& operator=(const ScopedFactory&) = delete;

 private:
  IFXCID m_cid;
};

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
  explicit ScopedFakes(Set set);
  ~ScopedFakes();
  ScopedFakes(const ScopedFakes&) = delete;
  ScopedFakes& operator=(const ScopedFakes&) = delete;

 private:
  std::vector<std::unique_ptr<ScopedFactory>> m_replaced;
};

// A new object of the fake's type, held.
template <class T>
IFXPtr<T> Make() {
  T* object = new T;
  return IFXPtr<T>(object);
}

// A component by class identifier, asked for interface T.
template <class T>
IFXPtr<T> Create(const IFXCID& cid) {
  IFXPtr<T> object;
  IFXCreateComponent(cid, object);
  return object;
}

}  // namespace fakes
