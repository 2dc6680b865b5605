/*
 * Tests a texture shader in three stages, each fixture building on the one before. The first
 * checks a lone shader, whose eight layers are reached by layer number or by channel word. The
 * second puts it into a scene graph with counting fakes in the palettes, to see what marks and
 * priorities are passed on. The third adds a material, textures, a mesh and shader data, then
 * renders into a layer that records its calls. Shader data must be set before Render, with word 3
 * pointing to the mesh entry and word 6 to the record pointer.
 */
#include "CIFXShaderLitTexture.h"

#include <gtest/gtest.h>

#include <vector>

#include "ComponentRegistry.h"
#include "ComponentTestKit.h"
#include "IFXMaterialResource.h"
#include "IFXPalette.h"
#include "IFXSceneGraph.h"
#include "IFXShaderData.h"
#include "IFXShaderParticle.h"
#include "IFXTextureImage.h"
#include "IFXTextureManager.h"
#include "IFXTextureObject.h"
#include "Matrix4x4.h"
#include "MeshFactory.h"
#include "MeshLayerRecord.h"
#include "MeshTestKit.h"
#include "RecordingRenderLayer.h"
#include "SceneFakes.h"
#include "TextureTestKit.h"

namespace {

using fakes::FakeMarker;

class ShaderLitTextureTest : public ::testing::Test {
 protected:
  IFXPtr<IFXShaderLitTexture> m_shader = Make<IFXShaderLitTexture>(CID_CIFXShaderLitTexture);
  // The tests need the concrete class to look at each layer's mapping parameters and UV generator.
  CIFXShaderLitTexture& Shader() { return *static_cast<CIFXShaderLitTexture*>(m_shader.Get()); }
};

TEST_F(ShaderLitTextureTest, ANewShaderHasItsDefaultsOnEveryLayer) {
  // The high half of the channel word has one bit per layer, starting at bit 16. Here only 0x10000
  // is set, so a new shader uses layer 0 alone although all eight layers have settings.
  EXPECT_EQ(m_shader->GetChannels(), 0x10003u);
  EXPECT_EQ(m_shader->GetAlphaTextureLayers(), 0u);
  EXPECT_EQ(m_shader->GetMaterialID(), 0u);
  EXPECT_EQ(m_shader->GetDiffuseTint(), 0u);
  EXPECT_EQ(m_shader->GetEnabled(), 1u);
  EXPECT_EQ(m_shader->GetShaderWord(), 1u);
  EXPECT_EQ(m_shader->GetRenderFlag(), 1u);
  EXPECT_EQ(m_shader->GetRenderMode(), 0u);
  EXPECT_EQ(m_shader->GetPriority(), 256u);
  I32 index = 0;
  ASSERT_EQ(m_shader->GetIndex(&index), IFX_SUCCESS);
  EXPECT_EQ(index, -1);
  U32 id = 9;
  F32 value = 0.0f;
  ASSERT_EQ(m_shader->GetTextureID(kChannelOpacity, &id), IFX_SUCCESS);
  EXPECT_EQ(id, 0u);
  ASSERT_EQ(m_shader->GetIntensity(kChannelOpacity, &value), IFX_SUCCESS);
  EXPECT_EQ(value, 1.0f);

  for (U32 layer = 0; layer < 8; ++layer) {
    SCOPED_TRACE(layer);
    U32 word = 9;
    // The variable is reused for several settings, so each comparison relies on the getter before
    // it having succeeded.
    ASSERT_EQ(m_shader->GetLayerTextureID(layer, &word), IFX_SUCCESS);
    EXPECT_EQ(word, 0u);
    ASSERT_EQ(m_shader->GetLayerIntensity(layer, &value), IFX_SUCCESS);
    EXPECT_EQ(value, 1.0f);
    ASSERT_EQ(m_shader->GetLayerBlendFunction(layer, &word), IFX_SUCCESS);
    EXPECT_EQ(word, 2u);
    ASSERT_EQ(m_shader->GetLayerBlendSource(layer, &word), IFX_SUCCESS);
    EXPECT_EQ(word, 1u);
    ASSERT_EQ(m_shader->GetLayerBlendConstant(layer, &value), IFX_SUCCESS);
    EXPECT_EQ(value, 0.5f);
    ASSERT_EQ(m_shader->GetLayerTextureMode(layer, &word), IFX_SUCCESS);
    EXPECT_EQ(word, 0u);
    ASSERT_EQ(m_shader->GetLayerRepeat(layer, &word), IFX_SUCCESS);
    EXPECT_EQ(word, 1u);
    Matrix4x4* transform = nullptr;
    ASSERT_EQ(m_shader->GetLayerTextureTransform(layer, &transform), IFX_SUCCESS);
    EXPECT_EQ(*transform, Matrix4x4());
    ASSERT_EQ(m_shader->GetLayerWrapTransform(layer, &transform), IFX_SUCCESS);
    EXPECT_EQ(*transform, Matrix4x4());
    const UVMapParams& params = Shader().GetMapParams(layer);
    // Mapper mode 6 is the counterpart of texture mode 0, the default read a few lines above. The
    // two numberings differ.
    EXPECT_EQ(params.mapperMode, 6u);
    EXPECT_EQ(params.textureLayer, layer);
    // There is no mesh factory until a scene graph is set.
    EXPECT_EQ(params.meshFactory, nullptr);
    EXPECT_NE(Shader().GetUVGenerator(layer), nullptr);
  }
  for (const IFXIID* iid : {&IID_IFXBaseInterface, &IID_IFXShader, &IID_IFXMarker}) {
    IFXPtr<IFXBaseInterface> answered;
    EXPECT_EQ(m_shader->QueryInterface(*iid, answered.Receive()), IFX_SUCCESS);
  }
  // Starts as a non-null address, so the null check proves that a failed query clears its output.
  void* other = &other;
  EXPECT_EQ(m_shader->QueryInterface(IID_IFXShaderParticle, &other), IFX_E_NOT_SUPPORTED);
  EXPECT_EQ(other, nullptr);
  // The render layer is null too, but the missing shader data is noticed first. With shader data
  // set, the same call answers IFX_E_NULL_ARGUMENT.
  EXPECT_EQ(m_shader->Render(nullptr, nullptr, nullptr, 0), IFX_E_NOT_SET_UP);  // no shader data
}

// By channel, a setting goes to the lowest layer bit of the channel's high
// half; Material names no layer, Opacity and Bump are refused.
TEST_F(ShaderLitTextureTest, ChannelsNameTheirLowestLayer) {
  // Layer n gets the value 10 + n, so the number read back through a channel tells which layer it
  // went to.
  for (U32 layer = 0; layer < 8; ++layer) ASSERT_EQ(m_shader->SetLayerBlendFunction(layer, 10 + layer), IFX_SUCCESS);
  // 0x30000 has the bits of layers 0 and 1, and the lower one wins. 0x800000 is bit 23, the last
  // layer, while 0x1000000 is bit 24 and names none. In 0x10004 the low half has no influence on
  // the choice.
  const struct {
    U32 channel;
    IFXRESULT result;
    U32 layer;
  } cases[] = {
      {kChannelBase, IFX_SUCCESS, 0},        {kChannelDiffuseLighting, IFX_SUCCESS, 1},
      {kChannelReflection, IFX_SUCCESS, 2},  {kChannelGloss, IFX_SUCCESS, 3},
      {kChannelSpecularLighting, IFX_SUCCESS, 4}, {0x30000, IFX_SUCCESS, 0},
      {0x800000, IFX_SUCCESS, 7},            {0x10004, IFX_SUCCESS, 0},
      {kChannelMaterial, IFX_E_OUT_OF_RANGE, 0}, {kChannelOpacity, IFX_E_OUT_OF_RANGE, 0},
      {kChannelBump, IFX_E_OUT_OF_RANGE, 0}, {0x1000000, IFX_E_OUT_OF_RANGE, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    U32 function = 99;
    EXPECT_EQ(m_shader->GetBlendFunction(c.channel, &function), c.result);
    if (c.result == IFX_SUCCESS) {
      EXPECT_EQ(function, 10 + c.layer);
    }
    // The setter has to accept and refuse the same channel words as the getter.
    EXPECT_EQ(m_shader->SetRepeat(c.channel, 0), c.result);
  }
  // The texture ID and intensity take only the named channels.
  U32 id = 0;
  // The same word was good enough for the blend function above. Here it is refused because it is a
  // combination and not one of the named channels.
  EXPECT_EQ(m_shader->GetTextureID(0x30000, &id), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(m_shader->SetIntensity(kChannelMaterial, 0.5f), IFX_E_OUT_OF_RANGE);
  ASSERT_EQ(m_shader->SetIntensity(kChannelGloss, 0.25f), IFX_SUCCESS);
  F32 intensity = 0.0f;
  // The channel and the layer number lead to the same stored value: what was set for Gloss is read
  // back from layer 3.
  ASSERT_EQ(m_shader->GetLayerIntensity(3, &intensity), IFX_SUCCESS);
  EXPECT_EQ(intensity, 0.25f);
  // Opacity has no layer, yet its intensity and its texture ID can be stored and read back.
  ASSERT_EQ(m_shader->SetIntensity(kChannelOpacity, 0.75f), IFX_SUCCESS);
  ASSERT_EQ(m_shader->GetIntensity(kChannelOpacity, &intensity), IFX_SUCCESS);
  EXPECT_EQ(intensity, 0.75f);
}

// Layers above 7 and null outs: the texture ID and intensity getters test
// the out first, the others the layer.
TEST_F(ShaderLitTextureTest, LayerArgumentsAreCheckedInTheirOrder) {
  U32 word = 0;
  F32 value = 0.0f;
  Matrix4x4* transform = nullptr;
  const Matrix4x4 identity;
  // All the calls run while the table is being built, in the order listed. Layer 8 is the first
  // invalid one. Passing it together with a null output shows which of the two each getter looks
  // at first.
  const struct {
    const char* what;
    IFXRESULT result, expected;
  } cases[] = {
      {"texture id 8, null", m_shader->GetLayerTextureID(8, nullptr), IFX_E_NULL_ARGUMENT},
      {"intensity 8, null", m_shader->GetLayerIntensity(8, nullptr), IFX_E_NULL_ARGUMENT},
      {"blend function 8, null", m_shader->GetLayerBlendFunction(8, nullptr), IFX_E_OUT_OF_RANGE},
      {"repeat 8, null", m_shader->GetLayerRepeat(8, nullptr), IFX_E_OUT_OF_RANGE},
      {"transform 8, null", m_shader->GetLayerTextureTransform(8, nullptr), IFX_E_OUT_OF_RANGE},
      {"texture id 8", m_shader->GetLayerTextureID(8, &word), IFX_E_OUT_OF_RANGE},
      {"blend constant 0, null", m_shader->GetLayerBlendConstant(0, nullptr), IFX_E_NULL_ARGUMENT},
      {"wrap 0, null", m_shader->GetLayerWrapTransform(0, nullptr), IFX_E_NULL_ARGUMENT},
      {"set texture id 8", m_shader->SetLayerTextureID(8, 1), IFX_E_OUT_OF_RANGE},
      {"set intensity 8", m_shader->SetLayerIntensity(8, value), IFX_E_OUT_OF_RANGE},
      {"set mode 8", m_shader->SetLayerTextureMode(8, 1), IFX_E_OUT_OF_RANGE},
      {"set transform 8", m_shader->SetLayerTextureTransform(8, &identity), IFX_E_OUT_OF_RANGE},
      {"set transform null", m_shader->SetLayerWrapTransform(0, nullptr), IFX_E_NULL_ARGUMENT},
      {"set blend source 7", m_shader->SetLayerBlendSource(7, 77), IFX_SUCCESS},  // unchecked
      {"channel transform", m_shader->GetTextureTransform(kChannelReflection, &transform), IFX_SUCCESS},
      {"next shader, null", m_shader->GetNextShader(nullptr), IFX_E_NULL_ARGUMENT},
      {"shader data, null", m_shader->GetShaderData(nullptr), IFX_E_NULL_ARGUMENT},
      {"set shader data null", m_shader->SetShaderData(nullptr), IFX_E_NULL_ARGUMENT},
      {"index, null", m_shader->GetIndex(nullptr), IFX_E_NULL_ARGUMENT},
      {"scene graph, null", m_shader->GetSceneGraph(nullptr), IFX_E_NULL_ARGUMENT},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  Matrix4x4* layerTwo = nullptr;
  // Reflection stands for layer 2, so the pointer fetched by channel in the table and this one
  // must be the same address.
  ASSERT_EQ(m_shader->GetLayerTextureTransform(2, &layerTwo), IFX_SUCCESS);
  EXPECT_EQ(transform, layerTwo);  // the shader's own matrix, not a copy
}

// SetTextureID stores by the fixed table and gives the lighting and
// reflection layers their blending and mode; the channel word stays.
TEST_F(ShaderLitTextureTest, SetTextureIDAdjustsTheLayerItsChannelStandsFor) {
  struct Case {
    U32 channel;
    U32 layer;
    U32 function, source, mode, mapper;
    F32 constant;
    bool replacesBase;
  };
  const Case cases[] = {
      {kChannelBase, 0, 2, 1, 0, 6, 0.5f, false},          {kChannelDiffuseLighting, 1, 2, 1, 5, 4, 0.5f, true},
      {kChannelReflection, 2, 3, 1, 4, 3, 0.5f, false},    {kChannelGloss, 3, 2, 1, 0, 6, 0.5f, false},
      {kChannelSpecularLighting, 4, 1, 1, 6, 5, 0.5f, true},
  };
  // Each case needs a new shader, because the lighting channels also change layer 0 and that
  // change would carry over into the next case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    IFXPtr<IFXShaderLitTexture> shader = Make<IFXShaderLitTexture>(CID_CIFXShaderLitTexture);
    // The defaults, 1 and 0.5, are the very values reflection sets. Clearing them first makes it
    // visible that reflection writes them and that the other channels leave both at 0.
    for (U32 layer = 0; layer < 8; ++layer) {
      ASSERT_EQ(shader->SetLayerBlendSource(layer, 0), IFX_SUCCESS);
      ASSERT_EQ(shader->SetLayerBlendConstant(layer, 0.0f), IFX_SUCCESS);
    }
    ASSERT_EQ(shader->SetTextureID(c.channel, 5), IFX_SUCCESS);
    // Storing a texture ID does not put its layer into use. For a channel other than the base, the
    // caller still has to set the layer's bit.
    EXPECT_EQ(shader->GetChannels(), 0x10003u);
    U32 id = 0, function = 0, source = 0, mode = 0;
    F32 constant = 0.0f;
    ASSERT_EQ(shader->GetTextureID(c.channel, &id), IFX_SUCCESS);
    EXPECT_EQ(id, 5u);
    ASSERT_EQ(shader->GetLayerTextureID(c.layer, &id), IFX_SUCCESS);
    EXPECT_EQ(id, 5u);
    ASSERT_EQ(shader->GetLayerBlendFunction(c.layer, &function), IFX_SUCCESS);
    EXPECT_EQ(function, c.function);
    ASSERT_EQ(shader->GetLayerBlendSource(c.layer, &source), IFX_SUCCESS);
    EXPECT_EQ(source, c.channel == kChannelReflection ? 1u : 0u);
    ASSERT_EQ(shader->GetLayerBlendConstant(c.layer, &constant), IFX_SUCCESS);
    EXPECT_EQ(constant, c.channel == kChannelReflection ? 0.5f : 0.0f);
    ASSERT_EQ(shader->GetLayerTextureMode(c.layer, &mode), IFX_SUCCESS);
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(static_cast<CIFXShaderLitTexture*>(shader.Get())->GetMapParams(c.layer).mapperMode, c.mapper);
    // The two lighting channels change the blend function of layer 0 from its default 2 to 0.
    // Reflection and gloss leave it at 2.
    if (c.layer != 0) {
      ASSERT_EQ(shader->GetLayerBlendFunction(0, &function), IFX_SUCCESS);
      EXPECT_EQ(function, c.replacesBase ? 0u : 2u);
    }
  }
  EXPECT_EQ(m_shader->SetTextureID(kChannelBump, 5), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(m_shader->SetTextureID(kChannelMaterial, 5), IFX_E_OUT_OF_RANGE);
  ASSERT_EQ(m_shader->SetTextureID(kChannelOpacity, 6), IFX_SUCCESS);
  U32 id = 0;
  ASSERT_EQ(m_shader->GetTextureID(kChannelOpacity, &id), IFX_SUCCESS);
  EXPECT_EQ(id, 6u);
  // The opacity texture is kept apart from the layers, so none of the eight may pick up the 6.
  for (U32 layer = 0; layer < 8; ++layer) {
    ASSERT_EQ(m_shader->GetLayerTextureID(layer, &id), IFX_SUCCESS);
    EXPECT_EQ(id, 0u);
  }
}

// The shader's texture modes map onto the mapper modes; a mode above 6 is
// stored but refused, and the mapping stays as it was.
TEST_F(ShaderLitTextureTest, TextureModesSelectTheirMapper) {
  // Indexed by texture mode, giving the mapper mode. The orders differ, for example 1 gives 0 and
  // 3 gives 1, so a mode passed through unchanged would select the wrong mapper. Gloss is layer 3,
  // where the result is read.
  const U32 mapperOf[7] = {6, 0, 2, 1, 3, 4, 5};
  for (U32 mode = 0; mode < 7; ++mode) {
    ASSERT_EQ(m_shader->SetTextureMode(kChannelGloss, mode), IFX_SUCCESS);
    EXPECT_EQ(Shader().GetMapParams(3).mapperMode, mapperOf[mode]) << mode;
  }
  // Mode 3 selects mapper 1 first, so there is a known mapping to keep. After the refused 9, the
  // stored mode and the active mapper no longer belong together: one reads 9, the other still 1.
  ASSERT_EQ(m_shader->SetLayerTextureMode(2, 3), IFX_SUCCESS);
  EXPECT_EQ(m_shader->SetLayerTextureMode(2, 9), IFX_E_OUT_OF_RANGE);
  U32 mode = 0;
  ASSERT_EQ(m_shader->GetLayerTextureMode(2, &mode), IFX_SUCCESS);
  EXPECT_EQ(mode, 9u);
  EXPECT_EQ(Shader().GetMapParams(2).mapperMode, 1u);
}

TEST_F(ShaderLitTextureTest, DiffuseTintIsAChannelBit) {
  // The tint is bit 0x1000 in the low half of the channel word: 0x10003 becomes 0x11003, and
  // clearing it brings back the old word with the other bits intact.
  m_shader->SetDiffuseTint(1);
  EXPECT_EQ(m_shader->GetChannels(), 0x11003u);
  EXPECT_EQ(m_shader->GetDiffuseTint(), 1u);
  m_shader->SetDiffuseTint(0);
  EXPECT_EQ(m_shader->GetChannels(), 0x10003u);
  EXPECT_EQ(m_shader->GetDiffuseTint(), 0u);
  ASSERT_EQ(m_shader->SetChannels(0x1), IFX_SUCCESS);
  // Any non-zero argument sets just that one bit. The 7 is not stored, so 0x1 becomes 0x1001.
  m_shader->SetDiffuseTint(7);
  EXPECT_EQ(m_shader->GetChannels(), 0x1001u);
}

TEST_F(ShaderLitTextureTest, TransformsAreCopiedIn) {
  Matrix4x4 wrap;
  wrap.Translate(1.0f, 2.0f, 3.0f);
  ASSERT_EQ(m_shader->SetWrapTransform(kChannelDiffuseLighting, &wrap), IFX_SUCCESS);
  // The caller's matrix changes after the call. The stored one must keep the x translation of 1
  // that it was given.
  wrap.Translate(1.0f, 0.0f, 0.0f);
  Matrix4x4* stored = nullptr;
  ASSERT_EQ(m_shader->GetLayerWrapTransform(1, &stored), IFX_SUCCESS);
  EXPECT_EQ(stored->m[12], 1.0f);
  EXPECT_EQ(&Shader().GetMapParams(1).wrapTransform, stored);  // the layer's mapping uses it
  // Set by layer number and read by channel: specular lighting is layer 4, so both reach the same
  // matrix.
  ASSERT_EQ(m_shader->SetLayerTextureTransform(4, &wrap), IFX_SUCCESS);
  ASSERT_EQ(m_shader->GetTextureTransform(kChannelSpecularLighting, &stored), IFX_SUCCESS);
  EXPECT_EQ(*stored, wrap);
}

// Every layer's mapping takes the scene graph's mesh factory, and lets go
// of it when the shader is detached.
TEST_F(ShaderLitTextureTest, TheSceneGraphsMeshFactoryReachesEveryLayer) {
  IFXPtr<IFXSceneGraph> sceneGraph = Make<IFXSceneGraph>(CID_CIFXSceneGraph);
  // Fetched from the scene graph itself, so the loop compares every mapping with that very factory
  // and not merely with null.
  MeshFactory* factory = nullptr;
  ASSERT_EQ(sceneGraph->GetMeshFactory(&factory), IFX_SUCCESS);
  ASSERT_EQ(m_shader->SetSceneGraph(sceneGraph.Get()), IFX_SUCCESS);
  IFXSceneGraph* link = nullptr;
  ASSERT_EQ(m_shader->GetSceneGraph(&link), IFX_SUCCESS);
  EXPECT_EQ(link, sceneGraph.Get());
  for (U32 layer = 0; layer < 8; ++layer) EXPECT_EQ(Shader().GetMapParams(layer).meshFactory, factory);
  ASSERT_EQ(m_shader->SetSceneGraph(nullptr), IFX_SUCCESS);
  for (U32 layer = 0; layer < 8; ++layer) EXPECT_EQ(Shader().GetMapParams(layer).meshFactory, nullptr);
}

// The next shader and the shader data are taken before the old ones are let
// go: setting again what the shader alone holds keeps it alive.
TEST_F(ShaderLitTextureTest, NextShaderAndShaderDataSurviveBeingSetAgain) {
  // Plain pointers without a reference. They stay valid after the block only because the shader
  // then holds the last reference to each object.
  IFXShaderLitTexture* next = nullptr;
  IFXShaderData* data = nullptr;
  {
    IFXPtr<IFXShaderLitTexture> made = Make<IFXShaderLitTexture>(CID_CIFXShaderLitTexture);
    IFXPtr<IFXShaderData> madeData = Make<IFXShaderData>(CID_CIFXShaderData);
    ASSERT_EQ(m_shader->SetNextShader(made.Get()), IFX_SUCCESS);
    ASSERT_EQ(m_shader->SetShaderData(madeData.Get()), IFX_SUCCESS);
    next = made.Get();
    data = madeData.Get();
  }
  // Releasing the old object first would destroy the very one being set, since nobody else holds
  // it.
  ASSERT_EQ(m_shader->SetNextShader(next), IFX_SUCCESS);
  ASSERT_EQ(m_shader->SetShaderData(data), IFX_SUCCESS);
  // Still one reference: setting the object again adds one and releases one. A count of 2 would
  // mean a leak.
  EXPECT_EQ(References(next), 1u);
  EXPECT_EQ(References(data), 1u);
  EXPECT_EQ(next->GetChannels(), 0x10003u);
  IFXPtr<IFXShader> got;
  // The getters differ in ownership. This one adds a reference that the caller must release, as
  // the count of 2 shows, while GetShaderData below adds none and its result must not be released.
  ASSERT_EQ(m_shader->GetNextShader(got.ReceiveTyped()), IFX_SUCCESS);
  EXPECT_EQ(got.Get(), static_cast<IFXShader*>(next));
  EXPECT_EQ(References(next), 2u);
  IFXShaderData* gotData = nullptr;
  ASSERT_EQ(m_shader->GetShaderData(&gotData), IFX_SUCCESS);
  EXPECT_EQ(gotData, data);
  EXPECT_EQ(References(data), 1u);  // handed out without a reference
  got.Reset();
  // Null is a valid next shader and ends the chain, whereas SetShaderData refuses null. Reading it
  // back succeeds and gives null.
  ASSERT_EQ(m_shader->SetNextShader(nullptr), IFX_SUCCESS);
  ASSERT_EQ(m_shader->GetNextShader(got.ReceiveTyped()), IFX_SUCCESS);
  EXPECT_EQ(got.Get(), nullptr);
}

// ---------------------------------------------------------------------------
// In a scene: marking, priorities and transparency reach the material and
// the textures the shader names.

class ShaderInSceneTest : public ShaderLitTextureTest {
 protected:
  void SetUp() override {
    // The palettes must be ready before Add can fetch them. The two fakes get the scene graph as
    // well, since a marker without one fails when it is marked.
    ASSERT_EQ(m_sceneGraph->Initialize(nullptr), IFX_SUCCESS);
    ASSERT_EQ(m_shader->SetSceneGraph(m_sceneGraph.Get()), IFX_SUCCESS);
    ASSERT_EQ(m_material->SetSceneGraph(m_sceneGraph.Get()), IFX_SUCCESS);
    ASSERT_EQ(m_texture->SetSceneGraph(m_sceneGraph.Get()), IFX_SUCCESS);
    // Material 2 and texture 3 are counting markers; texture 4 is named
    // without a resource.
    Add(kMaterialPalette, "material 1", nullptr);
    // Entry 0 of each palette is the default, so the entries added here count from 1 and the
    // number in each name is the ID the tests use.
    Add(kMaterialPalette, "material 2", m_material.Get());
    Add(kTexturePalette, "texture 1", nullptr);
    Add(kTexturePalette, "texture 2", nullptr);
    Add(kTexturePalette, "texture 3", m_texture.Get());
    Add(kTexturePalette, "texture 4", nullptr);
  }

  // Without a resource the entry has only a name: its ID exists, but there is nothing behind it to
  // mark or draw.
  void Add(ScenePalette index, const char* name, IFXBaseInterface* resource) {
    IFXPtr<IFXPalette> palette;
    ASSERT_EQ(m_sceneGraph->GetPalette(index, palette.ReceiveTyped()), IFX_SUCCESS);
    U32 entry = 0;
    ASSERT_EQ(palette->AddByText(name, &entry), IFX_SUCCESS);
    if (resource) {
      ASSERT_EQ(palette->SetResource(entry, resource), IFX_SUCCESS);
    }
  }

  // Returns the marker of texture entry 0, so that tests can check that a layer left at ID 0 does
  // not touch it.
  IFXPtr<IFXMarker> DefaultTexture() {
    IFXPtr<IFXPalette> palette;
    IFXPtr<IFXMarker> texture;
    EXPECT_EQ(m_sceneGraph->GetPalette(kTexturePalette, palette.ReceiveTyped()), IFX_SUCCESS);
    EXPECT_EQ(palette->GetResourceInterface(0, IID_IFXMarker, texture.Receive()), IFX_SUCCESS);
    return texture;
  }

  IFXPtr<IFXSceneGraph> m_sceneGraph = Make<IFXSceneGraph>(CID_CIFXSceneGraph);
  IFXPtr<FakeMarker<IFXMarker>> m_material = fakes::Make<FakeMarker<IFXMarker>>();
  IFXPtr<FakeMarker<IFXMarker>> m_texture = fakes::Make<FakeMarker<IFXMarker>>();
};

TEST_F(ShaderInSceneTest, MarkReachesTheMaterialAndTheTextures) {
  ASSERT_EQ(m_shader->SetMaterialID(2), IFX_SUCCESS);
  // Layers 0 and 7 both name texture 3, so it is marked twice; repeated IDs are not filtered out.
  // Layer 7 has no bit in the default channel word, so the walk covers layers that are not in use.
  ASSERT_EQ(m_shader->SetLayerTextureID(0, 3), IFX_SUCCESS);
  ASSERT_EQ(m_shader->SetLayerTextureID(5, 4), IFX_SUCCESS);  // no resource: counts as marked
  ASSERT_EQ(m_shader->SetLayerTextureID(6, 40), IFX_SUCCESS);  // no entry: counts as marked
  ASSERT_EQ(m_shader->SetLayerTextureID(7, 3), IFX_SUCCESS);
  ASSERT_EQ(m_sceneGraph->AdvanceMark(), IFX_SUCCESS);
  ASSERT_EQ(m_shader->Mark(), IFX_SUCCESS);
  EXPECT_EQ(m_material->marks, 1u);
  EXPECT_EQ(m_texture->marks, 2u);
  U32 marked = 9;
  ASSERT_EQ(DefaultTexture()->Marked(&marked), IFX_SUCCESS);
  EXPECT_EQ(marked, 0u);  // ID 0 is never marked
  ASSERT_EQ(m_shader->Marked(&marked), IFX_SUCCESS);
  EXPECT_EQ(marked, 1u);

  // Material 0 is skipped too.
  ASSERT_EQ(m_shader->SetMaterialID(0), IFX_SUCCESS);
  ASSERT_EQ(m_shader->Mark(), IFX_SUCCESS);
  // The count stays at 1 from the first pass, although entry 2 is still in the palette.
  EXPECT_EQ(m_material->marks, 1u);

  // A resource's own failure ends the walk.
  ASSERT_EQ(m_texture->SetSceneGraph(nullptr), IFX_SUCCESS);
  // The texture has lost its scene graph and fails, and the shader hands that result on. Two lines
  // below, the same answer comes from the shader's own missing scene graph.
  EXPECT_EQ(m_shader->Mark(), IFX_E_NOT_SET_UP);
  ASSERT_EQ(m_shader->SetSceneGraph(nullptr), IFX_SUCCESS);
  EXPECT_EQ(m_shader->Mark(), IFX_E_NOT_SET_UP);
}

// Priority 300 reaches material 2 unchanged and texture 3 four times over;
// the default texture (ID 0) and the texture's own image are left alone.
TEST_F(ShaderInSceneTest, SetPriorityPassesFourTimesThePriorityToTheTextures) {
  IFXPtr<IFXTextureManager> manager;
  ASSERT_EQ(m_sceneGraph->GetTextureManager(manager.ReceiveTyped()), IFX_SUCCESS);
  IFXPtr<IFXTextureObject> texture;
  IFXPtr<IFXTextureImage> image;
  ASSERT_EQ(manager->CreateTextureObject(texture.ReceiveTyped()), IFX_SUCCESS);
  ASSERT_EQ(manager->CreateTextureImage(texture.Get(), 5, image.ReceiveTyped()), IFX_SUCCESS);
  IFXPtr<IFXPalette> textures;
  ASSERT_EQ(m_sceneGraph->GetPalette(kTexturePalette, textures.ReceiveTyped()), IFX_SUCCESS);
  // Replaces the counting fake in entry 3 with a real texture that has an image, so the test can
  // see whether the priority travels on to the image.
  ASSERT_EQ(textures->SetResource(3, texture.Get()), IFX_SUCCESS);

  ASSERT_EQ(m_shader->SetMaterialID(2), IFX_SUCCESS);
  ASSERT_EQ(m_shader->SetLayerTextureID(0, 3), IFX_SUCCESS);
  // The material gets 300 and the texture 4 x 300 = 1200. The image keeps 256.
  m_shader->SetPriority(300, 0, 0);
  EXPECT_EQ(m_shader->GetPriority(), 300u);
  EXPECT_EQ(m_material->GetPriority(), 300u);
  IFXPtr<IFXMarker> textureMarker;
  ASSERT_EQ(texture.Query(textureMarker), IFX_SUCCESS);
  EXPECT_EQ(textureMarker->GetPriority(), 1200u);
  IFXPtr<IFXMarker> imageMarker;
  ASSERT_EQ(image.Query(imageMarker), IFX_SUCCESS);
  EXPECT_EQ(imageMarker->GetPriority(), 256u);
  // Layers 1 to 7 still have ID 0. If the pass reached that entry, it would now read 1200.
  EXPECT_EQ(DefaultTexture()->GetPriority(), 1024u);

  // A texture ID without entry does not stop the later layers.
  ASSERT_EQ(m_shader->SetLayerTextureID(0, 40), IFX_SUCCESS);
  ASSERT_EQ(m_shader->SetLayerTextureID(1, 3), IFX_SUCCESS);
  // With the last argument 1, a new priority is taken when its number is lower. 100 is below 300,
  // so the material gets 100 and the texture 400. The 200 that follows is higher and changes
  // neither.
  m_shader->SetPriority(100, 0, 1);
  EXPECT_EQ(textureMarker->GetPriority(), 400u);
  m_shader->SetPriority(200, 0, 1);  // promotion only: nothing rises
  EXPECT_EQ(m_material->GetPriority(), 100u);
  EXPECT_EQ(textureMarker->GetPriority(), 400u);
}

// Transparent when the material is, and either its opacity is below 1 or a
// used layer's texture has alpha.
TEST_F(ShaderInSceneTest, IsTransparentFollowsTheMaterialAndTheAlphaLayers) {
  IFXPtr<IFXMaterialResource> material = Make<IFXMaterialResource>(CID_CIFXMaterialResource);
  IFXPtr<IFXPalette> materials;
  ASSERT_EQ(m_sceneGraph->GetPalette(kMaterialPalette, materials.ReceiveTyped()), IFX_SUCCESS);
  ASSERT_EQ(materials->SetResource(1, material.Get()), IFX_SUCCESS);
  ASSERT_EQ(m_shader->SetMaterialID(1), IFX_SUCCESS);
  // The material's own flag comes first: in the last case neither the opacity of 0.5 nor the alpha
  // layer counts without it. With the flag set, one of the two is enough. 0x10000 is layer 0,
  // which the default channel word uses, and 0x20000 is layer 1, which it does not.
  const struct {
    U32 transparent;
    F32 opacity;
    U32 alphaLayers;
    U32 expected;
  } cases[] = {
      {1, 0.5f, 0, 1}, {1, 1.0f, 0x10000, 1}, {1, 1.0f, 0x20000, 0},  // layer 1 is not in use
      {1, 1.0f, 0, 0}, {0, 0.5f, 0x10000, 0},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(material->SetTransparent(c.transparent), IFX_SUCCESS);
    ASSERT_EQ(material->SetOpacity(c.opacity), IFX_SUCCESS);
    ASSERT_EQ(m_shader->SetAlphaTextureLayers(c.alphaLayers), IFX_SUCCESS);
    EXPECT_EQ(m_shader->IsTransparent(), c.expected) << c.transparent << " " << c.opacity << " " << c.alphaLayers;
  }
  // Entry 2 holds the marker fake, which offers no material interface. The answer is 0 and not an
  // error.
  ASSERT_EQ(m_shader->SetMaterialID(2), IFX_SUCCESS);  // not a material
  EXPECT_EQ(m_shader->IsTransparent(), 0u);
  ASSERT_EQ(m_shader->SetMaterialID(0), IFX_SUCCESS);  // the default material is transparent at opacity 1
  ASSERT_EQ(m_shader->SetAlphaTextureLayers(0x10000), IFX_SUCCESS);
  EXPECT_EQ(m_shader->IsTransparent(), 1u);
  ASSERT_EQ(m_shader->SetSceneGraph(nullptr), IFX_SUCCESS);
  // The return value has no room for an error, so a shader without a scene graph counts as opaque.
  EXPECT_EQ(m_shader->IsTransparent(), 0u);
}

// ---------------------------------------------------------------------------
// The render pass: one square drawn through a recording layer with the
// material of entry 1 and the textures the used layers name.

class ShaderRenderTest : public ShaderInSceneTest {
 protected:
  void SetUp() override {
    // The base fixture has to run first: it fills the palettes, and material entry 1, still
    // without a resource, is given one below.
    ShaderInSceneTest::SetUp();
    // Each component has a value of its own, so a mix-up would show. The alpha of 1 here differs
    // from the opacity of 0.6, which tells the two apart in the recorded material.
    ASSERT_EQ(m_materialResource->SetDiffuse({0.2f, 0.3f, 0.4f, 1.0f}), IFX_SUCCESS);
    ASSERT_EQ(m_materialResource->SetEmission({0.1f, 0.0f, 0.0f, 1.0f}), IFX_SUCCESS);
    ASSERT_EQ(m_materialResource->SetOpacity(0.6f), IFX_SUCCESS);
    ASSERT_EQ(m_materialResource->SetReflectivity(0.8f), IFX_SUCCESS);
    IFXPtr<IFXPalette> materials;
    ASSERT_EQ(m_sceneGraph->GetPalette(kMaterialPalette, materials.ReceiveTyped()), IFX_SUCCESS);
    ASSERT_EQ(materials->SetResource(1, m_materialResource.Get()), IFX_SUCCESS);
    m_rgba = AddTexture("rgba", 4);
    m_rgb = AddTexture("rgb", 3);

    // One square of four vertices at z = 0, split into two triangles along the diagonal from
    // vertex 0 to vertex 2.
    FillGroup(m_group, {HandMesh{{-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}, {0, 1, 2, 0, 2, 3}}});
    m_entry.group = &m_group;
    m_entry.worldTransform = &m_world;
    // Word 3 is the address of the mesh entry itself, but word 6 is the address of a pointer to
    // the record, one step further away. Both are fixture members and so outlive every Render call
    // of a test.
    ASSERT_EQ(m_data->SetWord3(reinterpret_cast<std::uintptr_t>(&m_entry)), IFX_SUCCESS);
    ASSERT_EQ(m_data->SetWord6(reinterpret_cast<std::uintptr_t>(&m_recordWord)), IFX_SUCCESS);
    ASSERT_EQ(m_shader->SetShaderData(m_data.Get()), IFX_SUCCESS);
    ASSERT_EQ(m_shader->SetMaterialID(1), IFX_SUCCESS);
  }

  // A texture of 2 x 2 pixels of `format` bytes in the texture palette.
  IFXPtr<IFXTextureObject> AddTexture(const char* name, U8 format) {
    IFXPtr<IFXTextureManager> manager;
    EXPECT_EQ(m_sceneGraph->GetTextureManager(manager.ReceiveTyped()), IFX_SUCCESS);
    IFXPtr<IFXTextureObject> texture;
    IFXPtr<IFXTextureImage> image;
    EXPECT_EQ(manager->CreateTextureObject(texture.ReceiveTyped()), IFX_SUCCESS);
    EXPECT_EQ(manager->CreateTextureImage(texture.Get(), 5, image.ReceiveTyped()), IFX_SUCCESS);
    // The description and the pixels must agree in size and format: 4 stands for four bytes per
    // pixel with alpha, 3 for three without.
    const TextureImageDesc desc = texture_kit::Describe(name, 2, 2, format);
    const std::vector<U8> pixels = texture_kit::Pattern(2, 2, format);
    EXPECT_EQ(image->SetImage(&desc, pixels.data()), IFX_SUCCESS);
    Add(kTexturePalette, name, texture.Get());
    return texture;
  }

  // The base fixture has already filled several entries, so textures are looked up by name and no
  // test depends on their position.
  U32 TextureIndex(const char* name) {
    IFXPtr<IFXPalette> palette;
    EXPECT_EQ(m_sceneGraph->GetPalette(kTexturePalette, palette.ReceiveTyped()), IFX_SUCCESS);
    U32 index = 0;
    EXPECT_EQ(palette->FindByText(name, &index), IFX_SUCCESS);
    return index;
  }

  IFXPtr<IFXMaterialResource> m_materialResource = Make<IFXMaterialResource>(CID_CIFXMaterialResource);
  IFXPtr<IFXTextureObject> m_rgba, m_rgb;
  IFXPtr<IFXShaderData> m_data = Make<IFXShaderData>(CID_CIFXShaderData);
  IFXPtr<fakes::RecordingRenderLayer> m_layer = fakes::Make<fakes::RecordingRenderLayer>();
  IFXMeshGroup m_group;
  Matrix4x4 m_world;
  ShaderMeshEntry m_entry;
  MeshLayerRecord m_record;
  // A variable of its own because word 6 needs the address of a pointer, not the record's address.
  MeshLayerRecord* m_recordWord = &m_record;
};

// The material with its opacity as the diffuse alpha, the textures of the
// used layers on their units, then white diffuse for the textured mesh; the
// alpha bits follow the textures' formats.
TEST_F(ShaderRenderTest, MaterialTexturesAndAlphaBits) {
  // 0x70000 is bits 16 to 18, so layers 0, 1 and 2 are in use.
  ASSERT_EQ(m_shader->SetChannels(kChannelMaterial | 0x70000), IFX_SUCCESS);
  ASSERT_EQ(m_shader->SetLayerTextureID(0, TextureIndex("rgba")), IFX_SUCCESS);
  ASSERT_EQ(m_shader->SetLayerTextureID(1, TextureIndex("rgb")), IFX_SUCCESS);
  ASSERT_EQ(m_shader->SetLayerTextureID(2, 40), IFX_SUCCESS);  // no entry: the unit stays empty
  ASSERT_EQ(m_shader->SetLayerTextureID(3, TextureIndex("rgba")), IFX_SUCCESS);  // not a used layer
  ASSERT_EQ(m_shader->SetLayerRepeat(1, 0), IFX_SUCCESS);
  ASSERT_EQ(m_shader->SetLayerBlendFunction(1, 4), IFX_SUCCESS);
  // These are deliberately the wrong bits, those of layers 1, 2 and 3. Render replaces the whole
  // word: only layer 0 is both in use and has a texture with alpha, which leaves 0x10000. Layer 3
  // also names the texture with alpha but loses its bit because it is not used.
  ASSERT_EQ(m_shader->SetAlphaTextureLayers(0x20000 | 0x40000 | 0x80000), IFX_SUCCESS);

  ASSERT_EQ(m_shader->Render(m_layer.Get(), nullptr, nullptr, 0), IFX_SUCCESS);
  EXPECT_EQ(m_shader->GetAlphaTextureLayers(), 0x10000u);
  std::uintptr_t word = 0;
  ASSERT_EQ(m_data->GetWord7(&word), IFX_SUCCESS);
  EXPECT_EQ(word, 1u);  // the material ID

  ASSERT_EQ(m_layer->materials.size(), 2u);
  const RenderMaterial& material = m_layer->materials[0];
  // The alpha of 0.6 is the material's opacity and replaces the 1.0 of its diffuse colour. The
  // shininess below is filled from the reflectivity of 0.8.
  EXPECT_EQ(material.diffuse, (Vector4{0.2f, 0.3f, 0.4f, 0.6f}));
  EXPECT_EQ(material.emission, (Vector4{0.1f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(material.shininess, 0.8f);
  // The second material differs only in its colour. The alpha stays at 0.6, so the textured mesh
  // keeps the material's opacity.
  EXPECT_EQ(m_layer->materials[1].diffuse, (Vector4{1.0f, 1.0f, 1.0f, 0.6f}));
  EXPECT_EQ(m_layer->materials[1].emission, material.emission);

  // Layer n uses unit n. Layer 2 names an ID without an entry, so two textures are bound for three
  // used layers.
  ASSERT_EQ(m_layer->bound.size(), 2u);
  EXPECT_EQ(m_layer->bound[0].unit, 0u);
  // Pointers to different interfaces of one object can differ, so the comparison uses the object's
  // identity.
  EXPECT_EQ(m_layer->bound[0].texture, IFXIdentityOf(m_rgba.Get()));
  EXPECT_EQ(m_layer->bound[1].unit, 1u);
  EXPECT_EQ(m_layer->bound[1].texture, IFXIdentityOf(m_rgb.Get()));
  EXPECT_EQ(m_layer->units.at(0).repeat, 1u);
  EXPECT_EQ(m_layer->units.at(1).repeat, 0u);
  EXPECT_EQ(m_layer->units.at(1).blendFunction, 4u);
  EXPECT_EQ(m_layer->units.count(2), 0u);

  ASSERT_EQ(m_layer->meshes.size(), 1u);
  EXPECT_EQ(m_layer->meshes[0].entry, reinterpret_cast<std::uintptr_t>(&m_entry));
  // Find gives the position of a call in the recording, or -1 if it was never made, so comparing
  // two positions checks their order.
  const long drawn = m_layer->Find("DrawMesh");
  EXPECT_LT(m_layer->Find("Enable(7,0)"), m_layer->Find("SetMaterial"));
  // Units 0 and 1 are switched off only after the mesh is drawn, so they do not stay on for
  // whatever is drawn next. Unit 2 was never set up and is not switched off either.
  EXPECT_GT(m_layer->Find("Disable(2,0)"), drawn);
  EXPECT_GT(m_layer->Find("Disable(2,1)"), drawn);
  EXPECT_EQ(m_layer->Find("Disable(2,2)"), -1);
  EXPECT_EQ(m_layer->Find("SetDrawMode(1)"), -1);
}

// A planar layer writes its coordinates into the mesh (a copy with room for
// them takes the mesh's place) and leaves what it used in the layer record.
TEST_F(ShaderRenderTest, AGeneratingLayerFillsTheRecord) {
  ASSERT_EQ(m_shader->SetChannels(kChannelMaterial | 0x10000), IFX_SUCCESS);
  ASSERT_EQ(m_shader->SetLayerTextureID(0, TextureIndex("rgb")), IFX_SUCCESS);
  ASSERT_EQ(m_shader->SetLayerTextureMode(0, 1), IFX_SUCCESS);  // planar
  Matrix4x4 transform;
  // Not the identity, so the checks can tell that this transform reached both the layer record and
  // texture unit 0.
  transform.Scale(2.0f, 2.0f, 1.0f);
  ASSERT_EQ(m_shader->SetLayerTextureTransform(0, &transform), IFX_SUCCESS);
  ASSERT_EQ(m_shader->Render(m_layer.Get(), nullptr, nullptr, 0), IFX_SUCCESS);
  EXPECT_EQ(m_record.modes[0], static_cast<U32>(kMapperPlanar));
  EXPECT_EQ(m_record.textureTransforms[0], transform);
  // Layer 1 is not in use and must be recorded as generating nothing.
  EXPECT_EQ(m_record.modes[1], MeshLayerRecord::kNoGeneration);
  ASSERT_EQ(m_layer->meshes.size(), 1u);
  // The group is asked after Render because its mesh may have been replaced. Drawing the mesh it
  // held before would miss the new coordinates.
  EXPECT_EQ(m_layer->meshes[0].mesh, m_group.GetMesh(0));
  MeshAttributes attributes = 0;
  EXPECT_GE(MeshLayerCount(m_group.GetMesh(0)->GetAttributes(attributes)), 1u);
  EXPECT_EQ(m_layer->units.at(0).textureTransform, transform);
}

// The channel bits that change how the mesh is drawn, and a disabled shader
// that still runs the next one.
TEST_F(ShaderRenderTest, ChannelBitsAndTheNextShader) {
  ASSERT_EQ(m_shader->SetLayerTextureID(0, TextureIndex("rgb")), IFX_SUCCESS);
  // With the tint bit the white second material is left out, so a textured mesh gets one material
  // and not two. When lines and points are both set, lines win and mode 1 is used. Without the
  // material bit no material is set at all.
  const struct {
    const char* what;
    U32 channels;
    std::vector<std::string> around;  // what comes before and after the mesh
    U32 materials;
  } cases[] = {
      {"diffuse tint", kChannelMaterial | kChannelDiffuseTint | 0x10000, {}, 1},
      {"lines", kChannelMaterial | kChannelLines, {"SetDrawMode(1)", "SetDrawMode(0)"}, 1},
      {"points", kChannelMaterial | kChannelPoints, {"SetDrawMode(2)", "SetDrawMode(0)"}, 1},
      {"lines before points", kChannelLines | kChannelPoints, {"SetDrawMode(1)", "SetDrawMode(0)"}, 0},
      {"render state", kChannelMaterial | kChannelRenderState, {"Enable(8,0)", "Disable(8,0)"}, 1},
      {"no material", 0x10000, {"Disable(7,0)", "Disable(2,0)"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The recording continues across Render calls, so calls left from an earlier case could
    // satisfy a search in this one.
    m_layer->calls.clear();
    m_layer->materials.clear();
    ASSERT_EQ(m_shader->SetChannels(c.channels), IFX_SUCCESS);
    ASSERT_EQ(m_shader->Render(m_layer.Get(), nullptr, nullptr, 0), IFX_SUCCESS);
    EXPECT_EQ(m_layer->materials.size(), c.materials);
    const long drawn = m_layer->Find("DrawMesh");
    // The position is used as an unsigned start index below, so -1 must not get that far.
    ASSERT_GE(drawn, 0);
    if (!c.around.empty()) {
      EXPECT_LT(m_layer->Find(c.around[0]), drawn);
      // The search starts at the draw, since the same call may also occur before it and Find would
      // otherwise stop there.
      EXPECT_GT(m_layer->Find(c.around[1], static_cast<std::size_t>(drawn)), drawn);
    }
  }

  // Disabled: nothing of its own is drawn, the next shader draws with the
  // same shader data.
  IFXPtr<IFXShaderLitTexture> next = Make<IFXShaderLitTexture>(CID_CIFXShaderLitTexture);
  // The next shader needs a scene graph of its own. Its shader data is not set here, because
  // Render of the first shader passes it on.
  ASSERT_EQ(next->SetSceneGraph(m_sceneGraph.Get()), IFX_SUCCESS);
  ASSERT_EQ(next->SetChannels(kChannelLines), IFX_SUCCESS);
  ASSERT_EQ(m_shader->SetNextShader(next.Get()), IFX_SUCCESS);
  // The first shader has points and the next has lines, so the recorded draw mode tells which of
  // them made a call.
  ASSERT_EQ(m_shader->SetChannels(kChannelMaterial | kChannelPoints), IFX_SUCCESS);
  m_shader->SetEnabled(0);
  m_layer->calls.clear();
  m_layer->meshes.clear();
  ASSERT_EQ(m_shader->Render(m_layer.Get(), nullptr, nullptr, 0), IFX_SUCCESS);
  // One mesh, not two: the disabled shader skips its own draw but still runs the chain.
  ASSERT_EQ(m_layer->meshes.size(), 1u);
  EXPECT_LT(m_layer->Find("SetDrawMode(0)"), m_layer->Find("SetDrawMode(1)"));  // its own mode undone first
  IFXShaderData* data = nullptr;
  ASSERT_EQ(next->GetShaderData(&data), IFX_SUCCESS);
  EXPECT_EQ(data, m_data.Get());
  // Shader data is present this time, so the null render layer is what gets reported.
  EXPECT_EQ(m_shader->Render(nullptr, nullptr, nullptr, 0), IFX_E_NULL_ARGUMENT);
}

}  // namespace
