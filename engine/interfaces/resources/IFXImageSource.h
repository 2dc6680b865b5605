#pragma once
// Something that can bring a texture's pixels into a map of the size and
// format to draw, and tell whether it has done so since the last change.

#include "IFXBaseInterface.h"

class IFXRenderLayer;
class IFXTextureMap;

inline constexpr IFXIID IID_IFXImageSource{"dec1b7a9-3dc7-11d3-81f4-0004ac2edbcd"};

class IFXImageSource : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXImageSource;

  // Width, height and format of the prepared pixels; *map (when given) the
  // map that holds them, with a reference. A device also fits the size to
  // the device: each size (as decoded, else as passed in) is clamped to the
  // device's largest and made the nearest power of two (ties down).
  // IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP, IFX_E_TEXTURE_NULL_IMAGE, the
  // device's, the decoding's and the resizing's failures.
  virtual IFXRESULT PrepareImage(U32* width, U32* height, U32* format, IFXTextureMap** map,
                                 IFXRenderLayer* device) = 0;
  // 1 while the pixels still need preparing for the device.
  virtual U32 IsDirty(IFXRenderLayer* device) = 0;
};
