/*
 * Checks the arguments, makes the output mesh group and hands the work to a plain or a progressive
 * compile. The two progressive entries differ only in their source: one reads an author mesh with
 * its update records, the other reads the author's result directly, and both then run the same
 * ProgressiveMeshCompile. The output group is given to the caller before the compile runs, so a
 * failed compile still leaves a group in `*meshes`.
 */
#include "CIFXMeshCompiler.h"

#include "IFXAuthorMeshGroup.h"
#include "IFXAuthorUpdateRecordGroup.h"
#include "IFXMeshGroup.h"
#include "IFXPtr.h"
#include "PlainMeshCompile.h"
#include "ProgressiveMeshCompile.h"
#include "ProgressiveSource.h"

IFXRESULT CIFXMeshCompiler::Compile(IFXAuthorMeshGroup* group, MeshFactory* factory, IFXMeshGroup** meshes,
                                    U32 minimumMaterials, const MeshAttributes* requested,
                                    PairListTableArray** vertexMap) {
  if (group == nullptr || factory == nullptr || meshes == nullptr) return IFX_E_NULL_ARGUMENT;
  // The map is optional. Clearing it first means the early returns below leave null there and not
  // a stale pointer.
  if (vertexMap != nullptr) *vertexMap = nullptr;
  if (minimumMaterials == 0) return IFX_E_GENERAL;
  // Adopt takes over the reference GetMesh returned, so each return path drops it without an
  // explicit release.
  IFXPtr<IFXAuthorMesh> mesh = IFXPtr<IFXAuthorMesh>::Adopt(group->GetMesh(0));
  if (!mesh) return IFX_E_NULL_ARGUMENT;
  IFXMeshGroup* made = new (std::nothrow) IFXMeshGroup();
  if (made == nullptr) return IFX_E_NO_MEMORY;
  *meshes = made;
  return PlainMeshCompile(*mesh, *factory, *made, minimumMaterials, requested, vertexMap);
}

IFXRESULT CIFXMeshCompiler::CompileWithUpdates(F32 creaseAngle, U32 minimumMaterials, IFXAuthorMeshGroup* group,
                                               IFXAuthorUpdateRecordGroup* records, MeshFactory* factory,
                                               IFXMeshGroup** meshes, UpdateRecordTable* updates,
                                               PairListTableArray** vertexMap) {
  if (group == nullptr || records == nullptr || factory == nullptr || meshes == nullptr || updates == nullptr) {
    return IFX_E_NULL_ARGUMENT;
  }
  if (vertexMap != nullptr) *vertexMap = nullptr;
  IFXPtr<IFXAuthorMesh> mesh = IFXPtr<IFXAuthorMesh>::Adopt(group->GetMesh(0));
  if (!mesh) return IFX_E_NULL_ARGUMENT;
  IFXMeshGroup* made = new (std::nothrow) IFXMeshGroup();
  if (made == nullptr) return IFX_E_NO_MEMORY;
  *meshes = made;
  // The source works on the mesh and records by reference, so `mesh` has to outlive the compile.
  AuthorMeshSource source(*mesh, *records);
  ProgressiveMeshCompile compile(source);
  return compile.Run(creaseAngle, minimumMaterials, *factory, *made, *updates, vertexMap);
}

IFXRESULT CIFXMeshCompiler::CompileAuthorResult(F32 creaseAngle, U32 minimumMaterials, IFXMRMAuthor* author,
                                                MRMResult* result, MeshFactory* factory, IFXMeshGroup** meshes,
                                                UpdateRecordTable* updates, PairListTableArray** vertexMap) {
  // Without both an author and a result there is nothing to release, so this check comes before
  // the one that releases.
  if (author == nullptr || result == nullptr) return IFX_E_NULL_ARGUMENT;
  if (vertexMap != nullptr) *vertexMap = nullptr;
  // This return leaves the result unreleased, unlike the argument check that follows.
  if (result->mesh != nullptr && (result->mesh->flags & MRMMesh::kNormalPerPosition)) return IFX_E_NOT_SUPPORTED;
  const bool whole = result->mesh != nullptr && result->header != nullptr;
  if (!whole || factory == nullptr || meshes == nullptr || updates == nullptr) {
    // A result that lacks its mesh or header, or a call without its outputs, gives the result back
    // to the author before failing, so the caller must not use it again.
    author->ReleaseResult(result);
    return IFX_E_NULL_ARGUMENT;
  }
  AuthorResultSource source(*author, *result);
  IFXRESULT made = source.Check();
  if (IFXFAILURE(made)) return made;
  IFXMeshGroup* group = new (std::nothrow) IFXMeshGroup();
  if (group == nullptr) return IFX_E_NO_MEMORY;
  *meshes = group;
  ProgressiveMeshCompile compile(source);
  return compile.Run(creaseAngle, minimumMaterials, *factory, *group, *updates, vertexMap);
}

IFXRESULT CIFXMeshCompiler_Factory(const IFXIID& iid, void** out) { return IFXMakeComponent<CIFXMeshCompiler>(iid, out); }
