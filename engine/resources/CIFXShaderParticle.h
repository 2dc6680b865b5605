#pragma once
// The particle shader every scene graph keeps (not a palette entry): draws
// the particle list of its shader data (word 4) as textured, coloured points
// whose size and colour move from the list's start to its end values over
// each particle's age or its distance from the origin. Apart from its render
// pass it is its shader base; it is never transparent.

#include "AuthorArray.h"
#include "CIFXShader.h"
#include "IFXComponent.h"
#include "IFXRenderLayer.h"
#include "IFXShaderData.h"
#include "IFXShaderParticle.h"

class CIFXShaderParticle final : public IFXComponent<CIFXShaderParticle, CIFXShader<IFXShaderParticle>> {
 public:
  using Answered = IFXInterfaceList<IFXShaderParticle, IFXShader, IFXMarker>;

  U32 IsTransparent() override { return 0; }
  // A disabled shader draws nothing and runs the next one.
  // IFX_E_NULL_ARGUMENT without layer, view or light list;
  // IFX_E_NOT_SET_UP without shader data or particle list; IFX_E_NO_MEMORY.
  IFXRESULT Render(IFXRenderLayer* layer, IFXView* view, IFXLight** lights, U32 lightCount) override;

  // Each particle's place between the start and the end values: age over
  // lifetime, or where its squared distance from the origin lies between
  // the list's smallest (at most 1e8) and largest (at least 0); 0 when they
  // are equal.
  static IFXRESULT Interpolants(const ParticleList& list, AuthorArray<F32>& out);

 private:
  IFXRESULT DrawParticles(IFXRenderLayer& layer, const ParticleList& list);
};
