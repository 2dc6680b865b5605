#pragma once
// The sphere generator: a modifier that builds a sphere, or a slice of one
// between two angles, into its own model data. No component of this system
// makes one; the W3D writer reads one that a model resource's chain holds.

#include "IFXModifier.h"

inline constexpr IFXIID IID_IFXSphereGenerator{"fc01da05-0c4a-11d4-8479-00a0c939b104"};

class IFXSphereGenerator : public IFXModifier {
 public:
  static constexpr const IFXIID& kIID = IID_IFXSphereGenerator;

  virtual F32 GetRadius() = 0;
  // Degrees.
  virtual F32 GetStartAngle() = 0;
  virtual F32 GetEndAngle() = 0;
  // Segments around the axis.
  virtual U32 GetSegments() = 0;
};
