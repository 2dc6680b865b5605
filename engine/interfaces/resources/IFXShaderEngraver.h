#pragma once
// The engraver shader: surfaces drawn as engraved lines. No component of this
// system makes one; the W3D writer reads one that a scene holds.

#include "IFXShader.h"

inline constexpr IFXIID IID_IFXShaderEngraver{"ea70b12b-97a7-4849-aaa5-223fd79a5544"};

class IFXShaderEngraver : public IFXShader {
 public:
  static constexpr const IFXIID& kIID = IID_IFXShaderEngraver;
  static constexpr U32 kSettingCount = 3;

  // Number setting `index` (below kSettingCount). IFX_E_NULL_ARGUMENT,
  // IFX_E_OUT_OF_RANGE.
  virtual IFXRESULT GetSetting(U32 index, F32* value) = 0;
};
