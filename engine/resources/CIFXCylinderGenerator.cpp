#include "CIFXCylinderGenerator.h"

#include "Pi.h"

namespace {

// Degrees to radians as the angle setters store them.
F32 ToRadians(F32 degrees) { return degrees * kPi * (1.0f / 180.0f); }

}  // namespace

IFXRESULT CIFXCylinderGenerator_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXCylinderGenerator>(iid, out);
}

CIFXCylinderGenerator::CIFXCylinderGenerator() {
  m_shape.kind = kPrimitiveCylinder;
  m_shape.facing = kFacingOutside;
  m_shape.sweepSteps = 20 + 2;
}

F32 CIFXCylinderGenerator::GetStartAngle() { return m_shape.startAngle * 180.0f / kPi; }

F32 CIFXCylinderGenerator::GetEndAngle() { return m_shape.endAngle * 180.0f / kPi; }

IFXRESULT CIFXCylinderGenerator::SetStartAngle(F32 degrees) {
  if (!(degrees >= 0.0f && degrees <= 360.0f)) return IFX_E_OUT_OF_RANGE;
  const F32 radians = ToRadians(degrees);
  if (radians > m_shape.endAngle) return IFX_E_OUT_OF_RANGE;
  return SetParameter(m_shape.startAngle, radians);
}

IFXRESULT CIFXCylinderGenerator::SetEndAngle(F32 degrees) {
  if (!(degrees >= 0.0f && degrees <= 360.0f)) return IFX_E_OUT_OF_RANGE;
  const F32 radians = ToRadians(degrees);
  if (radians < m_shape.startAngle) return IFX_E_OUT_OF_RANGE;
  return SetParameter(m_shape.endAngle, radians);
}

IFXRESULT CIFXCylinderGenerator::SetHeightSegments(U32 segments) {
  if (segments == 0) return IFX_E_OUT_OF_RANGE;
  return SetParameter(m_shape.profileSegments, segments);
}

// The sweep takes two steps more than the segments asked for; a count that
// would not leave room for them is refused.
IFXRESULT CIFXCylinderGenerator::SetAroundSegments(U32 segments) {
  if (segments == 0 || segments > 0xFFFFFFFDu) return IFX_E_OUT_OF_RANGE;
  return SetParameter(m_shape.sweepSteps, segments + 2);
}
