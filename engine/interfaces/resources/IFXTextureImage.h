#pragma once
// The image a texture object holds: its pixels, and their compressed W3D
// texture blocks, each made from the other on demand.

#include "IFXTextureResource.h"

struct TextureImageDesc;

inline constexpr IFXIID IID_IFXTextureImage{"e220f3b1-5381-11d4-a13f-00a0c9a0f93b"};
// A second identifier answered with the same operations.
inline constexpr IFXIID IID_IFXTextureImageAlias{"dec1b7ac-3dc7-11d3-81f4-0004ac2edbcd"};

class IFXTextureImage : public IFXTextureResource {
 public:
  static constexpr const IFXIID& kIID = IID_IFXTextureImage;

  // Copies the description and its width x height x format bytes of pixels.
  // IFX_E_NULL_ARGUMENT, IFX_E_OUT_OF_RANGE (a byte size other than that),
  // IFX_E_NOT_SET_UP, the map's failures.
  virtual IFXRESULT SetImage(const TextureImageDesc* description, const U8* pixels) = 0;
  // The description and a new MemoryHooks buffer of its pixels, which the
  // caller frees; decodes the blocks first when the pixels are not current.
  // IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP, IFX_E_NOT_SUPPORTED,
  // IFX_E_OUT_OF_RANGE, IFX_E_NO_MEMORY, the codec's failures.
  virtual IFXRESULT GetImage(TextureImageDesc* description, U8** pixels) = 0;
  // 1 compresses now and keeps only the blocks; 0 brings the pixels back.
  // IFX_E_NOT_SET_UP, IFX_E_NOT_SUPPORTED, the codec's and map's failures.
  virtual IFXRESULT SetCompressed(U32 compressed) = 0;
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetCompressed(U32* compressed) = 0;
};
