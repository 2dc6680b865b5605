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
  // Needs the render layer, which is not built: IFX_E_NOT_SUPPORTED.
  IFXRESULT DisableLight(IFXRenderLayer* layer, U32 number) override;
  // Needs the render layer, which is not built: does nothing.
  void ApplyLight(IFXRenderLayer* layer, U32 number) override;

 private:
  U32 m_lightIndex = 0;
};
