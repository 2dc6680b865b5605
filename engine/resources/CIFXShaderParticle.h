#pragma once
// The particle shader every scene graph keeps (not a palette entry): draws
// a particle list of its shader data as textured, coloured points. Apart
// from its render pass it is its shader base; it is never transparent.

#include "CIFXShader.h"
#include "IFXComponent.h"
#include "IFXShaderParticle.h"

class CIFXShaderParticle final : public IFXComponent<CIFXShaderParticle, CIFXShader<IFXShaderParticle>> {
 public:
  using Answered = IFXInterfaceList<IFXShaderParticle, IFXShader, IFXMarker>;

  U32 IsTransparent() override { return 0; }
};
