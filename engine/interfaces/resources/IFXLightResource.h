#pragma once
// A light resource: the type, colour, attenuation and spot angle of a light,
// which light nodes name by light-palette index, and the range derived from
// colour and attenuation (where the intensity falls to a tenth).

#include "IFXMarker.h"
#include "Vector4.h"

class IFXRenderLayer;

inline constexpr IFXIID IID_IFXLightResource{"ca165394-b33d-11d3-94b1-00a0c9a0fbae"};

// The light's type (stored unchecked, so other values may be held).
enum LightType : U32 { kLightAmbient = 0, kLightDirectional = 1, kLightPoint = 2, kLightSpot = 3 };

// Bits of the attribute byte.
enum LightAttributes : U8 { kLightEnabled = 0x01, kLightSpecular = 0x02, kLightSpotDecay = 0x04 };

class IFXLightResource : public IFXMarker {
 public:
  static constexpr const IFXIID& kIID = IID_IFXLightResource;

  virtual U32 GetType() = 0;
  // Stored unchecked; the range is not recomputed. IFX_SUCCESS.
  virtual IFXRESULT SetType(U32 type) = 0;
  virtual U8 GetAttributes() = 0;
  // IFX_SUCCESS.
  virtual IFXRESULT SetAttributes(U8 attributes) = 0;
  // Red, green, blue and alpha. IFX_E_NULL_ARGUMENT for a null out.
  virtual IFXRESULT GetColor(Vector4* out) = 0;
  // Stores red, green and blue (alpha stays 1) and recomputes the range.
  // IFX_SUCCESS.
  virtual IFXRESULT SetColor(Vector4 color) = 0;
  virtual F32 GetSpotAngle() = 0;
  // Stored unchecked. IFX_SUCCESS.
  virtual IFXRESULT SetSpotAngle(F32 angle) = 0;
  // Constant, linear and quadratic factor into out[0..2].
  // IFX_E_NULL_ARGUMENT for a null out.
  virtual IFXRESULT GetAttenuation(F32* out) = 0;
  // Constant, linear and quadratic factor from factors[0..2]; recomputes the
  // range. IFX_E_NULL_ARGUMENT; IFX_E_OUT_OF_RANGE (unchanged) for a negative
  // or NaN factor or a sum that is not above 0.
  virtual IFXRESULT SetAttenuation(const F32* factors) = 0;
  virtual U32 GetLightValue() = 0;
  // IFX_SUCCESS.
  virtual IFXRESULT SetLightValue(U32 value) = 0;
  virtual F32 GetRange() = 0;
  // Draw in the layer's current transform: the colour becomes the line
  // colour (a directional light also draws its direction, 100 along -z);
  // a point or spot light's range is drawn as a sphere about the origin.
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT DrawColor(IFXRenderLayer* layer) = 0;
  virtual IFXRESULT DrawRange(IFXRenderLayer* layer) = 0;
};
