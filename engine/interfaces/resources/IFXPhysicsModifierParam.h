#pragma once
// A modifier parameter that drives physics for its node. No component of
// this system makes one; the W3D writer reads one that a node holds.

#include "IFXModifierParam.h"

class Matrix4x4;

inline constexpr IFXIID IID_IFXPhysicsModifierParam{"b37429b6-ae3f-4130-9257-36574d4a70f1"};

class IFXPhysicsModifierParam : public IFXModifierParam {
 public:
  static constexpr const IFXIID& kIID = IID_IFXPhysicsModifierParam;
  static constexpr U32 kSwitchCount = 4;

  // On/off setting `index` (below kSwitchCount): *value 1 when on.
  // IFX_E_NULL_ARGUMENT, IFX_E_OUT_OF_RANGE.
  virtual IFXRESULT GetSwitch(U32 index, U32* value) = 0;
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetWordSetting(U32* value) = 0;
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetTransform(Matrix4x4* transform) = 0;
};
