#pragma once
// A modifier parameter that sets up progressive-mesh generation for its node.
// No component of this system makes one; the W3D writer reads one that a
// node holds.

#include "IFXModifierParam.h"

inline constexpr IFXIID IID_IFXMRMGeneratorParam{"9e241df7-1faf-11d4-94dc-00a0c9a0fbae"};

class IFXMRMGeneratorParam : public IFXModifierParam {
 public:
  static constexpr const IFXIID& kIID = IID_IFXMRMGeneratorParam;
  static constexpr U32 kSettingCount = 2;

  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetWordSetting(U32* value) = 0;
  // Number setting `index` (below kSettingCount). IFX_E_NULL_ARGUMENT,
  // IFX_E_OUT_OF_RANGE.
  virtual IFXRESULT GetSetting(U32 index, F32* value) = 0;
};
