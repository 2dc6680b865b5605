#pragma once
// The debug marks that nodes, views and lights draw through a render layer:
// bounding spheres as wire spheres, local axes as three coloured lines, and a
// view's pyramid.

#include "BoundingSphere.h"
#include "IFXRenderLayer.h"

namespace render_drawing {

// A wire sphere of 10 x 10 segments in the layer's current transform and
// line colour; nothing when the radius is not positive.
IFXRESULT DrawSphereLines(IFXRenderLayer& layer, const BoundingSphere& sphere);
// A grey wire sphere of 10 x 10 segments in `transform`; nothing when the
// radius is not positive. The first failure.
IFXRESULT DrawBoundingSphere(IFXRenderLayer& layer, const BoundingSphere& sphere, const Matrix4x4& transform);
// Lines of length 100 along x (red), y (green) and z (blue) in `transform`,
// with texturing and the depth test off meanwhile. The first failure.
IFXRESULT DrawAxes(IFXRenderLayer& layer, const Matrix4x4& transform);
// The rectangle of half width `halfWidth` and half height `halfHeight` at
// `distance` along -z, joined to the origin, in `transform`, with texturing
// and the depth test off meanwhile.
IFXRESULT DrawPyramid(IFXRenderLayer& layer, const Matrix4x4& transform, F32 halfWidth, F32 halfHeight,
                      F32 distance);

}  // namespace render_drawing
