/*
 * Projects each vertex flat onto x and y and scales the result by the bounding box that
 * Projection::Begin prepared. Begin must succeed before the bounds, vertices or texture transform
 * are used.
 */
#include "CIFXUVMapperPlanar.h"

using namespace uv_mapping;

IFXRESULT CIFXUVMapperPlanar_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXUVMapperPlanar>(iid, out);
}

U32 CIFXUVMapperPlanar::NeedsMapping(UVMapParams* params, U32 newMesh) {
  return params ? CacheDiffers(*params, newMesh, kMapperPlanar, true) : 0;
}

// 0.98 and 0.01 keep the coordinates off the texture's edges.
IFXRESULT CIFXUVMapperPlanar::Map(IFXMesh* mesh, UVMapParams* params) {
  Projection projection;
  const IFXRESULT result = projection.Begin(mesh, params);
  if (IFXFAILURE(result)) return result;
  const ProjectionBounds& box = projection.bounds;
  // Each axis is scaled by its own extent: with x from -2 to 2 the factor is 0.98 / 4 = 0.245, and
  // x = 0 lands at 2 * 0.245 + 0.01 = 0.5.
  const F32 sx = RangeFactor(0.98f, box.high.x - box.low.x);
  const F32 sy = RangeFactor(0.98f, box.high.y - box.low.y);
  for (U32 v = 0; v < projection.vertices.Count(); ++v) {
    const Vector3 p = projection.Projected(params->source, v);
    F32 s = (p.x - box.low.x) * sx + 0.01f;
    F32 t = (p.y - box.low.y) * sy + 0.01f;
    projection.texture.Apply(s, t);
    projection.vertices.Write(v, s, t);
  }
  return IFX_SUCCESS;
}
