#pragma once
// The model resource component: a modifier at the head of its own chain,
// whose data source is its CIFXModelData, with the resolution controller and
// update builder of its CLOD geometry.

#include "CIFXModifier.h"
#include "IFXComponent.h"
#include "IFXModelData.h"
#include "IFXModelResource.h"

class CIFXModelResource final : public IFXComponent<CIFXModelResource, CIFXModifier<IFXModelResource>> {
 public:
  using Answered = IFXInterfaceList<IFXModelResource, IFXModifier, IFXMarker>;

  CIFXModelResource();
  ~CIFXModelResource();

  // IFXMarker: a new model data as data source.
  IFXRESULT SetSceneGraph(IFXSceneGraph* sceneGraph) override;

  // IFXModifier
  IFXRESULT SetDataSource(IFXBaseInterface* dataSource) override;
  IFXRESULT Update(IFXNode* node, IFXModifierParam* param) override;
  // In the automatic mode (1) first chooses the resolution from how large
  // the model appears in the view; then draws through the chain.
  // IFX_E_NULL_ARGUMENT for a null model or view.
  IFXRESULT Render(IFXRenderLayer* layer, IFXModel* model, IFXModifierParam* param, U32 lightCount,
                   IFXLight** lights, IFXView* view) override;

  // IFXModelResource
  IFXRESULT GetResolutionMode(I32* out) override;
  IFXRESULT SetResolutionMode(I32 mode) override;
  IFXRESULT GetResolutionBias(F32* out) override;
  IFXRESULT SetResolutionBias(F32 bias) override;
  IFXRESULT GetResolutionCount(U32* out) override;
  IFXRESULT GetResolutionFactor(F32* out) override;
  IFXRESULT SetResolutionFactor(F32 factor) override;
  IFXRESULT GetResolutionController(ResolutionController** out) override;
  IFXRESULT GetUpdateBuilder(ResolutionUpdateBuilder** out) override;
  IFXRESULT SetModelData(IFXModelData* modelData, ResolutionController* controller,
                         ResolutionUpdateBuilder* builder) override;
  IFXRESULT GetStylePalette(IFXPalette** out) override;
  IFXRESULT GetStyle(U32 index, IFXStyle** out) override;

  // The automatic value as a factor: in [0, count] (NaN as 0), divided by
  // the count. An empty sphere or a view at the model gives 0/0.
  static F32 FactorOfValue(F64 value, U32 count);

 private:
  IFXModifier* AsModifier() { return this; }
  IFXPtr<IFXModelData> ModelData();
  // Replaces the data source; a model data left behind forgets this owner.
  void TakeDataSource(IFXBaseInterface* dataSource);
  void DropResolution();
  IFXRESULT StartResolution(IFXModelData& modelData);

  // The factor the automatic mode asks for: (radius x view height x bias x
  // 2000) / (distance x field of view) in perspective, (radius x view
  // height x bias x 500) / ortho height otherwise, as a factor.
  F32 ViewFactor(IFXModel& model, IFXView& view, U32 count) const;

  ResolutionController* m_controller = nullptr;
  ResolutionUpdateBuilder* m_builder = nullptr;
  I32 m_resolutionMode = 1;
  F32 m_resolutionBias = 1.0f;
  F32 m_resolutionFactor = 1.0f;
};
