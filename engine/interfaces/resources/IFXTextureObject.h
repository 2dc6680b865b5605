#pragma once
// A texture of the texture palette: one image place, a marker (it answers
// IFXMarker) and a table of parameters (IFXParameterTable).

#include "IFXBaseInterface.h"

class IFXRenderLayer;
class IFXSceneGraph;
class IFXTextureImage;

inline constexpr IFXIID IID_IFXTextureObject{"dec1b7aa-3dc7-11d3-81f4-0004ac2edbcd"};
// A second identifier answered with the same operations.
inline constexpr IFXIID IID_IFXTextureObjectAlias{"dec1b7a7-3dc7-11d3-81f4-0004ac2edbcd"};

class IFXTextureObject : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXTextureObject;

  // Lets go of the image. IFX_SUCCESS.
  virtual IFXRESULT ReleaseImages() = 0;
  // *count = 1. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetImageCount(U32* count) = 0;
  // *count = the number of image places, 1. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetMaxImageCount(U32* count) = 0;
  // *count = 1 with an image attached, else 0: also the next free place.
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT HasImage(U32* count) = 0;
  // Attaches the image at place 0. IFX_E_TEXTURE_BAD_IMAGE_INDEX,
  // IFX_E_TEXTURE_NULL_IMAGE, IFX_E_TEXTURE_IMAGE_ALREADY_SET, the image's
  // failure to answer IFXImageSource (the image stays attached).
  virtual IFXRESULT SetImage(U32 index, IFXTextureImage* image) = 0;
  // The image with a reference. IFX_E_TEXTURE_BAD_IMAGE_INDEX,
  // IFX_E_TEXTURE_NULL_OUT, IFX_E_TEXTURE_NO_IMAGE.
  virtual IFXRESULT GetImage(U32 index, IFXTextureImage** image) = 0;
  // Prepares the image for the device and binds it to texture unit `unit`;
  // the texture joins LiveTextureList. IFX_E_NULL_ARGUMENT, the preparing's
  // and the device's failures, IFX_E_NO_MEMORY.
  virtual IFXRESULT BindToDevice(IFXRenderLayer* device, U32 unit) = 0;
  // The device forgets the texture, which leaves LiveTextureList.
  // IFX_E_NULL_ARGUMENT, the device's failure.
  virtual IFXRESULT UnbindFromDevice(IFXRenderLayer* device) = 0;
  // The scene graph, without a reference. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetSceneGraph(IFXSceneGraph** sceneGraph) = 0;
};
