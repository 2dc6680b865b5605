#pragma once
// A modifier that regenerates one texture-coordinate layer of its model
// data's meshes when it is drawn, after any change of its settings or of
// the model's geometry. Setters schedule the generation.

#include "IFXModifier.h"

class Matrix4x4;

inline constexpr IFXIID IID_IFXModifierUVGenerator{"d5a1d272-1baa-11d4-a121-00a0c9a0f93b"};

class IFXModifierUVGenerator : public IFXModifier {
 public:
  static constexpr const IFXIID& kIID = IID_IFXModifierUVGenerator;

  // What the mapping projects: 0 positions, 1 normals. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetSource(U32* out) = 0;
  // UVMapperMode (0 planar at creation). IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetMapperMode(U32* out) = 0;
  // The matrix SetTextureTransform was given (identity at creation).
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetTextureTransform(Matrix4x4* out) = 0;
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetTextureLayer(U32* out) = 0;
  // Stored unchecked. IFX_SUCCESS.
  virtual IFXRESULT SetSource(U32 source) = 0;
  virtual IFXRESULT SetMapperMode(U32 mode) = 0;
  // Kept transposed. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT SetTextureTransform(const Matrix4x4* transform) = 0;
  // Schedules a generation only when the layer changes. IFX_E_OUT_OF_RANGE
  // above 7.
  virtual IFXRESULT SetTextureLayer(U32 layer) = 0;
};
