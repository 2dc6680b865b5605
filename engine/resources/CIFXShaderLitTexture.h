#pragma once
// The lit-texture shader: a material and eight texture layers with their
// blending, texture-coordinate generation and transforms. On the conversion
// road a container of settings that the writers read back; its marking and
// priorities reach its material and textures.

#include "CIFXShader.h"
#include "IFXRenderLayer.h"
#include "IFXComponent.h"
#include "IFXShaderLitTexture.h"
#include "IFXUVGenerator.h"
#include "UVMapParams.h"

class CIFXShaderLitTexture final : public IFXComponent<CIFXShaderLitTexture, CIFXShader<IFXShaderLitTexture>> {
 public:
  using Answered = IFXInterfaceList<IFXShaderLitTexture, IFXShader, IFXMarker>;

  CIFXShaderLitTexture();

  // IFXMarker
  // Every layer's mapping takes the scene graph's mesh factory (none when
  // detached). The mesh-factory query's failure (the layers keep theirs).
  IFXRESULT SetSceneGraph(IFXSceneGraph* sceneGraph) override;
  // Marks the material (ID not 0) and every layer's texture (ID not 0),
  // stopping at the first failure; an ID that names no resource counts as
  // marked. IFX_E_NOT_SET_UP without a scene graph; a palette's failure.
  IFXRESULT Mark() override;
  // Passes the priority to the material and four times it to the textures.
  void SetPriority(U32 priority, U32 recursive, U32 promotionOnly) override;

  // IFXShader: transparent when its material is, with an opacity below 1
  // or a used layer whose texture has alpha.
  U32 IsTransparent() override;
  // Draws the shader data's mesh with the material and the used layers'
  // textures (their coordinates generated first), then runs the next
  // shader. IFX_E_NOT_SET_UP without shader data or scene graph,
  // IFX_E_NULL_ARGUMENT without a layer; the first failure.
  IFXRESULT Render(IFXRenderLayer* layer, IFXView* view, IFXLight** lights, U32 lightCount) override;

  // IFXShaderLitTexture
  U32 GetChannels() override { return m_channels; }
  IFXRESULT SetChannels(U32 channels) override;
  U32 GetAlphaTextureLayers() override { return m_alphaTextureLayers; }
  IFXRESULT SetAlphaTextureLayers(U32 layers) override;
  U32 GetMaterialID() override { return m_materialID; }
  IFXRESULT SetMaterialID(U32 id) override;
  IFXRESULT GetTextureID(U32 channel, U32* out) override;
  IFXRESULT GetLayerTextureID(U32 layer, U32* out) override;
  IFXRESULT SetTextureID(U32 channel, U32 id) override;
  IFXRESULT SetLayerTextureID(U32 layer, U32 id) override;
  IFXRESULT GetIntensity(U32 channel, F32* out) override;
  IFXRESULT GetLayerIntensity(U32 layer, F32* out) override;
  IFXRESULT SetIntensity(U32 channel, F32 intensity) override;
  IFXRESULT SetLayerIntensity(U32 layer, F32 intensity) override;
  IFXRESULT GetBlendFunction(U32 channel, U32* out) override;
  IFXRESULT GetLayerBlendFunction(U32 layer, U32* out) override;
  IFXRESULT SetBlendFunction(U32 channel, U32 function) override;
  IFXRESULT SetLayerBlendFunction(U32 layer, U32 function) override;
  IFXRESULT GetBlendSource(U32 channel, U32* out) override;
  IFXRESULT GetLayerBlendSource(U32 layer, U32* out) override;
  IFXRESULT SetBlendSource(U32 channel, U32 source) override;
  IFXRESULT SetLayerBlendSource(U32 layer, U32 source) override;
  IFXRESULT GetBlendConstant(U32 channel, F32* out) override;
  IFXRESULT GetLayerBlendConstant(U32 layer, F32* out) override;
  IFXRESULT SetBlendConstant(U32 channel, F32 constant) override;
  IFXRESULT SetLayerBlendConstant(U32 layer, F32 constant) override;
  IFXRESULT GetTextureMode(U32 channel, U32* out) override;
  IFXRESULT GetLayerTextureMode(U32 layer, U32* out) override;
  IFXRESULT SetTextureMode(U32 channel, U32 mode) override;
  IFXRESULT SetLayerTextureMode(U32 layer, U32 mode) override;
  IFXRESULT GetTextureTransform(U32 channel, Matrix4x4** out) override;
  IFXRESULT GetLayerTextureTransform(U32 layer, Matrix4x4** out) override;
  IFXRESULT SetTextureTransform(U32 channel, const Matrix4x4* transform) override;
  IFXRESULT SetLayerTextureTransform(U32 layer, const Matrix4x4* transform) override;
  IFXRESULT GetWrapTransform(U32 channel, Matrix4x4** out) override;
  IFXRESULT GetLayerWrapTransform(U32 layer, Matrix4x4** out) override;
  IFXRESULT SetWrapTransform(U32 channel, const Matrix4x4* transform) override;
  IFXRESULT SetLayerWrapTransform(U32 layer, const Matrix4x4* transform) override;
  IFXRESULT GetRepeat(U32 channel, U32* out) override;
  IFXRESULT GetLayerRepeat(U32 layer, U32* out) override;
  IFXRESULT SetRepeat(U32 channel, U32 repeat) override;
  IFXRESULT SetLayerRepeat(U32 layer, U32 repeat) override;
  U32 GetDiffuseTint() override;
  void SetDiffuseTint(U32 flag) override;
  IFXRESULT GetSceneGraph(IFXSceneGraph** out) override;

  // The texture-coordinate parameters of a layer (0 to 7), as the render
  // pass hands them to the layer's UV generator.
  const UVMapParams& GetMapParams(U32 layer) const { return m_mapParams[layer]; }
  // The UV generator of a layer (null when it could not be made).
  IFXUVGenerator* GetUVGenerator(U32 layer) const { return m_generators[layer].Get(); }

 private:
  static constexpr U32 kLayers = kShaderLayerCount;

  IFXRESULT MarkEntry(ScenePalette palette, U32 index);
  // The material's settings for the layer (entry 0 stands in for one that
  // cannot be fetched); false when neither can be.
  bool ReadMaterial(RenderMaterial& out, F32* opacity);
  // Binds and sets up one used layer's texture unit and generates its
  // coordinates; *bound is whether a texture went to the unit.
  IFXRESULT RenderLayer(IFXRenderLayer& layer, U32 index, ShaderMeshEntry& entry, MeshLayerRecord* record,
                        IFXView* view, IFXLight** lights, U32 lightCount, F32 shininess, bool* bound);
  IFXRESULT DrawPass(IFXRenderLayer& layer, IFXView* view, IFXLight** lights, U32 lightCount);
  // False when fetching the palette or its entry failed for a reason other
  // than a missing resource.
  bool PassPriority(ScenePalette palette, U32 index, U32 priority, U32 recursive, U32 promotionOnly);

  U32 m_channels = kChannelMaterial | kChannelBase;
  U32 m_alphaTextureLayers = 0;
  U32 m_materialID = 0;
  U32 m_textureIDs[kLayers] = {};
  F32 m_intensities[kLayers] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  U32 m_blendFunctions[kLayers] = {kBlendMultiply, kBlendMultiply, kBlendMultiply, kBlendMultiply,
                                   kBlendMultiply, kBlendMultiply, kBlendMultiply, kBlendMultiply};
  U32 m_blendSources[kLayers] = {kBlendSourceConstant, kBlendSourceConstant, kBlendSourceConstant,
                                 kBlendSourceConstant, kBlendSourceConstant, kBlendSourceConstant,
                                 kBlendSourceConstant, kBlendSourceConstant};
  U32 m_textureModes[kLayers] = {};
  F32 m_blendConstants[kLayers] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
  IFXPtr<IFXUVGenerator> m_generators[kLayers];
  UVMapParams m_mapParams[kLayers];
  U32 m_repeats[kLayers] = {1, 1, 1, 1, 1, 1, 1, 1};
  U32 m_opacityTextureID = 0;
  F32 m_opacityIntensity = 1.0f;
};
