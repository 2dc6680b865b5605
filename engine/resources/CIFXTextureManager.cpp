#include "CIFXTextureManager.h"

#include "CIFXTextureImage.h"
#include "ComponentRegistry.h"
#include "IFXOutValue.h"
#include "IFXRenderLayer.h"
#include "IFXTextureObject.h"
#include "IFXTextureUsage.h"
#include "LiveTextureList.h"

namespace {

constexpr U32 kTextureImageKind = 5;

// The number of attached images (the next free place) and of places.
IFXRESULT ImagePlaces(IFXTextureObject* object, U32* used, U32* places) {
  const IFXRESULT result = object->HasImage(used);
  return IFXFAILURE(result) ? result : object->GetMaxImageCount(places);
}

}  // namespace

IFXRESULT CIFXTextureManager::Tick(IFXRenderLayer* device) {
  if (m_tickCounter < m_tickDivider) {
    ++m_tickCounter;
    return IFX_SUCCESS;
  }
  m_tickCounter = 0;
  return Rebalance(device);
}

// Each listed texture's share is its first counter over their sum. Sums that
// grow large halve every counter once.
IFXRESULT CIFXTextureManager::Rebalance(IFXRenderLayer* device) {
  const U32 count = LiveTextureList::Count();
  U32 sums[3] = {0, 0, 0};
  for (U32 i = 0; i < count; ++i) {
    U32 usage[3] = {0, 0, 0};
    LiveTextureList::At(i)->GetUsage(&usage[0], &usage[1], &usage[2]);
    for (int k = 0; k < 3; ++k) sums[k] += usage[k];
  }
  if (sums[0] >= kUsageHalvingThreshold || sums[1] >= kUsageHalvingThreshold || sums[2] >= kUsageHalvingThreshold) {
    sums[0] = 0;
    for (U32 i = 0; i < count; ++i) {
      IFXTextureUsage* texture = LiveTextureList::At(i);
      U32 usage[3] = {0, 0, 0};
      texture->GetUsage(&usage[0], &usage[1], &usage[2]);
      texture->SetUsage(usage[0] >> 1, usage[1] >> 1, usage[2] >> 1);
      sums[0] += usage[0] >> 1;
    }
  }
  // Each share goes straight into the texture's render record, so the render
  // side has nothing to prepare; its finishing step needs the device.
  for (U32 i = 0; i < count; ++i) {
    IFXTextureUsage* texture = LiveTextureList::At(i);
    U32 usage[3] = {0, 0, 0};
    texture->GetUsage(&usage[0], &usage[1], &usage[2]);
    const F32 share = sums[0] > 0 ? static_cast<F32>(static_cast<double>(usage[0]) / sums[0]) : 1.0f;
    texture->SetUsageShare(share);
  }
  return device ? IFX_SUCCESS : IFX_E_NULL_ARGUMENT;
}

IFXRESULT CIFXTextureManager::NotifyDevice(IFXRenderLayer* device) {
  if (!device) return IFX_E_NULL_ARGUMENT;
  return device->Notify(kRenderNotifyTextures, 0);
}

IFXRESULT CIFXTextureManager::SetTickDivider(U32 divider) {
  m_tickDivider = divider;
  m_tickCounter = 0;
  return IFX_SUCCESS;
}

IFXRESULT CIFXTextureManager::CreateTextureObject(IFXTextureObject** out) {
  return IFXReceiveAs(out, [](void** slot) { return IFXCreateComponent(CID_CIFXTextureObject, IID_IFXTextureObject, slot); });
}

IFXRESULT CIFXTextureManager::CreateImage(IFXTextureObject* object, U32, IFXTextureImage** out) {
  if (!object) return IFX_E_TEXTURE_NO_OBJECT;
  if (!out) return IFX_E_NULL_ARGUMENT;
  U32 used = 0, places = 0;
  const IFXRESULT result = ImagePlaces(object, &used, &places);
  if (IFXFAILURE(result)) return result;
  return used < places ? IFX_E_TEXTURE_BAD_IMAGE_KIND : IFX_E_TEXTURE_IMAGE_FULL;
}

// On success the caller holds one reference to the image and the object
// another; a failure hands out nothing.
IFXRESULT CIFXTextureManager::CreateTextureImage(IFXTextureObject* object, U32 kind, IFXTextureImage** out) {
  if (!object) return IFX_E_TEXTURE_NO_OBJECT;
  if (!out) return IFX_E_NULL_ARGUMENT;
  U32 used = 0, places = 0;
  IFXRESULT result = ImagePlaces(object, &used, &places);
  if (IFXFAILURE(result)) return result;
  if (used >= places) return IFX_E_TEXTURE_IMAGE_FULL;
  if (kind != kTextureImageKind) return IFX_E_TEXTURE_BAD_IMAGE_KIND;
  IFXTextureImage* image = nullptr;
  result = IFXReceiveAs(&image, [](void** slot) { return CIFXTextureImage::Create(IID_IFXTextureImageAlias, slot); });
  if (IFXFAILURE(result)) return result;
  result = object->SetImage(used, image);
  if (IFXFAILURE(result)) {
    image->Release();
    return result;
  }
  *out = image;
  return IFX_SUCCESS;
}

IFXRESULT CIFXTextureManager_Factory(const IFXIID& iid, void** out) {
  return IFXMakeSingleInstance<CIFXTextureManager>(iid, out);
}
