/*
 * Declares a component whose three compile entry points take an author mesh group, MRM author
 * parameters and bones and hand back a model resource; one of them also hands back a vertex
 * resolver. The scene graph and the mesh factory arrive through separate calls and are kept as
 * members between compiles.
 */
#pragma once
// The geometry compiler component: author mesh group in, progressive model
// resource out.

#include <memory>

#include "IFXAuthorGeomCompiler.h"
#include "IFXComponent.h"
#include "IFXMRMAuthor.h"
#include "IFXMeshCompiler.h"
#include "IFXPtr.h"
#include "IFXSceneGraph.h"
#include "MeshFactory.h"

class IFXMeshGroup;
class MeshAdjacency;
class PairListTableArray;
class UpdateRecordTable;

class CIFXAuthorGeomCompiler final : public IFXComponent<CIFXAuthorGeomCompiler, IFXAuthorGeomCompiler> {
 public:
  CIFXAuthorGeomCompiler() = default;

  IFXRESULT Initialize(IFXSceneGraph* sceneGraph) override;
  IFXRESULT SetMeshFactory(MeshFactory* factory) override;
  IFXRESULT Compile(IFXAuthorMeshGroup* group, const MRMAuthorParams* mrmParams, const GeomCompileParams* geomParams,
                    IFXAuthorBones* bones, IFXModelResource** model, IFXAuthorVertexResolver** resolver) override;
  IFXRESULT CompileModel(IFXAuthorMeshGroup* group, const MRMAuthorParams* mrmParams,
                         const GeomCompileParams* geomParams, IFXAuthorBones* bones,
                         IFXModelResource** model) override;
  IFXRESULT CompileWithDefaults(IFXAuthorMeshGroup* group, const MRMAuthorParams* mrmParams, IFXAuthorBones* bones,
                                IFXModelResource** model) override;
  IFXRESULT Abort() override;

 private:
  // Only named here, so its definition can change without touching this header; being nested, it
  // can reach the private members below.
  class Run;

  bool m_initialized = false;
  // Sole owner: the factory is destroyed when it is replaced or when this component goes away.
  std::unique_ptr<MeshFactory> m_factory;
  IFXPtr<IFXMeshCompiler> m_meshCompiler;
  MRMAuthorParams m_defaults;
  IFXPtr<IFXMRMAuthor> m_author;
  IFXPtr<IFXSceneGraph> m_sceneGraph;
  bool m_abort = false;
};
