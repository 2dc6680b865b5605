#pragma once
// A material resource. Only the operations the scene graph and the scene
// nodes call are declared here; the rest come with the component.

#include "IFXMarker.h"
#include "Vector4.h"

inline constexpr IFXIID IID_IFXMaterialResource{"ca165395-b33d-11d3-94b1-00a0c9a0fbae"};

class IFXMaterialResource : public IFXMarker {
 public:
  static constexpr const IFXIID& kIID = IID_IFXMaterialResource;

  // Colours: red, green and blue are stored, the fourth component is not.
  virtual IFXRESULT SetAmbient(Vector4 color) = 0;
  virtual IFXRESULT SetDiffuse(Vector4 color) = 0;
  virtual IFXRESULT SetSpecular(Vector4 color) = 0;
  virtual IFXRESULT SetEmission(Vector4 color) = 0;
  // IFX_E_NULL_ARGUMENT for a null out.
  virtual IFXRESULT GetTransparent(U32* out) = 0;
  // Stored unchecked.
  virtual IFXRESULT SetTransparent(U32 transparent) = 0;
  // IFX_E_OUT_OF_RANGE outside [0, 1] (unchanged).
  virtual IFXRESULT SetReflectivity(F32 reflectivity) = 0;
};
