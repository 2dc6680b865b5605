#pragma once
// JPEG compression and decompression of texture pixels in memory, through
// libjpeg's 6b interface. Rows are tightly packed and the buffer's last row
// is the top of the picture, so it is the first scanline of the stream.

#include <cstddef>

#include "IFXResult.h"

// Compresses width x height pixels of `components` (1 grey or 3 RGB) bytes
// at `quality` (values above 100 count as 100), baseline. *data becomes a
// MemoryHooks block of *size bytes that the caller frees.
// IFX_E_IMAGE_CODEC (any libjpeg error), IFX_E_NO_MEMORY, IFX_E_OUT_OF_RANGE
// (more than 32 bits of output).
IFXRESULT CompressJpeg(const U8* pixels, U32 width, U32 height, U32 components, U32 quality, U8** data, U32* size);

// Decodes a three-component JPEG stream held in `size` bytes. *pixels
// becomes a MemoryHooks block of width x height x 3 bytes that the caller
// frees. A stream that ends early, has another component count or more than
// 32 bits of pixels gives IFX_E_IMAGE_CODEC; IFX_E_NO_MEMORY.
IFXRESULT DecompressJpeg(const U8* data, std::size_t size, U8** pixels, U32* width, U32* height);
