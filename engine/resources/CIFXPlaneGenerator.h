#pragma once
// The plane generator: the model-resource palette's default entry. Builds a
// flat grid (both sides at creation) into its own model data.

#include "CIFXGenerator.h"
#include "IFXComponent.h"
#include "IFXPlaneGenerator.h"

class CIFXPlaneGenerator final : public IFXComponent<CIFXPlaneGenerator, CIFXGenerator<IFXPlaneGenerator>> {
 public:
  using Answered = IFXInterfaceList<IFXPlaneGenerator, IFXModifier, IFXMarker, IFXGenerator>;

  CIFXPlaneGenerator() { m_shape.kind = kPrimitivePlane; }

  F32 GetWidth() override { return m_shape.width; }
  IFXRESULT SetWidth(F32 width) override { return SetParameter(m_shape.width, width); }
  F32 GetLength() override { return m_shape.length; }
  IFXRESULT SetLength(F32 length) override { return SetParameter(m_shape.length, length); }
  U32 GetWidthVertices() override { return m_shape.widthVertices; }
  IFXRESULT SetWidthVertices(U32 count) override { return SetParameter(m_shape.widthVertices, count); }
  U32 GetLengthVertices() override { return m_shape.lengthVertices; }
  IFXRESULT SetLengthVertices(U32 count) override { return SetParameter(m_shape.lengthVertices, count); }
};
