#pragma once
// The lit-texture shader: a material (an index into the material palette)
// and up to eight texture layers (indices into the texture palette), each
// with an intensity, blending, a texture-coordinate mode, two transforms and
// a repeat flag. A channel word says which channels are in use; bit
// (16 + layer) marks layer `layer` as used.
//
// By-channel operations take a ShaderChannel value and act on the layer the
// channel names (the lowest set bit of its high half; Opacity and Bump name
// none): IFX_E_OUT_OF_RANGE for a channel without a layer. By-layer
// operations take a layer 0 to 7: IFX_E_OUT_OF_RANGE above 7,
// IFX_E_NULL_ARGUMENT for a null out (GetLayerTextureID and
// GetLayerIntensity test the out before the layer, the other getters after).
// Setters store their values unchecked.

#include "IFXShader.h"

class Matrix4x4;

inline constexpr IFXIID IID_IFXShaderLitTexture{"90656a62-0366-11d4-8905-444553540000"};

// The bits of the channel word.
enum ShaderChannel : U32 {
  kChannelMaterial = 0x1,
  kChannelBase = 0x10002,              // layer 0
  kChannelDiffuseLighting = 0x20020,   // layer 1
  kChannelReflection = 0x40040,        // layer 2
  kChannelGloss = 0x80010,             // layer 3
  kChannelSpecularLighting = 0x100080, // layer 4
  kChannelOpacity = 0x4,               // its own texture and intensity
  kChannelBump = 0x8,
  kChannelDiffuseTint = 0x1000,  // textured surfaces keep the material's diffuse colour
  kChannelRenderState = 0x2000,
  kChannelLines = 0x4000,
  kChannelPoints = 0x8000,
};
inline constexpr U32 kShaderLayerCount = 8;
inline constexpr U32 kShaderLayerShift = 16;  // bit (16 + layer): the layer is used

enum BlendFunction : U32 { kBlendReplace = 0, kBlendAdd = 1, kBlendMultiply = 2, kBlendBlend = 3 };
enum BlendSource : U32 { kBlendSourceAlpha = 0, kBlendSourceConstant = 1 };
// The texture modes as the shader stores them.
enum TextureMode : U32 {
  kTextureModeNone = 0,
  kTextureModePlanar = 1,
  kTextureModeCylindrical = 2,
  kTextureModeSpherical = 3,
  kTextureModeReflection = 4,
  kTextureModeDiffuseLighting = 5,
  kTextureModeSpecularLighting = 6,
};

class IFXShaderLitTexture : public IFXShader {
 public:
  static constexpr const IFXIID& kIID = IID_IFXShaderLitTexture;

  // 0x10003 at creation (Material and Base).
  virtual U32 GetChannels() = 0;
  // Stored unchecked. IFX_SUCCESS.
  virtual IFXRESULT SetChannels(U32 channels) = 0;
  // Bit (16 + layer) while that layer's texture has four bytes per pixel.
  virtual U32 GetAlphaTextureLayers() = 0;
  virtual IFXRESULT SetAlphaTextureLayers(U32 layers) = 0;
  // The material palette index (0 at creation).
  virtual U32 GetMaterialID() = 0;
  virtual IFXRESULT SetMaterialID(U32 id) = 0;

  // Texture ID and intensity by channel take only the five named layer
  // channels and Opacity (its own texture ID and intensity); any other
  // value: IFX_E_OUT_OF_RANGE.
  virtual IFXRESULT GetTextureID(U32 channel, U32* out) = 0;
  virtual IFXRESULT GetLayerTextureID(U32 layer, U32* out) = 0;
  // Stores the ID and sets the blending and texture mode the channel goes
  // with (DiffuseLighting, Reflection, Gloss, SpecularLighting); never
  // changes the channel word. IFX_SUCCESS for every listed channel.
  virtual IFXRESULT SetTextureID(U32 channel, U32 id) = 0;
  virtual IFXRESULT SetLayerTextureID(U32 layer, U32 id) = 0;
  virtual IFXRESULT GetIntensity(U32 channel, F32* out) = 0;
  virtual IFXRESULT GetLayerIntensity(U32 layer, F32* out) = 0;
  virtual IFXRESULT SetIntensity(U32 channel, F32 intensity) = 0;
  virtual IFXRESULT SetLayerIntensity(U32 layer, F32 intensity) = 0;
  // BlendFunction values.
  virtual IFXRESULT GetBlendFunction(U32 channel, U32* out) = 0;
  virtual IFXRESULT GetLayerBlendFunction(U32 layer, U32* out) = 0;
  virtual IFXRESULT SetBlendFunction(U32 channel, U32 function) = 0;
  virtual IFXRESULT SetLayerBlendFunction(U32 layer, U32 function) = 0;
  // BlendSource values.
  virtual IFXRESULT GetBlendSource(U32 channel, U32* out) = 0;
  virtual IFXRESULT GetLayerBlendSource(U32 layer, U32* out) = 0;
  virtual IFXRESULT SetBlendSource(U32 channel, U32 source) = 0;
  virtual IFXRESULT SetLayerBlendSource(U32 layer, U32 source) = 0;
  virtual IFXRESULT GetBlendConstant(U32 channel, F32* out) = 0;
  virtual IFXRESULT GetLayerBlendConstant(U32 layer, F32* out) = 0;
  virtual IFXRESULT SetBlendConstant(U32 channel, F32 constant) = 0;
  virtual IFXRESULT SetLayerBlendConstant(U32 layer, F32 constant) = 0;
  // TextureMode values.
  virtual IFXRESULT GetTextureMode(U32 channel, U32* out) = 0;
  virtual IFXRESULT GetLayerTextureMode(U32 layer, U32* out) = 0;
  virtual IFXRESULT SetTextureMode(U32 channel, U32 mode) = 0;
  // Stores the mode, makes the layer's UV generator when it has none (its
  // failure is returned), then IFX_E_OUT_OF_RANGE for a mode above 6 (the
  // stored mode keeps the value, the mapper mode is unchanged); otherwise
  // the layer's mapper mode follows the mode.
  virtual IFXRESULT SetLayerTextureMode(U32 layer, U32 mode) = 0;
  // The address of the layer's transform inside the shader (no copy).
  virtual IFXRESULT GetTextureTransform(U32 channel, Matrix4x4** out) = 0;
  virtual IFXRESULT GetLayerTextureTransform(U32 layer, Matrix4x4** out) = 0;
  // Copies the matrix. IFX_E_NULL_ARGUMENT also for a null matrix.
  virtual IFXRESULT SetTextureTransform(U32 channel, const Matrix4x4* transform) = 0;
  virtual IFXRESULT SetLayerTextureTransform(U32 layer, const Matrix4x4* transform) = 0;
  virtual IFXRESULT GetWrapTransform(U32 channel, Matrix4x4** out) = 0;
  virtual IFXRESULT GetLayerWrapTransform(U32 layer, Matrix4x4** out) = 0;
  virtual IFXRESULT SetWrapTransform(U32 channel, const Matrix4x4* transform) = 0;
  virtual IFXRESULT SetLayerWrapTransform(U32 layer, const Matrix4x4* transform) = 0;
  // 1 at creation.
  virtual IFXRESULT GetRepeat(U32 channel, U32* out) = 0;
  virtual IFXRESULT GetLayerRepeat(U32 layer, U32* out) = 0;
  virtual IFXRESULT SetRepeat(U32 channel, U32 repeat) = 0;
  virtual IFXRESULT SetLayerRepeat(U32 layer, U32 repeat) = 0;
  // 1 while channel bit DiffuseTint is set.
  virtual U32 GetDiffuseTint() = 0;
  // Nonzero sets channel bit DiffuseTint, zero clears it.
  virtual void SetDiffuseTint(U32 flag) = 0;
  // The scene graph, without a reference. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetSceneGraph(IFXSceneGraph** out) = 0;
};
