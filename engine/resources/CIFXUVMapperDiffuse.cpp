#include "CIFXUVMapperDiffuse.h"

using namespace uv_mapping;

IFXRESULT CIFXUVMapperDiffuse_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXUVMapperDiffuse>(iid, out);
}

U32 CIFXUVMapperDiffuse::NeedsMapping(UVMapParams*, U32) { return 1; }

// A normal facing the light maps to ((x + 1) / 2, (y + 1) / 2) in the
// light's frame; one facing away gets a corner of the texture, chosen by
// where the view looks from. IFX_E_NULL_ARGUMENT without a world transform
// or view, IFX_E_GENERAL when no usable light remains (nothing written).
IFXRESULT CIFXUVMapperDiffuse::Map(IFXMesh* mesh, UVMapParams* params) {
  if (mesh == nullptr || params == nullptr || params->view == nullptr) return IFX_E_NULL_ARGUMENT;
  MappedVertices vertices;
  TextureInverse texture;
  LightFrame frame;
  Vector3 look;
  IFXRESULT result = vertices.Open(*mesh, params->textureLayer);
  if (IFXSUCCESS(result)) result = texture.Set(params->textureTransform);
  if (IFXSUCCESS(result)) result = frame.Build(*params);
  if (IFXSUCCESS(result)) result = frame.ViewDirection(*params, look);
  if (IFXFAILURE(result)) return result;
  look.Normalize();
  for (U32 v = 0; v < vertices.Count(); ++v) {
    const Vector3 n = frame.Turn(vertices.Normal(v));
    if (n.z >= 0.0f) {
      F32 s = (n.x + 1.0f) / 2.0f;
      F32 t = (n.y + 1.0f) / 2.0f;
      texture.Apply(s, t);
      vertices.Write(v, s, t);
      continue;
    }
    if (look.z >= 0.0f) {
      vertices.Write(v, -look.x >= 0.0f ? 1.0f : 0.0f, -look.y >= 0.0f ? 1.0f : 0.0f);
      continue;
    }
    const Vector3 d{n.x - look.x, n.y - look.y, n.z - look.z};
    vertices.Write(v, d.x >= 0.0f ? 1.0f : 0.0f, d.y >= 0.0f ? 1.0f : 0.0f);
  }
  return IFX_SUCCESS;
}
