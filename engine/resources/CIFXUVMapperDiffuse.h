#pragma once
// The diffuse-lighting mapper: each normal seen from the next usable light of
// the frame. Every generation maps again.

#include "IFXComponent.h"
#include "UVMapperBase.h"

class CIFXUVMapperDiffuse final : public IFXComponent<CIFXUVMapperDiffuse, UVMapperBase> {
 public:
  using Answered = IFXInterfaceList<IFXUVMapper>;

  U32 NeedsMapping(UVMapParams* params, U32 newMesh) override;
  IFXRESULT Map(IFXMesh* mesh, UVMapParams* params) override;
};
