#pragma once
// The description that travels with a texture's pixels.

#include "IFXDataTypes.h"
#include "KitString.h"

struct TextureImageDesc {
  KitString name;
  U32 width = 0;
  U32 height = 0;
  U32 byteSize = 0;     // width x height x bytes per pixel
  U8 format = 0;        // bytes per pixel: 1, 3 or 4
  U8 quality = 0;       // JPEG quality for the codec
  U8 compressionKind = 0;  // set by the codec for each part it writes
};
