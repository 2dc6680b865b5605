#pragma once
// The texture codec: a texture image to W3D texture blocks and back. Colour
// channels travel as JPEG, a single alpha or grey channel as zlib data.

#include "IFXBaseInterface.h"

class IFXCoreServices;
class IFXDataBlockQueue;
struct TextureImageDesc;

inline constexpr IFXIID IID_IFXLocalImageTools{"f8ed322a-4935-11d4-a13d-00a0c9a0f93b"};

class IFXLocalImageTools : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXLocalImageTools;

  // Keeps the core services (without a reference); the first value is not
  // used. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT Initialize(U32 unused, IFXCoreServices* coreServices) = 0;
  // Appends the declaration block and one continuation block per part of the
  // image's width x height x format bytes of pixels to the sink; the parts'
  // blocks take `priority`. Blocks appended before a failure stay in the
  // sink. IFX_E_NULL_ARGUMENT, IFX_E_NOT_SUPPORTED (format), IFX_E_IMAGE_CODEC,
  // IFX_E_WRITE_ERROR (zlib), IFX_E_NO_MEMORY.
  virtual IFXRESULT Compress(IFXDataBlockQueue* sink, const TextureImageDesc* image, const U8* pixels,
                             U32 priority) = 0;
  // Rebuilds the image from the texture blocks of the queue, which keeps its
  // blocks. On success *pixels is a MemoryHooks block the caller frees; the
  // description's quality is left as it was. On failure nothing is handed
  // out. IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP, IFX_E_NOT_SUPPORTED,
  // IFX_E_IMAGE_CODEC (a corrupt part), IFX_E_WRITE_ERROR (zlib),
  // IFX_E_NO_MEMORY, the core services' failures.
  virtual IFXRESULT Decompress(IFXDataBlockQueue* blocks, TextureImageDesc* image, U8** pixels) = 0;
};
