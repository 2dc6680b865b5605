/*
 * Turns an image into a declaration block followed by compressed colour and alpha blocks, and
 * turns such a queue back into pixels. Compress splits RGBA into an RGB part, coded as JPEG, and a
 * one-byte alpha part, packed with zlib. Decompress walks a clone of the queue once each for
 * declaration, colour and alpha, then decodes what it found and merges the two parts if both are
 * there. Initialize must supply the core services before Decompress, which gets its language tools
 * from them; Compress does not need them.
 */
#include "CIFXLocalImageTools.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "CatchNoMemory.h"
#include "ComponentRegistry.h"
#include "IFXBitStream.h"
#include "IFXCoreServices.h"
#include "IFXDataBlock.h"
#include "IFXDataBlockQueue.h"
#include "IFXLanguageTools.h"
#include "IFXPtr.h"
#include "PixelBlock.h"
#include "TextureBlocks.h"
#include "TextureImageDesc.h"
#include "TextureJpeg.h"

namespace {

constexpr U32 kDeclarationPriority = 0;
// The bytes declared images are filled with until their parts arrive.
constexpr U8 kPlaceholderByte = 0x75;

// One part of an image to compress: its description and its bytes (the
// caller's, or `owned`).
struct ImagePart {
  TextureImageDesc desc;
  // Stays null for a part the image does not have, which is how Compress knows to skip it.
  const U8* bytes = nullptr;
  PixelBlock owned;
};

// Writes name, kind, width, height and format in the order ReadTexturePart reads them. The fields
// after the kind make up the 9 bytes that FieldBytes gives for a declaration, so a change here has
// to be made in both places.
IFXRESULT WriteTextureDeclaration(const TextureImageDesc& image, IFXDataBlockQueue& sink) {
  IFXPtr<IFXBitStream> stream;
  IFXPtr<IFXDataBlock> block;
  IFXRESULT result = IFXCreateComponent(CID_CIFXBitStream, stream);
  if (IFXSUCCESS(result)) result = stream->WriteString(&image.name);
  if (IFXSUCCESS(result)) result = stream->WriteU8(kCompressionDeclaration);
  if (IFXSUCCESS(result)) result = stream->WriteU32(image.width);
  if (IFXSUCCESS(result)) result = stream->WriteU32(image.height);
  if (IFXSUCCESS(result)) result = stream->WriteU8(image.format);
  if (IFXSUCCESS(result)) result = stream->GetDataBlock(block.ReceiveTyped());
  if (IFXFAILURE(result)) return result;
  block->SetBlockType(kTextureDeclarationBlock);
  block->SetPriority(kDeclarationPriority);
  return sink.AppendBlock(block.Get());
}

// The part's header (name, kind and the kind's fields), then its bytes.
IFXRESULT WriteTextureContinuation(const U8* bytes, const TextureImageDesc& part, IFXDataBlockQueue& sink,
                                   U32 priority) {
  const U8 kind = part.compressionKind;
  if (kind < kCompressionJpegColor || kind > kCompressionRawRGBA) return IFX_E_NOT_SUPPORTED;
  IFXPtr<IFXBitStream> stream;
  IFXPtr<IFXDataBlock> block;
  IFXRESULT result = IFXCreateComponent(CID_CIFXBitStream, stream);
  if (IFXSUCCESS(result)) result = stream->WriteString(&part.name);
  if (IFXSUCCESS(result)) result = stream->WriteU8(kind);
  // A JPEG part carries no dimensions in its header; DecodeColor takes them from the decoded image
  // instead.
  if (kind != kCompressionJpegColor) {
    if (IFXSUCCESS(result)) result = stream->WriteU32(part.width);
    if (IFXSUCCESS(result)) result = stream->WriteU32(part.height);
    if (IFXSUCCESS(result) && kind == kCompressionZlibOne) result = stream->WriteU32(part.byteSize);
  }
  if (IFXSUCCESS(result)) result = stream->GetDataBlock(block.ReceiveTyped());
  U32 header = 0;
  // Up to here the block holds the header alone. It is then enlarged and the part's bytes are
  // copied in behind, without passing through the stream, which relies on SetSize keeping the
  // bytes already written.
  if (IFXSUCCESS(result)) result = block->GetSize(&header);
  if (IFXFAILURE(result)) return result;
  // Added in 64 bits, because a part close to 4 GiB plus its header would wrap around in a U32 and
  // slip past the check below.
  const U64 total = U64{header} + part.byteSize;
  if (total > 0xFFFFFFFFull) return IFX_E_OUT_OF_RANGE;
  U8* data = nullptr;
  result = block->SetSize(static_cast<U32>(total));
  if (IFXSUCCESS(result)) result = block->GetData(&data);
  if (IFXFAILURE(result)) return result;
  if (part.byteSize != 0) std::memcpy(data + header, bytes, part.byteSize);
  block->SetBlockType(kTextureContinuationBlock);
  block->SetPriority(priority);
  return sink.AppendBlock(block.Get());
}

// Format 1 is an alpha part only, format 3 a colour part only, both the
// caller's bytes; format 4 is split into an RGB and an alpha buffer.
IFXRESULT SplitColorAlpha(const TextureImageDesc& image, const U8* pixels, ImagePart& color, ImagePart& alpha) {
  U32 bytes = 0;
  // Tells an unknown format apart from dimensions that TextureByteCount rejects, as the two give
  // different results.
  if (TextureBytesPerPixel(image.format) == 0) return IFX_E_NOT_SUPPORTED;
  if (!TextureByteCount(image.width, image.height, image.format, &bytes)) return IFX_E_IMAGE_CODEC;
  color.desc = image;
  color.desc.format = kTextureFormatRGB;
  alpha.desc = image;
  alpha.desc.format = kTextureFormatOne;
  // An assignment that cannot copy the name keeps the old one.
  if (!(color.desc.name == image.name) || !(alpha.desc.name == image.name)) return IFX_E_NO_MEMORY;
  if (image.format == kTextureFormatOne) {
    alpha.bytes = pixels;
    return IFX_SUCCESS;
  }
  if (image.format == kTextureFormatRGB) {
    color.bytes = pixels;
    return IFX_SUCCESS;
  }
  // Whatever format gets this far is read as four bytes per pixel, so the caller's buffer must
  // hold count * 4 bytes.
  const U64 count = U64{image.width} * image.height;
  IFXRESULT result = color.owned.Allocate(count * 3);
  if (IFXSUCCESS(result)) result = alpha.owned.Allocate(count);
  if (IFXFAILURE(result)) return result;
  U8* rgb = color.owned.Data();
  U8* a = alpha.owned.Data();
  for (U64 i = 0; i < count; ++i) {
    // Pixel 2, for example, occupies source bytes 8 to 11: bytes 8 to 10 go to rgb[6] to rgb[8],
    // and byte 11 goes to a[2].
    std::memcpy(rgb + 3 * i, pixels + 4 * i, 3);
    a[i] = pixels[4 * i + 3];
  }
  color.bytes = rgb;
  alpha.bytes = a;
  return IFX_SUCCESS;
}

IFXRESULT CompressColor(ImagePart& color, IFXDataBlockQueue& sink, U32 priority) {
  U8* data = nullptr;
  U32 size = 0;
  IFXRESULT result =
      CompressJpeg(color.bytes, color.desc.width, color.desc.height, 3, color.desc.quality, &data, &size);
  if (IFXFAILURE(result)) return result;
  PixelBlock jpeg;
  // The block takes over the encoder's buffer, which has to stay alive until
  // WriteTextureContinuation has copied it.
  jpeg.Adopt(data, size);
  // From here on byteSize is the compressed length, which is the number of bytes the continuation
  // copies.
  color.desc.byteSize = size;
  color.desc.compressionKind = kCompressionJpegColor;
  return WriteTextureContinuation(jpeg.Data(), color.desc, sink, priority);
}

IFXRESULT CompressLossless(ImagePart& alpha, IFXDataBlockQueue& sink, U32 priority) {
  const U64 size = U64{alpha.desc.width} * alpha.desc.height;
  PixelBlock packed;
  // compressBound is zlib's worst case for this input size, so compress2 cannot run out of room
  // even when the data does not shrink.
  IFXRESULT result = packed.Allocate(compressBound(static_cast<uLong>(size)));
  if (IFXFAILURE(result)) return result;
  // Goes into compress2 as the buffer's capacity and comes back as the length actually written.
  uLongf packedSize = static_cast<uLongf>(packed.Size());
  if (compress2(packed.Data(), &packedSize, alpha.bytes, static_cast<uLong>(size), Z_BEST_COMPRESSION) != Z_OK) {
    return IFX_E_WRITE_ERROR;
  }
  // uLongf is 64 bits wide on some platforms, while the size field in the part's header is a U32.
  if (packedSize > 0xFFFFFFFFull) return IFX_E_WRITE_ERROR;
  alpha.desc.byteSize = static_cast<U32>(packedSize);
  alpha.desc.compressionKind = kCompressionZlibOne;
  return WriteTextureContinuation(packed.Data(), alpha.desc, sink, priority);
}

// ---------------------------------------------------------------------------
// Reading

enum class Pass { kDeclaration, kColor, kAlpha };

// The three sets do not overlap, so a block is taken by at most one pass. A kind outside all of
// them is passed over without an error.
bool PassTakes(Pass pass, U8 kind) {
  switch (pass) {
    case Pass::kDeclaration: return kind == kCompressionDeclaration;
    case Pass::kColor: return kind == kCompressionJpegColor || kind == kCompressionRawRGB || kind == kCompressionRawRGBA;
    case Pass::kAlpha: return kind == kCompressionRawOne || kind == kCompressionZlibOne;
  }
  return false;
}

// The bytes of the header fields that follow the kind.
constexpr U32 kLongestFields = 12;
// Width and height take 8 bytes; a declaration adds one format byte, and a zlib part adds its
// 4-byte packed size. JPEG falls to the default of 0. kLongestFields must stay at least as large
// as the largest value here, or ReadTexturePart would cut the header short.
U32 FieldBytes(U8 kind) {
  switch (kind) {
    case kCompressionDeclaration: return 9;
    case kCompressionZlibOne: return 12;
    case kCompressionRawOne:
    case kCompressionRawRGB:
    case kCompressionRawRGBA: return 8;
    default: return 0;
  }
}

// For continuation kinds, whose headers name no format. JPEG colour takes the default, RGB.
U8 FormatOfKind(U8 kind) {
  switch (kind) {
    case kCompressionRawRGBA: return kTextureFormatRGBA;
    case kCompressionRawOne:
    case kCompressionZlibOne: return kTextureFormatOne;
    default: return kTextureFormatRGB;
  }
}

// What one pass found: the description it built and its parts' bytes,
// joined in queue order.
struct PassOutcome {
  TextureImageDesc desc;
  std::vector<U8> data;
  bool found = false;
};

// Reads one block's header through a bit stream with the language tools, and
// takes the block when its kind belongs to the pass.
IFXRESULT ReadTexturePart(IFXDataBlock& block, IFXLanguageTools* tools, Pass pass, PassOutcome& outcome) {
  U32 size = 0;
  U8* data = nullptr;
  IFXRESULT result = block.GetSize(&size);
  if (IFXSUCCESS(result)) result = block.GetData(&data);
  if (IFXFAILURE(result)) return result;
  // The bit stream reads zeros past the end, so the header is measured here.
  if (size < 2) return IFX_E_IMAGE_CODEC;
  // The name's length in two bytes, low byte first, then the name, then one byte for the kind: a
  // 5-byte name gives 2 + 5 + 1 = 8.
  U64 header = 2 + (U64{data[0]} | U64{data[1]} << 8) + 1;
  if (header > size) return IFX_E_IMAGE_CODEC;

  // The stream reads the header only: a block of its bytes spares it a copy
  // of the part's data in every pass.
  IFXPtr<IFXBitStream> stream;
  IFXPtr<IFXDataBlock> headerBlock;
  KitString name;
  U8 kind = 0;
  U8* headerBytes = nullptr;
  // The kind is not known yet, so room for the longest fields is taken. The block's own size
  // limits it, since a short JPEG part can end sooner.
  const U32 headerSize = static_cast<U32>(std::min<U64>(size, header + kLongestFields));
  result = IFXCreateComponent(CID_CIFXBitStream, stream);
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXDataBlock, headerBlock);
  if (IFXSUCCESS(result)) result = headerBlock->SetSize(headerSize);
  if (IFXSUCCESS(result)) result = headerBlock->GetData(&headerBytes);
  if (IFXSUCCESS(result)) std::memcpy(headerBytes, data, headerSize);
  if (IFXSUCCESS(result)) result = stream->SetLanguageTools(tools);
  if (IFXSUCCESS(result)) result = stream->SetDataBlock(headerBlock.Get());
  if (IFXSUCCESS(result)) result = stream->ReadString(&name);
  if (IFXSUCCESS(result)) result = stream->ReadU8(&kind);
  // The first block that has a name provides it, even when this pass goes on to skip that block.
  if (IFXSUCCESS(result) && outcome.desc.name.IsEmpty()) result = outcome.desc.name.Assign(&name);
  // A block that belongs to another pass leaves here with success, so the walk over the queue goes
  // on.
  if (IFXFAILURE(result) || !PassTakes(pass, kind)) return result;

  // Now that the kind is known, its fields are measured as well. Without this check a truncated
  // block would yield zeros for its dimensions instead of an error.
  header += FieldBytes(kind);
  if (header > size) return IFX_E_IMAGE_CODEC;
  U32 width = 0, height = 0, field = 0;
  if (FieldBytes(kind) != 0) {
    result = stream->ReadU32(&width);
    if (IFXSUCCESS(result)) result = stream->ReadU32(&height);
  }
  if (IFXSUCCESS(result) && kind == kCompressionZlibOne) result = stream->ReadU32(&field);
  U8 declaredFormat = 0;
  if (IFXSUCCESS(result) && kind == kCompressionDeclaration) result = stream->ReadU8(&declaredFormat);
  if (IFXFAILURE(result)) return result;

  TextureImageDesc& desc = outcome.desc;
  desc.compressionKind = kind;
  desc.format = kind == kCompressionDeclaration ? declaredFormat : FormatOfKind(kind);
  if (TextureBytesPerPixel(desc.format) == 0) return IFX_E_NOT_SUPPORTED;
  if (FieldBytes(kind) != 0) {
    U32 bytes = 0;
    // Just the verdict counts here; the byte count itself is dropped. The decoders work it out
    // again from the stored dimensions.
    if (!TextureByteCount(width, height, desc.format, &bytes)) return IFX_E_IMAGE_CODEC;
    desc.width = width;
    desc.height = height;
  }
  outcome.found = true;
  if (kind == kCompressionDeclaration) return IFX_SUCCESS;  // its bytes are never decoded

  const U64 length = size - header;
  // A zlib part states its packed size, so the latest field replaces the earlier one. For the
  // other kinds the size grows with each block: payloads of 1000 and 500 bytes give 1500.
  if (kind == kCompressionZlibOne) {
    desc.byteSize = field;
  } else {
    if (desc.byteSize + length > 0xFFFFFFFFull) return IFX_E_IMAGE_CODEC;
    desc.byteSize += static_cast<U32>(length);
  }
  // Appending joins an image that was spread over several blocks, so their order in the queue must
  // be the order of the data.
  return CatchNoMemory([&] { outcome.data.insert(outcome.data.end(), data + header, data + size); });
}

// One pass over a copy of the queue, so that the caller's keeps its blocks.
// The pass starts from `start` with no name and no size.
IFXRESULT CollectTextureParts(IFXDataBlockQueue& blocks, IFXLanguageTools* tools, Pass pass,
                              const TextureImageDesc& start, PassOutcome& outcome) {
  outcome.desc = start;
  outcome.desc.name.Assign("");
  outcome.desc.width = 0;
  outcome.desc.height = 0;
  outcome.desc.byteSize = 0;
  IFXPtr<IFXDataBlockQueue> copy;
  IFXRESULT result = blocks.Clone(copy.ReceiveTyped());
  while (IFXSUCCESS(result)) {
    IFXPtr<IFXDataBlock> block;
    // The last block arrives together with a warning code, so it is read before the loop stops. An
    // empty queue is no failure: the pass ends in success with nothing found.
    const IFXRESULT next = copy->GetNextBlock(block.ReceiveTyped());
    if (next == IFX_E_QUEUE_EMPTY) break;
    result = IFXFAILURE(next) ? next : ReadTexturePart(*block, tools, pass, outcome);
    if (next == IFX_W_LAST_BLOCK) break;
  }
  return result;
}

IFXRESULT CopyRawPart(const PassOutcome& part, PixelBlock& pixels) {
  U32 bytes = 0;
  if (!TextureByteCount(part.desc.width, part.desc.height, part.desc.format, &bytes)) return IFX_E_IMAGE_CODEC;
  // Too few bytes are an error, while bytes beyond the image's size are ignored.
  if (part.data.size() < bytes) return IFX_E_IMAGE_CODEC;
  const IFXRESULT result = pixels.Allocate(bytes);
  if (IFXSUCCESS(result) && bytes != 0) std::memcpy(pixels.Data(), part.data.data(), bytes);
  return result;
}

IFXRESULT DecompressLossless(const PassOutcome& part, PixelBlock& pixels) {
  const U32 packed = part.desc.byteSize;
  // The declared size can exceed the joined data, for instance when a block is absent; uncompress
  // would then read past the end of the vector.
  if (packed > part.data.size()) return IFX_E_IMAGE_CODEC;
  U32 bytes = 0;
  if (!TextureByteCount(part.desc.width, part.desc.height, kTextureFormatOne, &bytes)) return IFX_E_IMAGE_CODEC;
  IFXRESULT result = pixels.Allocate(bytes);
  if (IFXFAILURE(result)) return result;
  // The capacity on the way in and the unpacked length on the way out, which is compared with the
  // expected size below.
  uLongf unpacked = bytes;
  const int status = uncompress(pixels.Data(), &unpacked, part.data.data(), packed);
  if (status == Z_MEM_ERROR) return IFX_E_NO_MEMORY;
  // Any other size than the declared one is a corrupt part.
  if (status == Z_BUF_ERROR || (status == Z_OK && unpacked != bytes)) return IFX_E_IMAGE_CODEC;
  return status == Z_OK ? IFX_SUCCESS : IFX_E_WRITE_ERROR;
}

IFXRESULT DecodeColor(PassOutcome& part, PixelBlock& pixels) {
  if (part.desc.compressionKind != kCompressionJpegColor) return CopyRawPart(part, pixels);
  U8* data = nullptr;
  U32 width = 0, height = 0;
  const IFXRESULT result = DecompressJpeg(part.data.data(), part.data.size(), &data, &width, &height);
  if (IFXFAILURE(result)) return result;
  // The pixels now belong to the block. The dimensions set below come from the JPEG data, as its
  // header left them at 0.
  pixels.Adopt(data, U64{width} * height * 3);
  part.desc.width = width;
  part.desc.height = height;
  part.desc.format = kTextureFormatRGB;
  return IFX_SUCCESS;
}

IFXRESULT DecodeAlpha(const PassOutcome& part, PixelBlock& pixels) {
  if (part.desc.compressionKind == kCompressionZlibOne) return DecompressLossless(part, pixels);
  return CopyRawPart(part, pixels);
}

// Colour and alpha of equal size into RGBA.
IFXRESULT MergeColorAlpha(const TextureImageDesc& color, const U8* rgb, const TextureImageDesc& alpha,
                          const U8* a, PixelBlock& merged) {
  U32 bytes = 0;
  // The loop below uses one pixel count to index both buffers, so parts of different size cannot
  // be merged.
  if (color.width != alpha.width || color.height != alpha.height) return IFX_E_IMAGE_CODEC;
  if (!TextureByteCount(color.width, color.height, kTextureFormatRGBA, &bytes)) return IFX_E_IMAGE_CODEC;
  const IFXRESULT result = merged.Allocate(bytes);
  if (IFXFAILURE(result)) return result;
  U8* out = merged.Data();
  const U64 count = U64{color.width} * color.height;
  for (U64 i = 0; i < count; ++i) {
    // For pixel 1, rgb[3] to rgb[5] go to out[4] to out[6], and a[1] goes to out[7].
    std::memcpy(out + 4 * i, rgb + 3 * i, 3);
    out[4 * i + 3] = a[i];
  }
  return IFX_SUCCESS;
}

// The image's description (its quality stays the caller's) and pixels.
IFXRESULT HandOut(const TextureImageDesc& made, PixelBlock& bytes, TextureImageDesc& image, U8** pixels) {
  // The name comes first because copying it can fail; the caller's other fields and the pixel
  // pointer are then still untouched. On success the detached buffer is the caller's.
  const IFXRESULT result = image.name.Assign(&made.name);
  if (IFXFAILURE(result)) return result;
  image.width = made.width;
  image.height = made.height;
  image.format = made.format;
  image.byteSize = made.width * made.height * TextureBytesPerPixel(made.format);
  image.compressionKind = made.compressionKind;
  *pixels = bytes.Detach();
  return IFX_SUCCESS;
}

}  // namespace

IFXRESULT CIFXLocalImageTools::Initialize(U32, IFXCoreServices* coreServices) {
  // The first argument is ignored. The core services are kept for Decompress, which refuses to run
  // without them.
  if (!coreServices) return IFX_E_NULL_ARGUMENT;
  m_coreServices = coreServices;
  return IFX_SUCCESS;
}

// The declaration goes out first, then the colour part and the alpha part.
IFXRESULT CIFXLocalImageTools::Compress(IFXDataBlockQueue* sink, const TextureImageDesc* image, const U8* pixels,
                                        U32 priority) {
  if (!sink || !image || !pixels) return IFX_E_NULL_ARGUMENT;
  // Blocks go straight into the sink, so a failure in a later step can leave the declaration, or
  // the declaration and the colour part, already appended.
  IFXRESULT result = WriteTextureDeclaration(*image, *sink);
  ImagePart color;
  ImagePart alpha;
  if (IFXSUCCESS(result)) result = SplitColorAlpha(*image, pixels, color, alpha);
  if (IFXSUCCESS(result) && color.bytes) result = CompressColor(color, *sink, priority);
  if (IFXSUCCESS(result) && alpha.bytes) result = CompressLossless(alpha, *sink, priority);
  return result;
}

// Each pass keeps a description of its own, the colour and alpha passes
// starting from the declaration's; a pass that finds none of its blocks
// leaves that as it was. A declared image without parts comes out of the
// placeholder.
IFXRESULT CIFXLocalImageTools::Decompress(IFXDataBlockQueue* blocks, TextureImageDesc* image, U8** pixels) {
  if (!blocks || !image || !pixels) return IFX_E_NULL_ARGUMENT;
  if (!m_coreServices) return IFX_E_NOT_SET_UP;
  IFXPtr<IFXLanguageTools> tools;
  IFXRESULT result = m_coreServices->GetLanguageTools(IID_IFXLanguageTools, tools.Receive());
  PassOutcome declaration, color, alpha;
  if (IFXSUCCESS(result)) result = CollectTextureParts(*blocks, tools.Get(), Pass::kDeclaration, *image, declaration);
  // Without a declaration the caller's own description stands in, so its format and quality are
  // the starting values of both passes.
  const TextureImageDesc& declared = declaration.found ? declaration.desc : *image;
  if (IFXSUCCESS(result)) result = CollectTextureParts(*blocks, tools.Get(), Pass::kColor, declared, color);
  if (IFXSUCCESS(result)) result = CollectTextureParts(*blocks, tools.Get(), Pass::kAlpha, declared, alpha);
  if (IFXFAILURE(result)) return result;
  // A pass that found nothing still had its dimensions reset to 0, and may have picked up a name.
  // Its description is replaced whole so that the placeholder is handed out with the declared
  // size.
  if (!color.found) color.desc = declared;
  if (!alpha.found) alpha.desc = declared;

  PixelBlock colorPixels, alphaPixels;
  bool hasColor = false, hasAlpha = false;
  if (declaration.found) {
    // A declared 2 x 2 RGB image gives 12 placeholder bytes. A one-byte format fills the alpha
    // buffer and any other the colour buffer; a part decoded below then replaces the filling.
    const U64 bytes = U64{declared.width} * declared.height * TextureBytesPerPixel(declared.format);
    const bool isAlpha = declared.format == kTextureFormatOne;
    result = (isAlpha ? alphaPixels : colorPixels).AllocateFilled(bytes, kPlaceholderByte);
    (isAlpha ? hasAlpha : hasColor) = true;
  }
  if (IFXSUCCESS(result) && color.found) {
    result = DecodeColor(color, colorPixels);
    hasColor = true;
  }
  if (IFXSUCCESS(result) && alpha.found) {
    result = DecodeAlpha(alpha, alphaPixels);
    hasAlpha = true;
  }
  if (IFXFAILURE(result)) return result;

  // Four-byte pixels, from a raw part or from the placeholder of an RGBA declaration, are complete
  // as they are. This must come before the merge, which reads colour at three bytes per pixel.
  if (hasColor && color.desc.format == kTextureFormatRGBA) return HandOut(color.desc, colorPixels, *image, pixels);
  if (hasColor && hasAlpha) {
    PixelBlock merged;
    result = MergeColorAlpha(color.desc, colorPixels.Data(), alpha.desc, alphaPixels.Data(), merged);
    if (IFXFAILURE(result)) return result;
    TextureImageDesc made = color.desc;
    made.format = kTextureFormatRGBA;
    return HandOut(made, merged, *image, pixels);
  }
  // An RGBA declaration followed by a JPEG part and no alpha part ends here and comes out as RGB,
  // since decoding set that format.
  if (hasColor) return HandOut(color.desc, colorPixels, *image, pixels);
  if (hasAlpha) return HandOut(alpha.desc, alphaPixels, *image, pixels);
  // Reached when neither a declaration nor a part was found, as with an empty queue.
  return IFX_E_NULL_ARGUMENT;
}

IFXRESULT CIFXLocalImageTools_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXLocalImageTools>(iid, out);
}

// Ignores the interface asked for and requests IFXLocalImageTools, unlike the factory above, which
// passes the caller's identifier on.
IFXRESULT CIFXMoaImageTools_Factory(const IFXIID&, void** out) {
  return IFXMakeComponent<CIFXLocalImageTools>(IID_IFXLocalImageTools, out);
}
