#pragma once
// The physics modifier and the deform modifier: links of a model resource's
// chain that the W3D writer records by kind alone. No component of this
// system makes either.

#include "IFXModifier.h"

inline constexpr IFXIID IID_IFXPhysicsModifier{"f3bfa2a0-23cf-4e7d-968a-88351566213f"};
inline constexpr IFXIID IID_IFXDeformModifier{"fcf1efc4-2119-11d4-be4c-00a0c9d6ab25"};

class IFXPhysicsModifier : public IFXModifier {
 public:
  static constexpr const IFXIID& kIID = IID_IFXPhysicsModifier;
};

class IFXDeformModifier : public IFXModifier {
 public:
  static constexpr const IFXIID& kIID = IID_IFXDeformModifier;
};
