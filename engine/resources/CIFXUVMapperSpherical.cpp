/*
 * Turns each vertex into a direction from the box centre and stores its two angles as texture
 * coordinates. Projection::Begin supplies the bounds, which must be ready before the scale factors
 * are taken.
 */
#include "CIFXUVMapperSpherical.h"

#include <algorithm>
#include <cmath>

#include "Pi.h"

using namespace uv_mapping;

IFXRESULT CIFXUVMapperSpherical_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXUVMapperSpherical>(iid, out);
}

U32 CIFXUVMapperSpherical::NeedsMapping(UVMapParams* params, U32 newMesh) {
  return params ? CacheDiffers(*params, newMesh, kMapperSpherical, true) : 0;
}

// u = 1 - atan2(x, y) / 2 pi spans 0.5 to 1.5 and v = asin(z) / 2 pi + 0.5
// spans 0.25 to 0.75. A vertex at the centre of the box has no direction:
// (1, 0.5).
IFXRESULT CIFXUVMapperSpherical::Map(IFXMesh* mesh, UVMapParams* params) {
  Projection projection;
  const IFXRESULT result = projection.Begin(mesh, params);
  if (IFXFAILURE(result)) return result;
  const ProjectionBounds& box = projection.bounds;
  const F32 sx = RangeFactor(1.0f, box.high.x - box.low.x);
  const F32 sy = RangeFactor(1.0f, box.high.y - box.low.y);
  const F32 sz = RangeFactor(1.0f, box.high.z - box.low.z);
  for (U32 v = 0; v < projection.vertices.Count(); ++v) {
    const Vector3 p = projection.Projected(params->source, v);
    // Each axis is scaled by its own extent, so a long box is treated as a cube from -0.5 to 0.5
    // before the angles are taken.
    Vector3 q{(p.x - box.low.x) * sx - 0.5f, (p.y - box.low.y) * sy - 0.5f, (p.z - box.low.z) * sz - 0.5f};
    q.Normalize();
    const F32 length = q.CalcMagnitude();
    // The length test avoids dividing by zero, and the clamp stops rounding from taking asin
    // outside its domain, which would yield NaN.
    const F32 sine = length > 0.0f ? std::clamp(q.z / length, -1.0f, 1.0f) : 0.0f;
    // For q = (1, 0, 0), atan2 gives pi / 2 and s is 1 - 0.25 = 0.75.
    F32 s = 1.0f - std::atan2(q.x, q.y) / kTwoPi;
    F32 t = std::asin(sine) / kTwoPi + 0.5f;
    projection.texture.Apply(s, t);
    projection.vertices.Write(v, s, t);
  }
  return IFX_SUCCESS;
}
