#pragma once
// The image a texture object holds. It keeps the texture as pixels in a
// texture map and as the W3D texture blocks the codec makes, in a source
// queue, and converts between the two on demand; three stale flags say
// which form is current. The W3D writer drains a copy of the blocks through
// IFXEncoder. It has no class identifier: the texture manager makes it.

#include "CIFXMarker.h"
#include "IFXComponent.h"
#include "IFXCoreServices.h"
#include "IFXDataBlockQueue.h"
#include "IFXEncoder.h"
#include "IFXImageSource.h"
#include "IFXLocalImageTools.h"
#include "IFXParameterTable.h"
#include "IFXPtr.h"
#include "IFXTextureImage.h"
#include "IFXTextureImageBlocks.h"
#include "IFXTextureMap.h"
#include "ParameterTable.h"
#include "TextureImageDesc.h"

class CIFXTextureImage final
    : public IFXComponent<CIFXTextureImage, IFXTextureImage, IFXImageSource, CIFXMarker<IFXMarker>,
                          IFXParameterTable, IFXEncoder, IFXTextureImageBlocks> {
 public:
  using Answered = IFXInterfaceList<IFXTextureImage, IFXImageSource, IFXMarker, IFXParameterTable, IFXEncoder,
                                    IFXTextureImageBlocks>;
  static constexpr bool kKeepsOutOnFailure = true;

  // Makes an image and asks it for `iid`; a failure leaves nothing behind.
  static IFXRESULT Create(const IFXIID& iid, void** out);

  void* QueryOther(const IFXIID& iid);

  // IFXTextureImage
  IFXRESULT SetImage(const TextureImageDesc* description, const U8* pixels) override;
  IFXRESULT GetImage(TextureImageDesc* description, U8** pixels) override;
  IFXRESULT SetCompressed(U32 compressed) override;
  IFXRESULT GetCompressed(U32* compressed) override;

  // IFXImageSource
  IFXRESULT PrepareImage(U32* width, U32* height, U32* format, IFXTextureMap** map,
                         IFXRenderLayer* device) override;
  U32 IsDirty(IFXRenderLayer* device) override;

  // IFXParameterTable: width, height and format make the pixels stale, and
  // every store resizes the map to the description.
  IFXRESULT GetValue(U32 key, U32 size, void* value) override;
  IFXRESULT SetValue(U32 key, U32 size, const void* value) override;
  IFXRESULT GetKeyType(U32 key, U32* type) override;
  IFXRESULT FindKeys(const char* const* names, U32 count, U32* keys) override;
  IFXRESULT GetKeyName(U32 index, const char** name) override;
  IFXRESULT GetValueSize(U32 key, U32* size) override;
  IFXRESULT GetKeyCount(U32* count) override;

  // IFXEncoder
  IFXRESULT Encode() override;
  IFXRESULT GetNextBlock(IFXDataBlock** block) override;
  IFXRESULT IsDone(U32* done) override;

  // IFXTextureImageBlocks
  IFXRESULT Initialize(IFXCoreServices* coreServices) override;
  IFXRESULT AddBlock(IFXDataBlock* block) override;

  // Which form of the image is out of date.
  struct Staleness {
    U32 pixels;
    U32 blocks;
    U32 encoder;
    bool operator==(const Staleness&) const = default;
  };
  Staleness GetStaleness() const { return {m_pixelsStale, m_blocksStale, m_encoderStale}; }

  // The nearest power of two (a tie goes down), at most 2^31.
  static U32 NearestPowerOfTwo(U32 value);

 private:
  IFXRESULT FitToDevice(IFXRenderLayer& device, U32 width, U32 height);
  CIFXTextureImage();
  // The map, the parameter rows bound to their fields.
  IFXRESULT SetUp();

  // The description and pixels into the map.
  IFXRESULT CopyIn(const TextureImageDesc& description, const U8* pixels);
  // The description and a new buffer holding the map's pixels.
  IFXRESULT CopyOut(TextureImageDesc* description, U8** pixels);
  // The source queue's blocks into the map when the pixels are stale.
  IFXRESULT Decode(U32* width, U32* height, U32* format);
  // The map's pixels compressed into `queue`.
  IFXRESULT EncodeInto(IFXDataBlockQueue* queue);
  IFXRESULT GetImageTools(IFXPtr<IFXLocalImageTools>& tools);

  IFXPtr<IFXTextureMap> m_map;
  ParameterTable m_parameters;
  U32 m_preparePending = 1;
  IFXPtr<IFXCoreServices> m_coreServices;
  TextureImageDesc m_description;
  U32 m_compressed = 1;
  U32 m_keepCompressed = 1;
  U32 m_pixelsStale = 1;   // the map does not hold the image's pixels
  U32 m_blocksStale = 1;   // the source queue does not hold the current pixels' blocks
  U32 m_encoderStale = 1;  // the output queue must be refilled before handing out blocks
  U32 m_unscaledWidth = 0;
  U32 m_unscaledHeight = 0;
  bool m_blocksReady = false;
  IFXPtr<IFXDataBlockQueue> m_sourceQueue;
  IFXPtr<IFXDataBlockQueue> m_outputQueue;
};
