#pragma once
// The description that travels with a texture's pixels, and the pixel
// formats: bytes per pixel.

#include "IFXDataTypes.h"
#include "KitString.h"

enum TextureFormat : U8 {
  kTextureFormatOne = 1,   // one channel (alpha or grey)
  kTextureFormatRGB = 3,   // three bytes per pixel
  kTextureFormatRGBA = 4,  // four bytes per pixel
};

// Bytes per pixel of a format: 1, 3 or 4; 0 for any other value.
constexpr U32 TextureBytesPerPixel(U32 format) {
  return format == kTextureFormatOne || format == kTextureFormatRGB || format == kTextureFormatRGBA ? format : 0;
}

// width x height x bytes per pixel in 64 bits: *bytes, and whether it fits in
// the 32-bit sizes of the format. False for an unknown format too.
constexpr bool TextureByteCount(U32 width, U32 height, U32 format, U32* bytes) {
  const U64 count = U64{width} * height * TextureBytesPerPixel(format);
  if (TextureBytesPerPixel(format) == 0 || count > 0xFFFFFFFFull) return false;
  *bytes = static_cast<U32>(count);
  return true;
}

struct TextureImageDesc {
  KitString name;
  U32 width = 0;
  U32 height = 0;
  U32 byteSize = 0;        // width x height x bytes per pixel
  U8 format = 0;           // TextureFormat
  U8 quality = 0;          // JPEG quality for the codec
  U8 compressionKind = 0;  // set by the codec for each part it writes
};
