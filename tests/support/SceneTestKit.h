#pragma once
// Stand-ins for the objects the scene nodes talk to: a scene graph of eight
// real palettes, core services with a recording scheduler, model resources
// whose model data has a mesh group of given face counts, marker-only
// resources that count their marks, a model group and a material that record
// what they are given.

#include <memory>
#include <string>
#include <vector>

#include "BoundingSphere.h"
#include "CIFXMarker.h"
#include "CIFXModifier.h"
#include "CIFXModifierParam.h"
#include "ComponentRegistry.h"
#include "IFXComponent.h"
#include "IFXCoreServices.h"
#include "MaterialResourceStub.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "IFXModelData.h"
#include "ModelDataStub.h"
#include "IFXModelGroup.h"
#include "IFXPalette.h"
#include "IFXPtr.h"
#include "SchedulerStub.h"
#include "IFXSceneGraph.h"
#include "IFXShader.h"
#include "ShaderStubs.h"

namespace scene_test {

// ---------------------------------------------------------------------------
// Scene graph and services

class TestScheduler final : public IFXComponent<TestScheduler, SchedulerStub> {
 public:
  using Answered = IFXInterfaceList<IFXScheduler>;
  IFXRESULT Initialize(IFXCoreServices*) override { return IFX_SUCCESS; }
  IFXRESULT Unregister(U32 handle) override;
  std::vector<U32> unregistered;
  U32 failingHandle = 0;  // Unregister of this handle fails (0: none)
};

class TestCoreServices final : public IFXComponent<TestCoreServices, IFXCoreServices> {
 public:
  TestCoreServices();
  IFXRESULT Initialize() override { return IFX_SUCCESS; }
  IFXRESULT GetScheduler(const IFXIID& iid, void** out) override;
  IFXRESULT GetSceneGraph(const IFXIID&, void**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetDataBlockQueue(const IFXIID&, void**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetImageTools(const IFXIID&, void**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetWeakReference(IFXCoreServices**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLanguageTools(const IFXIID&, void**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetModeValue(I32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetModeValue(I32) override { return IFX_E_NOT_SUPPORTED; }
  IFXPtr<TestScheduler> scheduler;
};

// Eight real palettes, a mark counter and debug flags; announces its
// destruction to the node reference registry as the scene graph does.
class TestSceneGraph final : public IFXComponent<TestSceneGraph, CIFXMarker<IFXSceneGraph>> {
 public:
  using Answered = IFXInterfaceList<IFXSceneGraph, IFXMarker>;
  TestSceneGraph();
  void OnFinalRelease();

  IFXRESULT GetPalette(ScenePalette palette, IFXPalette** out) override;
  IFXRESULT GetDebugFlags(U32* flags) override;
  IFXRESULT SetDebugFlags(U32 flags) override;
  U32 GetCurrentMark() override { return currentMark; }
  IFXRESULT AdvanceMark() override;
  IFXRESULT GetMeshFactory(MeshFactory**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT Initialize(IFXCoreServices*) override { return IFX_SUCCESS; }
  IFXRESULT GetParticleShader(const IFXIID&, void**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT GetCoreServices(IFXCoreServices** out) override;
  IFXRESULT GetTextureManager(IFXTextureManager**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT GetSceneOption(I32*) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT SetSceneOption(I32) override { return IFX_E_NOT_SET_UP; }

  // Names `resource` (its identity) in the palette; the entry's index.
  U32 Add(ScenePalette palette, const char* name, IFXBaseInterface* resource);
  IFXPtr<IFXPalette> Palette(ScenePalette palette);

  IFXPtr<IFXPalette> palettes[kScenePaletteCount];
  IFXPtr<TestCoreServices> coreServices;  // null: no core services
  U32 currentMark = 1;
  U32 debugFlags = 0;
};

// ---------------------------------------------------------------------------
// Resources

class TestMesh final : public IFXMesh {
 public:
  explicit TestMesh(U32 faces) : m_faces(faces) {}
  U32 GetNumFaces() override { return m_faces; }

 private:
  U32 m_faces;
};

class TestMeshGroup final : public IFXMeshGroup {
 public:
  explicit TestMeshGroup(const std::vector<U32>& faceCounts);
  U32 GetNumMeshes() override { return static_cast<U32>(m_meshes.size()); }
  IFXMesh* GetMesh(U32 index) override { return m_meshes.at(index).get(); }

 private:
  std::vector<std::unique_ptr<TestMesh>> m_meshes;
};

class TestModelData final : public IFXComponent<TestModelData, ModelDataStub> {
 public:
  using Answered = IFXInterfaceList<IFXModelData>;
  IFXRESULT GetMeshGroup(IFXMeshGroup** out) override;
  IFXRESULT GetStylePalette(IFXPalette** out) override;
  IFXRESULT GetBoundingSphere(BoundingSphere* out) override;
  IFXRESULT SetChangeFlags(U32 flags) override;

  // Meshes with these face counts (none: no mesh group).
  void SetMeshes(const std::vector<U32>& faceCounts);
  // A new style in the style palette with these shader indices; its index.
  U32 AddStyle(const char* name, const std::vector<U32>& shaders, IFXSceneGraph* sceneGraph);
  std::vector<U32> StyleShaders(U32 index);

  std::unique_ptr<TestMeshGroup> meshGroup;
  IFXPtr<IFXPalette> styles;
  BoundingSphere sphere{{0.0f, 0.0f, 0.0f}, 1.0f};
  U32 changeFlags = 0xFFFFFFFFu;
  U32 changeFlagCalls = 0;
};

// A modifier whose data source is a TestModelData; records its updates.
class TestModelResource final : public IFXComponent<TestModelResource, CIFXModifier<IFXModifier>> {
 public:
  using Answered = IFXInterfaceList<IFXModifier, IFXMarker>;
  TestModelResource();
  IFXRESULT Update(IFXNode* node, IFXModifierParam* param) override;
  TestModelData& Data() { return *m_data; }

  IFXNode* updatedNode = nullptr;
  IFXModifierParam* updatedParam = nullptr;
  U32 updates = 0;
  IFXRESULT updateResult = IFX_SUCCESS;

 private:
  IFXPtr<TestModelData> m_data;
};

// A resource with nothing but the marker base; counts its marks.
template <class Interface>
class TestMarker final : public IFXComponent<TestMarker<Interface>, CIFXMarker<Interface>> {
 public:
  using Answered = IFXInterfaceList<Interface, IFXMarker>;
  IFXRESULT Mark() override {
    ++marks;
    return CIFXMarker<Interface>::Mark();
  }
  U32 marks = 0;
};
using TestShader = TestMarker<ShaderStub>;

class TestModifierParam final : public IFXComponent<TestModifierParam, CIFXModifierParam<IFXModifierParam>> {
 public:
  using Answered = IFXInterfaceList<IFXModifierParam, IFXMarker>;
  IFXSceneGraph* SceneGraph() const { return m_sceneGraph; }
};

class TestMaterial final : public IFXComponent<TestMaterial, CIFXMarker<MaterialResourceStub>> {
 public:
  using Answered = IFXInterfaceList<IFXMaterialResource, IFXMarker>;
  IFXRESULT SetAmbient(Vector4 color) override { return Keep(ambient, color); }
  IFXRESULT SetDiffuse(Vector4 color) override { return Keep(diffuse, color); }
  IFXRESULT SetSpecular(Vector4 color) override { return Keep(specular, color); }
  IFXRESULT SetEmission(Vector4 color) override {
    if (IFXFAILURE(emissionResult)) return emissionResult;
    return Keep(emission, color);
  }
  IFXRESULT GetTransparent(U32* out) override;
  IFXRESULT SetTransparent(U32 value) override;
  IFXRESULT SetReflectivity(F32 value) override;
  IFXSceneGraph* SceneGraph() const { return m_sceneGraph; }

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

class TestModelGroup final : public IFXComponent<TestModelGroup, IFXModelGroup> {
 public:
  IFXRESULT SetModels(IFXModel** array, U32 count) override;
  IFXRESULT Collide(const SimulationStep*) override { return IFX_E_NOT_SUPPORTED; }
  IFXModel** models = nullptr;
  U32 count = 0;
};

// ---------------------------------------------------------------------------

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

// A new object of the test type, held.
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

}  // namespace scene_test
