/*
 * Builds each mark as a list of points and hands it to the layer's DrawLines, where every two
 * consecutive points form one separate segment. Spheres are drawn under the layer's current depth
 * and texture settings, while axes and pyramids go through a wrapper that switches both off and on
 * again. No state is kept here, but the world transform and line colour set for a mark stay set on
 * the layer.
 */
#include "RenderDrawing.h"

#include <cmath>
#include <vector>

#include "CatchNoMemory.h"
#include "Pi.h"

namespace {

// Used in both directions: rings lie 18 degrees apart from pole to pole, steps 36 degrees apart
// around the y axis.
constexpr U32 kSphereSegments = 10;
constexpr F32 kAxisLength = 100.0f;

// The point of the unit sphere at latitude step `ring` (0 the top pole,
// kSphereSegments the bottom one) and longitude step `step`.
Vector3 SpherePoint(const BoundingSphere& sphere, U32 ring, U32 step) {
  const F64 polar = kPi64 * ring / kSphereSegments;
  // Step 10 gives a full turn and so meets step 0 again up to rounding, which closes each
  // parallel.
  const F64 azimuth = 2.0 * kPi64 * step / kSphereSegments;
  const F64 r = sphere.radius;
  return {static_cast<F32>(sphere.centre.x + r * std::sin(polar) * std::cos(azimuth)),
          static_cast<F32>(sphere.centre.y + r * std::cos(polar)),
          static_cast<F32>(sphere.centre.z + r * std::sin(polar) * std::sin(azimuth))};
}

// Runs `draw` with texturing and the depth test off.
template <class Draw>
IFXRESULT WithoutDepthAndTexture(IFXRenderLayer& layer, Draw draw) {
  IFXRESULT result = layer.Disable(kRenderTexture, 0);
  if (IFXSUCCESS(result)) result = layer.Disable(kRenderDepthTest, 0);
  if (IFXSUCCESS(result)) result = draw();
  // Both are switched on even when a disable or the drawing failed, so an early exit does not
  // leave them off.
  const IFXRESULT texture = layer.Enable(kRenderTexture, 0);
  const IFXRESULT depth = layer.Enable(kRenderDepthTest, 0);
  // An earlier failure takes precedence; the results of switching on count only when everything
  // before succeeded, texturing first.
  if (IFXSUCCESS(result)) result = IFXFAILURE(texture) ? texture : depth;
  return result;
}

}  // namespace

namespace render_drawing {

IFXRESULT DrawSphereLines(IFXRenderLayer& layer, const BoundingSphere& sphere) {
  // Written as a negation so that a NaN radius also draws nothing.
  if (!(sphere.radius > 0.0f)) return IFX_SUCCESS;
  std::vector<Vector3> points;
  // All the room at once: the segments below then allocate nothing.
  const IFXRESULT room = CatchNoMemory([&] { points.reserve(4 * kSphereSegments * kSphereSegments); });
  if (IFXFAILURE(room)) return room;
  for (U32 ring = 0; ring < kSphereSegments; ++ring) {
    for (U32 step = 0; step < kSphereSegments; ++step) {
      // A meridian segment down to the next ring, and a parallel segment
      // along this ring (none at the top pole).
      points.push_back(SpherePoint(sphere, ring, step));
      points.push_back(SpherePoint(sphere, ring + 1, step));
      if (ring == 0) continue;
      points.push_back(SpherePoint(sphere, ring, step));
      points.push_back(SpherePoint(sphere, ring, step + 1));
    }
  }
  // Ring 0 gives 20 points and the other nine rings 40 each: 380 points, 190 segments, within the
  // 400 reserved.
  return layer.DrawLines(points.data(), static_cast<U32>(points.size()));
}

IFXRESULT DrawBoundingSphere(IFXRenderLayer& layer, const BoundingSphere& sphere, const Matrix4x4& transform) {
  // Tested here as well as in DrawSphereLines, so that an empty sphere leaves the layer's
  // transform and line colour unchanged.
  if (!(sphere.radius > 0.0f)) return IFX_SUCCESS;
  const Vector4 grey{0.5f, 0.5f, 0.5f, 1.0f};
  IFXRESULT result = layer.SetWorldTransform(&transform);
  if (IFXSUCCESS(result)) result = layer.SetLineColor(&grey);
  if (IFXSUCCESS(result)) result = DrawSphereLines(layer, sphere);
  return result;
}

IFXRESULT DrawAxes(IFXRenderLayer& layer, const Matrix4x4& transform) {
  return WithoutDepthAndTexture(layer, [&] {
    const Vector4 colors[3] = {{1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}};
    IFXRESULT result = layer.SetWorldTransform(&transform);
    for (U32 axis = 0; axis < 3 && IFXSUCCESS(result); ++axis) {
      Vector3 line[2];
      // For axis 1 the end becomes (0, 100, 0). The start, line[0], is never set and relies on
      // Vector3's default construction.
      F32 end[3] = {0.0f, 0.0f, 0.0f};
      end[axis] = kAxisLength;
      line[1].Set(end[0], end[1], end[2]);
      result = layer.SetLineColor(&colors[axis]);
      if (IFXSUCCESS(result)) result = layer.DrawLines(line, 2);
    }
    return result;
  });
}

IFXRESULT DrawPyramid(IFXRenderLayer& layer, const Matrix4x4& transform, F32 halfWidth, F32 halfHeight,
                      F32 distance) {
  return WithoutDepthAndTexture(layer, [&] {
    const Vector3 corners[4] = {{-halfWidth, -halfHeight, -distance},
                                {halfWidth, -halfHeight, -distance},
                                {halfWidth, halfHeight, -distance},
                                {-halfWidth, halfHeight, -distance}};
    Vector3 points[16];
    // Each corner adds an edge to the next corner and a line from the origin to itself. For i = 3
    // the remainder gives corner 0, which closes the rectangle: 16 points, 8 segments.
    for (U32 i = 0; i < 4; ++i) {
      points[4 * i] = corners[i];
      points[4 * i + 1] = corners[(i + 1) % 4];
      points[4 * i + 2] = Vector3{};
      points[4 * i + 3] = corners[i];
    }
    IFXRESULT result = layer.SetWorldTransform(&transform);
    // No line colour is set, so the pyramid takes the layer's current one.
    if (IFXSUCCESS(result)) result = layer.DrawLines(points, 16);
    return result;
  });
}

}  // namespace render_drawing
