#pragma once
// The texture codec. Compress writes a declaration block and one
// continuation block per part: the colour channels as JPEG, a single alpha
// or grey channel as zlib data. Decompress reads such blocks back, in three
// passes over copies of the queue (declaration, colour, alpha). One class
// under two class identifiers; the second one's factory always hands out
// IFXLocalImageTools.

#include "IFXComponent.h"
#include "IFXLocalImageTools.h"

class CIFXLocalImageTools final : public IFXComponent<CIFXLocalImageTools, IFXLocalImageTools> {
 public:
  IFXRESULT Initialize(U32 unused, IFXCoreServices* coreServices) override;
  IFXRESULT Compress(IFXDataBlockQueue* sink, const TextureImageDesc* image, const U8* pixels,
                     U32 priority) override;
  IFXRESULT Decompress(IFXDataBlockQueue* blocks, TextureImageDesc* image, U8** pixels) override;

 private:
  IFXCoreServices* m_coreServices = nullptr;  // not referenced: the core services own this object
};
