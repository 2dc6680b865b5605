/*
 * Encodes the images of texture entries and hands out their blocks in turn. AddEntry has each
 * image encode itself at once and keeps its encoder in a private palette; GetNextBlock then goes
 * round that palette, one block per call, and removes an encoder when it is finished. Initialize
 * must come first, since it creates the palette.
 */
#include "CIFXWriterTexture.h"

#include "ComponentRegistry.h"
#include "IFXEncoder.h"
#include "IFXTextureImage.h"
#include "IFXTextureObject.h"

IFXRESULT CIFXWriterTexture_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXWriterTexture>(iid, out);
}

IFXRESULT CIFXWriterTexture::Initialize(IFXCoreServices* coreServices) {
  if (coreServices == nullptr) return IFX_E_NULL_ARGUMENT;
  if (m_coreServices) return IFX_E_ALREADY_SET_UP;
  IFXPtr<IFXPalette> encoders;
  IFXRESULT result = IFXCreateComponent(CID_CIFXPalette, encoders);
  if (IFXSUCCESS(result)) result = encoders->Initialize(kPaletteSize, kPaletteGrowth);
  if (IFXFAILURE(result)) return result;
  // Members are set only once the palette is ready, so a failed Initialize leaves the writer not
  // set up and it can be called again.
  m_encoders = std::move(encoders);
  m_coreServices = IFXPtr<IFXCoreServices>(coreServices);
  return IFX_SUCCESS;
}

IFXRESULT CIFXWriterTexture::AddEntry(IFXBaseInterface* resource, const KitString* name) {
  if (resource == nullptr || name == nullptr) return IFX_E_NULL_ARGUMENT;
  if (!m_coreServices) return IFX_E_NOT_SET_UP;
  IFXPtr<IFXTextureObject> texture;
  IFXRESULT result = IFXQuery(resource, texture);
  if (IFXFAILURE(result)) return result;
  U32 images = 0;
  result = texture->HasImage(&images);
  // A texture without images succeeds and adds nothing. The first failure ends the loop, while
  // encoders kept before it stay.
  for (U32 i = 0; i < images && IFXSUCCESS(result); ++i) {
    IFXPtr<IFXTextureImage> image;
    result = texture->GetImage(i, image.ReceiveTyped());
    if (IFXSUCCESS(result)) result = KeepEncoder(image.Get(), *name);
  }
  return result;
}

IFXRESULT CIFXWriterTexture::KeepEncoder(IFXBaseInterface* image, const KitString& name) {
  IFXPtr<IFXEncoder> encoder;
  // An image that cannot encode itself is left out.
  if (IFXFAILURE(IFXQuery(image, encoder))) return IFX_SUCCESS;
  IFXRESULT result = encoder->Encode();
  U32 index = 0;
  if (IFXSUCCESS(result)) result = m_encoders->Add(&name, &index);
  if (IFXSUCCESS(result)) result = m_encoders->SetResource(index, encoder.Get());
  return result;
}

IFXRESULT CIFXWriterTexture::GetNextBlock(IFXDataBlock** block) {
  if (!m_coreServices) return IFX_E_NOT_SET_UP;
  if (block == nullptr) return IFX_E_NULL_ARGUMENT;
  for (;;) {
    U32 index = m_current;
    // Continues after the encoder served last and wraps to the first at the end; index 0 counts as
    // no entry. With encoders 1, 2 and 3 the turn runs 1, 2, 3, 1.
    if (IFXFAILURE(m_encoders->Next(&index)) || index == 0) {
      if (IFXFAILURE(m_encoders->First(&index)) || index == 0) {
        *block = nullptr;
        return IFX_W_NO_MORE_BLOCKS;
      }
    }
    m_current = index;
    IFXPtr<IFXEncoder> encoder;
    IFXRESULT result = m_encoders->GetResourceInterface(index, IID_IFXEncoder, encoder.Receive());
    if (IFXSUCCESS(result)) result = encoder->GetNextBlock(block);
    // Any other result, success or failure, goes straight to the caller and the encoder keeps its
    // place in the turn.
    if (result != IFX_W_LAST_BLOCK && result != IFX_E_QUEUE_EMPTY) return result;
    // The texture is finished and leaves the turn. One that ended without a
    // block gives way to the next texture now: handing out nothing would read
    // as the end of every texture.
    const bool handedOut = result == IFX_W_LAST_BLOCK;
    result = m_encoders->DeleteByIndex(index);
    if (IFXFAILURE(result) && *block != nullptr) {
      (*block)->Release();
      *block = nullptr;
    }
    // The caller gets the deletion's result in place of IFX_W_LAST_BLOCK, which concerned one
    // encoder only.
    if (handedOut || IFXFAILURE(result)) return result;
  }
}
