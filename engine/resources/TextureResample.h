#pragma once
// The pixel arithmetic of texture maps: format conversion and resampling of
// tightly packed rows, integers only, each byte of a pixel on its own.

#include "IFXDataTypes.h"

// Converts `count` pixels from one format (1, 3 or 4 bytes) to another:
// 1 -> 3 repeats the byte, 1 -> 4 gives (v, v, v, 255), 3 -> 4 appends 255,
// 4 -> 3 drops the fourth byte, 3 and 4 -> 1 keep the second byte.
void ConvertTexturePixels(const U8* source, U32 sourceFormat, U8* destination, U32 destinationFormat, U64 count);

// Resamples 4-byte pixels from w0 x h0 to w1 x h1 (all nonzero) through
// `scratch`: ResampleScratchBytes bytes, aligned for 64-bit words. A box
// filter where a dimension shrinks or stays, linear interpolation where it
// grows. When the width grows the columns go first.
U64 ResampleScratchBytes(U32 w0, U32 h0, U32 w1, U32 h1);
void ResampleTexturePixels(const U8* source, U32 w0, U32 h0, U8* destination, U32 w1, U32 h1, U8* scratch);
