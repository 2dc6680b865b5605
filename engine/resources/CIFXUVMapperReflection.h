#pragma once
// The reflection mapper: the view direction reflected about each normal, in
// view space. Every generation maps again.

#include "IFXComponent.h"
#include "UVMapperBase.h"

class CIFXUVMapperReflection final : public IFXComponent<CIFXUVMapperReflection, UVMapperBase> {
 public:
  using Answered = IFXInterfaceList<IFXUVMapper>;

  U32 NeedsMapping(UVMapParams* params, U32 newMesh) override;
  IFXRESULT Map(IFXMesh* mesh, UVMapParams* params) override;
};
