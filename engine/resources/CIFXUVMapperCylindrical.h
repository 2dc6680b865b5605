#pragma once
// The cylindrical mapper: the angle of each vertex around the z axis of the
// box of the positions (or normals) in the wrap transform's space, and its
// height along it.

#include "IFXComponent.h"
#include "UVMapperBase.h"

class CIFXUVMapperCylindrical final : public IFXComponent<CIFXUVMapperCylindrical, UVMapperBase> {
 public:
  using Answered = IFXInterfaceList<IFXUVMapper>;

  U32 NeedsMapping(UVMapParams* params, U32 newMesh) override;
  IFXRESULT Map(IFXMesh* mesh, UVMapParams* params) override;
};
