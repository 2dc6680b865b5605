#pragma once
// The specular-lighting mapper: the half vector between the view and the
// next usable light of the frame at each vertex. Every generation maps again.

#include "IFXComponent.h"
#include "UVMapperBase.h"

class CIFXUVMapperSpecular final : public IFXComponent<CIFXUVMapperSpecular, UVMapperBase> {
 public:
  using Answered = IFXInterfaceList<IFXUVMapper>;

  U32 NeedsMapping(UVMapParams* params, U32 newMesh) override;
  IFXRESULT Map(IFXMesh* mesh, UVMapParams* params) override;
};
