#pragma once
// The W3D texture blocks: a declaration of the image, then one continuation
// block per compressed part. Both begin with the texture's name and a
// CompressionKind byte.

#include "IFXDataTypes.h"

inline constexpr U32 kTextureDeclarationBlock = 0xFFFFFF20;
inline constexpr U32 kTextureContinuationBlock = 0xFFFFFF21;

enum CompressionKind : U8 {
  kCompressionJpegColor = 1,       // JPEG, RGB
  kCompressionRawOne = 2,          // uncompressed single channel
  kCompressionZlibOne = 3,         // zlib, single channel
  kCompressionRawRGB = 4,          // uncompressed RGB
  kCompressionRawRGBA = 5,         // uncompressed RGBA
  kCompressionJpegOne = 6,         // what decoding a grey JPEG reports; no pass reads it
  kCompressionDeclaration = 7,     // the declaration block
};
