// The texture codec's decoding on any texture blocks, through the texture
// image as the engine fills it from a W3D stream: the bytes are a run of
// blocks, each a selector byte (its low bits pick a declaration block, a
// continuation block or another type), a 16-bit length and that many payload
// bytes. The image decodes them when its pixels are asked for; what it hands
// out must be the size its description says.

#include <cstdint>
#include <cstdlib>

#include <cstring>

#include "ComponentRegistry.h"
#include "FuzzKit.h"
#include "IFXCoreServices.h"
#include "IFXDataBlock.h"
#include "IFXPtr.h"
#include "IFXTextureImage.h"
#include "IFXTextureImageBlocks.h"
#include "IFXTextureManager.h"
#include "IFXTextureObject.h"
#include "MemoryHooks.h"
#include "TextureBlocks.h"
#include "TextureImageDesc.h"

namespace {

// The services live as long as the process; the images hold their weak
// reference, as the engine's images do.
IFXCoreServices* Services() {
  static IFXPtr<IFXCoreServices> services = [] {
    IFXPtr<IFXCoreServices> made;
    if (IFXFAILURE(IFXCreateComponent(CID_CIFXCoreServices, made)) || IFXFAILURE(made->Initialize())) std::abort();
    return made;
  }();
  static IFXPtr<IFXCoreServices> weak = [] {
    IFXPtr<IFXCoreServices> reference;
    if (IFXFAILURE(services->GetWeakReference(reference.ReceiveTyped()))) std::abort();
    return reference;
  }();
  return weak.Get();
}

IFXPtr<IFXTextureImage> NewImage() {
  static IFXPtr<IFXTextureManager> manager = [] {
    IFXPtr<IFXTextureManager> made;
    if (IFXFAILURE(IFXCreateComponent(CID_CIFXTextureManager, made))) std::abort();
    return made;
  }();
  IFXPtr<IFXTextureObject> object;
  IFXPtr<IFXTextureImage> image;
  if (IFXFAILURE(manager->CreateTextureObject(object.ReceiveTyped())) ||
      IFXFAILURE(manager->CreateTextureImage(object.Get(), 5, image.ReceiveTyped())))
    std::abort();
  return image;
}

IFXPtr<IFXDataBlock> MakeBlock(U32 type, std::span<const std::uint8_t> bytes) {
  IFXPtr<IFXDataBlock> block;
  U8* data = nullptr;
  if (IFXFAILURE(IFXCreateComponent(CID_CIFXDataBlock, block)) ||
      IFXFAILURE(block->SetSize(static_cast<U32>(bytes.size()))) || IFXFAILURE(block->GetData(&data)) ||
      IFXFAILURE(block->SetBlockType(type)))
    std::abort();
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  return block;
}

U32 BlockType(fuzz::ByteReader& input, std::uint8_t selector) {
  switch (selector % 4) {
    case 0: return kTextureDeclarationBlock;
    case 3: return input.U32();
    default: return kTextureContinuationBlock;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  IFXCoreServices* services = Services();
  IFXPtr<IFXTextureImage> image = NewImage();
  IFXPtr<IFXTextureImageBlocks> blocks;
  if (IFXFAILURE(image.Query(blocks))) std::abort();
  if (IFXFAILURE(blocks->Initialize(services))) std::abort();

  fuzz::ByteReader input(data, size);
  for (int count = 0; !input.Empty() && count < 16; ++count) {
    const std::uint8_t selector = input.U8();
    const U32 type = BlockType(input, selector);
    blocks->AddBlock(MakeBlock(type, input.Bytes(0xFFFF)).Get());
  }

  TextureImageDesc description;
  U8* pixels = nullptr;
  if (IFXSUCCESS(image->GetImage(&description, &pixels))) {
    const U64 bytes = U64{description.width} * description.height * TextureBytesPerPixel(description.format);
    if (!pixels || bytes != description.byteSize) std::abort();
    // Every byte handed out is read, so a short buffer is seen.
    unsigned sum = 0;
    for (U64 i = 0; i < bytes; ++i) sum += pixels[i];
    if (sum == 0xFFFFFFFFu) std::abort();
    MemoryHooks::Free(pixels);
  }
  return 0;
}
