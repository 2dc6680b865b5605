#pragma once
// A plain pixel buffer of 1, 3 or 4 bytes per pixel, rows without gaps, with
// format conversion and resampling.

#include "IFXBaseInterface.h"

inline constexpr IFXIID IID_IFXTextureMap{"dec1b7a8-3dc7-11d3-81f4-0004ac2edbcd"};

class IFXTextureMap : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXTextureMap;

  // Each getter: IFX_E_TEXTURE_NO_PIXELS before the first allocation,
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetWidth(U32* width) = 0;
  virtual IFXRESULT GetHeight(U32* height) = 0;
  virtual IFXRESULT GetFormat(U32* format) = 0;
  virtual IFXRESULT GetByteSize(U32* byteSize) = 0;
  // 1 when all three are the map's, else 0. IFX_E_TEXTURE_NO_PIXELS.
  virtual IFXRESULT IsSize(U32 width, U32 height, U32 format) = 0;
  // The buffer, still the map's. IFX_E_TEXTURE_NO_PIXELS, IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetPixels(U8** pixels) = 0;
  // Sizes the buffer for the image; the same byte count keeps the buffer and
  // its bytes. IFX_E_TEXTURE_ZERO_SIZE, IFX_E_TEXTURE_BAD_FORMAT (also a byte
  // count above 32 bits), IFX_E_NO_MEMORY (no pixels left).
  virtual IFXRESULT Allocate(U32 width, U32 height, U32 format) = 0;
  // Resamples and converts the current pixels. IFX_E_TEXTURE_NO_PIXELS,
  // IFX_E_TEXTURE_ZERO_SIZE, IFX_E_TEXTURE_BAD_FORMAT, IFX_E_NO_MEMORY.
  virtual IFXRESULT Resize(U32 width, U32 height, U32 format) = 0;
};
