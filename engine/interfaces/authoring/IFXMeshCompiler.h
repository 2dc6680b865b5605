#pragma once
// Turns an author mesh, whose faces index positions, normals and texture
// coordinates separately, into render meshes with one interleaved vertex per
// distinct corner and one mesh per material id. The progressive form also
// writes the per-mesh resolution changes that replay the author mesh's update
// records.

#include "IFXBaseInterface.h"
#include "MeshAttributes.h"

struct MRMResult;
class IFXAuthorMeshGroup;
class IFXMRMAuthor;
class IFXAuthorUpdateRecordGroup;
class IFXMeshGroup;
class MeshFactory;
class PairListTableArray;
class UpdateRecordTable;

inline constexpr IFXIID IID_IFXMeshCompiler{"5d733ac1-0f9a-11d4-be4c-00a0c9d6ab25"};

class IFXMeshCompiler : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXMeshCompiler;

  // Without resolution changes: mesh 0 of the group becomes one render mesh
  // per material id up to max(minimumMaterials, largest id + 1). *meshes
  // (delete with DestroyMeshGroup) and *vertexMap (may be null; delete) are
  // handed out as soon as they exist. IFX_E_NULL_ARGUMENT; IFX_E_GENERAL for a
  // minimum of 0; IFX_E_MESH_INDEX_RANGE for a material id of 1024 or more;
  // IFX_E_MESH_UNRESOLVED for a texture index 0xFFFFFFFF (all else written);
  // IFX_E_OUT_OF_RANGE for an index outside its array; IFX_E_NO_MEMORY.
  virtual IFXRESULT Compile(IFXAuthorMeshGroup* group, MeshFactory* factory, IFXMeshGroup** meshes,
                            U32 minimumMaterials, const MeshAttributes* requested,
                            PairListTableArray** vertexMap) = 0;
  // Progressive: mesh 0 of the group, at full resolution, and the records that
  // grow it from no position. Fills `updates` (one mesh per material id up to
  // max(minimumMaterials, largest id + 1); thresholds counted from 0, rising
  // strictly per mesh). *meshes is handed out as soon as it exists, also on a
  // failure (delete with DestroyMeshGroup); *vertexMap (may be null) only on
  // success. IFX_E_NULL_ARGUMENT; IFX_E_GENERAL when the records do not have
  // one step per position or there is no face; IFX_E_OUT_OF_RANGE for a
  // material id of 1024 or more or an index outside its array; IFX_E_NO_MEMORY.
  virtual IFXRESULT CompileWithUpdates(F32 creaseAngle, U32 minimumMaterials, IFXAuthorMeshGroup* group,
                                       IFXAuthorUpdateRecordGroup* records, MeshFactory* factory,
                                       IFXMeshGroup** meshes, UpdateRecordTable* updates,
                                       PairListTableArray** vertexMap) = 0;
};

inline constexpr IFXIID IID_IFXAuthorResultCompiler{"b8f5b27f-4a6b-46f3-a837-6f85afee3afa"};

// The progressive compile read in place from the progressive-mesh author's
// result, without the author mesh and the update record group that would
// otherwise be made from it: the mesh compiler answers it beside
// IFXMeshCompiler.
class IFXAuthorResultCompiler : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXAuthorResultCompiler;

  // What CompileWithUpdates makes of the author mesh (ConvertMRMMeshToAuthorMeshGroup)
  // and the record group (CreateUpdateRecordGroup) of `result`, with the same
  // codes. The result is only read, and released through `author` as soon
  // as the compile is done with its records (at the latest when it returns):
  // the caller no longer holds it. Also the conversions' refusals:
  // IFX_E_NULL_ARGUMENT for a null author or result, or a result without
  // mesh or header, missing records or updates; IFX_E_OUT_OF_RANGE for arrays
  // shorter than their counts or more than 2^32 - 1 updates;
  // IFX_E_NOT_SUPPORTED for a result with one normal per position (not
  // released then); ReleaseResult's failure.
  virtual IFXRESULT CompileAuthorResult(F32 creaseAngle, U32 minimumMaterials, IFXMRMAuthor* author,
                                        MRMResult* result, MeshFactory* factory, IFXMeshGroup** meshes,
                                        UpdateRecordTable* updates, PairListTableArray** vertexMap) = 0;
};
