#pragma once
// The process-wide maker of texture objects and their images, and the
// play-time bookkeeping of textures a render layer has uploaded.

#include "IFXBaseInterface.h"

class IFXRenderLayer;
class IFXTextureObject;
class IFXTextureImage;

inline constexpr IFXIID IID_IFXTextureManager{"dec1b7a5-3dc7-11d3-81f4-0004ac2edbcd"};

class IFXTextureManager : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXTextureManager;

  // Counts calls and rebalances the live textures' shares on every
  // (divider + 1)-th; a rebalancing without a device answers
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT Tick(IFXRenderLayer* device) = 0;
  // Tells the device that textures changed (its Notify(3, 0)).
  // IFX_E_NULL_ARGUMENT, the device's failure.
  virtual IFXRESULT NotifyDevice(IFXRenderLayer* device) = 0;
  // Stores the divider and restarts the count. IFX_SUCCESS.
  virtual IFXRESULT SetTickDivider(U32 divider) = 0;
  // A new, empty texture object; the creation's failure.
  virtual IFXRESULT CreateTextureObject(IFXTextureObject** out) = 0;
  // Never creates anything: IFX_E_TEXTURE_NO_OBJECT, IFX_E_NULL_ARGUMENT, the
  // object's failures, IFX_E_TEXTURE_BAD_IMAGE_KIND while a place is free,
  // else IFX_E_TEXTURE_IMAGE_FULL.
  virtual IFXRESULT CreateImage(IFXTextureObject* object, U32 kind, IFXTextureImage** out) = 0;
  // Makes an image of `kind` (5) and attaches it to the object's next image
  // place. IFX_E_TEXTURE_NO_OBJECT, IFX_E_NULL_ARGUMENT, the object's
  // failures, IFX_E_TEXTURE_IMAGE_FULL, IFX_E_TEXTURE_BAD_IMAGE_KIND, the
  // creation's failures.
  virtual IFXRESULT CreateTextureImage(IFXTextureObject* object, U32 kind, IFXTextureImage** out) = 0;
};
