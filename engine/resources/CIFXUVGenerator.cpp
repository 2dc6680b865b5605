/*
 * Routes a mesh to the mapper component for the mode in its parameters and keeps that mapper for
 * later calls with the same mode. GenerateMeshGroup runs Generate over a group mesh by mesh,
 * stopping at the first failure; meshes done before it stay mapped.
 */
#include "CIFXUVGenerator.h"

#include "ComponentRegistry.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "MeshLayerRecord.h"

namespace {

// The mapper of each UVMapperMode.
const IFXCID* const kMapperIds[kMapperModeCount] = {
    &CID_CIFXUVMapperPlanar,     &CID_CIFXUVMapperSpherical, &CID_CIFXUVMapperCylindrical,
    &CID_CIFXUVMapperReflection, &CID_CIFXUVMapperDiffuse,   &CID_CIFXUVMapperSpecular,
    &CID_CIFXUVMapperNone,
};

}  // namespace

IFXRESULT CIFXUVGenerator_Factory(const IFXIID& iid, void** out) { return IFXMakeComponent<CIFXUVGenerator>(iid, out); }

IFXRESULT CIFXUVGenerator::Generate(IFXMesh* mesh, IFXMesh** out, UVMapParams* params) {
  if (params == nullptr || out == nullptr || mesh == nullptr) return IFX_E_NULL_ARGUMENT;
  // The null test covers the first call, when m_mode already equals kMapperNone but no mapper
  // exists. It also makes a call after a failed creation try again.
  if (params->mapperMode != m_mode || !m_mapper) {
    m_mapper.Reset();
    // Must precede the lookup, as the mode indexes kMapperIds.
    if (params->mapperMode >= kMapperModeCount) return IFX_E_NOT_SUPPORTED;
    const IFXRESULT result = IFXCreateComponent(*kMapperIds[params->mapperMode], m_mapper);
    if (IFXFAILURE(result)) return result;
  }
  m_mode = params->mapperMode;
  return m_mapper->Apply(mesh, out, params);
}

IFXRESULT CIFXUVGenerator::GenerateMeshGroup(IFXMeshGroup* group, UVMapParams* params, MeshLayerRecord* records) {
  if (group == nullptr || params == nullptr) return IFX_E_NULL_ARGUMENT;
  IFXRESULT result = IFX_SUCCESS;
  for (U32 i = 0; i < group->GetNumMeshes() && IFXSUCCESS(result); ++i) {
    IFXMesh* mesh = group->GetMesh(i);
    if (mesh == nullptr) continue;
    // Records are matched by mesh index, so a skipped null mesh still uses up its place.
    params->layerRecord = records ? &records[i] : nullptr;
    IFXMesh* written = mesh;
    result = Generate(mesh, &written, params);
    // A copy handed back replaces the mesh even when its mapping failed: the
    // layer record already points at it.
    if (written != mesh) group->SetMesh(i, written);
  }
  return result;
}
