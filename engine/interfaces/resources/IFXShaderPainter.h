#pragma once
// The painter shader: flat bands of colour. No component of this system makes
// one; the W3D writer reads one that a scene holds.

#include "IFXShader.h"

inline constexpr IFXIID IID_IFXShaderPainter{"90656a63-0366-11d4-8905-444553540000"};

class IFXShaderPainter : public IFXShader {
 public:
  static constexpr const IFXIID& kIID = IID_IFXShaderPainter;
  static constexpr U32 kWordSettingCount = 4;
  static constexpr U32 kSettingCount = 2;

  // Word setting `index` (below kWordSettingCount). IFX_E_NULL_ARGUMENT,
  // IFX_E_OUT_OF_RANGE.
  virtual IFXRESULT GetWordSetting(U32 index, U32* value) = 0;
  // Number setting `index` (below kSettingCount). IFX_E_NULL_ARGUMENT,
  // IFX_E_OUT_OF_RANGE.
  virtual IFXRESULT GetSetting(U32 index, F32* value) = 0;
};
