/*
 * Keeps a material ID and the settings of eight texture layers, and draws a mesh with them.
 * Channel-based calls turn the channel into a layer number and go on to the by-layer methods,
 * which hold the range checks. Texture modes and transforms are written into the layer's
 * UVMapParams, which the render pass completes and hands to that layer's generator. Render needs a
 * scene graph and shader data first; it runs DrawPass, which calls RenderLayer for the used
 * layers, draws, switches the textures off again and leaves the next shader to follow. The pass
 * also refreshes the alpha bits that IsTransparent reads.
 */
#include "CIFXShaderLitTexture.h"

#include <algorithm>
#include <bit>
#include <iterator>

#include "ComponentRegistry.h"
#include "IFXMaterialResource.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "IFXPalette.h"
#include "IFXParameterTable.h"
#include "IFXSceneGraph.h"
#include "IFXShaderData.h"
#include "IFXTextureObject.h"
#include "Matrix4x4.h"
#include "MeshLayerRecord.h"
#include "UVMapperBase.h"

namespace {

// One past the last layer, so it fails the by-layer range checks without a test of its own.
constexpr U32 kNoLayer = kShaderLayerCount;

// The mapper mode each texture mode generates with.
constexpr U32 kMapperOfTextureMode[] = {kMapperNone,       kMapperPlanar,  kMapperCylindrical, kMapperSpherical,
                                        kMapperReflection, kMapperDiffuse, kMapperSpecular};

// The layer a channel names: the lowest layer bit of its high half.
// Opacity and Bump name none and are refused outright; a channel without a
// layer bit names layer 8, which every by-layer operation refuses.
IFXRESULT ChannelLayer(U32 channel, U32& layer) {
  if (channel == kChannelOpacity || channel == kChannelBump) return IFX_E_OUT_OF_RANGE;
  // With several layer bits set the lowest wins: layer bits 0x06 give layer 1, and layer 2 is not
  // touched. The test for 0 is needed because countr_zero of a 32-bit 0 is 32.
  const U32 layerBits = (channel >> kShaderLayerShift) & 0xFF;
  layer = layerBits ? static_cast<U32>(std::countr_zero(layerBits)) : kNoLayer;
  return IFX_SUCCESS;
}

// The layer of the five named layer channels, the only ones the texture ID
// and intensity take by channel; kNoLayer for any other value.
U32 NamedChannelLayer(U32 channel) {
  // The whole word must match here, unlike in ChannelLayer: a base channel combined with another
  // bit names no layer.
  switch (channel) {
    case kChannelBase:
      return 0;
    case kChannelDiffuseLighting:
      return 1;
    case kChannelReflection:
      return 2;
    case kChannelGloss:
      return 3;
    case kChannelSpecularLighting:
      return 4;
    default:
      return kNoLayer;
  }
}

// A missing resource at an index counts as done for marking and priorities.
bool IsMissingEntry(IFXRESULT result) { return result == IFX_E_PALETTE_NO_RESOURCE || result == IFX_E_OUT_OF_RANGE; }

// When the palette itself cannot be had, `out` is not written, so callers either check the result
// or test a pointer that started empty. The palette reference is dropped on return.
IFXRESULT GetEntry(IFXSceneGraph& sceneGraph, ScenePalette palette, U32 index, const IFXIID& iid, void** out) {
  IFXPtr<IFXPalette> entries;
  IFXRESULT result = sceneGraph.GetPalette(palette, entries.ReceiveTyped());
  if (IFXSUCCESS(result)) result = entries->GetResourceInterface(index, iid, out);
  return result;
}

// The array is taken by reference with its length in the type, so passing an array of another size
// does not compile. The layer is checked before the pointer: a bad layer with a null `out` gives
// IFX_E_OUT_OF_RANGE.
template <class T>
IFXRESULT GetLayerValue(U32 layer, const T (&values)[kShaderLayerCount], T* out) {
  if (layer >= kShaderLayerCount) return IFX_E_OUT_OF_RANGE;
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  *out = values[layer];
  return IFX_SUCCESS;
}

template <class T>
IFXRESULT SetLayerValue(U32 layer, T (&values)[kShaderLayerCount], T value) {
  if (layer >= kShaderLayerCount) return IFX_E_OUT_OF_RANGE;
  values[layer] = value;
  return IFX_SUCCESS;
}

}  // namespace

IFXRESULT CIFXShaderLitTexture_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXShaderLitTexture>(iid, out);
}

CIFXShaderLitTexture::CIFXShaderLitTexture() {
  for (U32 layer = 0; layer < kLayers; ++layer) {
    // Set once and kept: the layer's parameters carry their own number, since the generator is
    // handed the parameters and no layer index.
    m_mapParams[layer].textureLayer = layer;
    IFXCreateComponent(CID_CIFXUVGenerator, m_generators[layer]);  // a failure leaves the place empty
  }
}

// ---------------------------------------------------------------------------
// IFXMarker

IFXRESULT CIFXShaderLitTexture::SetSceneGraph(IFXSceneGraph* sceneGraph) {
  IFXRESULT result = CIFXShader::SetSceneGraph(sceneGraph);
  if (IFXFAILURE(result)) return result;
  MeshFactory* factory = nullptr;
  if (sceneGraph != nullptr) {
    // Fetched into a local before the loop, so the layers change together or not at all.
    result = sceneGraph->GetMeshFactory(&factory);
    if (IFXFAILURE(result)) return result;
  }
  for (UVMapParams& params : m_mapParams) params.meshFactory = factory;
  return IFX_SUCCESS;
}

IFXRESULT CIFXShaderLitTexture::Mark() {
  // MarkEntry dereferences the scene graph, so the base's failure has to end the call here.
  // Whatever code the base gave, the caller sees IFX_E_NOT_SET_UP.
  if (IFXFAILURE(CIFXShader::Mark())) return IFX_E_NOT_SET_UP;
  IFXRESULT result = IFX_SUCCESS;
  // ID 0 is passed over, although ReadMaterial falls back on entry 0 when it draws.
  if (m_materialID != 0) result = MarkEntry(kMaterialPalette, m_materialID);
  for (U32 layer = 0; layer < kLayers && IFXSUCCESS(result); ++layer) {
    if (m_textureIDs[layer] != 0) result = MarkEntry(kTexturePalette, m_textureIDs[layer]);
  }
  return result;
}

IFXRESULT CIFXShaderLitTexture::MarkEntry(ScenePalette palette, U32 index) {
  IFXPtr<IFXMarker> marker;
  IFXRESULT result = GetEntry(*m_sceneGraph, palette, index, IID_IFXMarker, marker.Receive());
  if (IFXSUCCESS(result)) result = marker->Mark();
  // The test covers the entry's own Mark as well as the fetch, so either of the two missing codes
  // coming from there also counts as success.
  return IsMissingEntry(result) ? IFX_SUCCESS : result;
}

// Only fetching the palettes and entries can stop the walk; what the
// resources do with their priorities is theirs. A texture is written after
// the shaders that name it, hence four times the priority.
void CIFXShaderLitTexture::SetPriority(U32 priority, U32 recursive, U32 promotionOnly) {
  CIFXShader::SetPriority(priority, recursive, promotionOnly);
  if (m_sceneGraph == nullptr) return;
  if (m_materialID != 0 && !PassPriority(kMaterialPalette, m_materialID, priority, recursive, promotionOnly)) return;
  for (U32 layer = 0; layer < kLayers; ++layer) {
    if (m_textureIDs[layer] == 0) continue;
    // With priority 3 the material gets 3 and the textures 12.
    if (!PassPriority(kTexturePalette, m_textureIDs[layer], priority * 4, recursive, promotionOnly)) return;
  }
}

bool CIFXShaderLitTexture::PassPriority(ScenePalette palette, U32 index, U32 priority, U32 recursive,
                                        U32 promotionOnly) {
  IFXPtr<IFXMarker> marker;
  const IFXRESULT result = GetEntry(*m_sceneGraph, palette, index, IID_IFXMarker, marker.Receive());
  if (IFXSUCCESS(result)) marker->SetPriority(priority, recursive, promotionOnly);
  // True for a missing entry too, so that one stale ID does not keep the remaining layers from
  // getting their priority.
  return IFXSUCCESS(result) || IsMissingEntry(result);
}

// ---------------------------------------------------------------------------
// IFXShader

U32 CIFXShaderLitTexture::IsTransparent() {
  if (m_sceneGraph == nullptr) return 0;
  IFXPtr<IFXMaterialResource> material;
  // A material that cannot be fetched makes the shader opaque; unlike ReadMaterial, this does not
  // fall back on entry 0.
  if (IFXFAILURE(GetEntry(*m_sceneGraph, kMaterialPalette, m_materialID, IID_IFXMaterialResource,
                          material.Receive()))) {
    return 0;
  }
  F32 opacity = 1.0f;
  U32 transparent = 0;
  material->GetOpacity(&opacity);
  material->GetTransparent(&transparent);
  if (transparent == 0) return 0;
  // Both words keep a layer's flag at the same bit position, so the AND leaves the layers that are
  // in use and have alpha. A material flagged transparent with opacity 1.0 is still reported as
  // transparent if one such layer remains. The alpha bits are those of the last render pass or of
  // SetAlphaTextureLayers, whichever came later.
  return (opacity < 1.0f || (m_channels & m_alphaTextureLayers) != 0) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Channels and material

IFXRESULT CIFXShaderLitTexture::SetChannels(U32 channels) {
  // Replaces the whole word: the layer bits, but also the material, draw mode, render option and
  // diffuse tint flags kept in it.
  m_channels = channels;
  return IFX_SUCCESS;
}

IFXRESULT CIFXShaderLitTexture::SetAlphaTextureLayers(U32 layers) {
  // A value set here lasts until the next pass, which rewrites the bits of the layers it visits.
  m_alphaTextureLayers = layers;
  return IFX_SUCCESS;
}

IFXRESULT CIFXShaderLitTexture::SetMaterialID(U32 id) {
  m_materialID = id;
  return IFX_SUCCESS;
}

// The tint has no field of its own; it is a bit of the channel word, so SetChannels changes it as
// well.
U32 CIFXShaderLitTexture::GetDiffuseTint() { return (m_channels & kChannelDiffuseTint) ? 1 : 0; }

void CIFXShaderLitTexture::SetDiffuseTint(U32 flag) {
  if (flag) {
    m_channels |= kChannelDiffuseTint;
  } else {
    m_channels &= ~static_cast<U32>(kChannelDiffuseTint);
  }
}

IFXRESULT CIFXShaderLitTexture::GetSceneGraph(IFXSceneGraph** out) {
  // The pointer is handed out without a reference being added here, unlike the next shader in
  // GetNextShader.
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  *out = m_sceneGraph;
  return IFX_SUCCESS;
}

// ---------------------------------------------------------------------------
// Texture ID and intensity: a fixed table of channels

IFXRESULT CIFXShaderLitTexture::GetTextureID(U32 channel, U32* out) {
  // Opacity has no layer and lives in separate fields, so it must be caught before the lookup,
  // which would refuse it.
  if (channel == kChannelOpacity) {
    if (out == nullptr) return IFX_E_NULL_ARGUMENT;
    *out = m_opacityTextureID;
    return IFX_SUCCESS;
  }
  const U32 layer = NamedChannelLayer(channel);
  return layer == kNoLayer ? IFX_E_OUT_OF_RANGE : GetLayerTextureID(layer, out);
}

IFXRESULT CIFXShaderLitTexture::GetLayerTextureID(U32 layer, U32* out) {
  // Tested ahead of the layer, so a null `out` wins over a bad layer here, the reverse of the
  // order in GetLayerValue.
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  return GetLayerValue(layer, m_textureIDs, out);
}

// The layers that stand for lighting or reflection get the blending and
// texture mode they go with; the channel word is left to the caller.
IFXRESULT CIFXShaderLitTexture::SetTextureID(U32 channel, U32 id) {
  // The result tells whether the channel is known; the results of the layer setters are not passed
  // on. An unknown channel changes nothing.
  switch (channel) {
    case kChannelBase:
      SetLayerTextureID(0, id);
      return IFX_SUCCESS;
    case kChannelOpacity:
      m_opacityTextureID = id;
      return IFX_SUCCESS;
    case kChannelDiffuseLighting:
      SetLayerTextureID(1, id);
      SetLayerBlendFunction(1, kBlendMultiply);
      SetLayerTextureMode(1, kTextureModeDiffuseLighting);
      // This changes the base layer as a side effect, and setting the base texture afterwards does
      // not put its former blend function back.
      SetLayerBlendFunction(0, kBlendReplace);
      return IFX_SUCCESS;
    case kChannelReflection:
      SetLayerTextureID(2, id);
      // Source and constant are written although they equal the initial values, so that earlier
      // calls on layer 2 do not show through.
      SetLayerBlendFunction(2, kBlendBlend);
      SetLayerBlendSource(2, kBlendSourceConstant);
      SetLayerBlendConstant(2, 0.5f);
      SetLayerTextureMode(2, kTextureModeReflection);
      return IFX_SUCCESS;
    case kChannelGloss:
      SetLayerTextureID(3, id);
      SetLayerBlendFunction(3, kBlendMultiply);
      // Clears a mode that layer 3 may have been given before.
      SetLayerTextureMode(3, kTextureModeNone);
      return IFX_SUCCESS;
    case kChannelSpecularLighting:
      SetLayerTextureID(4, id);
      SetLayerBlendFunction(4, kBlendAdd);
      SetLayerTextureMode(4, kTextureModeSpecularLighting);
      // The same side effect on the base layer as for diffuse lighting.
      SetLayerBlendFunction(0, kBlendReplace);
      return IFX_SUCCESS;
    default:
      return IFX_E_OUT_OF_RANGE;
  }
}

IFXRESULT CIFXShaderLitTexture::SetLayerTextureID(U32 layer, U32 id) { return SetLayerValue(layer, m_textureIDs, id); }

IFXRESULT CIFXShaderLitTexture::GetIntensity(U32 channel, F32* out) {
  if (channel == kChannelOpacity) {
    if (out == nullptr) return IFX_E_NULL_ARGUMENT;
    *out = m_opacityIntensity;
    return IFX_SUCCESS;
  }
  const U32 layer = NamedChannelLayer(channel);
  return layer == kNoLayer ? IFX_E_OUT_OF_RANGE : GetLayerIntensity(layer, out);
}

IFXRESULT CIFXShaderLitTexture::GetLayerIntensity(U32 layer, F32* out) {
  // As in GetLayerTextureID, the null test comes before the layer test.
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  return GetLayerValue(layer, m_intensities, out);
}

IFXRESULT CIFXShaderLitTexture::SetIntensity(U32 channel, F32 intensity) {
  if (channel == kChannelOpacity) {
    m_opacityIntensity = intensity;
    return IFX_SUCCESS;
  }
  const U32 layer = NamedChannelLayer(channel);
  return layer == kNoLayer ? IFX_E_OUT_OF_RANGE : SetLayerIntensity(layer, intensity);
}

IFXRESULT CIFXShaderLitTexture::SetLayerIntensity(U32 layer, F32 intensity) {
  return SetLayerValue(layer, m_intensities, intensity);
}

// ---------------------------------------------------------------------------
// The other settings: by channel through the layer the channel names

namespace {

// Argument is deduced from the method and from the value, and the two must agree: U32* for a
// getter of a U32, U32 for its setter. A channel without a layer bit is passed on as kNoLayer, and
// the by-layer method returns the error.
template <class Shader, class Argument>
IFXRESULT ByChannel(Shader& shader, IFXRESULT (Shader::*byLayer)(U32, Argument), U32 channel, Argument value) {
  U32 layer = kNoLayer;
  const IFXRESULT result = ChannelLayer(channel, layer);
  return IFXFAILURE(result) ? result : (shader.*byLayer)(layer, value);
}

}  // namespace

IFXRESULT CIFXShaderLitTexture::GetBlendFunction(U32 channel, U32* out) {
  return ByChannel(*this, &CIFXShaderLitTexture::GetLayerBlendFunction, channel, out);
}

IFXRESULT CIFXShaderLitTexture::GetLayerBlendFunction(U32 layer, U32* out) {
  return GetLayerValue(layer, m_blendFunctions, out);
}

IFXRESULT CIFXShaderLitTexture::SetBlendFunction(U32 channel, U32 function) {
  return ByChannel(*this, &CIFXShaderLitTexture::SetLayerBlendFunction, channel, function);
}

IFXRESULT CIFXShaderLitTexture::SetLayerBlendFunction(U32 layer, U32 function) {
  return SetLayerValue(layer, m_blendFunctions, function);
}

IFXRESULT CIFXShaderLitTexture::GetBlendSource(U32 channel, U32* out) {
  return ByChannel(*this, &CIFXShaderLitTexture::GetLayerBlendSource, channel, out);
}

IFXRESULT CIFXShaderLitTexture::GetLayerBlendSource(U32 layer, U32* out) {
  return GetLayerValue(layer, m_blendSources, out);
}

IFXRESULT CIFXShaderLitTexture::SetBlendSource(U32 channel, U32 source) {
  return ByChannel(*this, &CIFXShaderLitTexture::SetLayerBlendSource, channel, source);
}

IFXRESULT CIFXShaderLitTexture::SetLayerBlendSource(U32 layer, U32 source) {
  return SetLayerValue(layer, m_blendSources, source);
}

IFXRESULT CIFXShaderLitTexture::GetBlendConstant(U32 channel, F32* out) {
  return ByChannel(*this, &CIFXShaderLitTexture::GetLayerBlendConstant, channel, out);
}

IFXRESULT CIFXShaderLitTexture::GetLayerBlendConstant(U32 layer, F32* out) {
  return GetLayerValue(layer, m_blendConstants, out);
}

IFXRESULT CIFXShaderLitTexture::SetBlendConstant(U32 channel, F32 constant) {
  return ByChannel(*this, &CIFXShaderLitTexture::SetLayerBlendConstant, channel, constant);
}

IFXRESULT CIFXShaderLitTexture::SetLayerBlendConstant(U32 layer, F32 constant) {
  return SetLayerValue(layer, m_blendConstants, constant);
}

IFXRESULT CIFXShaderLitTexture::GetTextureMode(U32 channel, U32* out) {
  return ByChannel(*this, &CIFXShaderLitTexture::GetLayerTextureMode, channel, out);
}

IFXRESULT CIFXShaderLitTexture::GetLayerTextureMode(U32 layer, U32* out) {
  return GetLayerValue(layer, m_textureModes, out);
}

IFXRESULT CIFXShaderLitTexture::SetTextureMode(U32 channel, U32 mode) {
  return ByChannel(*this, &CIFXShaderLitTexture::SetLayerTextureMode, channel, mode);
}

// The mode is stored before it is checked: a refused mode stays readable
// while the layer keeps generating as before.
IFXRESULT CIFXShaderLitTexture::SetLayerTextureMode(U32 layer, U32 mode) {
  if (layer >= kLayers) return IFX_E_OUT_OF_RANGE;
  m_textureModes[layer] = mode;
  // A second chance for a generator the constructor could not make. If it fails again the call
  // ends with the mapper mode unchanged.
  if (!m_generators[layer]) {
    const IFXRESULT result = IFXCreateComponent(CID_CIFXUVGenerator, m_generators[layer]);
    if (IFXFAILURE(result)) return result;
  }
  // The table has seven entries, so modes 0 to 6 pass and 7 is refused.
  if (mode >= std::size(kMapperOfTextureMode)) return IFX_E_OUT_OF_RANGE;
  // The render pass works from this mapper mode and does not look at m_textureModes.
  m_mapParams[layer].mapperMode = kMapperOfTextureMode[mode];
  return IFX_SUCCESS;
}

IFXRESULT CIFXShaderLitTexture::GetTextureTransform(U32 channel, Matrix4x4** out) {
  return ByChannel(*this, &CIFXShaderLitTexture::GetLayerTextureTransform, channel, out);
}

// Gives the address of the shader's own matrix, not a copy. Writing through it changes what the
// next pass uses, and the pointer must not outlive the shader.
IFXRESULT CIFXShaderLitTexture::GetLayerTextureTransform(U32 layer, Matrix4x4** out) {
  if (layer >= kLayers) return IFX_E_OUT_OF_RANGE;
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  *out = &m_mapParams[layer].textureTransform;
  return IFX_SUCCESS;
}

IFXRESULT CIFXShaderLitTexture::SetTextureTransform(U32 channel, const Matrix4x4* transform) {
  return ByChannel(*this, &CIFXShaderLitTexture::SetLayerTextureTransform, channel, transform);
}

IFXRESULT CIFXShaderLitTexture::SetLayerTextureTransform(U32 layer, const Matrix4x4* transform) {
  if (layer >= kLayers) return IFX_E_OUT_OF_RANGE;
  if (transform == nullptr) return IFX_E_NULL_ARGUMENT;
  // Copied, so the caller's matrix may go away after the call.
  m_mapParams[layer].textureTransform = *transform;
  return IFX_SUCCESS;
}

IFXRESULT CIFXShaderLitTexture::GetWrapTransform(U32 channel, Matrix4x4** out) {
  return ByChannel(*this, &CIFXShaderLitTexture::GetLayerWrapTransform, channel, out);
}

// Like the texture transform, this is the live matrix inside the layer's parameters.
IFXRESULT CIFXShaderLitTexture::GetLayerWrapTransform(U32 layer, Matrix4x4** out) {
  if (layer >= kLayers) return IFX_E_OUT_OF_RANGE;
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  *out = &m_mapParams[layer].wrapTransform;
  return IFX_SUCCESS;
}

IFXRESULT CIFXShaderLitTexture::SetWrapTransform(U32 channel, const Matrix4x4* transform) {
  return ByChannel(*this, &CIFXShaderLitTexture::SetLayerWrapTransform, channel, transform);
}

IFXRESULT CIFXShaderLitTexture::SetLayerWrapTransform(U32 layer, const Matrix4x4* transform) {
  if (layer >= kLayers) return IFX_E_OUT_OF_RANGE;
  if (transform == nullptr) return IFX_E_NULL_ARGUMENT;
  m_mapParams[layer].wrapTransform = *transform;
  return IFX_SUCCESS;
}

IFXRESULT CIFXShaderLitTexture::GetRepeat(U32 channel, U32* out) {
  return ByChannel(*this, &CIFXShaderLitTexture::GetLayerRepeat, channel, out);
}

IFXRESULT CIFXShaderLitTexture::GetLayerRepeat(U32 layer, U32* out) {
  return GetLayerValue(layer, m_repeats, out);
}

IFXRESULT CIFXShaderLitTexture::SetRepeat(U32 channel, U32 repeat) {
  return ByChannel(*this, &CIFXShaderLitTexture::SetLayerRepeat, channel, repeat);
}

// Stored as given: a 5 is read back as 5, while RenderLayer turns it into 1.
IFXRESULT CIFXShaderLitTexture::SetLayerRepeat(U32 layer, U32 repeat) { return SetLayerValue(layer, m_repeats, repeat); }

// ---------------------------------------------------------------------------
// Render pass

namespace {

// The texture palette entry's "format" parameter; 0 when it cannot be read.
U32 PaletteTextureFormat(IFXTextureObject& texture) {
  IFXPtr<IFXParameterTable> parameters;
  if (IFXFAILURE(IFXQuery(&texture, parameters))) return 0;
  const char* const names[] = {"format"};
  U32 key = 0;
  U32 format = 0;
  // A key of 0 counts as not found even when the search itself succeeds.
  if (IFXFAILURE(parameters->FindKeys(names, 1, &key)) || key == 0) return 0;
  if (IFXFAILURE(parameters->GetValue(key, sizeof format, &format))) return 0;
  return format;
}

}  // namespace

bool CIFXShaderLitTexture::ReadMaterial(RenderMaterial& out, F32* opacity) {
  IFXPtr<IFXMaterialResource> material;
  if (IFXFAILURE(GetEntry(*m_sceneGraph, kMaterialPalette, m_materialID, IID_IFXMaterialResource,
                          material.Receive()))) {
    // This second result is not needed: the pointer stays empty if entry 0 is missing too, and the
    // next test catches that.
    GetEntry(*m_sceneGraph, kMaterialPalette, 0, IID_IFXMaterialResource, material.Receive());
  }
  if (!material) return false;
  F32 reflectivity = 0.0f;
  *opacity = 1.0f;
  material->GetEmission(&out.emission);
  material->GetAmbient(&out.ambient);
  material->GetDiffuse(&out.diffuse);
  material->GetSpecular(&out.specular);
  material->GetOpacity(opacity);
  material->GetReflectivity(&reflectivity);
  // Must follow GetDiffuse, which is handed the whole vector and could overwrite w.
  out.diffuse.w = *opacity;
  // Limited at the top alone: 1.7 becomes 1.0, and 0.3 stays 0.3.
  out.shininess = std::min(reflectivity, 1.0f);
  return true;
}

IFXRESULT CIFXShaderLitTexture::Render(IFXRenderLayer* layer, IFXView* view, IFXLight** lights, U32 lightCount) {
  if (!m_shaderData || !m_sceneGraph) return IFX_E_NOT_SET_UP;
  if (!layer) return IFX_E_NULL_ARGUMENT;
  // Word 7 accepts 0, so a material ID of 0 is no failure here.
  IFXRESULT result = m_shaderData->SetWord7(m_materialID);
  const bool option = (m_channels & kChannelRenderState) != 0;
  // Lines win when both the line and the point flag are set.
  const U32 drawMode = (m_channels & kChannelLines) ? kRenderLines : (m_channels & kChannelPoints) ? kRenderPoints : kRenderFill;
  if (IFXSUCCESS(result) && option) result = layer->Enable(kRenderShaderOption, 0);
  if (IFXSUCCESS(result) && drawMode != kRenderFill) result = layer->SetDrawMode(drawMode);
  // A disabled shader skips its own drawing but still hands over to the next one in the chain.
  if (IFXSUCCESS(result) && m_enabled != 0) result = DrawPass(*layer, view, lights, lightCount);
  // These two resets run after a failure as well, and before RenderNext, so the next shader starts
  // with the option off and in fill mode. Their results are ignored to keep the first failure.
  if (option) layer->Disable(kRenderShaderOption, 0);
  if (drawMode != kRenderFill) layer->SetDrawMode(kRenderFill);
  if (IFXSUCCESS(result)) result = RenderNext(layer, view, lights, lightCount);
  return result;
}

IFXRESULT CIFXShaderLitTexture::DrawPass(IFXRenderLayer& layer, IFXView* view, IFXLight** lights, U32 lightCount) {
  std::uintptr_t entryWord = 0, recordWord = 0;
  m_shaderData->GetWord3(&entryWord);
  m_shaderData->GetWord6(&recordWord);
  auto* entry = reinterpret_cast<ShaderMeshEntry*>(entryWord);
  // Word 3 is the address of the entry itself, but word 6 is the address of a pointer to the
  // record, hence the extra dereference. Either the word or the pointer behind it may be null, and
  // then no record is kept.
  MeshLayerRecord* record = recordWord ? *reinterpret_cast<MeshLayerRecord**>(recordWord) : nullptr;

  RenderMaterial material;
  F32 opacity = 1.0f;
  const bool known = ReadMaterial(material, &opacity);
  const bool lit = (m_channels & kChannelMaterial) != 0;
  IFXRESULT result = lit ? layer.Enable(kRenderMaterial, 0) : layer.Disable(kRenderMaterial, 0);
  // Without a readable material, lighting is still enabled but no material is set, so the render
  // layer keeps the one it had.
  if (IFXSUCCESS(result) && lit && known) result = layer.SetMaterial(&material);

  // Done once per pass, ahead of the first generator; the layers of a pass follow without another
  // reset between them.
  uv_mapping::ResetLightSelection();
  U32 boundUnits = 0;
  for (U32 index = 0; index < kLayers && IFXSUCCESS(result); ++index) {
    const U32 bit = 1u << (kShaderLayerShift + index);
    // A layer that is not drawn loses its alpha bit, so IsTransparent does not count what an
    // earlier pass found there.
    if ((m_channels & bit) == 0 || !entry) {
      m_alphaTextureLayers &= ~bit;
      continue;
    }
    bool bound = false;
    result = RenderLayer(layer, index, *entry, record, view, lights, lightCount, material.shininess, &bound);
    // Recorded even when RenderLayer failed after binding, so the cleanup below reaches that unit.
    // These bits are not shifted: units 0 and 2 give 5.
    if (bound) boundUnits |= 1u << index;
  }
  // Without the tint flag, a textured mesh is drawn with white diffuse so that the material's
  // colour does not tint the texture. Opacity stays in w. It has to wait for the loop, since a
  // layer whose texture could not be bound does not count.
  if (IFXSUCCESS(result) && boundUnits != 0 && lit && known && (m_channels & kChannelDiffuseTint) == 0) {
    material.diffuse.Set(1.0f, 1.0f, 1.0f, opacity);
    result = layer.SetMaterial(&material);
  }
  if (IFXSUCCESS(result) && entry && entry->group) {
    result = layer.SetDrawEntry(reinterpret_cast<std::uintptr_t>(entry));
    // The mesh is looked up again here because RenderLayer may have put a copy with more layers in
    // its place.
    if (IFXSUCCESS(result)) result = layer.DrawMesh(entry->group->GetMesh(entry->index));
  }
  // Runs after a failure too; otherwise the textures would stay enabled for whatever is drawn
  // next.
  for (U32 unit = 0; unit < kLayers; ++unit) {
    if (boundUnits & (1u << unit)) layer.Disable(kRenderTexture, unit);
  }
  return result;
}

// The texture of a used layer goes to unit `index` with the layer's
// blending, wrapping (repeat only for the non-lighting mappings) and
// transforms; the mesh gets the layer's coordinates (a copy with more layers
// takes the mesh's place in its group), and the layer record keeps what they
// were generated with. A texture that cannot be fetched or bound leaves the
// unit empty.
IFXRESULT CIFXShaderLitTexture::RenderLayer(IFXRenderLayer& layer, U32 index, ShaderMeshEntry& entry,
                                            MeshLayerRecord* record, IFXView* view, IFXLight** lights,
                                            U32 lightCount, F32 shininess, bool* bound) {
  const U32 bit = 1u << (kShaderLayerShift + index);
  IFXPtr<IFXTextureObject> texture;
  // ID 0 is looked up like the others here, whereas Mark and SetPriority skip it.
  GetEntry(*m_sceneGraph, kTexturePalette, m_textureIDs[index], IID_IFXTextureObject, texture.Receive());
  if (!texture || IFXFAILURE(texture->BindToDevice(&layer, index))) {
    m_alphaTextureLayers &= ~bit;
    return IFX_SUCCESS;
  }
  *bound = true;
  UVMapParams& params = m_mapParams[index];
  RenderTextureUnit unit;
  unit.blendFunction = m_blendFunctions[index];
  unit.blendSource = m_blendSources[index];
  unit.blendConstant = m_blendConstants[index];
  // Decided by the mapper mode, so a layer whose last texture mode was refused is judged by the
  // mode it still generates with.
  const bool lighting = params.mapperMode == kMapperDiffuse || params.mapperMode == kMapperSpecular;
  unit.repeat = m_repeats[index] != 0 && !lighting ? 1 : 0;
  unit.textureTransform = params.textureTransform;
  unit.wrapTransform = params.wrapTransform;
  IFXRESULT result = layer.Enable(kRenderTexture, index);
  if (IFXSUCCESS(result)) result = layer.SetTextureUnit(index, &unit);

  // Fetched anew for each layer, since the layer before may have replaced the mesh. Without a mesh
  // the unit stays set up but no coordinates are generated.
  IFXMesh* mesh = entry.group ? entry.group->GetMesh(entry.index) : nullptr;
  if (IFXSUCCESS(result) && mesh && m_generators[index]) {
    // The parameters outlive the pass, so everything that depends on this mesh, view or lighting
    // is written again before each Generate. The transforms and mapper mode are already there from
    // the setters.
    params.worldTransform = entry.worldTransform;
    params.layerRecord = record;
    params.view = view;
    params.lights = lights;
    params.lightCount = lightCount;
    params.shininess = shininess;
    // Starts out equal to the mesh, so a generator that leaves it alone counts as having made no
    // copy.
    IFXMesh* written = mesh;
    result = m_generators[index]->Generate(mesh, &written, &params);
    // Tested whatever the result, so a replacement mesh goes into the group even if Generate
    // reports a failure.
    if (written != mesh) entry.group->SetMesh(entry.index, written);
    // Left alone after a failure, so the record does not claim settings for coordinates that were
    // not generated.
    if (IFXSUCCESS(result) && record) {
      record->textureTransforms[index] = params.textureTransform;
      record->wrapTransforms[index] = params.wrapTransform;
      record->modes[index] = params.mapperMode;
    }
  }
  // Read again on each pass, so a texture whose format has changed corrects its bit. A format that
  // cannot be read comes back as 0 and clears it.
  if (PaletteTextureFormat(*texture) == 4) {
    m_alphaTextureLayers |= bit;
  } else {
    m_alphaTextureLayers &= ~bit;
  }
  return result;
}
