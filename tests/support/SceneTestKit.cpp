/*
 * Backs scene node tests with in-memory objects that answer from public fields and record what
 * they are told. A test sets the fields or calls helpers such as Add and AddStyle, runs the code
 * under test, then reads the fields back. Palettes and styles are real components created by class
 * identifier. Palettes and core services are handed out with a reference added, while a mesh group
 * stays owned by its model data.
 */
#include "SceneTestKit.h"

#include "CIFXStyle.h"
#include "IFXIdentity.h"
#include "IFXStyle.h"
#include "KitString.h"
#include "NodeReferenceRegistry.h"

namespace scene_test {

IFXRESULT TestScheduler::Unregister(U32 handle) {
  // A refused handle is not recorded: with failingHandle 7, unregistering 5, 7, 5 leaves {5, 5}.
  if (handle == failingHandle) return IFX_E_GENERAL;
  unregistered.push_back(handle);
  return IFX_SUCCESS;
}

TestCoreServices::TestCoreServices() : scheduler(Make<TestScheduler>()) {}

IFXRESULT TestCoreServices::GetScheduler(const IFXIID& iid, void** out) {
  return scheduler->QueryInterface(iid, out);
}

// ---------------------------------------------------------------------------

TestSceneGraph::TestSceneGraph() {
  for (IFXPtr<IFXPalette>& palette : palettes) {
    IFXCreateComponent(CID_CIFXPalette, palette);
    palette->Initialize(10, 0);
  }
}

void TestSceneGraph::OnFinalRelease() {
  // Drops the palettes while this object still exists; from here on GetPalette finds null entries
  // and answers IFX_E_NULL_ARGUMENT.
  for (IFXPtr<IFXPalette>& palette : palettes) palette.Reset();
  NodeReferenceRegistry::NotifyDestroyed(IFXIdentityOf(this));
}

IFXRESULT TestSceneGraph::GetPalette(ScenePalette palette, IFXPalette** out) {
  // The range test comes first because the next line indexes the array with the same value.
  if (palette >= kScenePaletteCount) return IFX_E_BAD_INDEX;
  if (!out || !palettes[palette]) return IFX_E_NULL_ARGUMENT;
  *out = palettes[palette].Get();
  (*out)->AddRef();
  return IFX_SUCCESS;
}

IFXRESULT TestSceneGraph::GetDebugFlags(U32* flags) {
  if (!flags) return IFX_E_NULL_ARGUMENT;
  *flags = debugFlags;
  return IFX_SUCCESS;
}

IFXRESULT TestSceneGraph::SetDebugFlags(U32 flags) {
  debugFlags = flags;
  return IFX_SUCCESS;
}

IFXRESULT TestSceneGraph::AdvanceMark() {
  ++currentMark;
  return IFX_SUCCESS;
}

IFXRESULT TestSceneGraph::GetCoreServices(IFXCoreServices** out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  if (!coreServices) return IFX_E_NOT_SET_UP;
  *out = coreServices.Get();
  (*out)->AddRef();
  return IFX_SUCCESS;
}

U32 TestSceneGraph::Add(ScenePalette palette, const char* name, IFXBaseInterface* resource) {
  U32 index = 0;
  palettes[palette]->AddByText(name, &index);
  // A null resource leaves an entry that has a name but nothing set behind it.
  if (resource) palettes[palette]->SetResource(index, IFXIdentityOf(resource));
  return index;
}

IFXPtr<IFXPalette> TestSceneGraph::Palette(ScenePalette palette) { return palettes[palette]; }

// ---------------------------------------------------------------------------

TestMeshGroup::TestMeshGroup(const std::vector<U32>& faceCounts) {
  for (U32 faces : faceCounts) m_meshes.push_back(std::make_unique<TestMesh>(faces));
}

IFXRESULT TestModelData::GetMeshGroup(IFXMeshGroup** out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  *out = meshGroup.get();
  return IFX_SUCCESS;
}

IFXRESULT TestModelData::GetStylePalette(IFXPalette** out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  if (!styles) {
    IFXPtr<IFXPalette> palette;
    IFXRESULT result = IFXCreateComponent(CID_CIFXPalette, palette);
    if (IFXSUCCESS(result)) result = palette->Initialize(10, 0);
    // styles is assigned only after both steps succeed, so a failure leaves it null and the next
    // call tries again.
    if (IFXFAILURE(result)) return result;
    styles = palette;
  }
  *out = styles.Get();
  (*out)->AddRef();
  return IFX_SUCCESS;
}

IFXRESULT TestModelData::GetBoundingSphere(BoundingSphere* out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  *out = sphere;
  return IFX_SUCCESS;
}

IFXRESULT TestModelData::SetChangeFlags(U32 flags) {
  changeFlags = flags;
  // The count tells a repeated write of the same flags from no call at all.
  ++changeFlagCalls;
  return IFX_SUCCESS;
}

void TestModelData::SetMeshes(const std::vector<U32>& faceCounts) {
  // Replacing the group destroys the old one, so pointers got earlier from GetMeshGroup dangle.
  // Before the first call GetMeshGroup succeeds with null; an empty list gives a group of zero
  // meshes.
  meshGroup = std::make_unique<TestMeshGroup>(faceCounts);
}

U32 TestModelData::AddStyle(const char* name, const std::vector<U32>& shaders, IFXSceneGraph* sceneGraph) {
  IFXPtr<IFXPalette> palette;
  GetStylePalette(palette.ReceiveTyped());
  IFXPtr<IFXStyle> style;
  IFXCreateComponent(CID_CIFXStyle, style);
  style->SetSize(static_cast<U32>(shaders.size()), sceneGraph);
  for (U32 i = 0; i < shaders.size(); ++i) style->SetShaderIndex(i, shaders[i]);
  U32 index = 0;
  palette->AddByText(name, &index);
  palette->SetResource(index, IFXIdentityOf(style.Get()));
  return index;
}

std::vector<U32> TestModelData::StyleShaders(U32 index) {
  std::vector<U32> shaders;
  IFXPtr<IFXStyle> style;
  if (!styles || IFXFAILURE(styles->GetResourceInterface(index, IID_IFXStyle, style.Receive()))) return shaders;
  U32 shader = 0;
  // The first index the style refuses ends the loop: for shaders {4, 0, 2}, indices 0 to 2 are
  // read and the failure at 3 stops it.
  for (U32 mesh = 0; IFXSUCCESS(style->GetShaderIndex(mesh, &shader)); ++mesh) shaders.push_back(shader);
  return shaders;
}

TestModelResource::TestModelResource() : m_data(Make<TestModelData>()) { ReplaceDataSource(m_data.Get()); }

IFXRESULT TestModelResource::Update(IFXNode* node, IFXModifierParam* param) {
  // Recorded before the forced result is looked at, so failed updates count too; the base Update
  // is then skipped.
  updatedNode = node;
  updatedParam = param;
  ++updates;
  if (IFXFAILURE(updateResult)) return updateResult;
  return CIFXModifier<IFXModifier>::Update(node, param);
}

// ---------------------------------------------------------------------------

IFXRESULT TestMaterial::GetTransparent(U32* out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  *out = transparent;
  return IFX_SUCCESS;
}

IFXRESULT TestMaterial::SetTransparent(U32 value) {
  transparent = value;
  return IFX_SUCCESS;
}

IFXRESULT TestMaterial::SetReflectivity(F32 value) {
  // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
  if (!(value >= 0.0f && value <= 1.0f)) return IFX_E_OUT_OF_RANGE;
  reflectivity = value;
  return IFX_SUCCESS;
}

IFXRESULT TestModelGroup::SetModels(IFXModel** array, U32 n) {
  if (!array) return IFX_E_NULL_ARGUMENT;
  // Keeps the caller's pointer, not a copy, so the array must outlive later reads. An empty group
  // is recorded before it is answered with a failure.
  models = array;
  count = n;
  return n == 0 ? IFX_E_GENERAL : IFX_SUCCESS;
}

ScopedFactory::ScopedFactory(const IFXCID& cid, ComponentFactory factory) : m_cid(cid) {
  ComponentRegistry::SetFactoryOverride(cid, factory);
}

// Clears the override instead of restoring an earlier one, so scopes for the same identifier
// should not be nested.
ScopedFactory::~ScopedFactory() { ComponentRegistry::SetFactoryOverride(m_cid, nullptr); }

}  // namespace scene_test
