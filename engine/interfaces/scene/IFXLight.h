#pragma once
// A node that places a light resource (light palette, by index) in the scene.

#include "IFXNode.h"

class IFXLightResource;

inline constexpr IFXIID IID_IFXLight{"4517c9f4-b31e-11d3-94b1-00a0c9a0fbae"};

class IFXLight : public IFXNode {
 public:
  static constexpr const IFXIID& kIID = IID_IFXLight;

  // The resource at the light's index, with a reference (*out null on any
  // failure). IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP, the palette's failure.
  virtual IFXRESULT GetLightResource(IFXLightResource** out) = 0;
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetLightResourceIndex(U32* index) = 0;
  // IFX_E_GENERAL for 0 (nothing stored).
  virtual IFXRESULT SetLightResourceIndex(U32 index) = 0;
  // Play-time: switches the render layer's light `number` off.
  virtual IFXRESULT DisableLight(IFXRenderLayer* layer, U32 number) = 0;
  // Play-time: sets the light up as the render layer's light `number`.
  virtual void ApplyLight(IFXRenderLayer* layer, U32 number) = 0;
};
