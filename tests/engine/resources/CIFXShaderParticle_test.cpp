#include "CIFXShaderParticle.h"

#include <gtest/gtest.h>

#include "ComponentRegistry.h"
#include "IFXShaderLitTexture.h"

namespace {

// Apart from its render pass (which needs the render layer) the particle
// shader is its shader base; it is never transparent.
TEST(ShaderParticle, IsItsShaderBaseAndNeverTransparent) {
  IFXPtr<IFXShaderParticle> particle;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXShaderParticle, particle), IFX_SUCCESS);
  EXPECT_EQ(particle->IsTransparent(), 0u);
  EXPECT_EQ(particle->GetEnabled(), 1u);
  particle->SetEnabled(0);
  EXPECT_EQ(particle->GetShaderWord(), 0u);  // the enabled word
  EXPECT_EQ(particle->GetRenderFlag(), 1u);
  particle->SetRenderMode(3);
  EXPECT_EQ(particle->GetRenderMode(), 3u);
  I32 index = 0;
  ASSERT_EQ(particle->SetIndex(4), IFX_SUCCESS);
  ASSERT_EQ(particle->GetIndex(&index), IFX_SUCCESS);
  EXPECT_EQ(index, 4);
  EXPECT_EQ(particle->Render(nullptr, nullptr, nullptr, 0), IFX_SUCCESS);  // disabled, and no next shader
  EXPECT_EQ(particle->GetPriority(), 256u);

  for (const IFXIID* iid : {&IID_IFXBaseInterface, &IID_IFXShader, &IID_IFXMarker}) {
    IFXPtr<IFXBaseInterface> answered;
    EXPECT_EQ(particle->QueryInterface(*iid, answered.Receive()), IFX_SUCCESS);
  }
  void* other = &other;
  EXPECT_EQ(particle->QueryInterface(IID_IFXShaderLitTexture, &other), IFX_E_NOT_SUPPORTED);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(particle->QueryInterface(IID_IFXShader, nullptr), IFX_E_NULL_ARGUMENT);
}

}  // namespace
