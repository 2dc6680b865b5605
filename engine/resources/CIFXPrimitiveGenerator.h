#pragma once
// Builds the meshes of the plane and cylinder shapes.

#include "IFXComponent.h"
#include "IFXPrimitiveGenerator.h"

class CIFXPrimitiveGenerator final : public IFXComponent<CIFXPrimitiveGenerator, IFXPrimitiveGenerator> {
 public:
  IFXRESULT GenerateParts(PrimitiveShape* shape) override;
  IFXRESULT Generate(PrimitiveShape* shape) override;
};
