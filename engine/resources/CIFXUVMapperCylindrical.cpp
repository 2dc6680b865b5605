/*
 * Wraps a texture around the z axis of the bounding box: Projection supplies the box and the
 * projected points, the loop turns each point into an angle and a height, and the texture
 * transform is applied before the pair is written.
 */
#include "CIFXUVMapperCylindrical.h"

#include <cmath>

#include "Pi.h"

using namespace uv_mapping;

IFXRESULT CIFXUVMapperCylindrical_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXUVMapperCylindrical>(iid, out);
}

U32 CIFXUVMapperCylindrical::NeedsMapping(UVMapParams* params, U32 newMesh) {
  return params ? CacheDiffers(*params, newMesh, kMapperCylindrical, true) : 0;
}

// v is the height spread over 0.01 to 0.99; u the angle around the axis. A
// vertex without direction from the box's centre gets u 0.5.
IFXRESULT CIFXUVMapperCylindrical::Map(IFXMesh* mesh, UVMapParams* params) {
  Projection projection;
  const IFXRESULT result = projection.Begin(mesh, params);
  if (IFXFAILURE(result)) return result;
  const ProjectionBounds& box = projection.bounds;
  // x and y are scaled to 0 to 1, z to 0 to 0.98, which leaves 0.01 free at either end of v.
  const F32 sx = RangeFactor(1.0f, box.high.x - box.low.x);
  const F32 sy = RangeFactor(1.0f, box.high.y - box.low.y);
  const F32 sz = RangeFactor(0.98f, box.high.z - box.low.z);
  for (U32 v = 0; v < projection.vertices.Count(); ++v) {
    const Vector3 p = projection.Projected(params->source, v);
    const F32 a = (p.x - box.low.x) * sx;
    const F32 b = (p.y - box.low.y) * sy;
    const F32 h = (p.z - box.low.z) * sz;
    Vector3 direction{a - 0.5f, b - 0.5f, h - 0.5f};
    direction.Normalize();
    // A point towards +y has angle 0 and gets 0.5; one towards +x has a quarter turn, so 1 - (0.25
    // + 0.5) = 0.25.
    F32 s = 1.0f - (std::atan2(direction.x, direction.y) / kTwoPi + 0.5f);
    F32 t = h + 0.01f;
    projection.texture.Apply(s, t);
    projection.vertices.Write(v, s, t);
  }
  return IFX_SUCCESS;
}
