#pragma once
// The inker modifier: outlines drawn along a model's edges. No component of
// this system makes one; the W3D writer reads one that a model resource's
// chain holds.

#include "IFXModifier.h"

inline constexpr IFXIID IID_IFXModifierInker{"3ac9ed50-5c95-4eee-bea6-b32be712a7d9"};

class IFXModifierInker : public IFXModifier {
 public:
  static constexpr const IFXIID& kIID = IID_IFXModifierInker;

  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetLineWidth(F32* width) = 0;
};
