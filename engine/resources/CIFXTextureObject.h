#pragma once
// A texture of the texture palette: one image place, a marker (priority
// 1024), a table of parameters (width, height, format and filtering words)
// and the usage counters the texture manager balances. Reading a parameter
// while width and height are both 0 first asks the image for its size.

#include "CIFXMarker.h"
#include "IFXComponent.h"
#include "IFXImageSource.h"
#include "IFXParameterTable.h"
#include "IFXPtr.h"
#include "IFXTextureImage.h"
#include "IFXTextureObject.h"
#include "IFXTextureResource.h"
#include "IFXTextureUsage.h"
#include "ParameterTable.h"

class CIFXTextureObject final
    : public IFXComponent<CIFXTextureObject, IFXTextureObject, IFXTextureResource, IFXImageSource,
                          CIFXMarker<IFXMarker>, IFXParameterTable, IFXTextureUsage> {
 public:
  // IFXTextureUsage is reached only through LiveTextureList.
  using Answered =
      IFXInterfaceList<IFXTextureObject, IFXTextureResource, IFXImageSource, IFXMarker, IFXParameterTable>;
  static constexpr bool kKeepsOutOnFailure = true;
  static constexpr U32 kPriority = 1024;

  CIFXTextureObject();
  // IFX_E_NO_MEMORY when the parameters could not be set up.
  IFXRESULT CreationResult() const { return m_creation; }
  void OnFinalRelease();
  void* QueryOther(const IFXIID& iid);

  // IFXTextureObject
  IFXRESULT ReleaseImages() override;
  IFXRESULT GetImageCount(U32* count) override;
  IFXRESULT GetMaxImageCount(U32* count) override;
  IFXRESULT HasImage(U32* count) override;
  IFXRESULT SetImage(U32 index, IFXTextureImage* image) override;
  IFXRESULT GetImage(U32 index, IFXTextureImage** image) override;
  IFXRESULT BindToDevice(IFXRenderLayer* device, U32 unit) override;
  IFXRESULT UnbindFromDevice(IFXRenderLayer* device) override;
  IFXRESULT GetSceneGraph(IFXSceneGraph** sceneGraph) override;

  // IFXImageSource: the image's, clearing the changed flag on success.
  IFXRESULT PrepareImage(U32* width, U32* height, U32* format, IFXTextureMap** map,
                         IFXRenderLayer* device) override;
  U32 IsDirty(IFXRenderLayer* device) override;

  // IFXParameterTable
  IFXRESULT GetValue(U32 key, U32 size, void* value) override;
  IFXRESULT SetValue(U32 key, U32 size, const void* value) override;
  IFXRESULT GetKeyType(U32 key, U32* type) override;
  IFXRESULT FindKeys(const char* const* names, U32 count, U32* keys) override;
  IFXRESULT GetKeyName(U32 index, const char** name) override;
  IFXRESULT GetValueSize(U32 key, U32* size) override;
  IFXRESULT GetKeyCount(U32* count) override;

  // IFXTextureUsage
  IFXRESULT GetUsage(U32* first, U32* second, U32* third) override;
  IFXRESULT SetUsage(U32 first, U32 second, U32 third) override;
  IFXRESULT AddUsage(U32 first, U32 second, U32 third) override;
  IFXRESULT SetUsageShare(F32 share) override;

  // Set by a marking SetValue, cleared by a successful PrepareImage.
  U32 GetChanged() const { return m_changed; }
  // The share of texture memory the texture manager handed out last.
  F32 GetUsageShare() const { return m_renderRecord.share; }
  // The layer the texture is uploaded to (none: null).
  IFXRenderLayer* GetDevice() const { return m_renderRecord.device; }

 private:
  // Changed, out of LiveTextureList, render record dropped.
  void MarkChanged();
  // Out of LiveTextureList, render record dropped.
  void DropRenderRecord();

  // What the render side keeps of an uploaded texture.
  struct RenderRecord {
    IFXRenderLayer* device = nullptr;  // the layer it is uploaded to, not referenced
    U32 listed = 0;                    // in LiveTextureList
    F32 share = 1.0f;
  };

  RenderRecord m_renderRecord;
  IFXPtr<IFXTextureImage> m_image;
  IFXPtr<IFXImageSource> m_imageSource;
  U32 m_usage[3] = {0, 0, 0};
  U32 m_width = 0;
  U32 m_height = 0;
  U32 m_format = 4;
  U32 m_animated = 0;
  U8 m_moaSource = 1;
  char* m_memberId = nullptr;  // MemoryHooks text, freed by the parameter table
  U8 m_renderFormat = 0;
  U32 m_keepDecompressed = 0;
  U32 m_changed = 0;
  U32 m_magMode = 1;
  U32 m_minMode = 1;
  U32 m_mipMode = 1;
  ParameterTable m_parameters;  // destroyed before the fields it frees
  IFXRESULT m_creation = IFX_SUCCESS;
};
