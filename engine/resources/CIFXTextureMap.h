#pragma once
// A plain pixel buffer of 1, 3 or 4 bytes per pixel from MemoryHooks, with
// format conversion and resampling (box filter when shrinking, linear
// interpolation when enlarging).

#include "IFXComponent.h"
#include "IFXTextureMap.h"

class CIFXTextureMap final : public IFXComponent<CIFXTextureMap, IFXTextureMap> {
 public:
  CIFXTextureMap() = default;
  ~CIFXTextureMap();

  IFXRESULT GetWidth(U32* width) override;
  IFXRESULT GetHeight(U32* height) override;
  IFXRESULT GetFormat(U32* format) override;
  IFXRESULT GetByteSize(U32* byteSize) override;
  IFXRESULT IsSize(U32 width, U32 height, U32 format) override;
  IFXRESULT GetPixels(U8** pixels) override;
  IFXRESULT Allocate(U32 width, U32 height, U32 format) override;
  IFXRESULT Resize(U32 width, U32 height, U32 format) override;

 private:
  // Resamples to width x height in format 4.
  IFXRESULT Resample(U32 width, U32 height);
  // Converts the pixels to `format` (1, 3 or 4).
  IFXRESULT Convert(U32 format);
  // Takes a new buffer of the current width and height in `format`.
  void Replace(U8* pixels, U32 format, U32 byteSize);

  U32 m_width = 0;
  U32 m_height = 0;
  U32 m_format = 0;
  U32 m_byteSize = 0;
  U8* m_pixels = nullptr;  // MemoryHooks; null until the first Allocate
};
