#pragma once
// A material resource. Only the operations the scene graph needs so far are
// declared here.

#include "IFXMarker.h"

inline constexpr IFXIID IID_IFXMaterialResource{"ca165395-b33d-11d3-94b1-00a0c9a0fbae"};

class IFXMaterialResource : public IFXMarker {
 public:
  static constexpr const IFXIID& kIID = IID_IFXMaterialResource;

  // IFX_E_NULL_ARGUMENT for a null out.
  virtual IFXRESULT GetTransparent(U32* out) = 0;
  // Stored unchecked.
  virtual IFXRESULT SetTransparent(U32 transparent) = 0;
};
