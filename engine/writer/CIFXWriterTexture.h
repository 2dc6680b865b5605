#pragma once
// Brings the texture palette into the file. It writes no payload itself: each
// texture's image encodes itself into its texture blocks when the entry
// arrives, and the writer then hands those blocks out one at a time, turn by
// turn over the textures, so the textures interleave in the file. The
// encoders wait in a private palette under their texture's name (entry 0
// stays free).

#include "IFXComponent.h"
#include "IFXCoreServices.h"
#include "IFXPalette.h"
#include "IFXPtr.h"
#include "IFXWriter.h"

class CIFXWriterTexture final : public IFXComponent<CIFXWriterTexture, IFXWriter> {
 public:
  // Sizing of the private palette.
  static constexpr U32 kPaletteSize = 5;
  static constexpr U32 kPaletteGrowth = 2;

  // IFX_E_NULL_ARGUMENT, IFX_E_ALREADY_SET_UP (both change nothing), the
  // private palette's failure (the writer then stays uninitialised).
  IFXRESULT Initialize(IFXCoreServices* coreServices) override;
  // Encodes each image of the texture that answers IFXEncoder and keeps its
  // encoder under the name, replacing one kept under that name before.
  // IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP, IFX_E_NOT_SUPPORTED for a resource
  // that is no texture, the image's, the encoding's or the palette's failure.
  IFXRESULT AddEntry(IFXBaseInterface* resource, const KitString* name) override;
  // The next block of the next texture in turn; a texture whose encoder is
  // finished leaves the turn (one that finishes without a block gives way to
  // the next texture in the same call). IFX_W_NO_MORE_BLOCKS with no block
  // once every texture is finished. IFX_E_NOT_SET_UP, IFX_E_NULL_ARGUMENT,
  // the encoder's or the palette's failure.
  IFXRESULT GetNextBlock(IFXDataBlock** block) override;

 private:
  IFXRESULT KeepEncoder(IFXBaseInterface* image, const KitString& name);

  IFXPtr<IFXCoreServices> m_coreServices;
  IFXPtr<IFXPalette> m_encoders;
  U32 m_current = 0;
};
