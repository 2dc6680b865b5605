#include "PaletteMotionSource.h"

#include "IFXMotionResource.h"

// The palette keeps the resource, and the resource its motion, so the
// motion outlives the reference taken here.
IFXMotion* PaletteMotionSource::GetMotion(I32 index) {
  if (!m_palette || index < 0) return nullptr;
  IFXPtr<IFXMotionResource> resource;
  if (IFXFAILURE(m_palette->GetResourceInterface(static_cast<U32>(index), IID_IFXMotionResource, resource.Receive()))) {
    return nullptr;
  }
  return resource->GetMotion();
}
