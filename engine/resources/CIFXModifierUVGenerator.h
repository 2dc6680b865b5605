#pragma once
// The UV-generator modifier: regenerates one texture-coordinate layer of
// every mesh of its model data when it is drawn and something changed.

#include "CIFXModifier.h"
#include "IFXComponent.h"
#include "IFXModifierUVGenerator.h"
#include "IFXUVGenerator.h"
#include "UVMapParams.h"

class CIFXModifierUVGenerator final
    : public IFXComponent<CIFXModifierUVGenerator, CIFXModifier<IFXModifierUVGenerator>> {
 public:
  using Answered = IFXInterfaceList<IFXModifierUVGenerator, IFXModifier, IFXMarker>;

  CIFXModifierUVGenerator();

  // IFXMarker: the scene graph's mesh factory goes into the parameters and
  // the generator is made. The factory query's or the creation's failure.
  IFXRESULT SetSceneGraph(IFXSceneGraph* sceneGraph) override;

  // IFXModifier: generates when something changed, then hands the drawing on
  // down the chain (the last link draws the data source).
  // IFX_E_NULL_ARGUMENT (layer, model, lights or view null),
  // IFX_E_NOT_SET_UP (no generator or no model data), the generation's
  // failure.
  IFXRESULT Render(IFXRenderLayer* layer, IFXModel* model, IFXModifierParam* param, U32 lightCount,
                   IFXLight** lights, IFXView* view) override;

  // IFXModifierUVGenerator
  IFXRESULT GetSource(U32* out) override;
  IFXRESULT GetMapperMode(U32* out) override;
  IFXRESULT GetTextureTransform(Matrix4x4* out) override;
  IFXRESULT GetTextureLayer(U32* out) override;
  IFXRESULT SetSource(U32 source) override;
  IFXRESULT SetMapperMode(U32 mode) override;
  IFXRESULT SetTextureTransform(const Matrix4x4* transform) override;
  IFXRESULT SetTextureLayer(U32 layer) override;

  // Whether the next Render generates.
  U32 IsDirty() const { return m_dirty; }

 private:
  IFXRESULT GenerateLayers();

  IFXPtr<IFXUVGenerator> m_generator;
  U32 m_dirty = 1;
  UVMapParams m_params;
};
