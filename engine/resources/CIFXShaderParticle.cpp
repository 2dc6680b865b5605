/*
 * Draws a particle list in two stages: Render sets up the device state, and DrawParticles turns
 * the list into one RenderPoints call. Render reads the list's address from the shader data, binds
 * the texture if one can be had, draws, restores the state and then runs the next shader.
 * DrawParticles points straight into the particle records for positions and builds size or colour
 * arrays only where the start and end values differ. Both arrays are blended with the factors from
 * Interpolants.
 */
#include "CIFXShaderParticle.h"

#include <algorithm>
#include <cstring>

#include "IFXPalette.h"
#include "IFXSceneGraph.h"
#include "IFXShaderLitTexture.h"
#include "IFXTextureObject.h"

namespace {

// Squares above this do not raise the minimum: squared distances of 4e8 and 9e8 are measured from
// 1e8, so the nearer particle gets 3/8 = 0.375 and not 0.
constexpr F32 kNearestStart = 1.0e8f;

// The byte copy works at any alignment of the record, and the 64-bit product keeps a large index
// from wrapping the offset.
Vector3 PositionOf(const ParticleList& list, U32 i) {
  F32 xyz[3];
  std::memcpy(xyz, list.particles + static_cast<U64>(i) * ParticleList::kRecordSize + ParticleList::kPositionOffset,
              sizeof xyz);
  return {xyz[0], xyz[1], xyz[2]};
}

F32 AgeOf(const ParticleList& list, U32 i) {
  F32 age = 0.0f;
  std::memcpy(&age, list.particles + static_cast<U64>(i) * ParticleList::kRecordSize + ParticleList::kAgeOffset,
              sizeof age);
  return age;
}

F32 Lerp(F32 a, F32 b, F32 t) { return a + t * (b - a); }

}  // namespace

IFXRESULT CIFXShaderParticle::Interpolants(const ParticleList& list, AuthorArray<F32>& out) {
  IFXRESULT result = out.Allocate(list.count);
  if (IFXFAILURE(result)) return result;
  // A lifetime of 0 gives every particle factor 0, the start values. Nothing is clamped: age 3
  // over lifetime 2 gives 1.5, which Lerp carries past the end value.
  if (list.byAge != 0) {
    const F32 k = list.lifetime == 0.0f ? 0.0f : 1.0f / list.lifetime;
    for (U32 i = 0; i < list.count; ++i) out[i] = AgeOf(list, i) * k;
    return IFX_SUCCESS;
  }
  F32 nearest = kNearestStart, farthest = 0.0f;
  for (U32 i = 0; i < list.count; ++i) {
    const Vector3 p = PositionOf(list, i);
    // The output array first holds the raw squared distances; the second loop rescales them in
    // place once both extremes are known. Squares 1, 4 and 9 become 0, 0.375 and 1.
    out[i] = p.x * p.x + p.y * p.y + p.z * p.z;
    nearest = std::min(nearest, out[i]);
    farthest = std::max(farthest, out[i]);
  }
  for (U32 i = 0; i < list.count; ++i) out[i] = farthest > nearest ? (out[i] - nearest) / (farthest - nearest) : 0.0f;
  return IFX_SUCCESS;
}

IFXRESULT CIFXShaderParticle::Render(IFXRenderLayer* layer, IFXView* view, IFXLight** lights, U32 lightCount) {
  if (m_enabled == 0) return RenderNext(layer, view, lights, lightCount);
  if (!layer || !view || !lights) return IFX_E_NULL_ARGUMENT;
  if (!m_shaderData) return IFX_E_NOT_SET_UP;
  // Starting at 0 makes an unanswered read end as a null list below.
  std::uintptr_t word = 0;
  m_shaderData->GetWord4(&word);
  const auto* list = reinterpret_cast<const ParticleList*>(word);
  if (!list) return IFX_E_NOT_SET_UP;
  if (list->count != 0 && !list->particles) return IFX_E_NULL_ARGUMENT;

  IFXRESULT result = IFX_SUCCESS;
  if (m_sceneGraph) {
    IFXPtr<IFXPalette> textures;
    IFXPtr<IFXTextureObject> texture;
    if (IFXSUCCESS(m_sceneGraph->GetPalette(kTexturePalette, textures.ReceiveTyped()))) {
      textures->GetResourceInterface(list->textureId, IID_IFXTextureObject, texture.Receive());
    }
    // A missing palette, missing texture or failed bind is no error: the particles are then drawn
    // with texturing off.
    const bool bound = texture && IFXSUCCESS(texture->BindToDevice(layer, 0));
    result = bound ? layer->Enable(kRenderTexture, 0) : layer->Disable(kRenderTexture, 0);
    RenderTextureUnit unit;
    unit.blendFunction = kBlendMultiply;
    if (IFXSUCCESS(result)) result = layer->SetTextureUnit(0, &unit);
  }
  if (IFXSUCCESS(result)) result = layer->Enable(kRenderBlending, 0);
  if (IFXSUCCESS(result)) result = layer->SetDrawEntry(word);
  if (IFXSUCCESS(result)) result = DrawParticles(*layer, *list);
  // Runs after a failure too, and before RenderNext, so that the next shader does not inherit this
  // pass's texturing and blending.
  layer->Disable(kRenderTexture, 0);
  layer->Disable(kRenderBlending, 0);
  if (IFXSUCCESS(result)) result = RenderNext(layer, view, lights, lightCount);
  return result;
}

// One size and one colour for all when the ends agree; else per particle.
IFXRESULT CIFXShaderParticle::DrawParticles(IFXRenderLayer& layer, const ParticleList& list) {
  RenderPoints points;
  points.count = list.count;
  points.size = list.startSize;
  points.color = list.startColor;
  points.positions = list.particles ? list.particles + ParticleList::kPositionOffset : nullptr;
  points.positionStride = ParticleList::kRecordSize;
  std::copy(list.words, list.words + 5, points.words);
  const bool sizesVary = list.startSize != list.endSize;
  const bool colorsVary = !(list.startColor == list.endColor);
  // RenderPoints gets bare pointers into these arrays, so they must live until DrawPoints returns.
  AuthorArray<F32> t;
  AuthorArray<F32> sizes;
  AuthorArray<Vector4> colors;
  IFXRESULT result = IFX_SUCCESS;
  if (sizesVary || colorsVary) result = Interpolants(list, t);
  if (IFXSUCCESS(result) && sizesVary) {
    result = sizes.Allocate(list.count);
    // The loop tests the result so that a failed allocation is never written to. Sizes 2 to 6 at
    // factor 0.25 give 3.
    for (U32 i = 0; i < list.count && IFXSUCCESS(result); ++i) sizes[i] = Lerp(list.startSize, list.endSize, t[i]);
    points.sizes = sizes.Data();
  }
  if (IFXSUCCESS(result) && colorsVary) {
    result = colors.Allocate(list.count);
    const Vector4& a = list.startColor;
    const Vector4& b = list.endColor;
    for (U32 i = 0; i < list.count && IFXSUCCESS(result); ++i) {
      colors[i].Set(Lerp(a.x, b.x, t[i]), Lerp(a.y, b.y, t[i]), Lerp(a.z, b.z, t[i]), Lerp(a.w, b.w, t[i]));
    }
    points.colors = colors.Data();
  }
  if (IFXSUCCESS(result)) result = layer.DrawPoints(&points);
  return result;
}

IFXRESULT CIFXShaderParticle_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXShaderParticle>(iid, out);
}
