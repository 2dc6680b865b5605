#pragma once
// The mesh compiler component: holds nothing but its count; every call works
// on its own state. It also compiles the progressive-mesh author's result in
// place.

#include "IFXComponent.h"
#include "IFXMeshCompiler.h"

class CIFXMeshCompiler final
    : public IFXComponent<CIFXMeshCompiler, IFXMeshCompiler, IFXAuthorResultCompiler> {
 public:
  CIFXMeshCompiler() = default;

  IFXRESULT Compile(IFXAuthorMeshGroup* group, MeshFactory* factory, IFXMeshGroup** meshes, U32 minimumMaterials,
                    const MeshAttributes* requested, PairListTableArray** vertexMap) override;
  IFXRESULT CompileWithUpdates(F32 creaseAngle, U32 minimumMaterials, IFXAuthorMeshGroup* group,
                               IFXAuthorUpdateRecordGroup* records, MeshFactory* factory, IFXMeshGroup** meshes,
                               UpdateRecordTable* updates, PairListTableArray** vertexMap) override;
  IFXRESULT CompileAuthorResult(F32 creaseAngle, U32 minimumMaterials, IFXMRMAuthor* author, MRMResult* result,
                                MeshFactory* factory, IFXMeshGroup** meshes, UpdateRecordTable* updates,
                                PairListTableArray** vertexMap) override;
};
