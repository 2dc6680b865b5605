/*
 * Keeps the event log and the failure table behind the fakes, swaps sets of fakes into the
 * component registry, and implements the longer operations of the fakes. Making a ScopedFakes
 * empties both stores and installs factories; a test then sets failures with FailAt, runs its code
 * and reads the log. Fakes and factories look up their points with FailureAt and add events with
 * Record. Both stores are shared by the whole process, so fakes built by hand see them too.
 */
#include "SceneFakes.h"

#include <map>

#include <gtest/gtest.h>

#include "IFXOutValue.h"
#include "NodeReferenceRegistry.h"

namespace fakes {

namespace {

// A static inside the function is built on first use, so it does not depend on the order in which
// source files initialise their globals.
std::map<std::string, IFXRESULT>& Failures() {
  static std::map<std::string, IFXRESULT> failures;
  return failures;
}

// A factory that fails at "create:<name>" and otherwise makes the fake.
template <class T, const char* kName>
IFXRESULT Factory(const IFXIID& iid, void** out) {
  // Asked before anything is made, so a failing creation leaves no "make:" event in the log.
  const IFXRESULT failure = FailureAt(std::string("create:") + kName);
  if (IFXFAILURE(failure)) return failure;
  return IFXMakeComponent<T>(iid, out);
}

// The names are arrays because a string literal cannot be a template argument, while an array at
// namespace scope can.
constexpr char kPlaneGenerator[] = "PlaneGenerator";
constexpr char kShaderLitTexture[] = "ShaderLitTexture";
constexpr char kTextureManager[] = "TextureManager";
constexpr char kGroup[] = "Group";
constexpr char kShaderParticle[] = "ShaderParticle";
constexpr char kScheduler[] = "Scheduler";
constexpr char kSceneGraph[] = "SceneGraph";
constexpr char kDataBlockQueue[] = "DataBlockQueue";
constexpr char kImageTools[] = "ImageTools";
constexpr char kLanguageTools[] = "LanguageTools";
constexpr char kTextureIdManager[] = "TextureIdManager";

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
    {CID_CIFXSceneGraph, Factory<FakeSceneGraph, kSceneGraph>},
    {CID_CIFXTextureManager, Factory<FakeTextureManager, kTextureManager>},
    {CID_CIFXDataBlockQueue, Factory<FakeDataBlockQueue, kDataBlockQueue>},
    {CID_CIFXMoaImageTools, Factory<FakeImageTools, kImageTools>},
    {CID_CIFXMoaLanguageTools, Factory<FakeLanguageTools, kLanguageTools>},
    {CID_CIFXTextureIdManager, Factory<FakeTextureIdManager, kTextureIdManager>},
};

// Added on top of kSceneDefaultFakes, which already brings the texture manager and the group.
const std::vector<Replacement> kServicesOverSceneFakes = {
    {CID_CIFXScheduler, Factory<FakeScheduler, kScheduler>},
    {CID_CIFXMoaImageTools, Factory<FakeImageTools, kImageTools>},
    {CID_CIFXMoaLanguageTools, Factory<FakeLanguageTools, kLanguageTools>},
};

}  // namespace

std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

void Record(const std::string& event) { Log().push_back(event); }

// Probes the reference with a harmless query. Just IFX_E_NOT_SET_UP counts as detached; another
// failure is still logged as attached.
void RecordWatchedReference() {
  if (!g_watchedReference) return;
  I32 mode = 0;
  Record(g_watchedReference->GetModeValue(&mode) == IFX_E_NOT_SET_UP ? "weak:detached" : "weak:attached");
}

// Looking a failure up does not use it up: the point keeps failing until its code is replaced or
// the table is cleared.
IFXRESULT FailureAt(const std::string& point) {
  const auto found = Failures().find(point);
  return found == Failures().end() ? IFX_SUCCESS : found->second;
}

void FailAt(const std::string& point, IFXRESULT code) { Failures()[point] = code; }

// With "make:Group" and "free:Group" in the log, the prefix "free:" gives one entry, "Group".
std::vector<std::string> EventsStartingWith(const std::string& prefix) {
  std::vector<std::string> events;
  for (const std::string& event : Log()) {
    if (event.compare(0, prefix.size(), prefix) == 0) events.push_back(event.substr(prefix.size()));
  }
  return events;
}

// Clears the failures first, so FailAt has to be called after this object is made.
ScopedFakes::ScopedFakes(Set set) {
  Log().clear();
  Failures().clear();
  std::vector<Replacement> replacements = set == kCoreServices ? kCoreServiceFakes : kSceneDefaultFakes;
  if (set == kCoreServicesOverScene) {
    replacements.insert(replacements.end(), kServicesOverSceneFakes.begin(), kServicesOverSceneFakes.end());
  }
  if (set == kSceneDefaultsForInjection) {
    replacements.insert(replacements.end(), kInjectionFakes.begin(), kInjectionFakes.end());
  }
  for (const Replacement& replacement : replacements) {
    EXPECT_EQ(ComponentRegistry::SetFactoryOverride(replacement.cid, replacement.factory), IFX_SUCCESS);
    m_replaced.push_back(replacement.cid);
  }
}

ScopedFakes::~ScopedFakes() {
  for (const IFXCID& cid : m_replaced) ComponentRegistry::SetFactoryOverride(cid, nullptr);
  // The log stays, so a test can still read it after the scope has ended.
  Failures().clear();
}

// ---------------------------------------------------------------------------

IFXRESULT FakeModelData::GetStylePalette(IFXPalette** out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  const IFXRESULT failure = FailureAt("get:StylePalette");
  if (IFXFAILURE(failure)) return failure;
  if (!styles) {
    IFXPtr<IFXPalette> palette;
    IFXRESULT result = IFXCreateComponent(CID_CIFXPalette, palette);
    if (IFXSUCCESS(result)) result = palette->Initialize(10, 0);
    if (IFXFAILURE(result)) return result;
    // Stored once Initialize has succeeded, so after a failure the next call starts again with a
    // new palette.
    styles = palette;
  }
  *out = styles.Get();
  styles->AddRef();
  return IFX_SUCCESS;
}

FakePlaneGenerator::FakePlaneGenerator() {
  SetName("PlaneGenerator");
  IFXMakeComponent<FakeModelData>(IID_IFXModelData, modelData.Receive());
}

IFXBaseInterface* FakePlaneGenerator::GetDataSource() {
  if (IFXFAILURE(FailureAt("get:DataSource"))) return nullptr;
  IFXBaseInterface* source = modelData.Get();
  // The caller receives a reference of its own and has to release it.
  source->AddRef();
  return source;
}

IFXRESULT FakePlaneGenerator::SetFacing(U8 value) {
  facing = value;
  return IFX_SUCCESS;
}

// An unknown or null name gets key 0 and the call still succeeds, so callers must test the keys.
// In the list of FakeTextureImage, "height" is row 1 and gets key 2.
IFXRESULT FakeParameters::FindKeys(const char* const* names, U32 count, U32* keys) {
  if (!names || !keys) return IFX_E_NULL_ARGUMENT;
  for (U32 i = 0; i < count; ++i) {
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
  // Appended, not overwritten; Value walks the whole list and so returns the latest entry.
  m_values.emplace_back(key, *static_cast<const U32*>(value));
  return IFX_SUCCESS;
}

// The wider type keeps -1 apart from a stored 0xFFFFFFFF, which reads as 4294967295. A float comes
// back as its bit pattern.
long long FakeParameters::Value(const std::string& name) const {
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
  // Recorded ahead of the failure check, so refused attempts show in the log too, while
  // description and pixels keep their old content.
  Record("setimage:TextureImage");
  const IFXRESULT failure = FailureAt("setimage:TextureImage");
  if (IFXFAILURE(failure)) return failure;
  description.name.Assign(&desc->name);
  description.width = desc->width;
  description.height = desc->height;
  description.byteSize = desc->byteSize;
  description.format = desc->format;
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
  // Kept before the failure point, so a test can see the kind that was asked for even when the
  // creation fails.
  lastKind = kind;
  const IFXRESULT failure = FailureAt("create:TextureImage");
  if (IFXFAILURE(failure)) return failure;
  const IFXRESULT result =
      IFXReceiveAs(out, [](void** slot) { return IFXMakeComponent<FakeTextureImage>(IID_IFXTextureImage, slot); });
  // The cast requires an object made by this fake's CreateTextureObject.
  if (IFXSUCCESS(result)) static_cast<FakeTextureObject*>(object)->image = IFXPtr<IFXTextureImage>(*out);
  return result;
}

IFXRESULT FakeGroup::NotifyReferenceDestroyed(IFXBaseInterface* object) {
  Record("notified:Group");
  // Drops the registry entry that pairs this group with the dying object.
  NodeReferenceRegistry::Remove(this, object);
  return IFX_SUCCESS;
}

IFXRESULT FakeScheduler::Initialize(IFXCoreServices* services) {
  Record("init:Scheduler");
  const IFXRESULT failure = FailureAt("init:Scheduler");
  if (IFXFAILURE(failure)) return failure;
  // Reached on success alone; after a failure at "init:Scheduler" the old pointer stays.
  coreServices = IFXPtr<IFXCoreServices>(services);
  return IFX_SUCCESS;
}

IFXRESULT FakeSceneGraph::Initialize(IFXCoreServices* services) {
  Record("init:SceneGraph");
  const IFXRESULT failure = FailureAt("init:SceneGraph");
  if (IFXFAILURE(failure)) return failure;
  coreServices = IFXPtr<IFXCoreServices>(services);
  return IFX_SUCCESS;
}

}  // namespace fakes
