#include "CIFXUVMapperHighlight.h"

#include "IFXView.h"

using namespace uv_mapping;

IFXRESULT CIFXUVMapperSpecular_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXUVMapperSpecular>(iid, out);
}

U32 CIFXUVMapperSpecular::NeedsMapping(UVMapParams*, U32) { return 1; }

namespace {

// Every vertex at (0, 0): a surface without shininess has no highlight.
void WriteZero(MappedVertices& vertices) {
  for (U32 v = 0; v < vertices.Count(); ++v) vertices.Write(v, 0.0f, 0.0f);
}

}  // namespace

// The half vector between the direction to the eye and the light's, minus
// the normal, all in the light's frame, scaled by the shininess; a normal
// facing away from the light gets a corner of the texture, chosen by where
// the view looks from. IFX_E_NULL_ARGUMENT without a world transform or
// view, IFX_E_GENERAL when no usable light remains (nothing written),
// IFX_E_OUT_OF_RANGE for a singular transform.
IFXRESULT CIFXUVMapperSpecular::Map(IFXMesh* mesh, UVMapParams* params) {
  if (mesh == nullptr || params == nullptr || params->view == nullptr || params->worldTransform == nullptr) {
    return IFX_E_NULL_ARGUMENT;
  }
  MappedVertices vertices;
  TextureInverse texture;
  IFXRESULT result = vertices.Open(*mesh, params->textureLayer);
  if (IFXSUCCESS(result)) result = texture.Set(params->textureTransform);
  if (IFXFAILURE(result)) return result;
  if (params->shininess == 0.0f) {
    WriteZero(vertices);
    return IFX_SUCCESS;
  }
  LightFrame frame;
  Vector3 look;
  Matrix4x4 worldInverse;
  result = frame.Build(*params);
  if (IFXSUCCESS(result)) result = frame.ViewDirection(*params, look);
  if (IFXSUCCESS(result)) result = params->worldTransform->InvertAffine(worldInverse);
  if (IFXFAILURE(result)) return result;
  const F32* eyeWorld = params->view->GetWorldTranslationPointer();
  if (eyeWorld == nullptr) return IFX_E_NULL_ARGUMENT;
  const Vector3 eye = TransformPoint(worldInverse, Vector3{eyeWorld[0], eyeWorld[1], eyeWorld[2]});
  const F32 k = 5.0f * params->shininess + 1.0f;
  for (U32 v = 0; v < vertices.Count(); ++v) {
    Vector3 toEye = eye;
    toEye.Subtract(vertices.Position(v));
    toEye.Normalize();
    Vector3 half = frame.Turn(toEye);
    const Vector3 n = frame.Turn(vertices.Normal(v));
    half.z += 1.0f;  // minus the light's direction (0, 0, -1)
    half.Normalize();
    half.Subtract(n);
    if (n.z >= 0.0f) {
      F32 s = 0.5f - 0.5f * k * half.x;
      F32 t = 0.5f - 0.5f * k * half.y;
      texture.Apply(s, t);
      vertices.Write(v, s, t);
      continue;
    }
    if (look.z > 0.0f) {
      vertices.Write(v, look.x > 0.0f ? 0.0f : 1.0f, look.y > 0.0f ? 0.0f : 1.0f);
      continue;
    }
    const Vector3 d{n.x - look.x, n.y - look.y, n.z - look.z};
    vertices.Write(v, d.x >= 0.0f ? 1.0f : 0.0f, d.y >= 0.0f ? 1.0f : 0.0f);
  }
  return IFX_SUCCESS;
}
