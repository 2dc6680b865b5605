#pragma once
// What every shader answers: the marker operations, then its switches, its
// place in a chain of shaders drawn one after another with the same shader
// data, and the play-time render pass.

#include "IFXMarker.h"

class IFXLight;
class IFXRenderLayer;
class IFXShaderData;
class IFXView;

inline constexpr IFXIID IID_IFXShader{"c941d4e1-cf85-11d3-94bc-00a0c9a0fbae"};

class IFXShader : public IFXMarker {
 public:
  static constexpr const IFXIID& kIID = IID_IFXShader;

  // 1 at creation; a disabled shader draws nothing of its own (its next
  // shader still runs).
  virtual U32 GetEnabled() = 0;
  virtual void SetEnabled(U32 enabled) = 0;
  // 1 at creation.
  virtual U32 GetRenderFlag() = 0;
  // 1 when the shader must be drawn with the transparent objects.
  virtual U32 IsTransparent() = 0;
  // 0 at creation; stored and returned.
  virtual U32 GetRenderMode() = 0;
  virtual void SetRenderMode(U32 mode) = 0;
  // The next shader with a reference (null at the end). IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetNextShader(IFXShader** out) = 0;
  // Keeps the new one (null ends the chain), then lets go of the old one.
  // IFX_SUCCESS.
  virtual IFXRESULT SetNextShader(IFXShader* shader) = 0;
  // The shader data, without a reference (null when none). IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetShaderData(IFXShaderData** out) = 0;
  // Keeps the new one, then lets go of the old one. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT SetShaderData(IFXShaderData* data) = 0;
  // -1 at creation. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetIndex(I32* out) = 0;
  virtual IFXRESULT SetIndex(I32 index) = 0;
  // Play-time drawing of the shader data's meshes with the frame's view and
  // lights through the render layer, then the next shader's pass.
  virtual IFXRESULT Render(IFXRenderLayer* layer, IFXView* view, IFXLight** lights, U32 lightCount) = 0;
  // The word the shader blocks of every kind but the lit texture carry:
  // every shader answers its enabled word.
  virtual U32 GetShaderWord() = 0;
};
