#pragma once
// The UV generator: holds the mapper of the last mode it was asked for.

#include "IFXComponent.h"
#include "IFXPtr.h"
#include "IFXUVGenerator.h"
#include "IFXUVMapper.h"
#include "UVMapParams.h"

class CIFXUVGenerator final : public IFXComponent<CIFXUVGenerator, IFXUVGenerator> {
 public:
  IFXRESULT Generate(IFXMesh* mesh, IFXMesh** out, UVMapParams* params) override;
  IFXRESULT GenerateMeshGroup(IFXMeshGroup* group, UVMapParams* params, MeshLayerRecord* records) override;

 private:
  U32 m_mode = kMapperNone;
  IFXPtr<IFXUVMapper> m_mapper;
};
