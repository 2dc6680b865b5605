#pragma once
// The cylinder generator: a modifier that sweeps a profile around its axis
// into its own model data, with optional caps. Every setter whose value
// differs from the stored one schedules a rebuild; sizes are stored
// unchecked. Angles are given and read in degrees.

#include "IFXModifier.h"

inline constexpr IFXIID IID_IFXCylinderGenerator{"02256f9f-f42c-4e48-8742-9286fef651ef"};

class IFXCylinderGenerator : public IFXModifier {
 public:
  static constexpr const IFXIID& kIID = IID_IFXCylinderGenerator;

  // 25.0 at creation.
  virtual F32 GetTopRadius() = 0;
  virtual IFXRESULT SetTopRadius(F32 radius) = 0;
  // 25.0 at creation.
  virtual F32 GetBottomRadius() = 0;
  virtual IFXRESULT SetBottomRadius(F32 radius) = 0;
  // 50.0 at creation.
  virtual F32 GetHeight() = 0;
  virtual IFXRESULT SetHeight(F32 height) = 0;
  // 0 at creation. IFX_E_OUT_OF_RANGE outside [0, 360] or above the end
  // angle (nothing changes).
  virtual F32 GetStartAngle() = 0;
  virtual IFXRESULT SetStartAngle(F32 degrees) = 0;
  // 360 at creation. IFX_E_OUT_OF_RANGE outside [0, 360] or below the start
  // angle (nothing changes).
  virtual F32 GetEndAngle() = 0;
  virtual IFXRESULT SetEndAngle(F32 degrees) = 0;
  // Whether the +z end is closed (1 at creation); stored as 0 or 1.
  virtual U8 GetTopCap() = 0;
  virtual IFXRESULT SetTopCap(U8 on) = 0;
  // Whether the -z end is closed (1 at creation); stored as 0 or 1.
  virtual U8 GetBottomCap() = 0;
  virtual IFXRESULT SetBottomCap(U8 on) = 0;
  // Segments along the height (2 at creation). IFX_E_OUT_OF_RANGE for 0.
  virtual U32 GetHeightSegments() = 0;
  virtual IFXRESULT SetHeightSegments(U32 segments) = 0;
  // Segments around the axis (20 at creation; the sweep takes two more
  // steps). IFX_E_OUT_OF_RANGE for 0 and above 0xFFFFFFFD.
  virtual U32 GetAroundSegments() = 0;
  virtual IFXRESULT SetAroundSegments(U32 segments) = 0;
};
