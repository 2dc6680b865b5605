#pragma once
// Turns an author mesh group (and the bones of a skinned model) into a
// progressive-resolution model resource.

#include "GeomCompileParams.h"
#include "IFXBaseInterface.h"
#include "MRMAuthorParams.h"

class IFXAuthorBones;
class IFXAuthorMeshGroup;
class IFXAuthorVertexResolver;
class IFXModelResource;
class IFXSceneGraph;
class MeshFactory;

inline constexpr IFXIID IID_IFXAuthorGeomCompiler{"85ebe7f7-3c40-4737-85d4-aac143c3c8e2"};

class IFXAuthorGeomCompiler : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXAuthorGeomCompiler;

  // Holds the scene graph, makes the mesh factory, the mesh compiler and the
  // progressive-mesh author. IFX_E_NULL_ARGUMENT; IFX_E_NOT_SET_UP without
  // the scene graph's factory; IFX_E_NO_MEMORY; a creation's failure (not
  // initialised then).
  virtual IFXRESULT Initialize(IFXSceneGraph* sceneGraph) = 0;
  // Takes ownership of the factory. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT SetMeshFactory(MeshFactory* factory) = 0;
  // On success hands out one reference each to the model resource and the
  // resolver; after a failure nothing. Null parameter records: the defaults.
  // IFX_E_NOT_SET_UP before Initialize; IFX_E_NULL_ARGUMENT for a null group,
  // model or resolver out; IFX_E_NOT_SUPPORTED for a group it cannot compile;
  // IFX_E_GENERAL when a step stopped without a result; IFX_E_CANCELLED after
  // Abort (also when results were handed out); a callee's failure.
  virtual IFXRESULT Compile(IFXAuthorMeshGroup* group, const MRMAuthorParams* mrmParams,
                            const GeomCompileParams* geomParams, IFXAuthorBones* bones, IFXModelResource** model,
                            IFXAuthorVertexResolver** resolver) = 0;
  // Compile without handing out the resolver.
  virtual IFXRESULT CompileModel(IFXAuthorMeshGroup* group, const MRMAuthorParams* mrmParams,
                                 const GeomCompileParams* geomParams, IFXAuthorBones* bones,
                                 IFXModelResource** model) = 0;
  // CompileModel with the default GeomCompileParams.
  virtual IFXRESULT CompileWithDefaults(IFXAuthorMeshGroup* group, const MRMAuthorParams* mrmParams,
                                        IFXAuthorBones* bones, IFXModelResource** model) = 0;
  // Stops the progressive-mesh author's run; the Compile in progress then
  // returns IFX_E_CANCELLED. IFX_E_NOT_SET_UP before Initialize; the
  // author's result.
  virtual IFXRESULT Abort() = 0;
};
