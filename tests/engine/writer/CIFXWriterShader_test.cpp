/*
 * Checks how the shader writer turns a chain of shaders into blocks, by comparing the drained
 * blocks with payloads built by hand. Lit-texture and particle shaders are real components, while
 * the four kinds the system has no component for are played by stubs on top of KindShader that
 * answer with chosen numbers. An entry starts at the head of a chain and the writer follows the
 * next-shader links, so one Add can give several blocks under one name. The fixture fills the
 * material and texture palettes beforehand, because shaders refer to their material and textures
 * by palette index and the blocks carry the names.
 */
#include <gtest/gtest.h>

#include <vector>

#include "CIFXMarker.h"
#include "ComponentRegistry.h"
#include "IFXMaterialResource.h"
#include "IFXShaderEngraver.h"
#include "IFXShaderInker.h"
#include "IFXShaderLitTexture.h"
#include "IFXShaderNewsprint.h"
#include "IFXShaderPainter.h"
#include "Matrix4x4.h"
#include "IFXShaderParticle.h"
#include "SceneFakes.h"
#include "W3dFileReader.h"
#include "WriterTestKit.h"

namespace cifx_writer_shader_test {

namespace {

using fakes::ShaderStubOf;

using namespace writer_test;
using w3d_test::ExpectedBytes;
using Bytes = std::vector<U8>;

using w3d_test::kEngraverShaderBlock;
using w3d_test::kInkerShaderBlock;
using w3d_test::kLitTextureShaderBlock;
using w3d_test::kNewsprintShaderBlock;
using w3d_test::kPainterShaderBlock;
using w3d_test::kParticleShaderBlock;

// The layer of a new lit-texture shader after its texture's name: intensity
// 1.0, multiply, constant source, constant 0.5, no mapping, two identity
// transforms, repeat 1.
ExpectedBytes& NewLayer(ExpectedBytes& bytes, const std::string& texture) {
  // Appends to the caller's buffer and returns that same buffer, so the next layer's fields can be
  // chained on. The buffer must be a named variable that outlives the chain.
  return bytes.String(texture).F32(1.0f).U8(2).U8(1).F32(0.5f).U8(0).Identity().Identity().U8(1);
}

class ShaderWriter : public ::testing::Test {
 protected:
  ShaderWriter() {
    IFXCreateComponent(CID_CIFXWriterShader, m_writer);
    m_writer->Initialize(m_scene.coreServices.Get());
    IFXPtr<IFXMaterialResource> brick;
    IFXCreateComponent(CID_CIFXMaterialResource, brick);
    // The returned index is kept because shaders store it in place of the name; a test gives it to
    // SetMaterialID and expects "Brick" in the block.
    m_brick = m_scene.Add(kMaterialPalette, "Brick", brick.Get());
    // The entry holds no texture at all. The name is enough for these tests, since a lit-texture
    // block refers to its textures by name.
    m_rock = m_scene.Add(kTexturePalette, "Rock", nullptr);
  }

  IFXPtr<IFXShaderLitTexture> LitTexture() {
    IFXPtr<IFXShaderLitTexture> shader;
    EXPECT_EQ(IFXCreateComponent(CID_CIFXShaderLitTexture, shader), IFX_SUCCESS);
    return shader;
  }
  IFXPtr<IFXShaderParticle> Particle() {
    IFXPtr<IFXShaderParticle> shader;
    EXPECT_EQ(IFXCreateComponent(CID_CIFXShaderParticle, shader), IFX_SUCCESS);
    return shader;
  }
  IFXRESULT Add(IFXBaseInterface* shader, const char* name) {
    const KitString text(name);
    return m_writer->AddEntry(shader, &text);
  }

  WriterScene m_scene;
  IFXPtr<IFXWriter> m_writer;
  U32 m_brick = 0;
  U32 m_rock = 0;
};

TEST_F(ShaderWriter, LitTextureBlocksCarryTheMaterialAndTheUsedLayers) {
  // Apart from the material this shader keeps its initial state, so its block pins the defaults:
  // the material and layer 0 in use, and the default texture.
  IFXPtr<IFXShaderLitTexture> fresh = LitTexture();
  fresh->SetMaterialID(m_brick);

  IFXPtr<IFXShaderLitTexture> materialOnly = LitTexture();
  materialOnly->SetMaterialID(m_brick);
  materialOnly->SetChannels(kChannelMaterial);

  // Base and Gloss: layers 0 and 3; no material bit, though a material is set.
  IFXPtr<IFXShaderLitTexture> twoLayers = LitTexture();
  twoLayers->SetMaterialID(m_brick);
  twoLayers->SetChannels(kChannelBase | kChannelGloss);
  // Has the same bit as layer 3 in the channel word: 0x10000 shifted left by 3.
  twoLayers->SetAlphaTextureLayers(0x80000);
  twoLayers->SetLayerTextureID(3, m_rock);
  twoLayers->SetLayerIntensity(3, 0.25f);
  twoLayers->SetLayerBlendFunction(3, kBlendAdd);
  twoLayers->SetLayerRepeat(3, 0);
  // Given to the wrap transform alone, so that the two matrices of a layer differ and a swap of
  // them would show in the payload.
  Matrix4x4 moved;
  moved.SetColumn(3, {1.0f, 2.0f, 3.0f});
  twoLayers->SetLayerWrapTransform(3, &moved);

  ASSERT_EQ(Add(fresh.Get(), "Fresh"), IFX_SUCCESS);
  ASSERT_EQ(Add(materialOnly.Get(), "MaterialOnly"), IFX_SUCCESS);
  ASSERT_EQ(Add(twoLayers.Get(), "TwoLayers"), IFX_SUCCESS);
  const std::vector<DrainedBlock> blocks = Drain(*m_writer);
  ASSERT_EQ(blocks.size(), 3u);
  for (const DrainedBlock& block : blocks) {
    EXPECT_EQ(block.type, kLitTextureShaderBlock);
    EXPECT_EQ(block.priority, 0u);
  }

  ExpectedBytes freshBytes;
  freshBytes.String("Fresh").U32(0x10003).U32(0).String("Brick");
  EXPECT_EQ(blocks[0].payload, NewLayer(freshBytes, "DefaultTexture").Get());
  EXPECT_EQ(blocks[1].payload, ExpectedBytes().String("MaterialOnly").U32(0x1).U32(0).String("Brick").Get());
  ExpectedBytes twoBytes;
  // 0x90012 contains 0x10000 for layer 0 and 0x80000 for layer 3. Without the material bit 0x1 the
  // name "Brick" is left out, so the first layer follows the two words directly.
  twoBytes.String("TwoLayers").U32(0x90012).U32(0x80000);
  // Layer 0 keeps its defaults and layer 3 comes straight after it: the unused layers 1 and 2 take
  // no space. In layer 3 the changed values are intensity 0.25, blend 1, the second matrix and
  // repeat 0.
  NewLayer(twoBytes, "DefaultTexture")
      .String("Rock")
      .F32(0.25f)
      .U8(1)
      .U8(1)
      .F32(0.5f)
      .U8(0)
      .Identity()
      .F32s({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1})
      .U8(0);
  EXPECT_EQ(blocks[2].payload, twoBytes.Get());
}

TEST_F(ShaderWriter, EveryShaderOfAChainIsABlockUnderTheEntrysName) {
  IFXPtr<IFXShaderParticle> first = Particle();
  IFXPtr<IFXShaderParticle> second = Particle();
  // The second shader is not added itself; the writer has to reach it through this link.
  ASSERT_EQ(first->SetNextShader(second.Get()), IFX_SUCCESS);
  ASSERT_EQ(Add(first.Get(), "Sparks"), IFX_SUCCESS);

  // A lit-texture head carries no position; the shader after it is at 1.
  IFXPtr<IFXShaderLitTexture> lit = LitTexture();
  // Without channels there is neither a material name nor a layer, so the block shrinks to the
  // name and two words.
  lit->SetChannels(0);
  IFXPtr<IFXShaderParticle> after = Particle();
  after->SetEnabled(0);
  ASSERT_EQ(lit->SetNextShader(after.Get()), IFX_SUCCESS);
  ASSERT_EQ(Add(lit.Get(), "Glow"), IFX_SUCCESS);

  const std::vector<DrainedBlock> blocks = Drain(*m_writer);
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[0].type, kParticleShaderBlock);
  // A particle block holds the name, the position in the chain and the shader word, which is 1 for
  // an enabled shader.
  EXPECT_EQ(blocks[0].payload, ExpectedBytes().String("Sparks").U32(0).U32(1).Get());
  EXPECT_EQ(blocks[1].type, kParticleShaderBlock);
  EXPECT_EQ(blocks[1].payload, ExpectedBytes().String("Sparks").U32(1).U32(1).Get());
  EXPECT_EQ(blocks[2].type, kLitTextureShaderBlock);
  // The two zeros are the channel word and the alpha layers, not a position and a shader word as
  // in the particle blocks.
  EXPECT_EQ(blocks[2].payload, ExpectedBytes().String("Glow").U32(0).U32(0).Get());
  // Position 1 shows that the lit-texture shader was counted although its own block does not say
  // so. The last 0 comes from SetEnabled(0).
  EXPECT_EQ(blocks[3].payload, ExpectedBytes().String("Glow").U32(1).U32(0).Get());  // the shader word
}

// Shaders of the kinds no component of the system makes.
template <class Kind>
class KindShader : public IFXComponent<KindShader<Kind>, CIFXMarker<ShaderStubOf<Kind>>> {
 public:
  using Answered = IFXInterfaceList<Kind, IFXShader, IFXMarker>;
  // A fixed number that the expected payloads of all four kinds repeat right after the position.
  U32 GetShaderWord() override { return 5; }
  // Ends the chain at once, so an entry made from one of these stubs gives a single block.
  IFXRESULT GetNextShader(IFXShader** out) override {
    *out = nullptr;
    return IFX_SUCCESS;
  }
  // The length of `settings` decides how many getters succeed: with three values, indices 0 to 2
  // answer and index 3 fails. A test can provoke a failure by shortening the vector.
  IFXRESULT Setting(U32 index, F32* value) {
    if (index >= settings.size()) return IFX_E_OUT_OF_RANGE;
    *value = settings[index];
    return IFX_SUCCESS;
  }
  std::vector<F32> settings;
};

class Inker final : public KindShader<IFXShaderInker> {
 public:
  IFXRESULT GetSwitch(U32 index, U32* on) override {
    *on = (index % 2 == 0) ? 1 : 0;  // switches 0, 2 and 4 on
    // `on` is written even for an index that is out of range, so the result is what tells a caller
    // whether the value counts.
    return index < 5 ? IFX_SUCCESS : IFX_E_OUT_OF_RANGE;
  }
  IFXRESULT GetSetting(U32 index, F32* value) override { return Setting(index, value); }
  IFXRESULT GetLineColor(Vector4* color) override {
    *color = {0.25f, 0.5f, 0.75f, 1.0f};
    return IFX_SUCCESS;
  }
};

class Painter final : public KindShader<IFXShaderPainter> {
 public:
  // Gives 7, 8, 9 and 10 for indices 0 to 3. Distinct values make the order in which the writer
  // stores them visible.
  IFXRESULT GetWordSetting(U32 index, U32* value) override {
    *value = 7 + index;
    return index < 4 ? IFX_SUCCESS : IFX_E_OUT_OF_RANGE;
  }
  IFXRESULT GetSetting(U32 index, F32* value) override { return Setting(index, value); }
};

class Engraver final : public KindShader<IFXShaderEngraver> {
 public:
  IFXRESULT GetSetting(U32 index, F32* value) override { return Setting(index, value); }
};

class Newsprint final : public KindShader<IFXShaderNewsprint> {
 public:
  IFXRESULT GetSetting(U32 index, F32* value) override { return Setting(index, value); }
};

TEST_F(ShaderWriter, TheOtherKindsWriteTheirSettings) {
  // The values differ between neighbouring settings, so two that changed places would alter the
  // payload.
  IFXPtr<Inker> inker(new Inker);
  inker->settings = {0.5f, 1.0f, 2.0f};
  IFXPtr<Painter> painter(new Painter);
  painter->settings = {0.5f, 0.25f};
  IFXPtr<Engraver> engraver(new Engraver);
  engraver->settings = {1.0f, 2.0f, 3.0f};
  IFXPtr<Newsprint> newsprint(new Newsprint);
  newsprint->settings = {4.0f, 5.0f};
  struct Case {
    IFXBaseInterface* shader;
    U32 type;
    Bytes payload;
  };
  // The inker's switches are packed into one byte, 0x01 + 0x10 + 0x40 = 0x51 for switches 0, 2 and
  // 4, ahead of three settings and the line colour. The painter's first word setting, 7, precedes
  // its two floats, and the other three follow them.
  const Case cases[] = {
      {static_cast<IFXShaderInker*>(inker.Get()), kInkerShaderBlock,
       ExpectedBytes().String("K").U32(0).U32(5).U8(0x01 | 0x10 | 0x40).F32s({0.5f, 1, 2, 0.25f, 0.5f, 0.75f, 1})},
      {static_cast<IFXShaderPainter*>(painter.Get()), kPainterShaderBlock,
       ExpectedBytes().String("K").U32(0).U32(5).U32(7).F32s({0.5f, 0.25f}).U32(8).U32(9).U32(10)},
      {static_cast<IFXShaderEngraver*>(engraver.Get()), kEngraverShaderBlock,
       ExpectedBytes().String("K").U32(0).U32(5).F32s({1, 2, 3})},
      {static_cast<IFXShaderNewsprint*>(newsprint.Get()), kNewsprintShaderBlock,
       ExpectedBytes().String("K").U32(0).U32(5).F32s({4, 5})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_EQ(Add(c.shader, "K"), IFX_SUCCESS);
    // Draining inside the loop keeps the cases apart: the writer is shared, and a block left over
    // would make the next count 2.
    const std::vector<DrainedBlock> blocks = Drain(*m_writer);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].type, c.type);
    EXPECT_EQ(blocks[0].payload, c.payload);
  }
  engraver->settings.pop_back();  // a getter that fails ends the entry
  // Two settings are left, so asking for index 2 fails and that result is what AddEntry returns.
  // The values read before it are dropped with the unfinished block.
  EXPECT_EQ(Add(static_cast<IFXShaderEngraver*>(engraver.Get()), "K"), IFX_E_OUT_OF_RANGE);
  EXPECT_TRUE(Drain(*m_writer).empty());
}

TEST_F(ShaderWriter, RefusalsAndFailures) {
  // A shader of no known kind, alone or after a known one whose block stays.
  IFXPtr<fakes::FakeShader> unknown = fakes::Make<fakes::FakeShader>();
  EXPECT_EQ(Add(unknown.Get(), "U"), IFX_E_NOT_SUPPORTED);
  IFXPtr<IFXShaderParticle> head = Particle();
  head->SetNextShader(unknown.Get());
  EXPECT_EQ(Add(head.Get(), "U"), IFX_E_NOT_SUPPORTED);
  // The block is that of `head`, written before the chain reached the unknown shader. The unknown
  // shader on its own added none.
  EXPECT_EQ(Drain(*m_writer).size(), 1u);

  // A chain that comes back to a shader already written.
  IFXPtr<IFXShaderParticle> loop = Particle();
  head->SetNextShader(loop.Get());
  loop->SetNextShader(head.Get());
  // The chain runs from head to loop and back to head. Both are written once, and the third step
  // meets a shader already seen and stops, which leaves the two blocks counted below.
  EXPECT_EQ(Add(head.Get(), "Loop"), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(Drain(*m_writer).size(), 2u);
  // Breaks the cycle, so the two shaders no longer refer to each other when they are released.
  loop->SetNextShader(nullptr);

  // Names that are not in their palettes.
  IFXPtr<IFXShaderLitTexture> lit = LitTexture();
  // A new lit-texture shader uses its material and layer 0, so both bad indices in this part are
  // looked up without setting any channels.
  lit->SetMaterialID(40);
  EXPECT_EQ(Add(lit.Get(), "L"), IFX_E_OUT_OF_RANGE);
  // The material is made valid again so that the next failure comes from the texture index.
  lit->SetMaterialID(m_brick);
  lit->SetLayerTextureID(0, 40);
  EXPECT_EQ(Add(lit.Get(), "L"), IFX_E_OUT_OF_RANGE);
  // Takes the bad texture index back, so that the failing scene graph and not index 40 ends the
  // next entry.
  lit->SetLayerTextureID(0, 0);
  m_scene.coreServices->sceneGraphResult = IFX_E_NOT_SET_UP;
  EXPECT_EQ(Add(lit.Get(), "L"), IFX_E_NOT_SET_UP);
  EXPECT_TRUE(Drain(*m_writer).empty());

  // Null arguments have their own result here, unlike in the node writer, which answers
  // IFX_E_NOT_SUPPORTED.
  EXPECT_EQ(Add(nullptr, "L"), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(m_writer->AddEntry(lit.Get(), nullptr), IFX_E_NULL_ARGUMENT);
  IFXPtr<IFXWriter> fresh;
  IFXCreateComponent(CID_CIFXWriterShader, fresh);
  const KitString name("L");
  // Both arguments are valid, so the result reports the missing Initialize.
  EXPECT_EQ(fresh->AddEntry(lit.Get(), &name), IFX_E_NOT_SET_UP);
}

}  // namespace

}  // namespace cifx_writer_shader_test
