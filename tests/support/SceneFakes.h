#pragma once
// Stand-ins for components the scene graph and the core services create,
// where a test needs to watch them or make them fail at points the real
// components offer no way to. Each fake records what happens to it in
// one shared log ("make:Name", "attach:Name", "free:Name", ...) and fails on
// demand at named points ("make:Name", "attach:Name", ...).

#include <string>
#include <vector>

#include "BoundingSphere.h"
#include "CIFXModifier.h"
#include "CIFXNode.h"
#include "ComponentRegistry.h"
#include "IFXComponent.h"
#include "IFXCoreServices.h"
#include "IFXDataBlockQueue.h"
#include "IFXGenerator.h"
#include "IFXLanguageTools.h"
#include "IFXLightResource.h"
#include "IFXLocalImageTools.h"
#include "IFXMaterialResource.h"
#include "IFXMixerConstruct.h"
#include "IFXModelData.h"
#include "ModelDataStub.h"
#include "IFXMotion.h"
#include "IFXMotionResource.h"
#include "IFXNode.h"
#include "IFXPalette.h"
#include "IFXParameterTable.h"
#include "IFXPlaneGenerator.h"
#include "IFXPtr.h"
#include "SchedulerStub.h"
#include "ShaderStubs.h"
#include "IFXSceneGraph.h"
#include "IFXShaderLitTexture.h"
#include "IFXShaderParticle.h"
#include "IFXTextureIdManager.h"
#include "IFXTextureImage.h"
#include "IFXTextureManager.h"
#include "IFXTextureObject.h"
#include "TextureImageDesc.h"
#include "TextureStubs.h"

namespace fakes {

// The shared record of events, in order.
std::vector<std::string>& Log();
void Record(const std::string& event);
// The failure set for a point, IFX_SUCCESS when none is.
IFXRESULT FailureAt(const std::string& point);
void FailAt(const std::string& point, IFXRESULT code);

// While set, every fake records after its "free:" event whether this weak
// reference still reaches the core services ("weak:attached") or not
// ("weak:detached").
inline IFXCoreServices* g_watchedReference = nullptr;
void RecordWatchedReference();

// A name for the logs; set by every fake's constructor.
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

// The marker operations, as the marker base behaves, on top of `Base` (the
// interface itself, or a base that supplies its other operations).
template <class Interface, class Base = Interface>
class MarkerStub : public Base, public Named {
 public:
  IFXRESULT SetSceneGraph(IFXSceneGraph* sceneGraph) override {
    Record("attach:" + Name());
    const IFXRESULT failure = FailureAt("attach:" + Name());
    if (IFXFAILURE(failure)) return failure;
    sceneGraph_ = sceneGraph;
    return IFX_SUCCESS;
  }
  IFXRESULT Mark() override {
    ++markCalls;
    const IFXRESULT failure = FailureAt("mark:" + Name());
    if (IFXFAILURE(failure)) return failure;
    if (!sceneGraph_) return IFX_E_NOT_SET_UP;
    mark = sceneGraph_->GetCurrentMark();
    return IFX_SUCCESS;
  }
  IFXRESULT Marked(U32* marked) override {
    if (!sceneGraph_) return IFX_E_NOT_SET_UP;
    if (!marked) return IFX_E_NULL_ARGUMENT;
    *marked = mark == sceneGraph_->GetCurrentMark();
    return IFX_SUCCESS;
  }
  U32 GetPriority() override { return priority; }
  void SetPriority(U32 value, U32 recursive, U32 promotionOnly) override {
    if (promotionOnly != 1 || value < priority) priority = value;
    lastRecursive = recursive;
  }
  U32 GetMarkerFlag() override { return markerFlag; }
  U32 SetMarkerFlag(U32 flag) override { return markerFlag = flag; }

  IFXSceneGraph* sceneGraph_ = nullptr;
  U32 mark = 0;
  U32 markCalls = 0;
  U32 priority = 256;
  U32 lastRecursive = 0;
  U32 markerFlag = 0;
};

// ---------------------------------------------------------------------------
// Default entries of the scene graph

class FakeModelData final : public IFXComponent<FakeModelData, ModelDataStub> {
 public:
  using Answered = IFXInterfaceList<IFXModelData>;
  IFXRESULT GetMeshGroup(IFXMeshGroup** out) override {
    if (!out) return IFX_E_NULL_ARGUMENT;
    *out = nullptr;
    return IFX_SUCCESS;
  }
  IFXRESULT GetStylePalette(IFXPalette** out) override;
  IFXRESULT GetBoundingSphere(BoundingSphere* out) override {
    if (!out) return IFX_E_NULL_ARGUMENT;
    *out = BoundingSphere{};
    return IFX_SUCCESS;
  }
  IFXRESULT SetChangeFlags(U32) override { return IFX_SUCCESS; }
  IFXPtr<IFXPalette> styles;
};

class FakePlaneGenerator final
    : public IFXComponent<FakePlaneGenerator, MarkerStub<IFXPlaneGenerator, CIFXModifier<IFXPlaneGenerator>>,
                          IFXGenerator> {
 public:
  using Answered = IFXInterfaceList<IFXPlaneGenerator, IFXModifier, IFXMarker, IFXGenerator>;
  FakePlaneGenerator();
  IFXBaseInterface* GetDataSource() override;
  IFXRESULT SetFacing(U8 value) override;
  IFXRESULT GetFacing(U32* out) override {
    if (!out) return IFX_E_NULL_ARGUMENT;
    *out = facing;
    return IFX_SUCCESS;
  }
  U32 GetOrientation() override { return 0; }
  IFXRESULT SetOrientation(U32) override { return IFX_E_NOT_SUPPORTED; }
  F32 GetWidth() override { return 0.0f; }
  IFXRESULT SetWidth(F32) override { return IFX_E_NOT_SUPPORTED; }
  F32 GetLength() override { return 0.0f; }
  IFXRESULT SetLength(F32) override { return IFX_E_NOT_SUPPORTED; }
  U32 GetWidthVertices() override { return 0; }
  IFXRESULT SetWidthVertices(U32) override { return IFX_E_NOT_SUPPORTED; }
  U32 GetLengthVertices() override { return 0; }
  IFXRESULT SetLengthVertices(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXPtr<FakeModelData> modelData;
  U32 facing = 2;
};

class FakeShaderLitTexture final
    : public IFXComponent<FakeShaderLitTexture, MarkerStub<IFXShaderLitTexture, ShaderLitTextureStub>> {
 public:
  using Answered = IFXInterfaceList<IFXShaderLitTexture, IFXShader, IFXMarker>;
  FakeShaderLitTexture() { SetName("ShaderLitTexture"); }
};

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
    : public IFXComponent<FakeTextureObject, TextureObjectStub, MarkerStub<IFXMarker>, FakeParameters> {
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

class FakeGroup final : public IFXComponent<FakeGroup, MarkerStub<IFXNode, CIFXNode<IFXNode>>> {
 public:
  using Answered = IFXInterfaceList<IFXNode, IFXMarker>;
  FakeGroup() { SetName("Group"); }
  IFXRESULT NotifyReferenceDestroyed(IFXBaseInterface* object) override;
};

class FakeShaderParticle final
    : public IFXComponent<FakeShaderParticle, MarkerStub<IFXShaderParticle, ShaderStubOf<IFXShaderParticle>>> {
 public:
  using Answered = IFXInterfaceList<IFXShaderParticle, IFXShader, IFXMarker>;
  FakeShaderParticle() { SetName("ShaderParticle"); }
};

// ---------------------------------------------------------------------------
// Services of the core services

class FakeScheduler final : public IFXComponent<FakeScheduler, SchedulerStub>, public Named {
 public:
  using Answered = IFXInterfaceList<IFXScheduler>;
  FakeScheduler() { SetName("Scheduler"); }
  IFXRESULT Initialize(IFXCoreServices* coreServices) override;
  IFXRESULT Unregister(U32) override { return IFX_SUCCESS; }
  IFXPtr<IFXCoreServices> coreServices;
};

// A scene graph with nothing behind it but Initialize.
class FakeSceneGraph final : public IFXComponent<FakeSceneGraph, MarkerStub<IFXSceneGraph>> {
 public:
  using Answered = IFXInterfaceList<IFXSceneGraph, IFXMarker>;
  FakeSceneGraph() { SetName("SceneGraph"); }
  IFXRESULT GetPalette(ScenePalette, IFXPalette**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT GetDebugFlags(U32*) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT SetDebugFlags(U32) override { return IFX_E_NOT_SET_UP; }
  U32 GetCurrentMark() override { return 1; }
  IFXRESULT AdvanceMark() override { return IFX_E_NOT_SET_UP; }
  IFXRESULT GetMeshFactory(MeshFactory**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT Initialize(IFXCoreServices* coreServices) override;
  IFXRESULT GetParticleShader(const IFXIID&, void**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT GetCoreServices(IFXCoreServices**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT GetTextureManager(IFXTextureManager**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT GetSceneOption(I32*) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT SetSceneOption(I32) override { return IFX_E_NOT_SET_UP; }
  IFXPtr<IFXCoreServices> coreServices;
};

class FakeDataBlockQueue final : public IFXComponent<FakeDataBlockQueue, IFXDataBlockQueue>, public Named {
 public:
  FakeDataBlockQueue() { SetName("DataBlockQueue"); }
  IFXRESULT Clear() override { return IFX_SUCCESS; }
  IFXRESULT GetNextBlock(IFXDataBlock**) override { return IFX_E_QUEUE_EMPTY; }
  IFXRESULT AppendBlock(IFXDataBlock*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT Clone(IFXDataBlockQueue**) override { return IFX_E_NOT_SUPPORTED; }
};

class FakeImageTools final : public IFXComponent<FakeImageTools, LocalImageToolsStub>, public Named {
 public:
  using Answered = IFXInterfaceList<IFXLocalImageTools>;
  FakeImageTools() { SetName("ImageTools"); }
};

class FakeLanguageTools final : public IFXComponent<FakeLanguageTools, IFXLanguageTools>, public Named {
 public:
  FakeLanguageTools() { SetName("LanguageTools"); }
  IFXRESULT Initialize(IFXCoreServices*) override { return IFX_SUCCESS; }
  IFXRESULT GetSystemLanguage(LanguageRecord*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetFileLanguage(LanguageRecord*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetFileLanguage(LanguageRecord) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT ConvertString(const KitString*, KitString*) override { return IFX_E_NOT_SUPPORTED; }
};

class FakeTextureIdManager final : public IFXComponent<FakeTextureIdManager, IFXTextureIdManager>, public Named {
 public:
  FakeTextureIdManager() { SetName("TextureIdManager"); }
  IFXRESULT GetNewId(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT FreeId(U32) override { return IFX_SUCCESS; }
  IFXRESULT RegisterTexture(IFXTextureIdClient*) override { return IFX_SUCCESS; }
  IFXRESULT UnregisterTexture(IFXTextureIdClient*) override { return IFX_SUCCESS; }
};

// ---------------------------------------------------------------------------

// Puts fakes in place of the components behind the scene graph's default
// entries (or in place of the services of the core services) for its
// lifetime, and clears the log and the failures.
class ScopedFakes {
 public:
  // kSceneDefaults: the texture manager and the World group of the scene
  // graph's default entries (the others are real).
  // kSceneDefaultsForInjection: those and the plane generator and both
  // shaders, for failures only a fake can inject ("attach:", "get:",
  // "mark:").
  // kCoreServicesOverScene: the core services' services except the scene
  // graph, the data-block queue and the texture-id manager, which are real,
  // and the scene graph's default fakes.
  enum Set { kSceneDefaults, kSceneDefaultsForInjection, kCoreServices, kCoreServicesOverScene };
  explicit ScopedFakes(Set set);
  ~ScopedFakes();
  ScopedFakes(const ScopedFakes&) = delete;
  ScopedFakes& operator=(const ScopedFakes&) = delete;

 private:
  std::vector<IFXCID> m_replaced;
};

// The events of the log that begin with `prefix`, in order, without it.
std::vector<std::string> EventsStartingWith(const std::string& prefix);

}  // namespace fakes
