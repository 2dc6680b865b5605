#pragma once
// The inker shader: lines drawn along a model's edges. No component of this
// system makes one; the W3D writer reads one that a scene holds.

#include "IFXShader.h"
#include "Vector4.h"

inline constexpr IFXIID IID_IFXShaderInker{"dd07e11e-e55d-42dd-9ca7-230d7a1f53bf"};

class IFXShaderInker : public IFXShader {
 public:
  static constexpr const IFXIID& kIID = IID_IFXShaderInker;
  static constexpr U32 kSwitchCount = 5;
  static constexpr U32 kSettingCount = 3;

  // On/off setting `index` (below kSwitchCount): *on nonzero when on.
  // IFX_E_NULL_ARGUMENT, IFX_E_OUT_OF_RANGE.
  virtual IFXRESULT GetSwitch(U32 index, U32* on) = 0;
  // Number setting `index` (below kSettingCount). IFX_E_NULL_ARGUMENT,
  // IFX_E_OUT_OF_RANGE.
  virtual IFXRESULT GetSetting(U32 index, F32* value) = 0;
  // The line colour, four components. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetLineColor(Vector4* color) = 0;
};
