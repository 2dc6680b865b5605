#include "BuilderTarget.h"

#include <gtest/gtest.h>

#include "ComponentRegistry.h"
#include "IFXShaderLitTexture.h"
#include "SceneBuilder.h"

namespace {

// The one operation the target does itself: a texture bound to a shader
// channel turns the channel on and, with a blend, sets its blend constant.
TEST(BuilderTarget, BindsATextureToAShaderChannel) {
  SceneBuilder builder;
  BuilderTarget target(builder);
  IFXPtr<IFXShaderLitTexture> shader;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXShaderLitTexture, shader), IFX_SUCCESS);
  const U32 channels = shader->GetChannels();
  EXPECT_EQ(target.BindShaderTexture(1, shader.Get(), 0x80010, 5, 0.25f), IFX_SUCCESS);
  EXPECT_EQ(target.BindShaderTexture(1, shader.Get(), 0x10002, 3, std::nullopt), IFX_SUCCESS);
  U32 texture = 0;
  F32 blend = 0.0f;
  EXPECT_EQ(shader->GetTextureID(0x80010, &texture), IFX_SUCCESS);
  EXPECT_EQ(texture, 5u);
  EXPECT_EQ(shader->GetTextureID(0x10002, &texture), IFX_SUCCESS);
  EXPECT_EQ(texture, 3u);
  EXPECT_EQ(shader->GetChannels(), channels | 0x80010 | 0x10002);
  EXPECT_EQ(shader->GetBlendConstant(0x80010, &blend), IFX_SUCCESS);
  EXPECT_EQ(blend, 0.25f);
  EXPECT_EQ(shader->GetBlendConstant(0x10002, &blend), IFX_SUCCESS);
  EXPECT_EQ(blend, 0.5f) << "no blend given: the default stays";
  EXPECT_EQ(target.BindShaderTexture(1, nullptr, 0x10002, 3, std::nullopt), IFX_E_NULL_ARGUMENT);
}

}  // namespace
