/*
 * Computes environment-style texture coordinates by reflecting the direction from the eye to each
 * vertex about the vertex normal. Map first gathers everything that can fail, then runs a loop
 * that cannot, so a failed setup step leaves no vertex half mapped.
 */
#include "CIFXUVMapperReflection.h"

#include <cmath>

#include "IFXView.h"

using namespace uv_mapping;

IFXRESULT CIFXUVMapperReflection_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXUVMapperReflection>(iid, out);
}

// The result depends on the view as well as the mesh, so the cache is not consulted. Null
// parameters also answer 1, and Map rejects them.
U32 CIFXUVMapperReflection::NeedsMapping(UVMapParams*, U32) { return 1; }

namespace {

// e - 2 (n n^T) e: the reflection of e about the plane with normal n.
Vector3 Reflect(const Vector3& e, const Vector3& n) {
  // This is a reflection only for a unit n: e = (0, 0, -1) and n = (0, 0, 1) give (0, 0, -1) here
  // and (0, 0, 1) as the result.
  const Vector3 projected{n.x * n.x * e.x + n.x * n.y * e.y + n.x * n.z * e.z,
                          n.y * n.x * e.x + n.y * n.y * e.y + n.y * n.z * e.z,
                          n.z * n.x * e.x + n.z * n.y * e.y + n.z * n.z * e.z};
  return Vector3{e.x - 2.0f * projected.x, e.y - 2.0f * projected.y, e.z - 2.0f * projected.z};
}

}  // namespace

// Sphere-map coordinates of the reflected view direction. IFX_E_NULL_ARGUMENT
// without a view or world transform; IFX_E_OUT_OF_RANGE for a singular view
// matrix.
IFXRESULT CIFXUVMapperReflection::Map(IFXMesh* mesh, UVMapParams* params) {
  if (mesh == nullptr || params == nullptr || params->view == nullptr || params->worldTransform == nullptr) {
    return IFX_E_NULL_ARGUMENT;
  }
  MappedVertices vertices;
  TextureInverse texture;
  Matrix4x4 viewLocal;
  Matrix4x4 viewInverse;
  IFXRESULT result = vertices.Open(*mesh, params->textureLayer);
  if (IFXSUCCESS(result)) result = texture.Set(params->textureTransform);
  if (IFXSUCCESS(result)) result = params->view->GetMatrix(&viewLocal);
  if (IFXSUCCESS(result)) result = viewLocal.InvertAffine(viewInverse);
  if (IFXFAILURE(result)) return result;
  Matrix4x4 toView;
  // World is applied first, then the inverted view matrix. In view space the eye is the origin, so
  // a transformed position is already the direction from the eye.
  toView.Multiply(viewInverse, *params->worldTransform);
  for (U32 v = 0; v < vertices.Count(); ++v) {
    Vector3 e = TransformPoint(toView, vertices.Position(v));
    e.Normalize();
    const Vector3 r = Reflect(e, TransformDirection(toView, vertices.Normal(v)));
    const F32 m = 0.5f / std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + 1.0f);
    F32 s = r.x * m + 0.5f;
    F32 t = r.y * m + 0.5f;
    texture.Apply(s, t);
    vertices.Write(v, s, t);
  }
  return IFX_SUCCESS;
}
