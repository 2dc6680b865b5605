#pragma once
// Shared pieces of the texture tests: a core services stand-in that hands
// out real image and language tools, block and queue helpers, hand-written
// texture block payloads, and an independent JPEG decoder.

#include <string>
#include <vector>

#include "IFXComponent.h"
#include "IFXCoreServices.h"
#include "IFXDataBlock.h"
#include "IFXDataBlockQueue.h"
#include "IFXLanguageTools.h"
#include "IFXLocalImageTools.h"
#include "IFXPtr.h"
#include "TextureImageDesc.h"

namespace texture_kit {

// Core services with nothing behind them but the codec and the language
// tools (both real, the codec initialised with these services).
class TextureServices final : public IFXComponent<TextureServices, IFXCoreServices> {
 public:
  TextureServices();
  IFXRESULT Initialize() override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetScheduler(const IFXIID&, void**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT GetSceneGraph(const IFXIID&, void**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT GetDataBlockQueue(const IFXIID&, void**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT GetImageTools(const IFXIID& iid, void** out) override;
  IFXRESULT GetWeakReference(IFXCoreServices**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT GetLanguageTools(const IFXIID& iid, void** out) override;
  IFXRESULT GetModeValue(I32*) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT SetModeValue(I32) override { return IFX_E_NOT_SET_UP; }

  IFXPtr<IFXLocalImageTools> imageTools;
  IFXPtr<IFXLanguageTools> languageTools;
  IFXRESULT imageToolsFailure = IFX_SUCCESS;  // answered by GetImageTools while set
};

IFXPtr<TextureServices> MakeServices();

// A weak reference (the forwarding component) pointed at `services`.
IFXPtr<IFXCoreServices> WeakReferenceTo(IFXCoreServices* services);

struct BlockCopy {
  U32 type = 0;
  U32 priority = 0;
  std::vector<U8> bytes;
};

// The blocks of a queue, read from a clone (the queue keeps them).
std::vector<BlockCopy> BlocksOf(IFXDataBlockQueue& queue);
IFXPtr<IFXDataBlock> MakeBlock(U32 type, const std::vector<U8>& bytes, U32 priority = 256);
IFXPtr<IFXDataBlockQueue> MakeQueue(const std::vector<IFXPtr<IFXDataBlock>>& blocks = {});
IFXPtr<IFXDataBlockQueue> QueueOf(const std::vector<BlockCopy>& blocks);

// Payload writers, little-endian, written by hand.
void PutU16(std::vector<U8>& out, U32 value);
void PutU32(std::vector<U8>& out, U32 value);
// Name (U16 count and bytes) and kind.
std::vector<U8> PartHeader(const std::string& name, U8 kind);
std::vector<U8> Declaration(const std::string& name, U32 width, U32 height, U8 format);

TextureImageDesc Describe(const std::string& name, U32 width, U32 height, U8 format, U8 quality = 100);

// width x height pixels of `format` bytes, every byte different from its
// neighbours.
std::vector<U8> Pattern(U32 width, U32 height, U32 format, U32 seed = 7);

// Runs the codec's Decompress; the pixels as a vector.
IFXRESULT Decode(IFXLocalImageTools& tools, IFXDataBlockQueue& queue, TextureImageDesc& desc,
                 std::vector<U8>& pixels);

// A JPEG stream decoded by libjpeg directly, scanlines in stream order.
struct JpegPicture {
  U32 width = 0;
  U32 height = 0;
  U32 components = 0;
  std::vector<U8> scanlines;
  bool ok = false;
};
JpegPicture DecodeJpegIndependently(const U8* data, std::size_t size);

}  // namespace texture_kit
