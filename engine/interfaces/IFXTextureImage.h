#pragma once
// The image a texture object holds. Only the operations the scene graph needs
// so far are declared here.

#include "IFXBaseInterface.h"

struct TextureImageDesc;

inline constexpr IFXIID IID_IFXTextureImage{"e220f3b1-5381-11d4-a13f-00a0c9a0f93b"};

class IFXTextureImage : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXTextureImage;

  // Copies the description and its byteSize bytes of pixels.
  // IFX_E_NULL_ARGUMENT for either null.
  virtual IFXRESULT SetImage(const TextureImageDesc* description, const U8* pixels) = 0;
};
