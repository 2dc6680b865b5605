/*
 * Joins one image, a table of named parameters and the record of the device the texture was bound
 * to. SetImage supplies the image source that PrepareImage forwards to; BindToDevice prepares the
 * pixels, passes them to the device and enters the object in LiveTextureList. The parameter table
 * is bound straight to the member fields, so GetValue and SetValue work on the same width, height
 * and filter words that binding and preparing use. A change that matters to the device goes
 * through MarkChanged, which takes the object off the list and makes IsDirty report it until it is
 * prepared and bound again.
 */
#include "CIFXTextureObject.h"

#include <cstring>
#include <iterator>
#include <utility>

#include "IFXIdentity.h"
#include "IFXOutValue.h"
#include "IFXRenderLayer.h"
#include "IFXTextureMap.h"
#include "LiveTextureList.h"
#include "MemoryHooks.h"

namespace {

constexpr U32 kWidthKey = 1;
constexpr U32 kHeightKey = 2;
constexpr U32 kAnimatedKey = 3;
constexpr U32 kFormatKey = 4;
constexpr U32 kMagModeKey = 5;
constexpr U32 kMinModeKey = 6;
constexpr U32 kMipModeKey = 7;
constexpr U32 kMoaSourceKey = 8;
constexpr U32 kMemberIdKey = 9;
constexpr U32 kRenderFormatKey = 10;
constexpr U32 kKeepDecompressedKey = 11;

// Each row gives name, key, byte size and kind. The size has to fit the field bound to that key in
// the constructor: m_moaSource and m_renderFormat are U8, hence 1, while the U32 fields take 4. A
// new row needs a binding there too.
constexpr ParameterRow kTextureObjectParameters[] = {
    {"width", kWidthKey, 4, kParameterU32},
    {"height", kHeightKey, 4, kParameterU32},
    {"animated", kAnimatedKey, 4, kParameterBoolean},
    {"format", kFormatKey, 4, kParameterU32},
    {"magmode", kMagModeKey, 4, kParameterU32},
    {"minmode", kMinModeKey, 4, kParameterU32},
    {"mipmode", kMipModeKey, 4, kParameterU32},
    {"moasource", kMoaSourceKey, 1, kParameterByte},
    {"memberID", kMemberIdKey, 16, kParameterText},
    {"renderformat", kRenderFormatKey, 1, kParameterByte},
    {"keepDecompressed", kKeepDecompressedKey, 4, kParameterBoolean},
};

bool IsFilterKey(U32 key) { return key == kMagModeKey || key == kMinModeKey || key == kMipModeKey; }

// Keys in neither this group nor the filter group, such as kAnimatedKey or kMemberIdKey, can be
// set without marking the texture changed.
bool IsSizeKey(U32 key) {
  return key == kWidthKey || key == kHeightKey || key == kFormatKey || key == kRenderFormatKey;
}

}  // namespace

// A constructor cannot return a result, so the first failure stays in m_creation, the remaining
// bindings are skipped, and CreationResult reports it.
CIFXTextureObject::CIFXTextureObject() {
  m_priority = kPriority;
  m_creation = m_parameters.Initialize(kTextureObjectParameters, std::size(kTextureObjectParameters));
  const std::pair<U32, void*> bindings[] = {
      {kWidthKey, &m_width},         {kHeightKey, &m_height},         {kAnimatedKey, &m_animated},
      {kFormatKey, &m_format},       {kMagModeKey, &m_magMode},       {kMinModeKey, &m_minMode},
      {kMipModeKey, &m_mipMode},     {kMoaSourceKey, &m_moaSource},   {kMemberIdKey, &m_memberId},
      {kRenderFormatKey, &m_renderFormat}, {kKeepDecompressedKey, &m_keepDecompressed},
  };
  for (const auto& [key, field] : bindings) {
    if (IFXSUCCESS(m_creation)) m_creation = m_parameters.Bind(key, field);
  }
  // Only once bound, so that the table frees it.
  if (IFXFAILURE(m_creation)) return;
  // One byte holds just the terminator, so the bound text field points at an empty string instead
  // of null.
  m_memberId = static_cast<char*>(MemoryHooks::Allocate(1));
  if (!m_memberId) {
    m_creation = IFX_E_NO_MEMORY;
    return;
  }
  m_memberId[0] = '\0';
}

// No entry of LiveTextureList may outlive the object.
void CIFXTextureObject::OnFinalRelease() {
  ReleaseImages();
  DropRenderRecord();
}

// Calls Remove until the count stops falling, so no duplicate entry survives. With three entries,
// one of them this object, count starts at 4; the first pass removes it (3 to 2), the second
// removes nothing (2 stays 2) and the loop ends. The added 1 makes the first pass run.
void CIFXTextureObject::DropRenderRecord() {
  for (U32 count = LiveTextureList::Count() + 1; LiveTextureList::Count() < count;) {
    count = LiveTextureList::Count();
    LiveTextureList::Remove(this);
  }
  // Clearing `listed` lets the next BindToDevice append the object again; the share returns to 1.
  m_renderRecord = RenderRecord{};
}

void* CIFXTextureObject::QueryOther(const IFXIID& iid) {
  return iid == IID_IFXTextureObjectAlias ? static_cast<IFXTextureObject*>(this) : nullptr;
}

// The flag alone would not do: a PrepareImage without a device clears it. With the device
// forgotten as well, IsDirty keeps answering 1 for a device until the next BindToDevice.
void CIFXTextureObject::MarkChanged() {
  m_changed = 1;
  DropRenderRecord();
}

// ---------------------------------------------------------------------------
// IFXTextureObject

IFXRESULT CIFXTextureObject::ReleaseImages() {
  // Both references go together, since the source was queried from the image. Afterwards SetImage
  // accepts a new image.
  m_imageSource.Reset();
  m_image.Reset();
  return IFX_SUCCESS;
}

// Counts the single place, filled or not; HasImage tells whether an image is in it.
IFXRESULT CIFXTextureObject::GetImageCount(U32* count) { return IFXCopyOut(U32{1}, count); }

IFXRESULT CIFXTextureObject::GetMaxImageCount(U32* count) { return IFXCopyOut(U32{1}, count); }

IFXRESULT CIFXTextureObject::HasImage(U32* count) { return IFXCopyOut(U32{m_image ? 1u : 0u}, count); }

// The image is kept before it is asked for IFXImageSource, so a failed query
// leaves it attached without an image source.
IFXRESULT CIFXTextureObject::SetImage(U32 index, IFXTextureImage* image) {
  if (index != 0) return IFX_E_TEXTURE_BAD_IMAGE_INDEX;
  if (!image) return IFX_E_TEXTURE_NULL_IMAGE;
  // An image is not replaced in place; ReleaseImages has to come first.
  if (m_image) return IFX_E_TEXTURE_IMAGE_ALREADY_SET;
  m_image = IFXPtr<IFXTextureImage>(image);
  return IFXQuery(image, m_imageSource);
}

IFXRESULT CIFXTextureObject::GetImage(U32 index, IFXTextureImage** image) {
  if (index != 0) return IFX_E_TEXTURE_BAD_IMAGE_INDEX;
  if (!image) return IFX_E_TEXTURE_NULL_OUT;
  if (!m_image) return IFX_E_TEXTURE_NO_IMAGE;
  *image = m_image.Get();
  // The caller receives its own reference and must release it.
  m_image->AddRef();
  return IFX_SUCCESS;
}

// The pixels prepared for the device go to its unit; the texture joins the
// textures whose memory the manager balances, and each binding counts one
// use.
IFXRESULT CIFXTextureObject::BindToDevice(IFXRenderLayer* device, U32 unit) {
  if (!device) return IFX_E_NULL_ARGUMENT;
  // The image gets copies, so the size and format it writes back for this device do not alter the
  // parameter fields.
  U32 width = m_width, height = m_height, format = m_format;
  IFXPtr<IFXTextureMap> map;
  IFXRESULT result = PrepareImage(&width, &height, &format, map.ReceiveTyped(), device);
  if (IFXSUCCESS(result)) result = device->BindTexture(unit, IFXIdentityOf(static_cast<IFXTextureObject*>(this)), map.Get());
  if (IFXFAILURE(result)) return result;
  // Keeps repeated bindings from adding a second list entry.
  if (m_renderRecord.listed == 0) {
    if (!LiveTextureList::Append(this)) return IFX_E_NO_MEMORY;
    m_renderRecord.listed = 1;
  }
  m_renderRecord.device = device;
  m_usage[0] += 1;
  return IFX_SUCCESS;
}

IFXRESULT CIFXTextureObject::UnbindFromDevice(IFXRenderLayer* device) {
  if (!device) return IFX_E_NULL_ARGUMENT;
  // Only the layer recorded by BindToDevice is asked to release the texture, under the same
  // identity it was bound with. This must precede DropRenderRecord, which forgets that layer.
  const IFXRESULT result = m_renderRecord.device == device ? device->ReleaseTexture(IFXIdentityOf(static_cast<IFXTextureObject*>(this))) : IFX_SUCCESS;
  DropRenderRecord();
  return result;
}

IFXRESULT CIFXTextureObject::GetSceneGraph(IFXSceneGraph** sceneGraph) { return IFXCopyOut(m_sceneGraph, sceneGraph); }

// ---------------------------------------------------------------------------
// IFXImageSource

IFXRESULT CIFXTextureObject::PrepareImage(U32* width, U32* height, U32* format, IFXTextureMap** map,
                                          IFXRenderLayer* device) {
  // Also the outcome when an image is attached but its query for IFXImageSource failed.
  if (!m_imageSource) return IFX_E_TEXTURE_NULL_IMAGE;
  const IFXRESULT result = m_imageSource->PrepareImage(width, height, format, map, device);
  if (IFXSUCCESS(result)) m_changed = 0;
  return result;
}

// Out of date when the texture changed since it was prepared, its image
// needs preparing, or (for a device) it is not uploaded to that device.
U32 CIFXTextureObject::IsDirty(IFXRenderLayer* device) {
  // With a null device only the flag and the image source count, not where the texture is
  // uploaded.
  if (m_changed != 0 || (device && m_renderRecord.device != device)) return 1;
  return m_imageSource && m_imageSource->IsDirty(device) != 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// IFXParameterTable

// While no size is known the image writes its own into the width, height
// and format fields first.
IFXRESULT CIFXTextureObject::GetValue(U32 key, U32 size, void* value) {
  // This applies to every key, so without an image even reading "magmode" fails with
  // IFX_E_TEXTURE_NULL_IMAGE while both sizes are 0. The fields are filled directly, not through
  // SetValue, so the texture is not marked changed; a successful PrepareImage clears the flag
  // instead.
  if (m_width == 0 && m_height == 0) {
    const IFXRESULT result = PrepareImage(&m_width, &m_height, &m_format, nullptr, nullptr);
    if (IFXFAILURE(result)) return result;
  }
  return m_parameters.GetValue(key, size, value);
}

// A new size or format always marks the texture changed; a filter word only
// when its value changes (compared with the field itself, so that no image
// is decoded on the way).
IFXRESULT CIFXTextureObject::SetValue(U32 key, U32 size, const void* value) {
  bool filterChanged = false;
  // The comparison must come before the table overwrites the field. The null and size checks keep
  // memcmp within the caller's four bytes. Setting "minmode" to 1 while it is already 1 leaves the
  // upload alone.
  if (IsFilterKey(key) && value && size >= 4) {
    const U32* field = key == kMagModeKey ? &m_magMode : key == kMinModeKey ? &m_minMode : &m_mipMode;
    filterChanged = std::memcmp(field, value, 4) != 0;
  }
  const IFXRESULT result = m_parameters.SetValue(key, size, value);
  if ((IFXSUCCESS(result) && IsSizeKey(key)) || filterChanged) MarkChanged();
  return result;
}

IFXRESULT CIFXTextureObject::GetKeyType(U32 key, U32* type) { return m_parameters.GetKeyType(key, type); }

IFXRESULT CIFXTextureObject::FindKeys(const char* const* names, U32 count, U32* keys) {
  return m_parameters.FindKeys(names, count, keys);
}

IFXRESULT CIFXTextureObject::GetKeyName(U32 index, const char** name) { return m_parameters.GetKeyName(index, name); }

IFXRESULT CIFXTextureObject::GetValueSize(U32 key, U32* size) { return m_parameters.GetValueSize(key, size); }

IFXRESULT CIFXTextureObject::GetKeyCount(U32* count) { return m_parameters.GetKeyCount(count); }

// ---------------------------------------------------------------------------
// IFXTextureUsage

IFXRESULT CIFXTextureObject::GetUsage(U32* first, U32* second, U32* third) {
  // Checked together up front, so a null among them leaves the other outputs unwritten.
  if (!first || !second || !third) return IFX_E_NULL_ARGUMENT;
  *first = m_usage[0];
  *second = m_usage[1];
  *third = m_usage[2];
  return IFX_SUCCESS;
}

IFXRESULT CIFXTextureObject::SetUsage(U32 first, U32 second, U32 third) {
  m_usage[0] = first;
  m_usage[1] = second;
  m_usage[2] = third;
  return IFX_SUCCESS;
}

IFXRESULT CIFXTextureObject::AddUsage(U32 first, U32 second, U32 third) {
  m_usage[0] += first;
  m_usage[1] += second;
  m_usage[2] += third;
  return IFX_SUCCESS;
}

// The share lives in the render record, so it lasts only until DropRenderRecord resets it.
IFXRESULT CIFXTextureObject::SetUsageShare(F32 share) {
  m_renderRecord.share = share;
  return IFX_SUCCESS;
}

IFXRESULT CIFXTextureObject_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXTextureObject>(iid, out);
}
