#pragma once
// The subdivision modifier: refines a model's surface. No component of this
// system makes one; the W3D writer reads one that a model resource's chain
// holds. Every getter: IFX_E_NULL_ARGUMENT.

#include "IFXModifier.h"

inline constexpr IFXIID IID_IFXSubdivModifier{"b37553b7-1c5e-11d4-94dc-00a0c9a0fbae"};

class IFXSubdivModifier : public IFXModifier {
 public:
  static constexpr const IFXIID& kIID = IID_IFXSubdivModifier;

  virtual IFXRESULT GetEnabled(U8* on) = 0;
  virtual IFXRESULT GetDepth(U32* depth) = 0;
  virtual IFXRESULT GetTension(F32* tension) = 0;
  virtual IFXRESULT GetError(F32* error) = 0;
  virtual IFXRESULT GetAdaptive(U8* on) = 0;
};
