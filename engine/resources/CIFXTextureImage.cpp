/*
 * Moves a texture between three places: the pixels in m_map, the blocks in m_sourceQueue and the
 * blocks handed out from m_outputQueue. SetImage fills the first and AddBlock the second; each
 * marks what it outdates, and the conversion waits until a reader asks. Decode goes from blocks to
 * pixels, EncodeInto from pixels to blocks, and both need the core services given to Initialize.
 * All paths share m_description, which the parameter table and FitToDevice also write directly, so
 * it can differ from the map until a Resize or a decoding brings them together.
 */
#include "CIFXTextureImage.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

#include "ComponentRegistry.h"
#include "IFXRenderLayer.h"
#include "IFXDataBlock.h"
#include "IFXOutValue.h"
#include "IFXTextureResource.h"
#include "PixelBlock.h"
#include "TextureBlocks.h"

// Named: the texture object's keys share these names.
namespace image_keys {

// These numbers tie each table row to its field in SetUp, and SetValue tests the first three.
constexpr U32 kWidthKey = 1;
constexpr U32 kHeightKey = 2;
constexpr U32 kFormatKey = 3;
constexpr U32 kOriginalWidthKey = 4;
constexpr U32 kOriginalHeightKey = 5;
constexpr U32 kKeepCompressedKey = 6;

constexpr ParameterRow kTextureImageParameters[] = {
    {"width", kWidthKey, 4, kParameterU32},
    {"height", kHeightKey, 4, kParameterU32},
    {"format", kFormatKey, 1, kParameterByte},
    {"originalwidth", kOriginalWidthKey, 4, kParameterU32},
    {"originalheight", kOriginalHeightKey, 4, kParameterU32},
    {"keepcompressed", kKeepCompressedKey, 4, kParameterBoolean},
};

}  // namespace image_keys

CIFXTextureImage::CIFXTextureImage() { m_description.format = kTextureFormatRGBA; }

// The temporary reference keeps the image alive through SetUp and QueryInterface. Releasing it
// leaves a successful caller with the only reference, and destroys the image if either step
// failed.
IFXRESULT CIFXTextureImage::Create(const IFXIID& iid, void** out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  CIFXTextureImage* image = new (std::nothrow) CIFXTextureImage();
  if (!image) return IFX_E_NO_MEMORY;
  image->AddRef();
  IFXRESULT result = image->SetUp();
  if (IFXSUCCESS(result)) result = image->QueryInterface(iid, out);
  image->Release();
  return result;
}

IFXRESULT CIFXTextureImage::SetUp() {
  IFXRESULT result = IFXCreateComponent(CID_CIFXTextureMap, m_map);
  const auto& table = image_keys::kTextureImageParameters;
  if (IFXSUCCESS(result)) result = m_parameters.Initialize(table, std::size(table));
  // The table stores through these addresses, so a parameter write changes the description without
  // passing through any method that keeps the stale flags. Each field must have the size its row
  // declares, as the one-byte format does.
  const std::pair<U32, void*> bindings[] = {
      {image_keys::kWidthKey, &m_description.width},
      {image_keys::kHeightKey, &m_description.height},
      {image_keys::kFormatKey, &m_description.format},
      {image_keys::kOriginalWidthKey, &m_unscaledWidth},
      {image_keys::kOriginalHeightKey, &m_unscaledHeight},
      {image_keys::kKeepCompressedKey, &m_keepCompressed},
  };
  for (const auto& [key, field] : bindings) {
    if (IFXSUCCESS(result)) result = m_parameters.Bind(key, field);
  }
  return result;
}

// Answers two identifiers that the Answered list does not name; any other gives null.
void* CIFXTextureImage::QueryOther(const IFXIID& iid) {
  if (iid == IID_IFXTextureImageAlias) return static_cast<IFXTextureImage*>(this);
  if (iid == IID_IFXTextureResource) return static_cast<IFXTextureResource*>(this);
  return nullptr;
}

// ---------------------------------------------------------------------------
// Pixels in and out

// A byte size other than width x height x bytes per pixel is refused before
// anything changes: the map would otherwise hold bytes nobody set.
IFXRESULT CIFXTextureImage::CopyIn(const TextureImageDesc& description, const U8* pixels) {
  m_description = description;
  // The assignment keeps the old name when it cannot allocate the new one.
  if (!(m_description.name == description.name)) return IFX_E_NO_MEMORY;
  // Keeps the size the pixels arrived with, since FitToDevice may later change the description's
  // width and height.
  m_unscaledWidth = description.width;
  m_unscaledHeight = description.height;
  IFXRESULT result = m_map->Allocate(description.width, description.height, description.format);
  U8* mapped = nullptr;
  if (IFXSUCCESS(result)) result = m_map->GetPixels(&mapped);
  // The length comes from the description, so it must fit both the caller's buffer and the map
  // just allocated.
  if (IFXSUCCESS(result)) std::memcpy(mapped, pixels, description.byteSize);
  m_pixelsStale = 0;
  return result;
}

// Hands out a buffer only on success; a map smaller than the description is
// refused (IFX_E_OUT_OF_RANGE) rather than read past.
IFXRESULT CIFXTextureImage::CopyOut(TextureImageDesc* description, U8** pixels) {
  if (!m_map) return IFX_E_NOT_SET_UP;
  if (!description || !pixels) return IFX_E_NULL_ARGUMENT;
  if (TextureBytesPerPixel(m_description.format) == 0) return IFX_E_NOT_SUPPORTED;
  // The size is worked out afresh because the width, height or format may have changed since the
  // pixels were stored.
  U32 bytes = 0;
  if (!TextureByteCount(m_description.width, m_description.height, m_description.format, &bytes)) {
    return IFX_E_TEXTURE_BAD_FORMAT;
  }
  m_description.byteSize = bytes;
  // The block owns the new buffer until Detach, so every early return frees it and leaves *pixels
  // untouched. The caller's description may already be filled in by then.
  PixelBlock copy;
  IFXRESULT result = copy.Allocate(bytes);
  if (IFXSUCCESS(result)) result = description->name.Assign(&m_description.name);
  if (IFXFAILURE(result)) return result;
  description->width = m_description.width;
  description->height = m_description.height;
  description->byteSize = m_description.byteSize;
  description->format = m_description.format;
  description->quality = m_description.quality;
  description->compressionKind = m_description.compressionKind;

  U8* mapped = nullptr;
  U32 mapBytes = 0;
  result = m_map->GetPixels(&mapped);
  if (IFXSUCCESS(result) && !mapped) result = IFX_E_NULL_ARGUMENT;
  if (IFXSUCCESS(result)) result = m_map->GetByteSize(&mapBytes);
  // This catches a map that SetCompressed has shrunk to one byte while the description still gives
  // the full size.
  if (IFXSUCCESS(result) && mapBytes < bytes) result = IFX_E_OUT_OF_RANGE;
  if (IFXFAILURE(result)) return result;
  // A size of 0 skips the copy, so memcpy is not handed an empty buffer's pointer.
  if (bytes != 0) std::memcpy(copy.Data(), mapped, bytes);
  *pixels = copy.Detach();
  return IFX_SUCCESS;
}

// Needs m_coreServices, so callers make sure that Initialize has run.
IFXRESULT CIFXTextureImage::GetImageTools(IFXPtr<IFXLocalImageTools>& tools) {
  return m_coreServices->GetImageTools(IID_IFXLocalImageTools, tools.Receive());
}

// The decoding starts from the image's own description, so that what the
// codec does not carry (the quality) is kept.
IFXRESULT CIFXTextureImage::Decode(U32* width, U32* height, U32* format) {
  if (!m_coreServices || !m_blocksReady) return IFX_E_NOT_SET_UP;
  if (!width || !height || !format) return IFX_E_NULL_ARGUMENT;
  // With current pixels the call only reports the description's size and format. With the blocks
  // stale as well there is nothing to decode from.
  if (m_pixelsStale) {
    if (m_blocksStale) return IFX_E_NOT_SET_UP;
    IFXPtr<IFXLocalImageTools> tools;
    IFXRESULT result = GetImageTools(tools);
    if (IFXFAILURE(result)) return result;
    TextureImageDesc decoded = m_description;
    U8* bytes = nullptr;
    result = tools->Decompress(m_sourceQueue.Get(), &decoded, &bytes);
    // Taking over the codec's buffer before the result is tested frees it on every path out.
    PixelBlock pixels;
    pixels.Adopt(bytes, decoded.byteSize);
    m_description.name.Assign(&decoded.name);
    m_unscaledWidth = decoded.width;
    m_unscaledHeight = decoded.height;
    if (IFXSUCCESS(result)) result = CopyIn(decoded, pixels.Data());
    if (IFXFAILURE(result)) return result;
    m_pixelsStale = 0;
  }
  *width = m_description.width;
  *height = m_description.height;
  *format = m_description.format;
  return IFX_SUCCESS;
}

IFXRESULT CIFXTextureImage::EncodeInto(IFXDataBlockQueue* queue) {
  if (!m_map) return IFX_E_NOT_SET_UP;
  if (!queue) return IFX_E_NULL_ARGUMENT;
  // Emptied first, so that the queue ends up with this compression's blocks alone.
  IFXRESULT result = queue->Clear();
  IFXPtr<IFXLocalImageTools> tools;
  if (IFXSUCCESS(result)) result = GetImageTools(tools);
  TextureImageDesc local;
  U8* bytes = nullptr;
  // Reads the map as it stands without decoding, so the full pixels must already be there; a
  // shrunken map is refused.
  if (IFXSUCCESS(result)) result = CopyOut(&local, &bytes);
  PixelBlock pixels;
  pixels.Adopt(bytes, local.byteSize);
  if (IFXSUCCESS(result)) result = tools->Compress(queue, &local, pixels.Data(), GetPriority());
  if (IFXFAILURE(result)) return result;
  // The codec worked on a local description, which replaces the image's own only once the
  // compression has succeeded.
  m_description = local;
  // This suits Encode, which passes the output queue. SetCompressed passes the source queue and
  // therefore sets the flag again afterwards.
  m_encoderStale = 0;
  return IFX_SUCCESS;
}

// ---------------------------------------------------------------------------
// IFXTextureImage

IFXRESULT CIFXTextureImage::SetImage(const TextureImageDesc* description, const U8* pixels) {
  if (!m_map) return IFX_E_NOT_SET_UP;
  if (!description || !pixels) return IFX_E_NULL_ARGUMENT;
  U32 bytes = 0;
  if (TextureBytesPerPixel(description->format) != 0) {
    if (!TextureByteCount(description->width, description->height, description->format, &bytes)) {
      return IFX_E_TEXTURE_BAD_FORMAT;
    }
    if (description->byteSize != bytes) return IFX_E_OUT_OF_RANGE;
  }
  IFXRESULT result = CopyIn(*description, pixels);
  m_pixelsStale = 0;
  // New pixels outdate the blocks in both queues, so the next Encode must compress from the map.
  m_blocksStale = 1;
  m_encoderStale = 1;
  if (IFXFAILURE(result)) return result;
  if (m_sourceQueue) result = m_sourceQueue->Clear();
  if (m_outputQueue && IFXSUCCESS(result)) result = m_outputQueue->Clear();
  return result;
}

IFXRESULT CIFXTextureImage::GetImage(TextureImageDesc* description, U8** pixels) {
  if (!description || !pixels) return IFX_E_NULL_ARGUMENT;
  // Decoding comes first because a stale map may hold just one byte. The three locals are there
  // only because Decode insists on receiving them.
  if (m_pixelsStale) {
    U32 width = 0, height = 0, format = 0;
    const IFXRESULT result = Decode(&width, &height, &format);
    if (IFXFAILURE(result)) return result;
  }
  return CopyOut(description, pixels);
}

// Compressing keeps only the blocks and shrinks the map to one byte; the
// description keeps the full image's values. A compression that fails
// leaves no partial blocks behind and the pixels where they were.
IFXRESULT CIFXTextureImage::SetCompressed(U32 compressed) {
  if (!m_blocksReady) return IFX_E_NOT_SET_UP;
  if (compressed == 1) {
    m_keepCompressed = 1;
    // Blocks that are already current are kept, so compressing an image loaded through AddBlock
    // does no encoding.
    if (m_blocksStale) {
      const IFXRESULT result = EncodeInto(m_sourceQueue.Get());
      if (IFXFAILURE(result)) {
        m_sourceQueue->Clear();
        return result;
      }
      m_blocksStale = 0;
    }
    // The map may shrink only now that the source queue holds current blocks, since from here on
    // they are the one full copy of the image.
    const IFXRESULT result = m_map->Allocate(1, 1, kTextureFormatOne);
    if (IFXFAILURE(result)) return result;
    m_pixelsStale = 1;
    m_encoderStale = 1;
    m_compressed = 1;
    return IFX_SUCCESS;
  }
  // Decoding leaves the source queue and m_blocksStale alone, so switching back to compressed
  // later needs no new encoding.
  if (compressed == 0) {
    m_keepCompressed = 0;
    m_compressed = 0;
    U32 width = 0, height = 0, format = 0;
    return m_pixelsStale ? Decode(&width, &height, &format) : IFX_SUCCESS;
  }
  return IFX_E_NOT_SUPPORTED;
}

IFXRESULT CIFXTextureImage::GetCompressed(U32* compressed) { return IFXCopyOut(m_compressed, compressed); }

// ---------------------------------------------------------------------------
// IFXImageSource

IFXRESULT CIFXTextureImage::PrepareImage(U32* width, U32* height, U32* format, IFXTextureMap** map,
                                         IFXRenderLayer* device) {
  // After a decoding, width and height hold the image's size. Otherwise they keep what the caller
  // passed in, and FitToDevice takes that as the wanted size, so callers must set them before the
  // call.
  if (m_pixelsStale) {
    const IFXRESULT result = Decode(width, height, format);
    if (IFXFAILURE(result)) return result;
  }
  if (!width || !height || !format) return IFX_E_NULL_ARGUMENT;
  if (device) {
    const IFXRESULT result = FitToDevice(*device, *width, *height);
    if (IFXFAILURE(result)) return result;
  }
  // FitToDevice changes only the description; this brings the map's pixels to the same size.
  const IFXRESULT result = m_map->Resize(m_description.width, m_description.height, m_description.format);
  if (IFXFAILURE(result)) return result;
  *width = m_description.width;
  *height = m_description.height;
  *format = m_description.format;
  if (map) {
    *map = m_map.Get();
    // The caller gets its own reference to the map and must release it.
    m_map->AddRef();
  }
  m_preparePending = 0;
  return IFX_SUCCESS;
}

// Each size, clamped to the device's largest, becomes the nearest power of
// two (a tie goes to the smaller) as the description's size; a size of 0
// leaves the description's alone.
IFXRESULT CIFXTextureImage::FitToDevice(IFXRenderLayer& device, U32 width, U32 height) {
  U32 largest[2] = {0, 0};
  // Both limits are read before the description changes, so a device that fails to answer leaves
  // it as it was. With a limit of 2048, a width of 3000 becomes 2048 and one of 600 becomes 512.
  IFXRESULT result = device.GetDeviceValue(kRenderMaxTextureWidth, &largest[0]);
  if (IFXSUCCESS(result)) result = device.GetDeviceValue(kRenderMaxTextureHeight, &largest[1]);
  if (IFXFAILURE(result)) return result;
  const U32 sizes[2] = {std::min(width, largest[0]), std::min(height, largest[1])};
  U32* targets[2] = {&m_description.width, &m_description.height};
  for (U32 k = 0; k < 2; ++k) {
    if (sizes[k] != 0) *targets[k] = NearestPowerOfTwo(sizes[k]);
  }
  return IFX_SUCCESS;
}

// The value must be at least 1, or the subtraction below wraps; FitToDevice filters out 0. The
// loop finds the largest power not above the value, then the closer neighbour wins: 7 gives 8,
// while 6 is 2 away from both 4 and 8 and gives 4.
U32 CIFXTextureImage::NearestPowerOfTwo(U32 value) {
  // Counting in 64 bits lets the loop end for values of 2^31 and more, where a 32-bit doubling
  // would wrap to 0 and never pass the value.
  U64 power = 1;
  while (power * 2 <= value) power *= 2;
  if (power != value && 2 * power - value < value - power) power *= 2;
  return power > 0x80000000u ? 0x80000000u : static_cast<U32>(power);
}

// Stays 1 until PrepareImage first succeeds.
U32 CIFXTextureImage::IsDirty(IFXRenderLayer*) { return m_preparePending; }

// ---------------------------------------------------------------------------
// IFXParameterTable

IFXRESULT CIFXTextureImage::GetValue(U32 key, U32 size, void* value) { return m_parameters.GetValue(key, size, value); }

IFXRESULT CIFXTextureImage::SetValue(U32 key, U32 size, const void* value) {
  // The table stores straight into m_description and knows nothing of the flags, so the pixels are
  // marked here.
  if (key == image_keys::kWidthKey || key == image_keys::kHeightKey || key == image_keys::kFormatKey) {
    m_pixelsStale = 1;
  }
  const IFXRESULT result = m_parameters.SetValue(key, size, value);
  if (IFXFAILURE(result)) return result;
  return m_map->Resize(m_description.width, m_description.height, m_description.format);
}

IFXRESULT CIFXTextureImage::GetKeyType(U32 key, U32* type) { return m_parameters.GetKeyType(key, type); }

IFXRESULT CIFXTextureImage::FindKeys(const char* const* names, U32 count, U32* keys) {
  return m_parameters.FindKeys(names, count, keys);
}

IFXRESULT CIFXTextureImage::GetKeyName(U32 index, const char** name) { return m_parameters.GetKeyName(index, name); }

IFXRESULT CIFXTextureImage::GetValueSize(U32 key, U32* size) { return m_parameters.GetValueSize(key, size); }

IFXRESULT CIFXTextureImage::GetKeyCount(U32* count) { return m_parameters.GetKeyCount(count); }

// ---------------------------------------------------------------------------
// IFXEncoder

// The output queue is a fresh copy of the source queue, or, while the blocks
// are stale, the pixels compressed anew.
IFXRESULT CIFXTextureImage::Encode() {
  if (!m_blocksReady) return IFX_E_NOT_SET_UP;
  if (!m_encoderStale) return IFX_SUCCESS;
  IFXRESULT result = m_outputQueue->Clear();
  if (IFXFAILURE(result)) return result;
  // EncodeInto clears m_encoderStale itself. The new blocks go to the output queue alone, so
  // m_blocksStale stays set.
  if (m_blocksStale) return EncodeInto(m_outputQueue.Get());
  // Handing out blocks uses up the output queue, so it gets a clone; the source queue must survive
  // for Decode and for later encodings.
  IFXPtr<IFXDataBlockQueue> copy;
  result = m_sourceQueue->Clone(copy.ReceiveTyped());
  if (IFXFAILURE(result)) return result;
  m_outputQueue = copy;
  m_encoderStale = 0;
  return IFX_SUCCESS;
}

IFXRESULT CIFXTextureImage::GetNextBlock(IFXDataBlock** block) {
  if (!m_blocksReady) return IFX_E_NOT_SET_UP;
  if (!block) return IFX_E_NULL_ARGUMENT;
  // If only the pixels are stale, Encode returns at once and the current output queue goes on
  // being read.
  if (m_pixelsStale || m_encoderStale || !m_outputQueue) {
    const IFXRESULT result = Encode();
    if (IFXFAILURE(result)) return result;
  }
  const IFXRESULT result = m_outputQueue->GetNextBlock(block);
  // Reaching the end marks the output for refilling, so the next call starts again at the first
  // block. The code is still passed on, which is how the caller learns where to stop.
  if (result == IFX_W_LAST_BLOCK || result == IFX_E_QUEUE_EMPTY) m_encoderStale = 1;
  return result;
}

// Encode finishes all its work before it returns, so the answer is 1 at any time once Initialize
// has succeeded.
IFXRESULT CIFXTextureImage::IsDone(U32* done) {
  if (!m_blocksReady) return IFX_E_NOT_SET_UP;
  return IFXCopyOut(U32{1}, done);
}

// ---------------------------------------------------------------------------
// IFXTextureImageBlocks

IFXRESULT CIFXTextureImage::Initialize(IFXCoreServices* coreServices) {
  if (m_blocksReady) return IFX_E_ALREADY_SET_UP;
  if (!coreServices) return IFX_E_NULL_ARGUMENT;
  m_coreServices = IFXPtr<IFXCoreServices>(coreServices);
  IFXRESULT result = IFXCreateComponent(CID_CIFXDataBlockQueue, m_sourceQueue);
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXDataBlockQueue, m_outputQueue);
  // Set only when both queues exist. After a failed creation it stays false, so Initialize may be
  // called again.
  m_blocksReady = m_sourceQueue && m_outputQueue;
  return result;
}

IFXRESULT CIFXTextureImage::AddBlock(IFXDataBlock* block) {
  if (!m_blocksReady) return IFX_E_NOT_SET_UP;
  if (!block) return IFX_E_NULL_ARGUMENT;
  // The blocks are now the current form: the map's pixels and any output copy are outdated until
  // the next Decode and Encode.
  m_pixelsStale = 1;
  m_blocksStale = 0;
  m_encoderStale = 1;
  U32 type = 0;
  IFXRESULT result = block->GetBlockType(&type);
  // A declaration block starts a new texture and drops the blocks before it, so it must be added
  // ahead of the blocks that belong to it. A declaration and two further blocks make a queue of
  // three; another declaration brings it back to one.
  if (IFXSUCCESS(result) && type == kTextureDeclarationBlock) result = m_sourceQueue->Clear();
  if (IFXSUCCESS(result)) result = m_sourceQueue->AppendBlock(block);
  return result;
}
