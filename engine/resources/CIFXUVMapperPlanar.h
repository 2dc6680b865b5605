#pragma once
// The planar mapper: the positions (or normals) taken into the wrap
// transform's space, their x and y spread over 0.01 to 0.99.

#include "IFXComponent.h"
#include "UVMapperBase.h"

class CIFXUVMapperPlanar final : public IFXComponent<CIFXUVMapperPlanar, UVMapperBase> {
 public:
  using Answered = IFXInterfaceList<IFXUVMapper>;

  U32 NeedsMapping(UVMapParams* params, U32 newMesh) override;
  IFXRESULT Map(IFXMesh* mesh, UVMapParams* params) override;
};
