#pragma once
// The spherical mapper: the direction of each vertex from the centre of the
// box of the positions (or normals) in the wrap transform's space, as
// longitude and latitude.

#include "IFXComponent.h"
#include "UVMapperBase.h"

class CIFXUVMapperSpherical final : public IFXComponent<CIFXUVMapperSpherical, UVMapperBase> {
 public:
  using Answered = IFXInterfaceList<IFXUVMapper>;

  U32 NeedsMapping(UVMapParams* params, U32 newMesh) override;
  IFXRESULT Map(IFXMesh* mesh, UVMapParams* params) override;
};
