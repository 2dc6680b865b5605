#pragma once
// A model's shader choice: one shader-palette index per mesh of its model
// resource.

#include "IFXBaseInterface.h"

class IFXSceneGraph;
class KitString;

inline constexpr IFXIID IID_IFXStyle{"1a588cf2-d2c3-11d3-a106-00a0c9a0f93b"};

class IFXStyle : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXStyle;

  // Resizes to `count` indices, keeping the first ones, new ones 0; keeps the
  // scene graph without a reference. IFX_E_NULL_ARGUMENT, IFX_E_NO_MEMORY.
  virtual IFXRESULT SetSize(U32 count, IFXSceneGraph* sceneGraph) = 0;
  // IFX_E_NULL_ARGUMENT, IFX_E_OUT_OF_RANGE.
  virtual IFXRESULT GetShaderIndex(U32 index, U32* shaderIndex) = 0;
  // The name of the shader mesh `index` uses. IFX_E_NULL_ARGUMENT,
  // IFX_E_OUT_OF_RANGE, the palette's failure.
  virtual IFXRESULT GetShaderName(U32 index, KitString* name) = 0;
  // As IFXPalette::GetNameText of the shader (buffer of *length + 1 bytes).
  virtual IFXRESULT GetShaderNameText(U32 index, char* buffer, U32* length) = 0;
  // IFX_E_OUT_OF_RANGE.
  virtual IFXRESULT SetShaderIndex(U32 index, U32 shaderIndex) = 0;
};
