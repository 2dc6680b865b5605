#pragma once
// A node that places a light resource of the light palette in the scene, by
// palette index.

#include "CIFXNode.h"
#include "IFXComponent.h"
#include "IFXLight.h"

class CIFXLight final : public IFXComponent<CIFXLight, CIFXNode<IFXLight>> {
 public:
  using Answered = IFXInterfaceList<IFXLight, IFXNode, IFXMarker>;

  // IFXMarker: the light resource goes with the node.
  IFXRESULT Mark() override;
  void SetPriority(U32 priority, U32 recursive, U32 promotionOnly) override;

  // IFXLight
  IFXRESULT GetLightResource(IFXLightResource** out) override;
  IFXRESULT GetLightResourceIndex(U32* index) override;
  IFXRESULT SetLightResourceIndex(U32 index) override;
  // The layer's Disable(kRenderLight, number). IFX_E_NULL_ARGUMENT.
  IFXRESULT DisableLight(IFXRenderLayer* layer, U32 number) override;
  // An ambient light adds its colour to the layer's global ambient colour;
  // any other is set up as light `number` in the light's world transform and
  // switched on. Nothing without a layer or a resource.
  void ApplyLight(IFXRenderLayer* layer, U32 number) override;

  // IFXNode: the light's debug marks (0x100 sphere, 0x10 axes, 4 colour,
  // 8 range). IFX_E_NULL_ARGUMENT without a layer when a mark is asked for.
  IFXRESULT Draw(IFXRenderLayer* layer, U32 lightCount, IFXLight** lights, IFXView* view) override;

 private:
  U32 m_lightIndex = 0;
};
