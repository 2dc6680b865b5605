#pragma once
// The none mapper: the layer-0 coordinates the mesh had before its first
// generation, as the layer record saved them.

#include "IFXComponent.h"
#include "UVMapperBase.h"

class CIFXUVMapperNone final : public IFXComponent<CIFXUVMapperNone, UVMapperBase> {
 public:
  using Answered = IFXInterfaceList<IFXUVMapper>;

  U32 NeedsMapping(UVMapParams* params, U32 newMesh) override;
  IFXRESULT Map(IFXMesh* mesh, UVMapParams* params) override;
};
