#include "SceneFakes.h"

#include <map>

#include <gtest/gtest.h>

#include "CIFXStyle.h"
#include "IFXIdentity.h"
#include "IFXStyle.h"
#include "IFXSystemTaskManager.h"
#include "KitString.h"
#include "NodeReferenceRegistry.h"

namespace fakes {

namespace {

std::map<std::string, IFXRESULT>& Failures() {
  static std::map<std::string, IFXRESULT> failures;
  return failures;
}

// A factory that fails at "create:<name>" and otherwise makes the fake.
template <class T, const char* kName>
IFXRESULT Factory(const IFXIID& iid, void** out) {
  // Looked up before anything is built, so a failed creation leaves no "make:" or "free:" event in
  // the log.
  const IFXRESULT failure = FailureAt(std::string("create:") + kName);
  if (IFXFAILURE(failure)) return failure;
  return IFXMakeComponent<T>(iid, out);
}

// Named arrays, because a string literal cannot be a template argument while an array with static
// storage can.
constexpr char kPlaneGenerator[] = "PlaneGenerator";
constexpr char kShaderLitTexture[] = "ShaderLitTexture";
constexpr char kTextureManager[] = "TextureManager";
constexpr char kGroup[] = "Group";
constexpr char kShaderParticle[] = "ShaderParticle";
constexpr char kScheduler[] = "Scheduler";
constexpr char kDataBlockQueue[] = "DataBlockQueue";
constexpr char kImageTools[] = "ImageTools";
constexpr char kLanguageTools[] = "LanguageTools";
constexpr char kTextureIdManager[] = "TextureIdManager";

// The scene graph in place of the core services' own: nothing behind it but
// Initialize.
IFXRESULT BareSceneGraphFactory(const IFXIID& iid, void** out) {
  const IFXRESULT failure = FailureAt("create:SceneGraph");
  if (IFXFAILURE(failure)) return failure;
  IFXPtr<FakeSceneGraph> sceneGraph = Make<FakeSceneGraph>();
  // Must follow construction, since the constructor fills the palettes; this step is why the scene
  // graph cannot use the Factory template.
  sceneGraph->RemovePalettes();
  return sceneGraph->QueryInterface(iid, out);
}

struct Replacement {
  IFXCID cid;
  ComponentFactory factory;
};

const std::vector<Replacement> kSceneDefaultFakes = {
    {CID_CIFXTextureManager, Factory<FakeTextureManager, kTextureManager>},
    {CID_CIFXGroup, Factory<FakeGroup, kGroup>},
};

const std::vector<Replacement> kInjectionFakes = {
    {CID_CIFXPlaneGenerator, Factory<FakePlaneGenerator, kPlaneGenerator>},
    {CID_CIFXShaderLitTexture, Factory<FakeShaderLitTexture, kShaderLitTexture>},
    {CID_CIFXShaderParticle, Factory<FakeShaderParticle, kShaderParticle>},
};

const std::vector<Replacement> kCoreServiceFakes = {
    {CID_CIFXScheduler, Factory<FakeScheduler, kScheduler>},
    {CID_CIFXSceneGraph, BareSceneGraphFactory},
    {CID_CIFXTextureManager, Factory<FakeTextureManager, kTextureManager>},
    {CID_CIFXDataBlockQueue, Factory<FakeDataBlockQueue, kDataBlockQueue>},
    {CID_CIFXMoaImageTools, Factory<FakeImageTools, kImageTools>},
    {CID_CIFXMoaLanguageTools, Factory<FakeLanguageTools, kLanguageTools>},
    {CID_CIFXTextureIdManager, Factory<FakeTextureIdManager, kTextureIdManager>},
};

// Appended to kSceneDefaultFakes, which already replaces the texture manager, so that one is left
// out here and no component is overridden twice.
const std::vector<Replacement> kServicesOverSceneFakes = {
    {CID_CIFXScheduler, Factory<FakeScheduler, kScheduler>},
    {CID_CIFXMoaImageTools, Factory<FakeImageTools, kImageTools>},
    {CID_CIFXMoaLanguageTools, Factory<FakeLanguageTools, kLanguageTools>},
};

// The object's reference for an out argument.
template <class T, class U>
IFXRESULT HandOut(const IFXPtr<T>& object, U** out) {
  // The object must not be null, so callers test it first. The added reference belongs to the
  // receiver, who has to release it.
  if (!out) return IFX_E_NULL_ARGUMENT;
  *out = object.Get();
  (*out)->AddRef();
  return IFX_SUCCESS;
}

}  // namespace

// ---------------------------------------------------------------------------
// The log and the failures

std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

void Record(const std::string& event) { Log().push_back(event); }

void RecordWatchedReference() {
  if (!g_watchedReference) return;
  I32 mode = 0;
  // The call is only a probe and the mode is thrown away. IFX_E_NOT_SET_UP alone counts as
  // detached; success or another failure counts as attached.
  Record(g_watchedReference->GetModeValue(&mode) == IFX_E_NOT_SET_UP ? "weak:detached" : "weak:attached");
}

// Points match by their full text, and the lookup adds no entry. Calling FailAt with IFX_SUCCESS
// switches a point off again.
IFXRESULT FailureAt(const std::string& point) {
  const auto found = Failures().find(point);
  return found == Failures().end() ? IFX_SUCCESS : found->second;
}

void FailAt(const std::string& point, IFXRESULT code) { Failures()[point] = code; }

std::vector<std::string> EventsStartingWith(const std::string& prefix) {
  std::vector<std::string> events;
  for (const std::string& event : Log()) {
    // With "make:" the log {"make:Group", "free:Group", "make:TextureObject"} gives {"Group",
    // "TextureObject"}.
    if (event.compare(0, prefix.size(), prefix) == 0) events.push_back(event.substr(prefix.size()));
  }
  return events;
}

// ---------------------------------------------------------------------------
// The scheduler and the core services

IFXRESULT FakeScheduler::Initialize(IFXCoreServices* services) {
  // Logged before the failure lookup, so a failed attempt is visible too; the services are kept
  // only on success.
  Record("init:Scheduler");
  const IFXRESULT failure = FailureAt("init:Scheduler");
  if (IFXFAILURE(failure)) return failure;
  coreServices = IFXPtr<IFXCoreServices>(services);
  return IFX_SUCCESS;
}

IFXRESULT FakeScheduler::Unregister(U32 handle) {
  // A refused handle is not listed in `unregistered`. Because 0 means no failing handle, handle 0
  // cannot be made to fail.
  if (failingHandle != 0 && handle == failingHandle) return IFX_E_GENERAL;
  unregistered.push_back(handle);
  return IFX_SUCCESS;
}

IFXRESULT FakeCoreServices::GetScheduler(const IFXIID& iid, void** out) {
  if (!scheduler) return IFX_E_NOT_SET_UP;
  return scheduler->QueryInterface(iid, out);
}

IFXRESULT FakeCoreServices::GetSceneGraph(const IFXIID& iid, void** out) {
  if (IFXFAILURE(sceneGraphResult)) return sceneGraphResult;
  if (!sceneGraph) return IFX_E_NOT_SET_UP;
  return sceneGraph->QueryInterface(iid, out);
}

FakeSceneGraph::FakeSceneGraph() {
  SetName("SceneGraph");
  for (IFXPtr<IFXPalette>& palette : palettes) {
    IFXCreateComponent(CID_CIFXPalette, palette);
    if (palette) palette->Initialize(10, 0);
  }
}

void FakeSceneGraph::OnFinalRelease() {
  // The palettes go before the announcement, so the graph has already let go of them when the
  // registry acts on its destruction.
  RemovePalettes();
  NodeReferenceRegistry::NotifyDestroyed(IFXIdentityOf(this));
}

void FakeSceneGraph::RemovePalettes() {
  for (IFXPtr<IFXPalette>& palette : palettes) palette.Reset();
}

IFXRESULT FakeSceneGraph::GetPalette(ScenePalette palette, IFXPalette** out) {
  if (palette >= kScenePaletteCount) return IFX_E_BAD_INDEX;
  if (!palettes[palette]) return IFX_E_NOT_SET_UP;
  return HandOut(palettes[palette], out);
}

IFXRESULT FakeSceneGraph::SetDebugFlags(U32 flags) {
  debugFlags = flags;
  return IFX_SUCCESS;
}

IFXRESULT FakeSceneGraph::AdvanceMark() {
  ++currentMark;
  return IFX_SUCCESS;
}

IFXRESULT FakeSceneGraph::Initialize(IFXCoreServices* services) {
  Record("init:SceneGraph");
  const IFXRESULT failure = FailureAt("init:SceneGraph");
  if (IFXFAILURE(failure)) return failure;
  coreServices = IFXPtr<IFXCoreServices>(services);
  return IFX_SUCCESS;
}

IFXRESULT FakeSceneGraph::GetCoreServices(IFXCoreServices** out) {
  // HandOut tests this as well, but testing it here makes a null argument win over missing core
  // services.
  if (!out) return IFX_E_NULL_ARGUMENT;
  if (!coreServices) return IFX_E_NOT_SET_UP;
  return HandOut(coreServices, out);
}

U32 FakeSceneGraph::Add(ScenePalette palette, const char* name, IFXBaseInterface* resource) {
  U32 index = 0;
  palettes[palette]->AddByText(name, &index);
  if (resource) palettes[palette]->SetResource(index, IFXIdentityOf(resource));
  return index;
}

IFXPtr<IFXPalette> FakeSceneGraph::Palette(ScenePalette palette) { return palettes[palette]; }

// ---------------------------------------------------------------------------
// Model resources and their data

FakeMeshGroup::FakeMeshGroup(const std::vector<U32>& faceCounts) {
  for (U32 faces : faceCounts) m_meshes.push_back(std::make_unique<FakeMesh>(faces));
}

// The failure point is consulted on every call, so it also works once the palette exists. `styles`
// is set only after the palette has been created and initialised, so a failed attempt leaves it
// null and the next call tries again.
IFXRESULT FakeModelData::GetStylePalette(IFXPalette** out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  const IFXRESULT failure = FailureAt("get:StylePalette");
  if (IFXFAILURE(failure)) return failure;
  if (!styles) {
    IFXPtr<IFXPalette> palette;
    IFXRESULT result = IFXCreateComponent(CID_CIFXPalette, palette);
    if (IFXSUCCESS(result)) result = palette->Initialize(10, 0);
    if (IFXFAILURE(result)) return result;
    styles = palette;
  }
  return HandOut(styles, out);
}

IFXRESULT FakeModelData::SetChangeFlags(U32 flags) {
  changeFlags = flags;
  ++changeFlagCalls;
  return IFX_SUCCESS;
}

void FakeModelData::SetMeshes(const std::vector<U32>& faceCounts) {
  // Destroys the previous group and its meshes, so raw pointers obtained earlier from GetMeshGroup
  // or GetMesh become invalid.
  meshGroup = std::make_unique<FakeMeshGroup>(faceCounts);
}

U32 FakeModelData::AddStyle(const char* name, const std::vector<U32>& shaders, IFXSceneGraph* sceneGraph) {
  IFXPtr<IFXPalette> palette;
  GetStylePalette(palette.ReceiveTyped());
  IFXPtr<IFXStyle> style;
  IFXCreateComponent(CID_CIFXStyle, style);
  // Sized before the loop fills it: shaders[i] becomes the shader index of mesh i.
  style->SetSize(static_cast<U32>(shaders.size()), sceneGraph);
  for (U32 i = 0; i < shaders.size(); ++i) style->SetShaderIndex(i, shaders[i]);
  U32 index = 0;
  palette->AddByText(name, &index);
  palette->SetResource(index, IFXIdentityOf(style.Get()));
  return index;
}

std::vector<U32> FakeModelData::StyleShaders(U32 index) {
  std::vector<U32> shaders;
  IFXPtr<IFXStyle> style;
  if (!styles || IFXFAILURE(styles->GetResourceInterface(index, IID_IFXStyle, style.Receive()))) return shaders;
  U32 shader = 0;
  // The style is not asked for its size; the loop relies on GetShaderIndex failing past the last
  // mesh. For shaders {4, 7} it reads 4, then 7, then fails at mesh 2 and stops. A palette not yet
  // made or an index without a style gives an empty list.
  for (U32 mesh = 0; IFXSUCCESS(style->GetShaderIndex(mesh, &shader)); ++mesh) shaders.push_back(shader);
  return shaders;
}

FakeModelResource::FakeModelResource() : m_data(Make<FakeModelData>()) { ReplaceDataSource(m_data.Get()); }

IFXRESULT FakeModelResource::Update(IFXNode* node, IFXModifierParam* param) {
  updatedNode = node;
  updatedParam = param;
  ++updates;
  // The call has been noted by now, so `updates` also counts the failing ones; the base class sees
  // the update only when no failure is set.
  if (IFXFAILURE(updateResult)) return updateResult;
  return CIFXModifier<IFXModifier>::Update(node, param);
}

FakePlaneGenerator::FakePlaneGenerator() : modelData(Make<FakeModelData>()) {
  SetName("PlaneGenerator");
  modelData->sphere = BoundingSphere{};
}

IFXBaseInterface* FakePlaneGenerator::GetDataSource() {
  if (IFXFAILURE(FailureAt("get:DataSource"))) return nullptr;
  IFXBaseInterface* source = modelData.Get();
  // The caller receives a reference of its own. With no result code to return, a failure shows as
  // null.
  source->AddRef();
  return source;
}

IFXRESULT FakePlaneGenerator::SetFacing(U8 value) {
  facing = value;
  return IFX_SUCCESS;
}

// ---------------------------------------------------------------------------
// Materials

IFXRESULT FakeMaterial::SetTransparent(U32 value) {
  transparent = value;
  return IFX_SUCCESS;
}

IFXRESULT FakeMaterial::SetReflectivity(F32 value) {
  // Written as a negated range test so that NaN, which fails both comparisons, is refused too. 0
  // and 1 are accepted, and a refused value leaves the old one in place.
  if (!(value >= 0.0f && value <= 1.0f)) return IFX_E_OUT_OF_RANGE;
  reflectivity = value;
  return IFX_SUCCESS;
}

// ---------------------------------------------------------------------------
// Textures

IFXRESULT FakeParameters::FindKeys(const char* const* names, U32 count, U32* keys) {
  if (!names || !keys) return IFX_E_NULL_ARGUMENT;
  for (U32 i = 0; i < count; ++i) {
    // 0 marks a name that is null or unknown, and the call still succeeds. For a texture image,
    // {"height", "depth"} gives keys {2, 0}.
    keys[i] = 0;
    for (U32 row = 0; names[i] && row < m_names.size(); ++row) {
      if (m_names[row] == names[i]) keys[i] = row + 1;
    }
  }
  return IFX_SUCCESS;
}

IFXRESULT FakeParameters::SetValue(U32 key, U32 size, const void* value) {
  if (key == 0 || key > m_names.size()) return IFX_E_PARAMETER_NOT_FOUND;
  if (size != 4) return IFX_E_PARAMETER_BUFFER_SMALL;
  // Appends instead of replacing, so Value has to take the last match. The four bytes are kept as
  // a U32, so a float would come back as its bit pattern.
  m_values.emplace_back(key, *static_cast<const U32*>(value));
  return IFX_SUCCESS;
}

long long FakeParameters::Value(const std::string& name) const {
  // Wider than the stored U32, so -1 cannot be mistaken for a value: a stored 0xFFFFFFFF comes
  // back as 4294967295.
  long long value = -1;
  for (const auto& [key, stored] : m_values) {
    if (m_names[key - 1] == name) value = stored;
  }
  return value;
}

FakeTextureImage::FakeTextureImage() {
  SetName("TextureImage");
  SetParameterNames({"width", "height", "format", "originalwidth", "originalheight", "keepcompressed"});
}

IFXRESULT FakeTextureImage::SetImage(const TextureImageDesc* desc, const U8* bytes) {
  if (!desc || !bytes) return IFX_E_NULL_ARGUMENT;
  Record("setimage:TextureImage");
  const IFXRESULT failure = FailureAt("setimage:TextureImage");
  if (IFXFAILURE(failure)) return failure;
  description.name.Assign(&desc->name);
  description.width = desc->width;
  description.height = desc->height;
  description.byteSize = desc->byteSize;
  description.format = desc->format;
  // `bytes` must hold at least byteSize bytes, whatever the width, height and format say. They are
  // copied, so the caller may free its buffer afterwards.
  pixels.assign(bytes, bytes + desc->byteSize);
  return IFX_SUCCESS;
}

FakeTextureObject::FakeTextureObject() {
  SetName("TextureObject");
  SetParameterNames({"width", "height", "animated", "format", "magmode", "minmode", "mipmode"});
}

IFXRESULT FakeTextureManager::CreateTextureObject(IFXTextureObject** out) {
  const IFXRESULT failure = FailureAt("create:TextureObject");
  if (IFXFAILURE(failure)) return failure;
  return IFXReceiveAs(out, [](void** slot) { return IFXMakeComponent<FakeTextureObject>(IID_IFXTextureObject, slot); });
}

IFXRESULT FakeTextureManager::CreateTextureImage(IFXTextureObject* object, U32 kind, IFXTextureImage** out) {
  if (!object) return IFX_E_TEXTURE_NO_OBJECT;
  if (!out) return IFX_E_NULL_ARGUMENT;
  // Noted before the failure lookup, so a test can check the kind even when creation is made to
  // fail.
  lastKind = kind;
  const IFXRESULT failure = FailureAt("create:TextureImage");
  if (IFXFAILURE(failure)) return failure;
  const IFXRESULT result =
      IFXReceiveAs(out, [](void** slot) { return IFXMakeComponent<FakeTextureImage>(IID_IFXTextureImage, slot); });
  // The cast is valid only for a FakeTextureObject, so the object must come from this manager or
  // be built as that type by the test.
  if (IFXSUCCESS(result)) static_cast<FakeTextureObject*>(object)->image = IFXPtr<IFXTextureImage>(*out);
  return result;
}

// ---------------------------------------------------------------------------
// Nodes and collision

IFXRESULT FakeGroup::NotifyReferenceDestroyed(IFXBaseInterface* object) {
  Record("notified:Group");
  NodeReferenceRegistry::Remove(this, object);
  return IFX_SUCCESS;
}

IFXRESULT FakeModelGroup::SetModels(IFXModel** array, U32 n) {
  if (!array) return IFX_E_NULL_ARGUMENT;
  // Keeps the caller's array pointer, not a copy, so `models` is readable only while that array
  // lives. It is stored even when a count of 0 makes the call fail.
  models = array;
  count = n;
  return n == 0 ? IFX_E_GENERAL : IFX_SUCCESS;
}

// Pairs {a, b} lead to three DispatchContact calls: a, b and a closing null, whose result is the
// answer. Without pairs only the null call is made. A failure set in `result`, or returned for a
// pair, ends the step before the closing call.
IFXRESULT FakeModelGroup::Collide(const SimulationStep* step) {
  steps.push_back(*step);
  if (IFXFAILURE(result)) return result;
  for (IFXModelPair* pair : pairs) {
    const IFXRESULT dispatched = step->systemTaskManager->DispatchContact(step->stepTime, pair);
    if (IFXFAILURE(dispatched)) return dispatched;
  }
  return step->systemTaskManager->DispatchContact(step->stepTime, nullptr);
}

IFXRESULT FakeCollisionObject::QueryInterface(const IFXIID&, void** out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  *out = nullptr;
  return IFX_E_NOT_SUPPORTED;
}

IFXRESULT FakeCollisionObject::UpdateState() {
  ++updates;
  return updateResult;
}

IFXRESULT FakeCollisionObject::InterpolateTransform(F32 fraction, const Matrix4x4* from, const Matrix4x4* to,
                                                    Matrix4x4* out) {
  if (!from || !to || !out) return IFX_E_NULL_ARGUMENT;
  fractions.push_back(fraction);
  // For entries 2 and 6, fraction 0.25 gives 3. The fraction is not clamped, so 1.5 gives 8. Each
  // entry is read before it is written, so `out` may be the same matrix as `from` or `to`.
  for (U32 e = 0; e < 16; ++e) out->m[e] = from->m[e] + fraction * (to->m[e] - from->m[e]);
  return IFX_SUCCESS;
}

IFXRESULT FakeCollisionObject::SetCurrentTransform(const Matrix4x4* transform) {
  if (!transform) return IFX_E_NULL_ARGUMENT;
  current = *transform;
  setCurrent.push_back(*transform);
  return IFX_SUCCESS;
}

IFXRESULT FakeCollisionObject::SetPreviousTransform(const Matrix4x4* transform) {
  if (!transform) return IFX_E_NULL_ARGUMENT;
  previous = *transform;
  return IFX_SUCCESS;
}

IFXRESULT FakeCollisionObject::SetActiveFlag(U32 value) {
  active = value;
  return IFX_SUCCESS;
}

// Writes the fields directly, so `setCurrent` gains no entry. Placing at (1, 0, 0) with move (0,
// 2, 0) leaves previous at (1, 0, 0) and current at (1, 2, 0).
void FakeCollisionObject::Place(const Vector3& at, const Vector3& move) {
  previous.MakeIdentity();
  previous.SetColumn(3, at);
  current = previous;
  current.SetColumn(3, {at.x + move.x, at.y + move.y, at.z + move.z});
}

IFXPtr<IFXModel> MakeCollisionModel(FakeCollisionObject* collision, IFXSceneGraph* sceneGraph) {
  IFXPtr<IFXModel> model;
  IFXCreateComponent(CID_CIFXModel, model);
  if (sceneGraph) model->SetSceneGraph(sceneGraph);
  // Converted to the interface pointer first, so the word holds the address of the
  // IFXCollisionObject base and not merely that of the fake.
  model->SetCollisionFlag(reinterpret_cast<CollisionWord>(static_cast<IFXCollisionObject*>(collision)));
  return model;
}

// ---------------------------------------------------------------------------
// Factories

ScopedFactory::ScopedFactory(const IFXCID& cid, ComponentFactory factory) : m_cid(cid) {
  EXPECT_EQ(ComponentRegistry::SetFactoryOverride(cid, factory), IFX_SUCCESS);
}

// Sets null and does not put back an earlier override, so two scopes for the same component should
// not be nested.
ScopedFactory::~ScopedFactory() { ComponentRegistry::SetFactoryOverride(m_cid, nullptr); }

ScopedFakes::ScopedFakes(Set set) {
  Log().clear();
  Failures().clear();
  // kCoreServices uses its own list of seven alone; the other sets start from the two scene
  // defaults. Injection adds three and kCoreServicesOverScene adds three, which makes five each.
  std::vector<Replacement> replacements = set == kCoreServices ? kCoreServiceFakes : kSceneDefaultFakes;
  if (set == kCoreServicesOverScene) {
    replacements.insert(replacements.end(), kServicesOverSceneFakes.begin(), kServicesOverSceneFakes.end());
  }
  if (set == kSceneDefaultsForInjection) {
    replacements.insert(replacements.end(), kInjectionFakes.begin(), kInjectionFakes.end());
  }
  for (const Replacement& replacement : replacements) {
    m_replaced.push_back(std::make_unique<ScopedFactory>(replacement.cid, replacement.factory));
  }
}

ScopedFakes::~ScopedFakes() {
  // Cleared by hand so that the overrides are gone before the failures are; members would
  // otherwise be destroyed after this body. The log is left alone, so events remain readable until
  // the next ScopedFakes.
  m_replaced.clear();
  Failures().clear();
}

}  // namespace fakes
