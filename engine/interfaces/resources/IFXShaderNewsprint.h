#pragma once
// The newsprint shader: surfaces drawn as halftone dots. No component of this
// system makes one; the W3D writer reads one that a scene holds.

#include "IFXShader.h"

inline constexpr IFXIID IID_IFXShaderNewsprint{"f0b6f596-2391-41d1-b784-5cf75a7f1095"};

class IFXShaderNewsprint : public IFXShader {
 public:
  static constexpr const IFXIID& kIID = IID_IFXShaderNewsprint;
  static constexpr U32 kSettingCount = 2;

  // Number setting `index` (below kSettingCount). IFX_E_NULL_ARGUMENT,
  // IFX_E_OUT_OF_RANGE.
  virtual IFXRESULT GetSetting(U32 index, F32* value) = 0;
};
