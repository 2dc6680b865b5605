/*
 * Writes the coordinates kept in a layer record back to a mesh's texture layer, passing each pair
 * through the texture transform object on the way. NeedsMapping answers 0 without a record, while
 * Map treats the same case as an error.
 */
#include "CIFXUVMapperNone.h"

#include <algorithm>

using namespace uv_mapping;

IFXRESULT CIFXUVMapperNone_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXUVMapperNone>(iid, out);
}

// Without a layer record there is nothing to restore; the wrap transform
// plays no part.
U32 CIFXUVMapperNone::NeedsMapping(UVMapParams* params, U32 newMesh) {
  if (params == nullptr || params->layerRecord == nullptr) return 0;
  return CacheDiffers(*params, newMesh, kMapperNone, false);
}

// IFX_E_NULL_ARGUMENT also when the record saved no coordinates.
IFXRESULT CIFXUVMapperNone::Map(IFXMesh* mesh, UVMapParams* params) {
  if (mesh == nullptr || params == nullptr) return IFX_E_NULL_ARGUMENT;
  const MeshLayerRecord* record = params->layerRecord;
  if (record == nullptr || record->savedCoordinates.Empty()) return IFX_E_NULL_ARGUMENT;
  MappedVertices vertices;
  TextureInverse texture;
  IFXRESULT result = vertices.Open(*mesh, params->textureLayer);
  if (IFXSUCCESS(result)) result = texture.Set(params->textureTransform);
  if (IFXFAILURE(result)) return result;
  // The saved array is flat, s then t for each vertex, so 10 floats serve 5 vertices. The smaller
  // count bounds the loop: vertices beyond the saved ones are not written here, and saved pairs
  // beyond the mesh are ignored.
  const U64 saved = record->savedCoordinates.Count() / 2;
  const U32 count = static_cast<U32>(std::min<U64>(vertices.Count(), saved));
  for (U32 v = 0; v < count; ++v) {
    F32 s = record->savedCoordinates[2 * static_cast<U64>(v)];
    F32 t = record->savedCoordinates[2 * static_cast<U64>(v) + 1];
    texture.Apply(s, t);
    vertices.Write(v, s, t);
  }
  return IFX_SUCCESS;
}
