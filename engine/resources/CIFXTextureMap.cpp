/*
 * Holds one MemoryHooks block of pixels with its width, height, format and byte count, and changes
 * size or format on request. Allocate sets up the block; Resize runs Resample, which works in
 * RGBA, and then Convert to reach the wanted format. Both fill a new buffer before Replace frees
 * the old one, so running out of memory there still leaves pixels that match the fields.
 */
#include "CIFXTextureMap.h"

#include "IFXOutValue.h"
#include "MemoryHooks.h"
#include "PixelBlock.h"
#include "TextureImageDesc.h"
#include "TextureResample.h"

CIFXTextureMap::~CIFXTextureMap() { MemoryHooks::Free(m_pixels); }

// m_pixels guards the fields: an Allocate that ran out of memory leaves the requested width in
// m_width, and this check keeps it from being reported.
IFXRESULT CIFXTextureMap::GetWidth(U32* width) { return m_pixels ? IFXCopyOut(m_width, width) : IFX_E_TEXTURE_NO_PIXELS; }

IFXRESULT CIFXTextureMap::GetHeight(U32* height) {
  return m_pixels ? IFXCopyOut(m_height, height) : IFX_E_TEXTURE_NO_PIXELS;
}

IFXRESULT CIFXTextureMap::GetFormat(U32* format) {
  return m_pixels ? IFXCopyOut(m_format, format) : IFX_E_TEXTURE_NO_PIXELS;
}

IFXRESULT CIFXTextureMap::GetByteSize(U32* byteSize) {
  return m_pixels ? IFXCopyOut(m_byteSize, byteSize) : IFX_E_TEXTURE_NO_PIXELS;
}

// The return value is the answer itself: 1 for a match in all three, 0 for a difference, or the
// error code without pixels.
IFXRESULT CIFXTextureMap::IsSize(U32 width, U32 height, U32 format) {
  if (!m_pixels) return IFX_E_TEXTURE_NO_PIXELS;
  return width == m_width && height == m_height && format == m_format ? 1 : 0;
}

// The map keeps ownership; the pointer goes stale once Allocate, Resize or the destructor replaces
// or frees the block.
IFXRESULT CIFXTextureMap::GetPixels(U8** pixels) {
  return m_pixels ? IFXCopyOut(m_pixels, pixels) : IFX_E_TEXTURE_NO_PIXELS;
}

// The same byte count keeps the buffer and its bytes. A buffer that cannot
// be had leaves no pixels.
IFXRESULT CIFXTextureMap::Allocate(U32 width, U32 height, U32 format) {
  if (width == 0 || height == 0) return IFX_E_TEXTURE_ZERO_SIZE;
  U32 bytes = 0;
  if (!TextureByteCount(width, height, format, &bytes)) return IFX_E_TEXTURE_BAD_FORMAT;
  m_width = width;
  m_height = height;
  m_format = format;
  if (m_pixels && bytes == m_byteSize) return IFX_SUCCESS;
  void* grown = MemoryHooks::Reallocate(m_pixels, bytes);
  if (!grown) {
    MemoryHooks::Free(m_pixels);
    m_pixels = nullptr;
    m_byteSize = 0;
    return IFX_E_NO_MEMORY;
  }
  m_pixels = static_cast<U8*>(grown);
  m_byteSize = bytes;
  return IFX_SUCCESS;
}

IFXRESULT CIFXTextureMap::Resize(U32 width, U32 height, U32 format) {
  if (width == m_width && height == m_height && format == m_format) return IFX_SUCCESS;
  if (width != m_width || height != m_height) {
    if (width == 0 || height == 0) return IFX_E_TEXTURE_ZERO_SIZE;
    if (!m_pixels) return IFX_E_TEXTURE_NO_PIXELS;
    const IFXRESULT result = Resample(width, height);
    if (IFXFAILURE(result)) return result;
  }
  if (TextureBytesPerPixel(format) == 0) return IFX_E_TEXTURE_BAD_FORMAT;
  return Convert(format);
}

IFXRESULT CIFXTextureMap::Resample(U32 width, U32 height) {
  U32 bytes = 0;
  if (!TextureByteCount(width, height, kTextureFormatRGBA, &bytes)) return IFX_E_TEXTURE_BAD_FORMAT;
  // The resampler is given no format, so the source must be RGBA before it runs. If a later
  // allocation fails, the map stays RGBA at its old size.
  IFXRESULT result = Convert(kTextureFormatRGBA);
  PixelBlock resampled, scratch;
  if (IFXSUCCESS(result)) result = resampled.Allocate(bytes);
  if (IFXSUCCESS(result)) result = scratch.Allocate(ResampleScratchBytes(m_width, m_height, width, height));
  if (IFXFAILURE(result)) return result;
  ResampleTexturePixels(m_pixels, m_width, m_height, resampled.Data(), width, height, scratch.Data());
  m_width = width;
  m_height = height;
  Replace(resampled.Detach(), kTextureFormatRGBA, bytes);
  return IFX_SUCCESS;
}

IFXRESULT CIFXTextureMap::Convert(U32 format) {
  if (format == m_format) return IFX_SUCCESS;
  U32 bytes = 0;
  if (TextureBytesPerPixel(m_format) == 0) return IFX_E_TEXTURE_BAD_FORMAT;
  if (!m_pixels) return IFX_E_TEXTURE_NO_PIXELS;
  if (!TextureByteCount(m_width, m_height, format, &bytes)) return IFX_E_TEXTURE_BAD_FORMAT;
  PixelBlock converted;
  const IFXRESULT result = converted.Allocate(bytes);
  if (IFXFAILURE(result)) return result;
  // Widened before multiplying: 65536 x 65536 pixels would wrap to 0 in 32 bits.
  ConvertTexturePixels(m_pixels, m_format, converted.Data(), format, U64{m_width} * m_height);
  Replace(converted.Detach(), format, bytes);
  return IFX_SUCCESS;
}

// Takes ownership of `pixels`, which must come from MemoryHooks because it is freed there. Width
// and height are the caller's to set.
void CIFXTextureMap::Replace(U8* pixels, U32 format, U32 byteSize) {
  MemoryHooks::Free(m_pixels);
  m_pixels = pixels;
  m_format = format;
  m_byteSize = byteSize;
}

IFXRESULT CIFXTextureMap_Factory(const IFXIID& iid, void** out) { return IFXMakeComponent<CIFXTextureMap>(iid, out); }
