#pragma once
// A light. In its node's frame it shines along -y.

#include <optional>

#include "KFbxNodeAttribute.h"
#include "KFbxTypes.h"

class KFbxLight final : public KFbxNodeAttribute {
 public:
  enum LightTypeNumber { kPoint = 0, kDirectional = 1, kSpot = 2, kOther = 3 };

  using KFbxNodeAttribute::KFbxNodeAttribute;
  int AttributeType() const override { return kLight; }

  int LightType = kPoint;
  KFbxColor Color{1.0, 1.0, 1.0};
  double Intensity = 100.0;  // percent
  double ConeAngle = 45.0;   // the "Cone angle": full outer angle, degrees
  // Fall-off with distance: 0 none, 1 linear, 2 quadratic; absent when the
  // light does not fade.
  std::optional<int> DecayType;
  std::optional<double> DecayStart;
};
