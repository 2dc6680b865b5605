#pragma once
// The process-wide maker of texture objects and their images. Only the
// operations the scene graph needs so far are declared here.

#include "IFXBaseInterface.h"

class IFXTextureObject;
class IFXTextureImage;

inline constexpr IFXIID IID_IFXTextureManager{"dec1b7a5-3dc7-11d3-81f4-0004ac2edbcd"};

class IFXTextureManager : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXTextureManager;

  // A new, empty texture object; the creation's failure.
  virtual IFXRESULT CreateTextureObject(IFXTextureObject** out) = 0;
  // Makes an image of `kind` (5) and attaches it to the object's next image
  // place. IFX_E_TEXTURE_NO_OBJECT, IFX_E_NULL_ARGUMENT,
  // IFX_E_TEXTURE_IMAGE_FULL, IFX_E_TEXTURE_BAD_IMAGE_KIND.
  virtual IFXRESULT CreateTextureImage(IFXTextureObject* object, U32 kind, IFXTextureImage** out) = 0;
};
