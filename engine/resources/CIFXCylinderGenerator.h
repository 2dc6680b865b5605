/*
 * Maps the cylinder's parameters onto the shape record inherited from the generator base, which
 * turns that record into a mesh. The setters store through SetParameter, so an equal value changes
 * nothing, while a different one marks the generator dirty and the mesh is rebuilt at the next
 * data-source request or update. Angles are degrees at this interface and radians in the shape.
 */
#pragma once
// The cylinder generator: sweeps its profile around its axis into its own
// model data, with optional caps. Registered, but made by nothing in this
// program.

#include "CIFXGenerator.h"
#include "IFXComponent.h"
#include "IFXCylinderGenerator.h"

class CIFXCylinderGenerator final
    : public IFXComponent<CIFXCylinderGenerator, CIFXGenerator<IFXCylinderGenerator>> {
 public:
  using Answered = IFXInterfaceList<IFXCylinderGenerator, IFXModifier, IFXMarker, IFXGenerator>;

  CIFXCylinderGenerator();

  F32 GetTopRadius() override { return m_shape.topRadius; }
  IFXRESULT SetTopRadius(F32 radius) override { return SetParameter(m_shape.topRadius, radius); }
  F32 GetBottomRadius() override { return m_shape.bottomRadius; }
  IFXRESULT SetBottomRadius(F32 radius) override { return SetParameter(m_shape.bottomRadius, radius); }
  F32 GetHeight() override { return m_shape.height; }
  IFXRESULT SetHeight(F32 height) override { return SetParameter(m_shape.height, height); }
  F32 GetStartAngle() override;
  IFXRESULT SetStartAngle(F32 degrees) override;
  F32 GetEndAngle() override;
  IFXRESULT SetEndAngle(F32 degrees) override;
  U8 GetTopCap() override { return m_shape.topCap; }
  // Any nonzero argument is stored as 1, so going from 1 to 5 counts as no change.
  IFXRESULT SetTopCap(U8 on) override { return SetParameter<U8>(m_shape.topCap, on ? 1 : 0); }
  U8 GetBottomCap() override { return m_shape.bottomCap; }
  IFXRESULT SetBottomCap(U8 on) override { return SetParameter<U8>(m_shape.bottomCap, on ? 1 : 0); }
  U32 GetHeightSegments() override { return m_shape.profileSegments; }
  IFXRESULT SetHeightSegments(U32 segments) override;
  // Takes off the two steps the setter adds: the constructor's 22 sweep steps read back as 20.
  U32 GetAroundSegments() override { return m_shape.sweepSteps - 2; }
  IFXRESULT SetAroundSegments(U32 segments) override;
};
